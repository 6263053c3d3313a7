#pragma once
// setup.exe in a fresh machine: the distribution in a host folder shown as CD-ROM drive D:, runs
// under an agent, and what a user would check afterwards (the log, the boxes, the registry).
// C: has 10 GB free unless a test sets it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/sim/Machine.h"
#include "platform/sim/Record.h"

namespace scenariotest {

namespace fs = std::filesystem;

struct Box {
  std::string text;  // UTF-8
  std::string flags;
  std::string answer;
};

// Log lines as Log() gives them: "[T]:" followed by each text.
inline std::vector<std::string> Lines(std::initializer_list<std::string> texts) {
  std::vector<std::string> lines;
  for (const std::string& t : texts) lines.push_back("[T]:" + t);
  return lines;
}

inline std::vector<std::string> operator+(std::vector<std::string> a,
                                          const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// What a program prints on both its outputs, with its exit status.
struct Output {
  std::string text;
  int status = -1;
};
inline Output Capture(const std::string& command) {
  Output out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.text.append(buffer, n);
  out.status = pclose(pipe);
  return out;
}

// lnkinfo's "name: value" lines of a link file of the machine (values in UTF-8).
inline std::map<std::string, std::string> LnkInfo(const std::string& windowsPath) {
  std::istringstream lines(
      Capture("lnkinfo -c windows-1251 '" + plat::sim::HostPathOf(windowsPath) + "'").text);
  std::map<std::string, std::string> fields;
  for (std::string text; std::getline(lines, text);) {
    while (!text.empty() && text.back() == '\r') text.pop_back();
    const size_t colon = text.find(": ");
    const size_t first = text.find_first_not_of('\t');
    if (colon == std::string::npos || first == std::string::npos || first > colon) continue;
    std::string name = text.substr(first, colon - first);
    name.erase(name.find_last_not_of("\t ") + 1);
    fields[name] = text.substr(colon + 2);
  }
  return fields;
}

class SetupScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "niv_setup_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    dist_ = root_ + "/dist";
    machine_ = root_ + "/m";
    fs::create_directories(dist_);
    fs::copy_file(NIV_BINARY_DIR "/src/app/setup.exe", dist_ + "/setup.exe");
  }
  void TearDown() override { fs::remove_all(root_); }

  // The machine, made at the first use unless a test made it with its own options.
  void MakeMachine(plat::sim::MachineOptions options = {}) {
    const bool hasC = std::any_of(options.drives.begin(), options.drives.end(),
                                  [](const plat::sim::DriveSpec& d) { return d.letter == 'C'; });
    if (!hasC) options.drives.push_back({'C', 3, "", 10'000'000, ""});
    options.drives.push_back({'D', 5, "DIST", -1, dist_});
    plat::sim::NewMachine(machine_, options);
    plat::sim::UseMachine(machine_);
  }
  void EnsureMachine() {
    if (!fs::exists(machine_)) MakeMachine();
    plat::sim::UseMachine(machine_);
  }

  // A file of the distribution from UTF-8 text (written in code page 1251), or as bytes.
  void Put(const std::string& relative, const std::string& utf8) {
    PutBytes(relative, plat::Utf8ToCp1251(utf8));
  }
  void PutBytes(const std::string& relative, const std::string& bytes) {
    fs::create_directories(fs::path(dist_ + "/" + relative).parent_path());
    std::ofstream(dist_ + "/" + relative, std::ios::binary | std::ios::trunc) << bytes;
  }
  // A text file of the distribution from UTF-8 lines ending in LF, written with CRLF.
  void PutCrlf(const std::string& relative, const std::string& utf8) {
    std::string crlf;
    for (char c : utf8) {
      if (c == '\n') crlf += '\r';
      crlf += c;
    }
    Put(relative, crlf);
  }
  // setup.idf from a description whose %EXTRA% stands for extra "Params" lines and %LANGUAGE%
  // for the language.
  void PutDescription(std::string text, const std::string& extraParams,
                      const std::string& language) {
    text.replace(text.find("%EXTRA%"), 7, extraParams);
    text.replace(text.find("%LANGUAGE%"), 10, language);
    PutCrlf("setup.idf", text);
  }

