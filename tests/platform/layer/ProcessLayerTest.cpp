// Processes on both back ends: share modes between two processes, starting programs with their
// parameters, current directory, environment and exit codes, the search for files, and the
// search order of libraries.
#include <map>
#include <sstream>

#include "LayerTest.h"
#include "platform/Paths.h"
#include "platform/System.h"
#include "platform/Text.h"

namespace layertest {
namespace {

using namespace plat;

class ProcessLayer : public LayerTest {
 protected:
  void SetUp() override {
    LayerTest::SetUp();
    ASSERT_TRUE(CreateDir(P("bin")));
    Install(LAYER_HELPER, Helper());
  }
  static std::string Helper() { return P("bin\\helper.exe"); }
  // Runs the helper with the parameters in the current directory dir; its exit code, or -1 when
  // it could not start.
  static int64_t RunHelper(const std::string& params, const std::string& dir = "") {
    uint32_t code = 0;
    if (!RunProcess("\"" + Helper() + "\" " + params, dir, SW_HIDE, true, &code)) return -1;
    return code;
  }
  static std::map<std::string, std::string> Report(const std::string& file) {
    std::map<std::string, std::string> report;
    std::istringstream in(Read(file));
    std::string line;
    while (std::getline(in, line)) {
      const size_t eq = line.find('=', line.rfind("env:", 0) == 0 ? 4 : 0);
      if (eq != std::string::npos) report[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return report;
  }
};

// The first handle is held by this process, the second open is tried by another one.
TEST_F(ProcessLayer, ShareModesHoldBetweenProcesses) {
  const uint16_t R = fmOpenRead, W = fmOpenWrite, RW = fmOpenReadWrite;
  struct Case {
    uint16_t first, second;
    bool allowed;
  } cases[] = {
      {R | fmShareDenyNone, RW | fmShareDenyNone, true},
      {R | fmShareDenyNone, R | fmShareDenyWrite, true},
      {RW | fmShareDenyNone, R | fmShareDenyWrite, false},  // it has a writer
      {R | fmShareDenyWrite, R | fmShareDenyWrite, true},
      {R | fmShareDenyWrite, W | fmShareDenyNone, false},
      {W | fmShareDenyWrite, R | fmShareDenyNone, true},
      {W | fmShareDenyWrite, W | fmShareDenyNone, false},
      {R | fmShareDenyRead, R | fmShareDenyNone, false},
      {R | fmShareDenyRead, W | fmShareDenyNone, true},
      {R | fmShareExclusive, R | fmShareDenyNone, false},
      {R | fmShareDenyNone, R | fmShareExclusive, false},
      {R | fmShareCompat, R | fmShareDenyNone, false},  // compatibility is exclusive
      {R | fmShareDenyNone, fmCreate, false},
      {R | fmShareDenyNone, fmCreate | fmShareDenyNone, true},
      {fmCreate, R | fmShareDenyNone, false},
  };
  Write(P("f.txt"), "data");
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.first << " then " << c.second);
    TFileStream first(P("f.txt"), c.first);
    EXPECT_EQ(RunHelper("open " + P("f.txt") + " " + std::to_string(c.second)), c.allowed ? 0 : 1);
  }
  EXPECT_EQ(RunHelper("open " + P("f.txt") + " " + std::to_string(R | fmShareExclusive)), 0);
}

TEST_F(ProcessLayer, ProgramsGetTheirParametersDirectoryAndEnvironment) {
  ASSERT_TRUE(CreateDir(P("Work Dir")));
  SetEnv("NIV_LAYER_VAR", "a value");
  SetEnv("NIV_LAYER_EMPTY", "");
  ASSERT_EQ(RunHelper("report " + P("r.txt") +
                          " NIV_LAYER_VAR NIV_LAYER_EMPTY NIV_LAYER_NONE \"x y\" z\"w v\"u",
                      P("Work Dir")),
            0);
  auto report = Report(P("r.txt"));
  EXPECT_EQ(report["cwd"], P("Work Dir"));
  EXPECT_EQ(report["count"], "7");
  EXPECT_EQ(report["param6"], "x y");
  EXPECT_EQ(report["param7"], "zw vu");
  EXPECT_EQ(report["env:NIV_LAYER_VAR"], "a value");
  EXPECT_EQ(report["env:NIV_LAYER_EMPTY"], "");
  EXPECT_EQ(report["env:NIV_LAYER_NONE"], "<unset>");
  EXPECT_TRUE(EnvExists("NIV_LAYER_EMPTY"));
  EXPECT_FALSE(EnvExists("NIV_LAYER_NONE"));
  EXPECT_EQ(GetEnv("niv_layer_var"), "a value");  // names ignore case
}

TEST_F(ProcessLayer, ExitCodesAndProgramsThatCannotStart) {
  EXPECT_EQ(RunHelper("exit 0"), 0);
  EXPECT_EQ(RunHelper("exit 7"), 7);
  EXPECT_EQ(RunHelper("exit 300"), Differs(44, 300,
                                           "the sim's programs are host processes, "
                                           "whose exit codes are cut to 8 bits"));
  uint32_t code = 0;
  // A program named without its extension is found with ".exe".
  EXPECT_TRUE(RunProcess(P("bin\\helper") + " exit 3", "", SW_HIDE, true, &code));
  EXPECT_EQ(code, 3u);
  EXPECT_FALSE(RunProcess(P("bin\\none.exe"), "", SW_HIDE, true, &code));
  EXPECT_EQ(LastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(RunProcess(Helper() + " exit 1", P("Missing"), SW_HIDE, true, &code));
  EXPECT_EQ(LastError(), 267u);  // ERROR_DIRECTORY
}

TEST_F(ProcessLayer, SearchFileLooksInTheCurrentFolderThenThePath) {
  ASSERT_TRUE(CreateDir(P("cwd")));
  ASSERT_TRUE(CreateDir(P("onpath")));
  Write(P("cwd\\here.txt"), "");
  Write(P("onpath\\there.txt"), "");
  Write(P("onpath\\here.txt"), "");
  ASSERT_TRUE(SetCurrentDir(P("cwd")));
  SetEnv("PATH", P("onpath") + ";" + GetEnv("PATH"));
  EXPECT_TRUE(AsciiSameText(SearchFile("here.txt"), P("cwd\\here.txt")));
  EXPECT_TRUE(AsciiSameText(SearchFile("THERE.TXT"), P("onpath\\THERE.TXT")));
  EXPECT_EQ(SearchFile("nowhere.txt"), "");
  EXPECT_TRUE(AsciiSameText(SearchFile(P("onpath\\there.txt")), P("onpath\\there.txt")));
  SetCurrentDir("C:\\");
}

// What the machine refuses while a program runs: its image cannot be deleted or written (it can
// be read and copied), its current directory cannot be removed or renamed until it leaves it.
// The helper A (bin\helper.exe, in cwdA) starts B (b\helper.exe, in cwdB) and waits for it;
// B tries each case on itself and on A.
TEST_F(ProcessLayer, ARunningProgramKeepsItsImageAndItsCurrentDirectory) {
  for (const char* dir : {"b", "cwdA", "cwdB"}) ASSERT_TRUE(CreateDir(P(dir)));
  Install(LAYER_HELPER, P("b\\helper.exe"));
  Write(P("spare.exe"), "spare");
  ASSERT_EQ(RunHelper("spawn " + P("cwdB") + " " + P("b\\helper.exe") + " refused " +
                          P("report.txt") + " " + Helper() + " " + P("cwdA") + " " + P("spare.exe"),
                      P("cwdA")),
            0);
  const uint32_t kAccessDenied = ERROR_ACCESS_DENIED, kSharing = ERROR_SHARING_VIOLATION;
  const std::pair<const char*, uint32_t> cases[] = {
      {"delete own image", kAccessDenied},
      {"delete parent image", kAccessDenied},
      {"copy over parent image", kSharing},
      {"create over parent image", kSharing},
      {"open parent image to write", kSharing},
      {"open parent image to read", 0},
      {"copy parent image", 0},
      {"remove own directory", kSharing},
      {"remove parent directory", kSharing},
      {"rename parent directory", kSharing},
      {"remove own directory once left", 0},
  };
  auto report = Report(P("report.txt"));
  for (const auto& [name, error] : cases) EXPECT_EQ(report[name], std::to_string(error)) << name;
  EXPECT_EQ(report.size(), std::size(cases));
  // Once the programs have ended, nothing holds them.
  EXPECT_TRUE(FileDelete(Helper()));
  EXPECT_TRUE(FileDelete(P("b\\helper.exe")));
  EXPECT_TRUE(RemoveDir(P("cwdA")));
}

// The library search order, seen by the helper (its folder is the program's folder): two builds
// of one library answer 42 and 43, put in different folders of the search.
TEST_F(ProcessLayer, LibrariesAreFoundByTheSearchOrder) {
  ASSERT_TRUE(CreateDir(P("cwd")));
  ASSERT_TRUE(CreateDir(P("onpath")));
  SetEnv("PATH", P("onpath") + ";" + GetEnv("PATH"));
  const std::string cwd = P("cwd");
  Install(LAYER_PROBE42, P("onpath\\probe.dll"));
  EXPECT_EQ(RunHelper("loadlib probe.dll", cwd), 42);  // from PATH
  EXPECT_EQ(RunHelper("loadlib probe", cwd), 42);      // ".dll" is added
  Install(LAYER_PROBE43, P("cwd\\probe.dll"));
  EXPECT_EQ(RunHelper("loadlib probe.dll", cwd), 43);  // the current folder before PATH
  Install(LAYER_PROBE42, P("bin\\probe.dll"));
  EXPECT_EQ(RunHelper("loadlib probe.dll", cwd), 42);  // the program's folder first
  FileDelete(P("bin\\probe.dll"));
  Install(LAYER_PROBE42, SystemDirectory() + "\\probe.dll");
  EXPECT_EQ(RunHelper("loadlib probe.dll", cwd),
            Differs(43, 42,
                    "Windows since XP SP2 searches the current folder after the system and "
                    "Windows folders (SafeDllSearchMode); the sim keeps the order of NT 4 and "
                    "the 9x family, current folder second"));
  FileDelete(SystemDirectory() + "\\probe.dll");
  EXPECT_EQ(RunHelper("loadlib " + P("onpath\\probe.dll"), cwd), 42);  // a full path
  EXPECT_EQ(RunHelper("loadlib nosuch.dll", cwd), 1);
  Install(LAYER_HELPER, P("cwd\\noexport.dll"));
  EXPECT_NE(RunHelper("loadlib noexport.dll", cwd), 0);  // not a library, or no export
}

}  // namespace
}  // namespace layertest
