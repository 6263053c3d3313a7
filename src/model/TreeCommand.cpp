/*
 * Turns a loaded subsystem tree into a readable text report. WriteTreeReport loads the tree,
 * collecting the loader's messages instead of showing them, and catches any exception the load
 * raises. It then writes the tree line by line through Describe, WriteLine and WriteIndent,
 * followed by the node count, the messages, any error and the outcome. TreeReport captures the
 * same output as a string, and RunTreeCommand feeds it a host file and prints to standard output.
 */
#include "model/TreeCommand.h"

#include <algorithm>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <vector>

#include "model/TreeLoad.h"
#include "platform/Exceptions.h"
#include "platform/Text.h"

namespace niv {
namespace {

void WriteIndent(std::ostream& out, size_t depth) {
  // The indent stops growing at kTreeReportIndentLevels and the real depth is written as text
  // instead. With the limit of 16, depth 20 gives 32 blanks followed by "(depth 20) ".
  const size_t levels = std::min(depth, kTreeReportIndentLevels);
  out << std::string(levels * 2, ' ');
  if (depth > levels) out << "(depth " << depth << ") ";
}

void WriteLine(std::ostream& out, const TSysNode& node, size_t depth) {
  const TSubsystemInfo& info = node.Info;
  std::ostringstream line;
  line << info.Number << " [" << info.SectionName << "] \"" << info.ShortName
       << "\" parent=" << info.ParentNumber << " depend=" << info.Depend
       << " dependents=" << info.Dependents << " viewparent=" << info.ViewParent
       << " viewonly=" << (info.ViewOnly ? "yes" : "no") << " library=" << info.LibraryName
       << " archives=" << info.Archives << " links=" << info.Links << " check=" << info.CheckFiles
       << " req=" << info.ReqFiles;
  WriteIndent(out, depth);
  // The record's text is converted from Cp1251 only after the line has been assembled, so the
  // indent and the fixed labels pass through the conversion unchanged.
  out << plat::Cp1251ToUtf8(line.str()) << '\n';
}

// Each node with its depth, depth first.
void Describe(const TSysTree& tree, std::ostream& out) {
  std::vector<std::pair<const TCustomSysNode*, size_t>> stack{{&tree, 0}};
  while (!stack.empty()) {
    auto& [container, next] = stack.back();
    if (next == container->Children().size()) {
      stack.pop_back();
      continue;
    }
    const TSysNode& child = *container->Children()[next++];
    // The frame of the tree itself stays at the bottom of the stack, so a top-level node is
    // written at depth 0.
    WriteLine(out, child, stack.size() - 1);
    stack.emplace_back(&child, 0);
  }
}

}  // namespace

void WriteTreeReport(const TIDFTextFile& description, std::ostream& out, int& result) {
  std::vector<std::string> messages;
  // The message flags are dropped; only the text is kept for the report.
  auto collect = [&](const std::string& text, uint32_t) { messages.push_back(text); };
  TSysTree tree;
  bool loaded = false;
  std::string error;
  try {
    loaded = LoadTree(tree, &description, collect);
  } catch (const plat::Exception& e) {
    error = e.ClassName() + ": " + e.Message();
  } catch (const std::exception& e) {
    error = e.what();
  }
  // The tree is still described after a load that threw. Whatever nodes had been added before the
  // exception appear in the report.
  Describe(tree, out);
  out << tree.AllNodesCount() << " subsystems\n";
  for (const std::string& text : messages) out << "message: " << plat::Cp1251ToUtf8(text) << '\n';
  if (!error.empty()) out << "error: " << plat::Cp1251ToUtf8(error) << '\n';
  result = loaded ? 0 : 1;
  out << (loaded ? "loaded" : "not loaded") << '\n';
}

std::string TreeReport(const TIDFTextFile& description, int& result) {
  std::ostringstream out;
  WriteTreeReport(description, out, result);
  return out.str();
}

int RunTreeCommand(const std::string& hostFile) {
  std::ifstream in(hostFile, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  TIDFTextFile description;
  // A stream that stopped before the end of the file counts as unreadable. Reaching the end is the
  // normal way for the read to finish.
  if (!in.good() && !in.eof()) {
    std::cerr << "cannot read " << hostFile << '\n';
    return 2;
  }
  if (!in.is_open() || !description.LoadFromText(bytes)) {
    std::cerr << hostFile << ": not a description file\n";
    return 2;
  }
  int result = 0;
  WriteTreeReport(description, std::cout, result);
  std::cout.flush();
  return result;
}

}  // namespace niv
