#pragma once
// A fresh simulated machine (NT family unless asked) with the application of the main thread,
// a recording user agent and COM on the main thread, as the program has them at start-up.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "forms/Agent.h"
#include "forms/Application.h"
#include "forms/Thread.h"
#include "platform/Files.h"
#include "platform/ShellLink.h"
#include "platform/sim/Machine.h"

namespace niv::testing {

// A thread that runs a function as its body, as the install thread runs the steps.
class BodyThread : public forms::TThread {
 public:
  explicit BodyThread(std::function<void()> body) : TThread(true), body_(std::move(body)) {}

 protected:
  void Execute() override { body_(); }

 private:
  std::function<void()> body_;
};

class SystemTest : public ::testing::Test {
 protected:
  explicit SystemTest(bool family9x = false) {
    std::string pattern = (std::filesystem::temp_directory_path() / "niv_sys_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    machine_ = root_ + "/m";
    plat::sim::MachineOptions options;
    options.family9x = family9x;
    plat::sim::NewMachine(machine_, options);
    plat::sim::UseMachine(machine_);
    com_ = plat::ComInitialize();
  }
  ~SystemTest() override {
    if (com_) plat::ComUninitialize();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  // Runs body in a thread of its own while the main thread waits for it (and runs what it hands
  // over), as the install thread runs beside the message loop.
  void InWorkerThread(const std::function<void()>& body) {
    BodyThread worker(body);
    worker.Resume();
    worker.WaitFor();
    if (worker.FatalException) std::rethrow_exception(worker.FatalException);
  }

  static void WriteFile(const std::string& windowsPath, const std::string& bytes) {
    const std::string host = plat::sim::HostPathOf(windowsPath);
    ASSERT_FALSE(host.empty()) << windowsPath;
    std::ofstream(host, std::ios::binary | std::ios::trunc) << bytes;
  }
  static std::string ReadFile(const std::string& windowsPath) {
    std::ifstream in(plat::sim::HostPathOf(windowsPath), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  static void MakeDirs(const std::string& path) {
    if (plat::DirectoryExists(path)) return;
    const size_t slash = path.find_last_of('\\');
    if (slash != std::string::npos && slash > 2) MakeDirs(path.substr(0, slash));
    ASSERT_TRUE(plat::CreateDir(path)) << path;
  }

  std::string root_;
  std::string machine_;
  forms::TApplication app_;
  forms::RecordingAgent agent_;
  forms::ScopedAgent scope_{agent_};
  bool com_ = false;
};

}  // namespace niv::testing
