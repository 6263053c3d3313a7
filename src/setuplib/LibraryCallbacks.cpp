/*
 * Backs the four C callbacks handed to setup libraries with one process-wide host pointer, which
 * TScopedLibraryHost swaps in and restores in nested fashion. The progress, hide and show
 * callbacks read the pointer atomically and forward only when both the host and its function
 * exist; the log callback goes straight to LogLine.
 */
#include "setuplib/LibraryCallbacks.h"

#include <atomic>

#include "app/RunState.h"

namespace niv {
namespace {

// Atomic because progress may be reported from any thread while a scope is entered or left.
std::atomic<const TLibraryHost*> currentHost{nullptr};

std::string_view TextOf(const char* text) {
  return text ? std::string_view(text) : "";
}

extern "C" {

int32_t NIVSETUP_CALL NivProgramProgressCallback(int32_t position, const char* message,
                                                 uint32_t extra) {
  try {
    const TLibraryHost* host = currentHost.load();
    // No host or no SetProgress answers 1, meaning go on, and so does an exception.
    if (!host || !host->SetProgress) return 1;
    return host->SetProgress(position, TextOf(message), extra) ? 1 : 0;
  } catch (...) {
    return 1;
  }
}

void NIVSETUP_CALL NivProgramLogCallback(const char* text) {
  try {
    LogLine(TextOf(text));
  } catch (...) {
  }
}

void NIVSETUP_CALL NivProgramHideProgressCallback() {
  try {
    const TLibraryHost* host = currentHost.load();
    if (host && host->HideProgress) host->HideProgress();
  } catch (...) {
  }
}

void NIVSETUP_CALL NivProgramShowProgressCallback() {
  try {
    const TLibraryHost* host = currentHost.load();
    if (host && host->ShowProgress) host->ShowProgress();
  } catch (...) {
  }
}

}  // extern "C"

}  // namespace

// exchange installs the new host and returns the old one in a single step.
TScopedLibraryHost::TScopedLibraryHost(const TLibraryHost& host)
    : previous_(currentHost.exchange(&host)) {}

TScopedLibraryHost::~TScopedLibraryHost() {
  currentHost.store(previous_);
}

const TProgramCallbacks& ProgramCallbacks() {
  static const TProgramCallbacks callbacks{NivProgramProgressCallback, NivProgramLogCallback,
                                           NivProgramHideProgressCallback,
                                           NivProgramShowProgressCallback};
  return callbacks;
}

}  // namespace niv
