#pragma once
// A fresh machine with the run state reset and the program's log, written without its header
// and time stamps.
#include <memory>
#include <string>
#include <vector>

#include "MachineFixture.h"
#include "app/RunState.h"

namespace niv::testing {

class LogMachineTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ResetRunState();
    ProgramLog = std::make_unique<TLogFile>();
    ProgramLog->SetFileName("C:\\WINDOWS\\TEMP\\nivinst.log");
    ProgramLog->WriteHeader = false;
    ProgramLog->FormatString = false;
  }
  void TearDown() override {
    ResetRunState();
    MachineTest::TearDown();
  }
  // The program log's lines as written (code page 1251).
  static std::vector<std::string> LogLines() {
    const std::string text = HostBytes("C:\\WINDOWS\\TEMP\\nivinst.log");
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
      lines.push_back(text.substr(start, end - start));
    return lines;
  }
};

}  // namespace niv::testing
