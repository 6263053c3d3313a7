#pragma once
// The registry records of an installed system, all under HKEY_LOCAL_MACHINE: the key
// "\Software\NIVSystems" with "Path", "Program Group" and "DestDir", and below it the key
// "SubSystems" with one value "Installed" per installed subsystem, named by its ShortName. The
// steps run in the install thread and report through the run's progress record.
#include <string>

#include "app/RunProgress.h"
#include "model/SysNode.h"
#include "model/TreeLists.h"

namespace niv {

inline constexpr const char* kSystemKey = "\\Software\\NIVSystems";
inline constexpr const char* kSubSystemsKey = "\\Software\\NIVSystems\\SubSystems";

// Writes the system key: "Path" := installPath, "Program Group" := programGroup, "DestDir" := the
// current directory (the distribution's). With SetupType 1 an earlier key goes first, with its
// subsystem values. False (after the message) when the key cannot be opened or made.
bool WRITEREG(TRunProgress& run, const std::string& installPath, const std::string& programGroup);
// Marks every Selected subsystem of the install tree as installed, then runs
// "reg IMPORT OID_QEN_3.reg" hidden and waits for it. It finishes its work also when the run is
// cancelled meanwhile: the setup libraries have done theirs by then. Always true.
bool REGISTERCOMP(TRunProgress& run, const TCustomSysNode& installTree);
// ivWriteInstalled with the tree of added subsystems, ivDeleteRemoved with the tree of deleted
// ones. Always true.
bool ADDDELREGCOMP(TRunProgress& run, TInstalledValues kind, const TCustomSysNode& tree);
// The recorded install directory; "" when there is none (the key is made when missing).
std::string ReadInstalledPath();
// Deletes the system key with everything below it; false (after the message) when it stays.
bool ClearSystemKey(TRunProgress& run);

}  // namespace niv
