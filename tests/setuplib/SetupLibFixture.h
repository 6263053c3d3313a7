#pragma once
// A fresh machine with the program's log, and subsystem trees made by hand.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../app/LogMachineFixture.h"
#include "model/SysNode.h"

namespace niv::setuplibtest {

using LogMachineTest = niv::testing::LogMachineTest;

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
