// The steps that remove: the uninstall, the add/delete run, the removal of subsystems whose
// setup did not complete, and the roll-back of a failed new install.
//
// Until they are built these steps are seams that do nothing and leave the run unsuccessful, so
// that no run that needs them ends as completed (DELNOTSETSYSTEMS has nothing to do, and so
// leaves the run as it was, when every subsystem was set up).
#include "engine/ProgressThread.h"

namespace niv {
namespace {

bool AnyNotSelected(const TSysTree& tree) {
  bool found = false;
  ForEachBelow(tree, [&found](const TSysNode& node) { found = found || !node.Info.Selected; });
  return found;
}

}  // namespace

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
  // With every subsystem set up there is nothing to remove; otherwise the removal is missing.
  if (wizard_.InstallTree && AnyNotSelected(*wizard_.InstallTree)) RunSucceeded = false;
}

void TProgressThread::RollBack() {
  RunSucceeded = false;
}

}  // namespace niv
