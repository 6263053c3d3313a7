// The searches of a run: same-named files on the search path before an install, the required
// files of an add run in the distribution.
//
// Until the searches are built these steps are seams that find nothing, ask nothing and log
// nothing.
#include "engine/ProgressThread.h"

namespace niv {

bool TProgressThread::SEARCHFILES() {
  return true;
}

bool TProgressThread::FINDREQFILES() {
  return true;
}

}  // namespace niv
