// The continuation of a 9x install after the restart of Windows: the continuation file and the
// Startup shortcut, the reboot notice, and the continuation run's reading of the file.
//
// Until the continuation is built these steps are seams that do nothing and log nothing; a
// continuation run then finds no subsystems to install and ends as not completed.
#include "engine/ProgressThread.h"

namespace niv {

void TProgressThread::MAKESAVEINT() {}

void TProgressThread::AskReboot() {}

void TProgressThread::ReadSavedInfo() {}

}  // namespace niv
