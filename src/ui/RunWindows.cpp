#include "ui/RunWindows.h"

#include <memory>

#include "app/RunState.h"
#include "app/Startup.h"
#include "forms/Application.h"
#include "forms/Thread.h"
#include "ui/BackGrnd.h"
#include "ui/InstDlg.h"

namespace niv {

void RunWizardWindows() {
  forms::TApplication& application = *forms::Application;
  application.Initialize();
  fmBackGrnd = application.CreateForm<TfmBackGrnd>();
  // The entry owns the wizard: it is made without an owner and freed once the loop has ended
  // (also when its creation fails). The application keeps the background window.
  struct Forget {
    ~Forget() { fmInstDlg = nullptr; }
  } forget;
  std::unique_ptr<TfmInstDlg> wizard = std::make_unique<TfmInstDlg>(nullptr);
  fmInstDlg = wizard.get();
  wizard->DoCreate();
  application.Run();
  // The install thread frees itself after its termination handler has closed the windows; what
  // the run owns goes only once it has.
  application.ThreadWaitLoop([] { return forms::TThread::RunningCount() == 0; });
}

void RegisterWizard() {
  SetRunWindows(RunWizardWindows);
}

}  // namespace niv
