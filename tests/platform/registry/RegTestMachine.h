/*
 * Gives each registry test a throwaway machine directory and makes it the process's machine
 * through plat::sim::UseMachine. TempMachine creates a unique empty directory with mkdtemp and
 * removes it, with everything inside, when destroyed. FreshMachine holds a TempMachine, builds a
 * machine layout and a fresh registry in its subdirectory "m", and then switches the process to
 * that subdirectory. Each constructor calls UseMachine, so the machine constructed last is the one
 * later registry calls use. ReadFile and WriteFile move raw bytes, so tests can compare
 * registry.reg byte for byte.
 */
#pragma once
// A temporary machine directory for the registry tests, chosen as the machine of the process.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/sim/Machine.h"

namespace regtest {

class TempMachine {
 public:
  // mkdtemp replaces the trailing XXXXXX in place, so pattern must be a writable buffer. On
  // failure nothing is created and the constructor throws, so no destructor runs.
  TempMachine() {
    std::string pattern = (std::filesystem::temp_directory_path() / "regtest-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    plat::sim::UseMachine(dir_);
  }
  // The error_code overload takes any failure, so removal never throws out of the destructor.
  ~TempMachine() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Copying is refused because two copies would both delete the same directory.
  TempMachine(const TempMachine&) = delete;
  TempMachine& operator=(const TempMachine&) = delete;

  const std::string& Dir() const { return dir_; }
  std::string RegistryFile() const { return dir_ + "/registry.reg"; }

 private:
  std::string dir_;
};

// A machine with its layout and fresh registry, without the system's programs.
class FreshMachine {
 public:
  // machine_ is declared before dir_ and so is built first, which the body needs when it reads
  // machine_.Dir(). The UseMachine call at the end replaces the one TempMachine made for the outer
  // directory.
  explicit FreshMachine(bool family9x) {
    plat::sim::MachineOptions options;
    options.family9x = family9x;
    dir_ = machine_.Dir() + "/m";
    plat::sim::CreateMachineLayout(dir_, options);
    plat::sim::WriteFreshRegistry(dir_, options);
    plat::sim::UseMachine(dir_);
  }
  const std::string& Dir() const { return dir_; }

 private:
  TempMachine machine_;
  std::string dir_;
};

// Reads in binary mode, so CR LF pairs and a UTF-16 byte-order mark come back unchanged.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The temporary stream truncates the file and is closed at the end of the statement, so the bytes
// are on disk when the call returns.
inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace regtest
