#include "platform/sim/ProcessState.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <optional>

#include "platform/Paths.h"

namespace plat::sim {
namespace {

std::mutex& StateMutex() {
  static std::mutex m;
  return m;
}
std::optional<std::string>& Stored() {
  static std::optional<std::string> dir;
  return dir;
}

// The initial directory must itself be absolute: anything else falls back to the root of C:.
std::string InitialDirectory() {
  const char* env = std::getenv("NIVSIM_CWD");
  std::string dir = env ? env : "";
  for (char& c : dir)
    if (c == '/') c = '\\';
  bool absolute = (dir.size() >= 3 && dir[1] == ':' && dir[2] == '\\') || IsUncPath(dir);
  if (!absolute) return "C:\\";
  return dir;
}

// The hold on the current directory; kNotLookedUp until the one handed by the parent is taken.
constexpr int kNotLookedUp = -2;
int& HeldDirectory() {
  static int fd = kNotLookedUp;
  return fd;
}

int InheritedHold() {
  const char* env = std::getenv("NIVSIM_CWD_FD");
  if (!env || std::atoi(env) != kChildDirectoryHoldFd) return -1;
  return ::fcntl(kChildDirectoryHoldFd, F_GETFD) == -1 ? -1 : kChildDirectoryHoldFd;
}

}  // namespace

std::string CurrentDirectory() {
  std::unique_lock<std::mutex> lock(StateMutex());
  if (Stored()) return *Stored();
  lock.unlock();
  // An absolute path does not need a current directory.
  std::string expanded = ExcludeTrailingBackslash(ExpandFileNameIn(InitialDirectory(), "C:\\"));
  if (expanded.size() == 2 && expanded[1] == ':') expanded += '\\';
  lock.lock();
  if (!Stored()) Stored() = expanded;
  return *Stored();
}

void StoreCurrentDirectory(const std::string& expandedPath) {
  std::lock_guard<std::mutex> lock(StateMutex());
  Stored() = expandedPath;
}

void ResetProcessState() {
  std::lock_guard<std::mutex> lock(StateMutex());
  Stored().reset();
  // The hold handed by the parent belongs to the machine the program started in: it stays.
  if (HeldDirectory() >= 0 && HeldDirectory() != kChildDirectoryHoldFd) ::close(HeldDirectory());
  HeldDirectory() = -1;
}

void HoldCurrentDirectory(int fd) {
  std::lock_guard<std::mutex> lock(StateMutex());
  int& held = HeldDirectory();
  if (held == kNotLookedUp) held = InheritedHold();
  if (held >= 0) ::close(held);
  held = fd;
}

}  // namespace plat::sim
