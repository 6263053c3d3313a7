/*
 * Builds the background form in code and drives the start of the run from it. The constructor sets
 * up the window and shows it, and FormCreate installs the application's exception handler and
 * loads the picture. The one-shot StartTimer shows the wizard once the message loop delivers its
 * first tick. Every exception that reaches the message loop goes to LogException.
 */
#include "ui/BackGrnd.h"

#include "app/RunState.h"
#include "forms/Application.h"
#include "forms/MessageBox.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/System.h"
#include "ui/InstDlg.h"
#include "ui/Pictures.h"
#include "ui/WizardTexts.h"

namespace niv {

TfmBackGrnd::TfmBackGrnd(forms::TComponent* owner) : forms::TForm(owner) {
  Name = "fmBackGrnd";
  WindowState = forms::wsMaximized;
  BorderStyle = forms::bsSingle;
  BorderIcons = forms::biMinimize;
  Position = forms::poDesktopCenter;
  Color = forms::clNavy;
  SetEnabled(false);  // it takes no input
  BackImage = Make<forms::TImage>("BackImage");
  BackImage->Align = forms::alClient;
  BackImage->Stretch = true;
  TopLabel = Make<forms::TLabel>("TopLabel");
  TopLabel->SetBounds(16, 8, 600, 29);
  TopLabel->Transparent = true;
  TopLabel->Font.Color = forms::clNavy;
  TopLabel->Font.Bold = true;
  TopLabel->Font.Italic = true;
  TopLabel->Font.Height = -24;
  StartTimer = Make<forms::TTimer>("StartTimer");
  StartTimer->SetInterval(1);
  // The 1 ms timer can fire only after the message loop starts, so the wizard appears after
  // creation has finished.
  StartTimer->OnTimer = [this](forms::TObject*) { StartTimerTimer(); };
  OnCreate = [this](forms::TObject*) { FormCreate(); };
  Show();  // visible from creation
}

void TfmBackGrnd::ShowSystemName() {
  SetCaption(Lang(texts::kBackCaption) + SystemName);
  TopLabel->SetCaption(SystemName);
}

void TfmBackGrnd::FormCreate() {
  forms::Application->OnException = [](forms::TObject*, const plat::Exception& e) {
    LogException(e);
  };
  BackImage->Hide();
  TopLabel->Hide();
  struct ShowAgain {  // also when a step below fails
    TfmBackGrnd* form;
    ~ShowAgain() {
      form->BackImage->Show();
      form->TopLabel->Show();
    }
  } showAgain{this};
  ShowSystemName();
  // logo.bmp next to the program wins. A missing file, or a load that raises, falls back to the
  // built-in bitmap.
  const std::string logo = plat::ExtractFilePath(plat::ProgramPath()) + "logo.bmp";
  bool loaded = false;
  try {
    if (plat::FileExists(logo)) {
      BackImage->Picture.LoadFromFile(logo);
      loaded = true;
    }
  } catch (const plat::Exception&) {
    // The built-in picture below.
  }
  if (!loaded) LoadBitmapResource(*this, "BackImage", kBackground);
}

void TfmBackGrnd::StartTimerTimer() {
  // Disabled first so the tick runs only once.
  StartTimer->SetEnabled(false);
  // A continuation run never shows the wizard: its creation has started the run.
  if (!ContinueRun && fmInstDlg) fmInstDlg->Show();
}

void TfmBackGrnd::LogException(const plat::Exception& e) {
  const std::string text = e.ClassName() + " : " + e.Message();
  LogLine(" AppExcept    " + text);
  forms::ShowMessageBox(text, "", forms::MB_TASKMODAL | forms::MB_ICONERROR);
}

}  // namespace niv
