#include "system/SystemPath.h"

namespace niv {

bool REGISTERCOMPONENTPATH(TRunProgress& run, const std::string& installDir,
                           plat::TOSVersionInfo& osVersion) {
  osVersion = plat::GetOSVersion();
  return true;
}

bool DELPATH(TRunProgress& run, const std::string& installDir) {
  return true;
}

void AddProcessPath(const std::string& installDir) {}

}  // namespace niv
