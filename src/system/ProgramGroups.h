#pragma once
// The program group and the desktop folder of an installed system with the subsystems'
// shortcuts. A link list holds shortcut lines as ListLinks gives them, each with the install
// directory put in front.
//
// Until shortcuts are built these steps are seams that do nothing and log nothing.
#include <string>
#include <vector>

#include "app/RunProgress.h"

namespace niv {

// Creates the shortcuts of both lists, in the desktop folder and in the program group. It
// finishes its work also when the run is cancelled meanwhile: it runs after the setup libraries
// have set the subsystems up.
void MAKEPRGGRPHOLDER(TRunProgress& run, const std::string& programGroup,
                      const std::vector<std::string>& desktopLinks,
                      const std::vector<std::string>& menuLinks);
// Deletes the shortcuts of both lists.
void DELPRGGRPHOLDER(TRunProgress& run, const std::string& programGroup,
                     const std::vector<std::string>& desktopLinks,
                     const std::vector<std::string>& menuLinks);
// Deletes the recorded program group from the programs menu and the desktop.
void DeleteProgramGroup();

}  // namespace niv
