#pragma once
// The machine PATH of an installed system: its "SYSTEM" and "USER" directories are put in front
// of the PATH on install and taken off on uninstall; an install without registry use extends
// only the PATH of the setup's own process.
//
// Until PATH changes are built these steps are seams: REGISTERCOMPONENTPATH only fills the
// version record (the install chooses its NT or 9x continuation from it), DELPATH and
// AddProcessPath do nothing and log nothing.
#include <string>

#include "app/RunProgress.h"
#include "platform/System.h"

namespace niv {

// Adds installDir + "\SYSTEM" and installDir + "\USER" (installDir without a trailing
// backslash) to the machine PATH; fills osVersion. False when a change fails or the run is
// cancelled.
bool REGISTERCOMPONENTPATH(TRunProgress& run, const std::string& installDir,
                           plat::TOSVersionInfo& osVersion);
// Takes the two directories of the recorded install directory off the machine PATH.
bool DELPATH(TRunProgress& run, const std::string& installDir);
// Puts the install directory's "EXE", "SYSTEM" and "USER" in front of the process's own PATH.
void AddProcessPath(const std::string& installDir);

}  // namespace niv
