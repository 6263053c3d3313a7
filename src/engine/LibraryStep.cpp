// The setup-library step of a run: PROCDLLS loads the libraries of the top-level subsystems of
// InstallTree (install regime) or UninstallTree (uninstall regime), prepares them, lets them ask
// their questions on the main thread while the thread waits, lets them do their work here, and
// unloads them. Each subsystem whose setup completed ends Selected. In the install regime a
// snapshot of InstallTree is kept for the roll-back, and the step ends with DELNOTSETSYSTEMS or,
// in a failed new install, RollBack.
//
// A cancel, seen at the progress checks, leaves by the cancel exit: the libraries are aborted
// (once their questions are over) and unloaded, the run is unsuccessful, and neither
// DELNOTSETSYSTEMS nor RollBack runs.
#include "app/LangText.h"
#include "app/RunState.h"
#include "engine/ProgressThread.h"
#include "forms/Application.h"
#include "model/TreeCopies.h"
#include "setuplib/LibraryCallbacks.h"

namespace niv {
namespace {

constexpr TLangText kLoadingLibraries{"Загрузка необходимых библиотек", "loading of libraries"};

}  // namespace

void TProgressThread::WithLoader(const std::function<void(TCustomDLLLoader*)>& fn) {
  std::lock_guard lock(LoaderLock);
  fn(Loader.get());
}

std::unique_ptr<TDllLoader> TProgressThread::WithdrawLoader() {
  std::lock_guard lock(LoaderLock);
  return std::move(Loader);
}

bool TProgressThread::PROCDLLS(TLibraryRegime regime) {
  LogLine(" IN function PROCDLLS");
  LoadCorePackage();
  const bool install = regime == lrInstall;
  if (install) SnapshotTree = std::make_unique<TSysTree>();

  // What the libraries reach through their callbacks while they are loaded.
  TLibraryHost host;
  host.SetProgress = [this](int32_t position, std::string_view message, uint32_t extra) {
    return SetProgress(position, message, extra);
  };
  host.HideProgress = [this] { SyncHideProgress(); };
  host.ShowProgress = [this] { SyncShowProgress(); };
  TScopedLibraryHost scopedHost(host);

  // An error that leaves the step (it ends the run) still unloads the libraries.
  struct Unloader {
    TProgressThread& thread;
    bool done = false;
    ~Unloader() {
      if (done) return;
      try {
        if (auto loader = thread.WithdrawLoader()) loader->UNLOADDLLS();
      } catch (...) {
      }
    }
  } unloader{*this};

  // The end of the step: on the normal end also the removal of what did not set up.
  auto finish = [&](bool result, bool cancelled) {
    unloader.done = true;
    // Withdrawn first, so that no Cancel reaches the loader from here on.
    if (auto loader = WithdrawLoader()) loader->UNLOADDLLS();
    UnloadCorePackage();
    if (install && !cancelled) {
      if (!result && wizard_.RunMode == rmInstall)
        RollBack();
      else
        DELNOTSETSYSTEMS();
    }
    if (install) SnapshotTree.reset();
    LogLine(" OUT function PROCDLLS");
    return result;
  };
  auto cancelExit = [&] {
    RunSucceeded = false;
    return finish(false, true);
  };

  SetProgressPosition(0);
  SetProgressMessage(Lang(kLoadingLibraries));
  if (!Report()) return cancelExit();

  auto made = std::make_unique<TDllLoader>();
  made->UseLock(LoaderLock);
  TDllLoader* const loader = made.get();
  {
    std::lock_guard lock(LoaderLock);
    Loader = std::move(made);
  }
  if (install) {
    loader->Tree = wizard_.InstallTree.get();
    if (wizard_.InstallTree) MergeInto(*wizard_.InstallTree, SnapshotTree.get());
  } else {
    loader->Tree = wizard_.UninstallTree.get();
  }
  loader->OwnerWindow = forms::Application ? forms::Application->MainForm : nullptr;
  loader->InstallDir = wizard_.InstallPath;
  loader->SetRegime(static_cast<uint8_t>(regime));
  loader->QuestionsLevel = wizard_.QuestionLevel;
  loader->MessageLanguage = static_cast<uint8_t>(Language);
  const TProgramCallbacks& callbacks = ProgramCallbacks();
  loader->ProgressCallback = callbacks.Progress;
  loader->LogCallback = callbacks.Log;
  loader->HideProgressCallback = callbacks.HideProgress;
  loader->ShowProgressCallback = callbacks.ShowProgress;
  loader->LogPrefix = "setup";
  LogLine(" set loader params");

  if (!loader->LoadDlls()) return finish(false, false);
  if (!Report()) return cancelExit();

  bool result = false;
  if (loader->SETALL() == 1) {
    if (!Report()) return cancelExit();
    LogLine(" set params successful");
    SyncHideProgress();
    // The questions on the main thread; Asking tells the Cancel that this thread waits there.
    // Like a window operation, they wait while a Cancel question is open.
    gate_->Pass();
    Synchronize([loader] {
      struct Asking {
        TDllLoader* loader;
        explicit Asking(TDllLoader* l) : loader(l) { loader->Asking = true; }
        ~Asking() { loader->Asking = false; }
      } asking(loader);
      loader->ASKALL();
    });
    SyncShowProgress();
    if (!Report()) {
      loader->ABORT();
      return cancelExit();
    }
    if (loader->AskResult == 1) {
      LogLine(" ask params successful");
      result = loader->PERFORMALL() == 1;
      if (!Report()) {
        loader->ABORT();
        return cancelExit();
      }
      if (!result) loader->ABORT();
    }
    // After the questions, and after the work when it took place.
    loader->ReadBackAllMarks();
  }
  if (!Report()) return cancelExit();
  return finish(result, false);
}

}  // namespace niv
