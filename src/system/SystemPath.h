#pragma once
// The machine PATH of an installed system: its "SYSTEM" and "USER" directories are put in front
// of the PATH on install and taken off on uninstall; an install without registry use extends
// only the PATH of the setup's own process. The changes themselves are PathChanges.h's; a failed
// change is shown in a Russian box with the error's message, and the step ends with false.
#include <string>

#include "app/RunProgress.h"
#include "platform/System.h"

namespace niv {

// Adds installDir + "\SYSTEM" and installDir + "\USER" (installDir without a trailing
// backslash) in front of the machine PATH, so that it begins with USER;SYSTEM on the NT family,
// with the settings broadcast after each change there and the backup of autoexec.bat taken
// before the first on the 9x family; fills osVersion. False when a change fails or the run is
// cancelled.
bool REGISTERCOMPONENTPATH(TRunProgress& run, const std::string& installDir,
                           plat::TOSVersionInfo& osVersion);
// Takes the two directories of the recorded install directory off the machine PATH (without a
// broadcast) and deletes the backup of autoexec.bat.
bool DELPATH(TRunProgress& run, const std::string& installDir);
// Puts the install directory's "EXE", "SYSTEM" and "USER" in front of the process's own PATH.
void AddProcessPath(const std::string& installDir);

}  // namespace niv
