#include "system/ProgramGroups.h"

namespace niv {

void MAKEPRGGRPHOLDER(TRunProgress& run, const std::string& programGroup,
                      const std::vector<std::string>& desktopLinks,
                      const std::vector<std::string>& menuLinks) {}

void DELPRGGRPHOLDER(TRunProgress& run, const std::string& programGroup,
                     const std::vector<std::string>& desktopLinks,
                     const std::vector<std::string>& menuLinks) {}

void DeleteProgramGroup() {}

}  // namespace niv
