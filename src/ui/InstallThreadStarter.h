#pragma once
// Where the wizard's last step hands over to the install thread. The engine, which depends on
// the wizard, registers its starter from main (RegisterInstallThread); the wizard calls it once
// it has hidden itself and logged " creation if install thread".
//
// The starter makes the install thread suspended, sets its termination handler to run
// wizard.OnRunTerminated() in the main thread once the thread has ended, lets it free itself
// when it ends, resumes it, and gives it back (the wizard keeps it in ProgressThread). The thread
// reads the wizard's fields (RunMode, InstallPath, ProgramGroup, QuestionLevel, InstallTree,
// UninstallTree, ...) and sets RunCompleted before it ends. In a continuation run it is called
// from inside the wizard's creation, before the message loop runs: the thread's synchronised
// calls wait until the loop runs.
//
// A program that registered no starter is built wrong: StartRun raises an error.
#include <functional>

namespace forms {
class TThread;
}

namespace niv {

class TfmInstDlg;

using TInstallThreadStarter = std::function<forms::TThread*(TfmInstDlg& wizard)>;
void SetInstallThreadStarter(TInstallThreadStarter starter);
const TInstallThreadStarter& InstallThreadStarter();

}  // namespace niv
