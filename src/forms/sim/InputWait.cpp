// The simulated machine has no windows: the main thread waits on the user agent and the
// virtual clock.
#include "forms/internal/AppImpl.h"

namespace forms::internal {

std::unique_ptr<InputWait> MakeInputWait() {
  return MakeAgentWait();
}

}  // namespace forms::internal
