/*
 * Implements the install thread's side of a run. The steps store progress under ProgressLock after
 * passing the pause gate, and the window reads it back through the getters and CopyProgress.
 * Execute runs EXTERNALPERFORM, which builds the window in the main thread, dispatches on the run
 * mode, and calls DoneProgress on both the normal and the raising path before the exception goes
 * on. SetRunResult then turns RunSucceeded into the wizard's RunCompleted. The list helpers serve
 * the step files, and RegisterInstallThread hands the wizard its starter.
 */
#include "engine/ProgressThread.h"

#include <algorithm>

#include "app/ErrorText.h"
#include "app/MessageBoxes.h"
#include "app/RunState.h"
#include "app/UninstallRegistration.h"
#include "forms/Agent.h"
#include "platform/Files.h"
#include "ui/InstallThreadStarter.h"

namespace niv {

namespace {

constexpr const char* kCorePackage = "corepack.bpl";
// The search's buffer holds a path of up to 260 characters.
constexpr size_t kMaxPath = 260;

}  // namespace

TProgressThread::TProgressThread(TfmInstDlg& wizard) : forms::TThread(true), wizard_(wizard) {}

// The window and the reader are gone by now (DoneProgress in the main thread); what is left is
// the thread's own.
TProgressThread::~TProgressThread() = default;

// ---- Progress record ---------------------------------------------------------------------

bool TProgressThread::SetProgress(int32_t position, std::string_view message, uint32_t extra) {
  // Passes the gate before taking ProgressLock, so a pending Cancel question holds the thread here
  // and never while it holds the lock the window needs to copy progress.
  gate_->Pass();
  {
    std::lock_guard lock(ProgressLock);
    progressExtra_ = extra;
    progressPosition_ = position;
    progressMessage_ = message;
  }
  // The values are stored even after a cancel; only the false return tells the step to stop.
  return !Terminated();
}

int32_t TProgressThread::ProgressPosition() const {
  std::lock_guard lock(ProgressLock);
  return progressPosition_;
}

std::string TProgressThread::ProgressMessage() const {
  std::lock_guard lock(ProgressLock);
  return progressMessage_;
}

uint32_t TProgressThread::ProgressExtra() const {
  std::lock_guard lock(ProgressLock);
  return progressExtra_;
}

void TProgressThread::SetProgressPosition(int32_t position) {
  std::lock_guard lock(ProgressLock);
  progressPosition_ = position;
}

void TProgressThread::SetProgressMessage(std::string_view message) {
  std::lock_guard lock(ProgressLock);
  progressMessage_ = message;
}

void TProgressThread::CopyProgress(std::string& message, int32_t& position) {
  std::lock_guard lock(ProgressLock);
  message = progressMessage_;
  position = progressPosition_;
}

// ---- The thread's body ---------------------------------------------------------------------

void TProgressThread::Execute() {
  gate_->Bind();
  LogLine(" execute of install thread");
  try {
    EXTERNALPERFORM();
    LogLine(" terminate of install thread");
  } catch (const forms::EAgentStop&) {
    throw;  // the user agent ends the whole run
  } catch (const std::exception& error) {
    // Any other error marks the run incomplete and is shown here, because the exception ends at
    // the thread's body.
    wizard_.RunCompleted = false;
    const TErrorText text = DescribeError(error);
    PlainMessageBox(text.ClassName + ": " + text.Message, MessageCaption, kErrorBoxFlags);
  }
}

void TProgressThread::EXTERNALPERFORM() {
  LogLine(" IN procedure EXTERNALPERFORM");
  SetProgressPosition(0);
  // The window and the reader are made, and freed again, in the main thread, also when a step
  // raises: the exception goes on to Execute only after DoneProgress.
  try {
    SyncWindow(&TProgressThread::InitProgress);
    NeedReboot = false;
    // Starts true; the mode's steps clear it where they fail.
    RunSucceeded = true;
    switch (wizard_.RunMode) {
      case rmInstall:
        if (ContinueRun) {
          ReadSavedInfo();
          INSTALLCONTINUE();
        } else {
          INSTALL();
        }
        break;
      case rmAddDelete:
        AddDelete();
        break;
      case rmUninstall:
        UNINSTALL();
        break;
    }
    SyncWindow(&TProgressThread::HideProgress);
    // The result is computed after the window is hidden but before DoneProgress frees it.
    SetRunResult();
  } catch (...) {
    SyncWindow(&TProgressThread::DoneProgress);
    LogLine(" OUT procedure EXTERNALPERFORM");
    throw;
  }
  SyncWindow(&TProgressThread::DoneProgress);
  LogLine(" OUT procedure EXTERNALPERFORM");
}

void TProgressThread::SetRunResult() {
  // A pending restart leaves RunCompleted as it was.
  if (NeedReboot) return;
  switch (wizard_.RunMode) {
    case rmInstall:
      // A new install counts only while InstallTree still has a top-level node, which the removal
      // of subsystems whose setup did not complete can take away.
      wizard_.RunCompleted = HasTopLevelNode(wizard_.InstallTree) && RunSucceeded;
      break;
    case rmAddDelete:
      wizard_.RunCompleted = RunSucceeded;
      break;
    case rmUninstall:
      // The uninstall is signalled as done only on success.
      if (RunSucceeded) SignalUninstallDone();
      wizard_.RunCompleted = RunSucceeded;
      break;
  }
}

// ---- Main-thread operations ----------------------------------------------------------------

void TProgressThread::SyncWindow(void (TProgressThread::*operation)()) {
  // The gate comes before Synchronize, so an open Cancel question stops the thread before it
  // blocks on the main thread.
  gate_->Pass();
  Synchronize([this, operation] { (this->*operation)(); });
}

void TProgressThread::InitProgress() {
  LogLine(" init progress");
  RebootPending = NeedReboot;
  ProgressForm = std::make_unique<TfmInstProc>(nullptr, *this, gate_, wizard_.RunMode);
  ProgressForm->DoCreate();
  ArchiveReader = std::make_unique<TSetupZipReader>(*this);
  ProgressForm->Show();
}

void TProgressThread::HideProgress() {
  LogLine(" hide progress");
  if (ProgressForm) ProgressForm->Hide();
}

void TProgressThread::ShowProgress() {
  LogLine(" show progress");
  if (ProgressForm) ProgressForm->Show();
}

void TProgressThread::DoneProgress() {
  LogLine(" done progress");
  TfmInstProc::Free(std::move(ProgressForm));
  ArchiveReader.reset();
}

void TProgressThread::SyncHideProgress() {
  SyncWindow(&TProgressThread::HideProgress);
}

void TProgressThread::SyncShowProgress() {
  SyncWindow(&TProgressThread::ShowProgress);
}

// ---- The run-time package ------------------------------------------------------------------

void TProgressThread::LoadCorePackage() {
  // Cleared first, so UnloadCorePackage does nothing when the package was not found.
  CorePackage = nullptr;
  const std::string path = plat::SearchFile(kCorePackage);
  // A package that is not found, or whose path exceeds the 260-character buffer, is skipped
  // without error; only a found package that fails to load raises.
  if (path.empty() || path.size() > kMaxPath) return;
  CorePackage = plat::LoadLib(path);
  if (!CorePackage) {
    throw EPackageError(std::string("Can't load package ") + kCorePackage + ".\n" +
                        plat::SysErrorMessage(plat::LastError()));
  }
}

void TProgressThread::UnloadCorePackage() {
  if (!CorePackage) return;
  // Freed in the main thread, where the window code runs.
  Synchronize([this] {
    plat::FreeLib(CorePackage);
    CorePackage = nullptr;
  });
}

// ---- Lists ---------------------------------------------------------------------------------

void RemoveListed(std::vector<std::string>& a, const std::vector<std::string>& b) {
  // Walks backward so an erase never shifts an entry still to be visited; e.g. a = {x, y, x} and b
  // = {x} leave {y}.
  for (size_t i = a.size(); i-- > 0;)
    if (std::find(b.begin(), b.end(), a[i]) != b.end()) a.erase(a.begin() + static_cast<long>(i));
}

void PrefixInstallPath(std::vector<std::string>& list, const std::string& installPath) {
  // E.g. C:\App and bin\a.lnk give C:\App\bin\a.lnk.
  for (std::string& entry : list) entry = installPath + "\\" + entry;
}

bool HasTopLevelNode(const std::unique_ptr<TSysTree>& tree) {
  return tree && tree->Count() > 0;
}

// ---- Registration --------------------------------------------------------------------------

void RegisterInstallThread() {
  SetInstallThreadStarter([](TfmInstDlg& wizard) -> forms::TThread* {
    auto* thread = new TProgressThread(wizard);
    thread->OnTerminate = [&wizard](forms::TObject*) { wizard.OnRunTerminated(); };
    // The handler and FreeOnTerminate are set while the thread is still suspended, so they are in
    // place before it can finish.
    thread->FreeOnTerminate = true;
    // After Resume the thread may free itself when it ends, so the returned pointer is valid only
    // while it runs.
    thread->Resume();
    return thread;
  });
}

}  // namespace niv
