// The end of the wizard: the start of the run, its end and the final message.
#include "app/MessageBoxes.h"
#include "app/RunState.h"
#include "forms/Application.h"
#include "platform/Exceptions.h"
#include "ui/InstDlg.h"
#include "ui/InstallThreadStarter.h"
#include "ui/WizardTexts.h"

namespace niv {

namespace {

// A function-local static exists before its first use, so registering and reading do not depend on
// the order of static initialisation.
TInstallThreadStarter& Starter() {
  static TInstallThreadStarter starter;
  return starter;
}

}  // namespace

void SetInstallThreadStarter(TInstallThreadStarter starter) {
  Starter() = std::move(starter);
}

const TInstallThreadStarter& InstallThreadStarter() {
  return Starter();
}

void TfmInstDlg::StartRun() {
  // The wizard hides before the thread starts; without a starter the error goes to the caller and
  // no thread is made.
  Hide();
  LogLine(" creation if install thread");
  const TInstallThreadStarter& start = InstallThreadStarter();
  if (!start) throw plat::Exception("No install thread is registered");
  ProgressThread = start(*this);
}

void TfmInstDlg::OnRunTerminated() {
  ProgressThread = nullptr;  // it frees itself
  LogLine(" close application");
  ShowFinalMessage();
  Close();
}

void TfmInstDlg::ShowFinalMessage() {
  LogLine(" show final message");
  // A pending reboot shows no final message at all.
  if (RebootPending) return;
  const TLangText* text = nullptr;
  switch (RunMode) {
    case rmInstall:
      text = RunCompleted ? &texts::kInstallDone : &texts::kInstallBroken;
      break;
    case rmAddDelete:
      text = RunCompleted ? &texts::kAddDeleteDone : &texts::kAddDeleteBroken;
      break;
    case rmUninstall:
      text = RunCompleted ? &texts::kUninstallDone : &texts::kUninstallBroken;
      break;
  }
  // A RunMode outside the three cases leaves text null, and then nothing is shown.
  if (!text) return;
  // Both boxes are system-modal; only a broken run adds the error icon.
  const uint32_t flags =
      RunCompleted ? forms::MB_SYSTEMMODAL : forms::MB_SYSTEMMODAL | forms::MB_ICONERROR;
  LangMessageBox(Ru(*text), En(*text), MessageCaption, flags);
}

}  // namespace niv
