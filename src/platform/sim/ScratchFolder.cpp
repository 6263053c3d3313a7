#include "platform/sim/ScratchFolder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/Exceptions.h"

namespace plat::sim {

ScratchFolder::ScratchFolder(const std::string& prefix) {
  std::error_code ec;
  std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
  std::string pattern =
      (ec ? std::filesystem::path("/tmp") : tmp).string() + "/" + prefix + "XXXXXX";
  if (!::mkdtemp(pattern.data()))
    throw Exception("Cannot make a scratch folder " + pattern + ": " + std::strerror(errno));
  path_ = pattern;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return;  // the folder is still removed on a normal end
  pid_t child = ::fork();
  if (child == 0) {
    // Only what may run between fork and exec: the shell lets go of this process's output at
    // once (a reader of it waits for no one else), reads until every writer of the pipe has
    // gone, which happens when this process ends however it ends, then removes the folder. Its
    // own session keeps a Ctrl-C at the terminal from ending it first.
    ::setsid();
    ::dup2(ends[0], 0);
    ::execl("/bin/sh", "sh", "-c", "exec >/dev/null 2>&1; cat; exec rm -rf -- \"$0\"",
            path_.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(ends[0]);
  if (child < 0) {
    ::close(ends[1]);
    return;
  }
  lifeline_ = ends[1];
  reaper_ = child;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
  if (lifeline_ >= 0) ::close(lifeline_);
  if (reaper_ > 0) {
    int status = 0;
    while (::waitpid(reaper_, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

}  // namespace plat::sim
