#pragma once
// The background window: the application's main window for the whole run. It covers the screen
// with the system's name over a picture, takes no input, shows the wizard once the message loop
// runs, and reports the exceptions that reach the message loop.
#include <string>

#include "forms/ExtCtrls.h"
#include "forms/Forms.h"
#include "forms/StdCtrls.h"

namespace niv {

class TfmBackGrnd : public forms::TForm {
 public:
  // Made by the application (CreateForm), which runs its creation.
  explicit TfmBackGrnd(forms::TComponent* owner);
  const char* ClassName() const override { return "TfmBackGrnd"; }

  forms::TImage* BackImage;
  forms::TLabel* TopLabel;
  forms::TTimer* StartTimer;  // 1 ms, enabled at creation

  // Caption and TopLabel from SystemName in the run's language; the wizard calls it again once
  // it has read the name.
  void ShowSystemName();

  void FormCreate();
  void StartTimerTimer();
  // The application's handler of exceptions that reach the message loop: one log line
  // " AppExcept    " + class + " : " + message and one box with class + " : " + message.
  static void LogException(const plat::Exception& e);
};

}  // namespace niv
