// Resources in the simulated machine: every one registers itself (cmake/NivResources.cmake), so
// the module has none besides.
#include "platform/Resources.h"

namespace plat {

std::optional<std::string_view> FindModuleResource(std::string_view, std::string_view) {
  return std::nullopt;
}

}  // namespace plat
