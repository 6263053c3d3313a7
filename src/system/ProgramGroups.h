#pragma once
// The program group and the desktop folder of an installed system with the subsystems'
// shortcuts. A link list holds shortcut lines as ListLinks gives them, each with the install
// directory put in front. All shortcut work goes through DealProgramGroup (DealProgramGroup.h);
// a failure is shown in a box whose title is the error's detail, and the step goes on.
#include <string>
#include <vector>

#include "app/RunProgress.h"

namespace niv {

// Creates the shortcuts of both lists, in the desktop folder and in the program group; no folder
// is made for an empty list. It finishes its work also when the run is cancelled meanwhile: it
// runs after the setup libraries have set the subsystems up.
void MAKEPRGGRPHOLDER(TRunProgress& run, const std::string& programGroup,
                      const std::vector<std::string>& desktopLinks,
                      const std::vector<std::string>& menuLinks);
// Deletes the shortcuts of both lists; a cancel ends it.
void DELPRGGRPHOLDER(TRunProgress& run, const std::string& programGroup,
                     const std::vector<std::string>& desktopLinks,
                     const std::vector<std::string>& menuLinks);
// Deletes the recorded program group ("Program Group" of the system key) from the desktop and the
// programs menu, whole; nothing when none is recorded. Only a registry error is shown.
void DeleteProgramGroup();

}  // namespace niv
