// The steps that remove: the uninstall, the add/delete run, the removal of subsystems whose
// setup did not complete, and the roll-back of a failed new install.
//
// Until they are built these steps are seams that do nothing and leave the run unsuccessful, so
// that no run that needs them ends as completed.
#include "engine/ProgressThread.h"

namespace niv {

void TProgressThread::UNINSTALL() {
  RunSucceeded = false;
}

void TProgressThread::AddDelete() {
  RunSucceeded = false;
}

bool TProgressThread::ADDCOMP() {
  RunSucceeded = false;
  return false;
}

bool TProgressThread::DELCOMP() {
  RunSucceeded = false;
  return false;
}

void TProgressThread::DELNOTSETSYSTEMS() {
  RunSucceeded = false;
}

void TProgressThread::RollBack() {
  RunSucceeded = false;
}

}  // namespace niv
