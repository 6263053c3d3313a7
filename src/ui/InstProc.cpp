/*
 * Builds the progress window in code and, once it is created, captions it by run mode and starts a
 * 200 ms timer that copies the run's message and position into the label and the bar. The cancel
 * handler works under the run's loader lock: it suspends any loaded setup libraries, closes the
 * pause gate unless the libraries are the ones asking, and puts the question. A scoped guard then
 * reopens the gate, resumes the libraries and clears asking_ on every way out. Free detaches the
 * run first, so if the run ends while the question is open, the window deletes itself after the
 * answer.
 */
#include "ui/InstProc.h"

#include "app/MessageBoxes.h"
#include "app/RunState.h"
#include "forms/Agent.h"
#include "forms/Application.h"
#include "setuplib/DllLoader.h"
#include "ui/WizardTexts.h"

namespace niv {

namespace {

constexpr TLangText kCancelCaption{"Отмена", "Cancel"};
// Each caption ends in a space because FormCreate appends SystemName to it.
constexpr TLangText kInstallCaption{"Установка системы ", "Installation of system "};
constexpr TLangText kAddDeleteCaption{"Добавление/Удаление подсистем ", "Add/Delete subsystems "};
constexpr TLangText kUninstallCaption{"Деинсталляция системы ", "Uninstallation of system "};
constexpr TLangText kCancelQuestion{
    "Установка не закончена.\r\nСистема будет установлена некорректно.\r\n\r\nПрервать "
    "установку?",
    "Installation is not complete.\r\nThe system will be installed uncorrectly.\r\n\r\nAbort "
    "installation?"};

constexpr uint32_t kDisplayIntervalMs = 200;

}  // namespace

TfmInstProc::TfmInstProc(forms::TComponent* owner, TProgressSource& run,
                         std::shared_ptr<TPauseGate> gate, TRunMode mode)
    : forms::TForm(owner), run_(&run), gate_(std::move(gate)), mode_(mode) {
  Name = "fmInstProc";
  FormStyle = forms::fsStayOnTop;
  Position = forms::poScreenCenter;
  BorderStyle = forms::bsSingle;
  BorderIcons = forms::biSystemMenu;
  ClientWidth = 422;
  ClientHeight = 108;
  ProcessMesLabel = Make<forms::TLabel>("ProcessMesLabel");
  ProcessMesLabel->SetBounds(11, 8, 400, 13);
  ProgressBar = Make<forms::TProgressBar>("ProgressBar");
  ProgressBar->SetBounds(11, 32, 400, 16);
  ProgressBar->SetRange(0, 100);
  ProgressBar->Smooth = true;
  ProgressBar->Step = 1;
  BtnCancel = Make<forms::TButton>("BtnCancel");
  BtnCancel->SetBounds(173, 68, 75, 25);
  BtnCancel->OnClick = [this](forms::TObject*) { BtnCancelClick(); };
  Timer1 = Make<forms::TTimer>("Timer1");
  // The timer stays off until FormCreate, so no tick reads the run before the window is set up.
  Timer1->SetEnabled(false);
  Timer1->SetInterval(kDisplayIntervalMs);
  Timer1->OnTimer = [this](forms::TObject*) { Timer1Timer(); };
  OnCreate = [this](forms::TObject*) { FormCreate(); };
}

TfmInstProc::~TfmInstProc() {
  DoDestroy();
}

void TfmInstProc::FormCreate() {
  BtnCancel->SetCaption(Lang(kCancelCaption));
  switch (mode_) {
    case rmInstall:
      SetCaption(Lang(kInstallCaption) + SystemName);
      break;
    case rmAddDelete:
      SetCaption(Lang(kAddDeleteCaption) + SystemName);
      break;
    case rmUninstall:
      SetCaption(Lang(kUninstallCaption) + SystemName);
      break;
  }
  Timer1->SetEnabled(true);
}

void TfmInstProc::Timer1Timer() {
  // A hidden window, or one detached by Free (run_ null), leaves the label and the bar as they
  // are.
  if (!Visible() || !run_) return;
  std::string message;
  int32_t position = 0;
  run_->CopyProgress(message, position);
  ProcessMesLabel->SetCaption(message);
  ProgressBar->SetPosition(position);
}

void TfmInstProc::BtnCancelClick() {
  // asking_ keeps a second click from opening a second question while one is open.
  if (!run_ || asking_) return;
  // The local copy keeps the gate alive for the guard, which holds only a reference to it,
  // whatever happens to the window's member.
  const std::shared_ptr<TPauseGate> gate = gate_;
  try {
    // Under the loader lock: no library is unloaded between its suspension and its resumption.
    run_->WithLoader([&](TCustomDLLLoader* loader) {
      if (loader) loader->SUSPENDALL();
      // While the libraries ask their questions the install thread already waits for the main
      // thread: then only the libraries are suspended.
      const bool pause = !loader || !loader->Asking;
      struct Release {
        TfmInstProc& window;
        TCustomDLLLoader* loader;
        const std::shared_ptr<TPauseGate>& gate;
        bool paused;
        ~Release() {
          window.asking_ = false;
          if (paused) gate->Open();
          if (loader) loader->RESUMEALL();
        }
      };
      // The gate is closed before asking_ is set and before the guard exists, so the guard reopens
      // only a gate this handler closed itself.
      if (pause) gate->Close();
      asking_ = true;
      Release release{*this, loader, gate, pause};
      const int answer = LangMessageBox(Ru(kCancelQuestion), En(kCancelQuestion), MessageCaption,
                                        forms::MB_YESNO | forms::MB_TASKMODAL);
      // The run ended while the question was open: the window is the run's no longer.
      if (!run_) {
        // The delete is posted, not done here, because the guard's destructor still writes asking_
        // on this window when the lambda returns.
        forms::Application->Post([this] { delete this; });
        return;
      }
      // Only Yes sets the terminated flag; after No the guard reopens the gate and the run goes
      // on.
      if (answer == forms::IDYES) run_->CancelRun();
    });
  } catch (const forms::EAgentStop&) {
    throw;
  } catch (const std::exception&) {
    // The run goes on as it was.
  }
}

void TfmInstProc::Free(std::unique_ptr<TfmInstProc> window) {
  if (!window) return;
  // The run is detached first, so neither the timer nor a cancel handler that is still open
  // touches the ended run.
  window->run_ = nullptr;
  window->Timer1->SetEnabled(false);
  if (window->Asking()) {
    window->Hide();
    window.release();  // freed by its cancel handler once the question is answered
    return;
  }
  window->Close();
}

}  // namespace niv
