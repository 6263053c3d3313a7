// Forms have no windows of their own yet on Windows: the main thread waits on the user agent.
#include "forms/internal/AppImpl.h"

namespace forms::internal {

std::unique_ptr<InputWait> MakeInputWait() {
  return MakeAgentWait();
}

}  // namespace forms::internal
