#pragma once
// A fresh machine with the program's log, and subsystem trees made by hand.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../app/MachineFixture.h"
#include "app/RunState.h"
#include "model/SysNode.h"

namespace niv::setuplibtest {

class LogMachineTest : public niv::testing::MachineTest {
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
  // The program log's lines.
  static std::vector<std::string> LogLines() {
    const std::string text = HostBytes("C:\\WINDOWS\\TEMP\\nivinst.log");
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
      lines.push_back(text.substr(start, end - start));
    return lines;
  }
};

// A node with a short name, library and parameter, Selected as given, added under parent.
inline TSysNode& AddNode(TCustomSysNode& parent, const std::string& shortName,
                         bool selected = false, const std::string& library = "",
                         const std::string& parameter = "") {
  auto node = std::make_unique<TSysNode>();
  node->Info.ShortName = shortName;
  node->Info.SectionName = shortName + "Section";
  node->Info.LibraryName = library;
  node->Info.Parameter = parameter;
  node->Info.Selected = selected;
  node->Info.FullySelected = selected;
  return parent.Add(std::move(node));
}

}  // namespace niv::setuplibtest
