#pragma once
// The whole simulated machine as lines that can be compared, to show what a run changed: take
// the lines before, run, take them again and list the difference.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace scenariotest {

// "dir <path>" and "file <path> <hash>" for every folder and file of the drives, "key [<key>]"
// for every registry key and "[<key>] | <value line>" for every registry value.
inline std::set<std::string> MachineLines(const std::string& machine) {
  namespace fs = std::filesystem;
  std::set<std::string> lines;
  const fs::path drives = machine + "/drives";
  for (const auto& entry : fs::recursive_directory_iterator(drives)) {
    const std::string path = fs::relative(entry.path(), drives).string();
    if (entry.is_directory()) {
      lines.insert("dir " + path);
    } else if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
      lines.insert("file " + path + " " + std::to_string(std::hash<std::string>{}(bytes)));
    }
  }
  // The registry's text is UTF-16; its key and value names here are ASCII.
  std::ifstream file(machine + "/registry.reg", std::ios::binary);
  std::string text;
  for (char c; file.get(c);)
    if (c != '\0') text += c;
  std::istringstream reg(text);
  std::string line, key;
  while (std::getline(reg, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (line.front() == '[') {
      key = line;
      lines.insert("key " + key);
    } else if (!key.empty()) {
      lines.insert(key + " | " + line);
    }
  }
  return lines;
}

// The lines of a that b lacks, each after the mark.
inline std::vector<std::string> Difference(const std::set<std::string>& a,
                                           const std::set<std::string>& b, const char* mark) {
  std::vector<std::string> out;
  for (const std::string& line : a)
    if (!b.count(line)) out.push_back(mark + line);
  return out;
}

// What was taken away ("- ") and then what was added ("+ ") from before to after.
inline std::vector<std::string> Changes(const std::set<std::string>& before,
                                        const std::set<std::string>& after) {
  std::vector<std::string> changes = Difference(before, after, "- ");
  for (const std::string& line : Difference(after, before, "+ ")) changes.push_back(line);
  return changes;
}

}  // namespace scenariotest
