// The last error of the simulated machine's calls, one per thread as Win32 keeps it.
#include "platform/Files.h"

namespace plat {
namespace {

thread_local uint32_t lastError = ERROR_SUCCESS;

}  // namespace

uint32_t LastError() {
  return lastError;
}

void SetLastError(uint32_t code) {
  lastError = code;
}

}  // namespace plat
