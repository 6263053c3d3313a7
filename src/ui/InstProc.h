#pragma once
// The progress window of a run: the message and the bar of the install thread's progress, shown
// every 200 ms, and the cancel button, which asks whether to stop the run while the install
// thread is held at its pause gate (and the setup libraries, while they are loaded, are
// suspended). The install thread makes, shows, hides and frees the window in the main thread;
// the window only reads the progress values and sets the thread's terminated flag. Its close
// box only hides it: the run goes on.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/PauseGate.h"
#include "forms/ComCtrls.h"
#include "forms/ExtCtrls.h"
#include "forms/Forms.h"
#include "forms/StdCtrls.h"
#include "ui/InstDlg.h"

namespace niv {

class TCustomDLLLoader;

// What the window needs of the run it shows.
class TProgressSource {
 public:
  virtual ~TProgressSource() = default;
  // The message and the position, copied under the run's lock.
  virtual void CopyProgress(std::string& message, int32_t& position) = 0;
  // Sets the install thread's terminated flag: the run stops at its next progress report.
  virtual void CancelRun() = 0;
  // Runs fn with the run's setup-library loader (none when no libraries are loaded) while the
  // run adds, unloads and frees no library and no loader.
  virtual void WithLoader(const std::function<void(TCustomDLLLoader*)>& fn) { fn(nullptr); }
};

class TfmInstProc : public forms::TForm {
 public:
  // run must outlive the window unless RunEnded is called; gate is the install thread's.
  TfmInstProc(forms::TComponent* owner, TProgressSource& run, std::shared_ptr<TPauseGate> gate,
              TRunMode mode);
  ~TfmInstProc() override;
  const char* ClassName() const override { return "TfmInstProc"; }

  forms::TLabel* ProcessMesLabel;
  forms::TProgressBar* ProgressBar;
  forms::TButton* BtnCancel;
  forms::TTimer* Timer1;

  void FormCreate();
  void Timer1Timer();
  void BtnCancelClick();

  // True while the cancel question is open.
  bool Asking() const { return asking_; }
  // Takes a window whose run has ended. A window whose question is open forgets the run, hides
  // and frees itself once the question is answered (the run is never touched again); any other
  // is closed and freed at once.
  static void Free(std::unique_ptr<TfmInstProc> window);

 private:
  TProgressSource* run_;
  std::shared_ptr<TPauseGate> gate_;
  TRunMode mode_;
  bool asking_ = false;
};

}  // namespace niv
