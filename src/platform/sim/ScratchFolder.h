#pragma once
// A host folder for a process's scratch machine, removed when the process is done with it, also
// when the process ends in a way that runs no code of its own (a crash, a signal, a fuzzer's
// time-out): a small child process waits for this one to end and then removes the folder.
#include <sys/types.h>

#include <string>

namespace plat::sim {

class ScratchFolder {
 public:
  // Makes prefix + six random characters (mkdtemp) in the host's folder for temporary files
  // (TMPDIR, else /tmp), for instance "nivzip-test-". Raises plat::Exception when it cannot.
  explicit ScratchFolder(const std::string& prefix);
  // Removes the folder and everything in it.
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  int lifeline_ = -1;  // the write end of the pipe the child waits on
  pid_t reaper_ = -1;
};

}  // namespace plat::sim
