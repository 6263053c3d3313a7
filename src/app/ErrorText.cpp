/*
 * Maps an exception to the class name and message the boxes show, testing the program's own
 * exception family before running out of memory.
 */
#include "app/ErrorText.h"

#include <new>

#include "platform/Exceptions.h"

namespace niv {

TErrorText DescribeError(const std::exception& error) {
  if (const auto* own = dynamic_cast<const plat::Exception*>(&error))
    return {own->ClassName(), own->Message()};
  if (dynamic_cast<const std::bad_alloc*>(&error)) return {"EOutOfMemory", "Out of memory"};
  return {"Exception", error.what()};
}

}  // namespace niv