  // The demo distribution as built, all but its setup.exe (the fixture's is the one just built),
  // copied into the distribution; false when it is not built.
  bool CopyDemoDistribution() {
    const fs::path demo = NIV_BINARY_DIR "/demo/dist";
    if (!fs::exists(demo / "setup.idf")) return false;
    for (const fs::directory_entry& entry : fs::directory_iterator(demo)) {
      if (entry.path().filename() == "setup.exe") continue;
      fs::copy(entry.path(), dist_ + "/" + entry.path().filename().string(),
               fs::copy_options::overwrite_existing | fs::copy_options::recursive);
    }
    return true;
  }
  // A file of the demo's sources, such as its answer files for the scripted agent.
  static std::string DemoFile(const std::string& name) {
    std::ifstream in(NIV_SOURCE_DIR "/demo/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Runs the program with a script (UTF-8) of the scripted agent in the current directory cd;
  // gives the exit code.
  int Run(const std::string& script, const std::string& arguments = "",
          const std::string& cd = "D:\\", const std::string& program = "D:\\setup.exe") {
    const std::string file = root_ + "/run" + std::to_string(++runs_) + ".script";
    std::ofstream(file, std::ios::binary) << script;
    return RunWithAgent("script:" + file, arguments, cd, program);
  }
  int RunWithAgent(const std::string& agent, const std::string& arguments = "",
                   const std::string& cd = "D:\\", const std::string& program = "D:\\setup.exe") {
    EnsureMachine();
    const std::string commandLine = program + (arguments.empty() ? "" : " " + arguments);
    const int code = plat::sim::RunInMachine(machine_, cd, commandLine, agent);
    plat::sim::UseMachine(machine_);  // the machine as the run left it
    return code;
  }

  // The log's lines (UTF-8) with their time stamps replaced by "[T]".
  std::vector<std::string> Log() const {
    std::ifstream in(plat::sim::HostPathOf("C:\\WINDOWS\\TEMP\\nivinst.log"), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string text = plat::Cp1251ToUtf8(bytes.str());
    std::vector<std::string> lines;
    const std::regex stamp(R"(^\[\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\.\d{4}\]:)");
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
      lines.push_back(std::regex_replace(text.substr(start, end - start), stamp, "[T]:"));
    EXPECT_EQ(start, text.size()) << "the log ends inside a line";
    return lines;
  }
  // The log lines after the first one that equals `from` (all of them when there is none).
  std::vector<std::string> LogAfter(const std::string& from) const {
    std::vector<std::string> lines = Log();
    auto it = std::find(lines.begin(), lines.end(), from);
    if (it == lines.end()) return lines;
    return std::vector<std::string>(it + 1, lines.end());
  }
  bool Logged(const std::string& line) const {
    std::vector<std::string> lines = Log();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  std::vector<Box> Boxes() const {
    std::vector<Box> boxes;
    for (const plat::RecordEvent& event : plat::sim::ReadRecord(machine_)) {
      if (event.kind == "msgbox")
        boxes.push_back(
            {plat::Cp1251ToUtf8(event.Field("text")), event.Field("flags"), event.Field("answer")});
    }
    return boxes;
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const Box& b : Boxes()) texts.push_back(b.text);
    return texts;
  }

  // An installed system in the registry: its record and the subsystems marked installed.
  void Installed(const std::vector<std::string>& subsystems, const std::string& path = "C:\\Old") {
    EnsureMachine();
    plat::TRegistry reg;
    reg.SetRootKey(plat::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey("\\Software\\NIVSystems", true));
    reg.WriteString("Path", path);
    reg.WriteString("Program Group", "Old Group");
    reg.WriteString("DestDir", path);
    ASSERT_TRUE(reg.OpenKey("\\Software\\NIVSystems\\SubSystems", true));
    for (const std::string& name : subsystems) reg.WriteString(name, "Installed");
  }
  // The free space of a drive of the machine, in K.
  void SetFreeK(char drive, int64_t freeK) {
    EnsureMachine();
    const std::string ini = machine_ + "/machine.ini";
    std::ifstream in(ini, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t section = text.find("[Drive " + std::string(1, drive) + "]");
    ASSERT_NE(section, std::string::npos);
    const size_t key = text.find("FreeK=", section);
    const size_t end = text.find('\n', key);
    text.replace(key, end - key, "FreeK=" + std::to_string(freeK));
    std::ofstream(ini, std::ios::binary | std::ios::trunc) << text;
  }
  void MakeDir(const std::string& windowsPath) {
    EnsureMachine();
    const std::string host = plat::sim::HostPathOf(windowsPath);
    fs::create_directories(host);
    ASSERT_TRUE(fs::is_directory(host)) << windowsPath;
  }

  std::string root_, dist_, machine_;
  int runs_ = 0;
};

}  // namespace scenariotest
