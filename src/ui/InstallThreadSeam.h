#pragma once
// Where the wizard's last step hands over to the install thread. The engine registers a starter
// (from main, before the run); the wizard calls it once it has hidden itself and logged
// " creation if install thread".
//
// The starter makes the install thread suspended, sets its termination handler to run
// wizard.OnRunTerminated() in the main thread once the thread has ended, lets it free itself
// when it ends, resumes it, and gives it back (the wizard keeps it in ProgressThread). It reads
// the wizard's fields (RunMode, InstallPath, ProgramGroup, QuestionLevel, FullInstall,
// InstallTree, UninstallTree, ...) and sets RunCompleted before it ends. In a continuation run
// it is called from inside the wizard's creation, before the message loop runs: the thread
// must not need the main thread before the loop does (its synchronised calls wait for it).
//
// With no starter registered, the run ends at once: the wizard posts a call that sets
// RunCompleted to false and runs OnRunTerminated (posted, because a continuation run gets here
// during creation), so the final message reports an interrupted run.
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
