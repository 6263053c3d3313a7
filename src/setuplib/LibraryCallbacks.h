#pragma once
// The callbacks the program hands to setup libraries. A library gets plain C function addresses,
// with no room for a context, so they reach the run through the one host that the library step
// sets while its libraries are loaded (TScopedLibraryHost). They are a C boundary: no exception
// leaves them.
#include <cstdint>
#include <functional>
#include <string_view>

#include "setuplib/SetupLibInterface.h"

namespace niv {

// What the run offers the libraries.
struct TLibraryHost {
  // Stores the run's progress; true while the run goes on, false once it has been cancelled.
  // Called from any thread.
  std::function<bool(int32_t position, std::string_view message, uint32_t extra)> SetProgress;
  // Hide and show the progress window; they return once the main thread has done it.
  std::function<void()> HideProgress;
  std::function<void()> ShowProgress;
};

// The host of the callbacks for the lifetime of this object (the previous one comes back
// after it). Without a host, the progress callback stores nothing and answers that the run
// goes on, and hide and show do nothing.
class TScopedLibraryHost {
 public:
  explicit TScopedLibraryHost(const TLibraryHost& host);
  ~TScopedLibraryHost();
  TScopedLibraryHost(const TScopedLibraryHost&) = delete;
  TScopedLibraryHost& operator=(const TScopedLibraryHost&) = delete;

 private:
  const TLibraryHost* previous_;
};

// The program's four callbacks. The log callback writes its text as one line of ProgramLog
// (when there is one) and swallows any error of the log.
struct TProgramCallbacks {
  NivProgressCallback Progress;
  NivLogCallback Log;
  NivHideProgressCallback HideProgress;
  NivShowProgressCallback ShowProgress;
};
const TProgramCallbacks& ProgramCallbacks();

}  // namespace niv
