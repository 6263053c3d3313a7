// The uninstaller as the list of installed software starts it (nivsim uninstall). The machine's
// registry tool, copied into the system's EXE folder as its setup program, plays a setup program
// that leaves the uninstall signal (reg ADD) or ends without it (reg QUERY).
#include <sys/wait.h>

#include <cstdlib>

#include "SetupScenario.h"
#include "platform/Registry.h"
#include "platform/Stream.h"

namespace scenariotest {
namespace {

constexpr const char* kList = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr const char* kSignal = "\\SOFTWARE\\NIVUNINSTALL";
// The registry tool's arguments: it writes SystemName=Demo under HKCU\SOFTWARE\NIVUNINSTALL, the
// key that serves as the signal.
constexpr const char* kLeaveSignal = "ADD HKCU\\SOFTWARE\\NIVUNINSTALL /v SystemName /d Demo /f";

class Uninstaller : public SetupScenario {
 protected:
  void SetUp() override {
    SetupScenario::SetUp();
    EnsureMachine();
    // Every entry's UnInstallString points at this copy; the first test checks that it survives
    // while C:\WINDOWS is listed for removal.
    fs::copy_file(NIV_BINARY_DIR "/tools/nivuinst.exe",
                  plat::sim::HostPathOf("C:\\WINDOWS\\nivuinst.exe"));
  }
  static void PutWin(const std::string& path, const std::string& utf8) {
    // Text is converted from UTF-8 to CP1251 before it is written, so the Russian values reach the
    // programs as CP1251 bytes.
    const std::string bytes = plat::Utf8ToCp1251(utf8);
    plat::TFileStream f(path, plat::fmCreate);
    f.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  }
  // Creates or opens the entry key under the HKLM list; UnInstallString is the uninstaller's path,
  // a blank and the description path, with no quotes.
  static void Entry(const std::string& name, const std::string& idf) {
    plat::TRegistry reg;
    reg.SetRootKey(plat::HKEY_LOCAL_MACHINE);
    // A failed assertion here returns only from this helper; the test goes on.
    ASSERT_TRUE(reg.OpenKey(std::string(kList) + "\\" + name, true));
    reg.WriteString("DisplayName", name);
    reg.WriteString("UnInstallString", "C:\\WINDOWS\\nivuinst.exe " + idf);
  }
  // An installed system in dir: EXE\Setup.exe (the registry tool) run with paramStr, its
  // setup.idf in the given language, uninst.idf naming the directories, and its entry.
  void System(const std::string& dir, const std::string& paramStr,
              const std::vector<std::string>& directories, const std::string& language) {
    MakeDir(dir + "\\EXE");
    // The registry tool is copied as Setup.exe, so what the "setup program" does depends only on
    // ParamStr.
    fs::copy_file(NIV_BINARY_DIR "/tools/reg", plat::sim::HostPathOf(dir + "\\EXE\\Setup.exe"));
    PutWin(dir + "\\EXE\\setup.idf",
           "IDF-CPS-text\r\n\r\n[Language]\r\nLanguage=" + language + "\r\n");
    PutWin(dir + "\\data.txt", "data");
    // For C:\Sys the description holds FileName=C:\Sys\EXE\Setup.exe under [Uninstall], then the
    // line "C:\Sys=" under [Directories].
    std::string idf = "IDF-CPS-text\r\n\r\n[Uninstall]\r\nFileName=" + dir + "\\EXE\\Setup.exe\r\n";
    // With an empty paramStr no ParamStr line is written at all.
    if (!paramStr.empty()) idf += "ParamStr=" + paramStr + "\r\n";
    idf += "\r\n[Directories]\r\n";
    for (const std::string& d : directories) idf += d + "=\r\n";
    PutWin(dir + "\\uninst.idf", idf);
    // Each system is registered as Demo, so one test holds one such system.
    Entry("Demo", dir + "\\uninst.idf");
  }
  // nivsim uninstall MACHINE NAME; the exit code.
  int Uninstall(const std::string& name) {
    const std::string out = root_ + "/uninstall.out";
    // Machine and entry name are quoted for the shell; the first-button agent answers every box,
    // and all output goes to uninstall.out.
    const std::string command = std::string("\"") + NIV_BINARY_DIR "/tools/nivsim\" uninstall \"" +
                                machine_ + "\" \"" + name + "\" --agent first >\"" + out +
                                "\" 2>&1";
    const int status = std::system(command.c_str());
    // The machine is selected again after the child process, so the checks that follow read the
    // state that run left.
    plat::sim::UseMachine(machine_);
    // A run that ended by a signal gives -1, apart from the exit codes 0, 1 and 2 the tests
    // expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  static bool KeyExists(plat::HKEY root, const std::string& key) {
    plat::TRegistry reg;
    reg.SetRootKey(root);
    return reg.KeyExists(key);
  }
  static std::vector<std::string> ValueNames(const std::string& key) {
    plat::TRegistry reg;
    reg.SetRootKey(plat::HKEY_LOCAL_MACHINE);
    // A missing key gives the single name "no key", so a comparison with any expected list fails
    // visibly.
    if (!reg.OpenKeyReadOnly(key)) return {"no key"};
    return reg.GetValueNames();
  }
};

TEST_F(Uninstaller, AfterTheSignalRemovesTheDirectoriesButNeverTheProtectedOnes) {
  // The "=" in this name must not cut the key of its [Directories] line; the test expects the
  // whole directory removed.
  MakeDir("C:\\Sys=Two");
  MakeDir("C:\\WINDOWS\\Keep");
  // The path has blanks and is not quoted in the entry, as the setup program writes it.
  System("C:\\My System", kLeaveSignal,
         {"C:\\My System", "C:\\Sys=Two", "C:\\Gone", "C:\\", "C:\\WINDOWS",
          "C:\\WINDOWS\\Keep\\..", "C:\\WINDOWS\\SYSTEM32", "Relative"},
         "English");
  // A second entry that must stay: only Demo's key is deleted.
  Entry("Other", "C:\\Other\\uninst.idf");
  EXPECT_EQ(Uninstall("Demo"), 2);  // uninstalled, with directories left
  EXPECT_FALSE(plat::DirectoryExists("C:\\My System"));
  EXPECT_FALSE(plat::DirectoryExists("C:\\Sys=Two"));
  EXPECT_TRUE(plat::DirectoryExists("C:\\WINDOWS\\SYSTEM32"));
  EXPECT_TRUE(plat::FileExists("C:\\WINDOWS\\nivuinst.exe"));
  // C:\WINDOWS\Keep\.. resolves to C:\WINDOWS, so it is refused as the Windows directory and Keep
  // stays.
  EXPECT_TRUE(plat::DirectoryExists("C:\\WINDOWS\\Keep"));
  EXPECT_FALSE(KeyExists(plat::HKEY_LOCAL_MACHINE, std::string(kList) + "\\Demo"));
  EXPECT_TRUE(KeyExists(plat::HKEY_LOCAL_MACHINE, std::string(kList) + "\\Other"));
  EXPECT_FALSE(KeyExists(plat::HKEY_CURRENT_USER, kSignal));
  // C:\Gone, which does not exist, is not among the directories reported as left.
  EXPECT_EQ(BoxTexts(),
            std::vector<std::string>{"These directories were not removed:\r\n"
                                     "C:\\ (the root of a drive)\r\n"
                                     "C:\\WINDOWS (the Windows directory)\r\n"
                                     "C:\\WINDOWS\\Keep\\.. (the Windows directory)\r\n"
                                     "C:\\WINDOWS\\SYSTEM32 (the Windows system directory)\r\n"
                                     "Relative (not a full path)"});
  // The setup program ran in its own directory with its parameters.
  std::vector<std::string> runs;
  // Two runs are recorded: the uninstaller in SYSTEM32, then Setup.exe, quoted because of the
  // blank, in its own EXE folder.
  for (const plat::RecordEvent& event : plat::sim::ReadRecord(machine_))
    if (event.kind == "run") runs.push_back(event.Field("cmdline") + " in " + event.Field("cwd"));
  EXPECT_EQ(runs,
            (std::vector<std::string>{
                "C:\\WINDOWS\\nivuinst.exe C:\\My System\\uninst.idf in C:\\WINDOWS\\SYSTEM32",
                std::string("\"C:\\My System\\EXE\\Setup.exe\" ") + kLeaveSignal +
                    " in C:\\My System\\EXE"}));
}

TEST_F(Uninstaller, WithoutTheSignalRemovesNothingAndSaysWhy) {
  {
    plat::TRegistry user;  // left by an earlier uninstall: it does not count
    ASSERT_TRUE(user.OpenKey(kSignal, true));
    user.WriteString("SystemName", "Demo");
  }
  // The registry tool only queries, so the key left beforehand is all there is; its value Demo is
  // not taken as the signal.
  System("C:\\Sys", "QUERY HKCU\\Software", {"C:\\Sys"}, "Russian");
  // Exit 1: the data file and the list entry both stay.
  EXPECT_EQ(Uninstall("Demo"), 1);
  EXPECT_TRUE(plat::FileExists("C:\\Sys\\data.txt"));
  EXPECT_TRUE(KeyExists(plat::HKEY_LOCAL_MACHINE, std::string(kList) + "\\Demo"));
  EXPECT_EQ(BoxTexts(),
            std::vector<std::string>{"Программа установки не завершила удаление системы.\r\n"
                                     "Ничего не удалено."});
  EXPECT_EQ(Boxes().back().flags, "0x2030");
}

TEST_F(Uninstaller, ASystemWithoutANameLosesItsValuesButNeverTheList) {
  // The signal is left with an empty SystemName.
  System("C:\\Sys", "ADD HKCU\\SOFTWARE\\NIVUNINSTALL /v SystemName /d \"\" /f", {"C:\\Sys"},
         "English");
  {
    plat::TRegistry reg;
    reg.SetRootKey(plat::HKEY_LOCAL_MACHINE);
    // Values put on the list key itself, with an empty DisplayName; after the run only DisplayName
    // and UnInstallString are gone from it, Kept and the Demo subkey remain.
    ASSERT_TRUE(reg.OpenKey(kList, false));
    reg.WriteString("DisplayName", "");
    reg.WriteString("UnInstallString", "C:\\WINDOWS\\nivuinst.exe C:\\Sys\\uninst.idf");
    reg.WriteString("Kept", "x");
  }
  // Exit 0 rather than 2, since no directory was left.
  ASSERT_EQ(Uninstall("Demo"), 0);
  EXPECT_FALSE(plat::DirectoryExists("C:\\Sys"));
  EXPECT_EQ(ValueNames(kList), std::vector<std::string>{"Kept"});
  EXPECT_TRUE(KeyExists(plat::HKEY_LOCAL_MACHINE, std::string(kList) + "\\Demo"));
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(Uninstaller, ADescriptionItCannotUseStopsItBeforeAnythingRuns) {
  struct Case {
    const char* idf;  // "" for none
    const char* box;
  } cases[] = {
      {"", "Не могу прочитать описание удаления C:\\Sys\\uninst.idf"},
      {"not a description\r\n", "Не могу прочитать описание удаления C:\\Sys\\uninst.idf"},
      {"IDF-CPS-text\r\n\r\n[Directories]\r\nC:\\Sys=\r\n",
       "В описании удаления не указана программа установки: C:\\Sys\\uninst.idf"},
      {"IDF-CPS-text\r\n\r\n[Uninstall]\r\nFileName=C:\\Sys\\EXE\\none.exe\r\n",
       "Не могу запустить C:\\Sys\\EXE\\none.exe"},
  };
  // The EXE folder must exist after every case, showing that nothing was removed.
  MakeDir("C:\\Sys\\EXE");
  Entry("Demo", "C:\\Sys\\uninst.idf");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    // The old file is deleted first and rewritten only for a non-empty text, so the first case
    // runs with no file at all.
    plat::FileDelete("C:\\Sys\\uninst.idf");
    if (*c.idf) PutWin("C:\\Sys\\uninst.idf", c.idf);
    EXPECT_EQ(Uninstall("Demo"), 1);
    // Boxes add up over the cases; the last is this case's.
    EXPECT_EQ(BoxTexts().back(), c.box);
    EXPECT_TRUE(plat::DirectoryExists("C:\\Sys\\EXE"));
  }
  EXPECT_EQ(Uninstall("Nothing"), 1);  // no such entry: nivsim says so
}

}  // namespace
}  // namespace scenariotest
