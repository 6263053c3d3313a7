// The setup-library step of a run.
//
// Until setup libraries are built this step is a seam: it marks every subsystem of its tree as
// set up (so that the registry values and the shortcuts of an install follow), or, when the run
// has been cancelled, leaves it unsuccessful. It logs nothing.
#include "engine/ProgressThread.h"
#include "model/Selection.h"

namespace niv {

bool TProgressThread::PROCDLLS(TLibraryRegime regime) {
  if (!Report()) {
    RunSucceeded = false;
    return false;
  }
  std::unique_ptr<TSysTree>& tree =
      regime == lrInstall ? wizard_.InstallTree : wizard_.UninstallTree;
  if (tree) SelectAll(*tree);
  return true;
}

}  // namespace niv
