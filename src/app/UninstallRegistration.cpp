#include "app/UninstallRegistration.h"

namespace niv {

void UNINSTALLCOPY(const std::string& installPath) {}

void SignalUninstallDone() {}

}  // namespace niv
