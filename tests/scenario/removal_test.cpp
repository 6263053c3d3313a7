// Subsystems removed: add/delete runs on an installed system, the uninstall, the removal of
// subsystems whose setup did not complete (with the dependents the user gives up), and the
// roll-back of a new install whose setup libraries failed. setup.exe runs in fresh machines under
// the scripted agent; what a user checks afterwards: the files, "uninst.inf", the registry values,
// the shortcuts, the machine Path and the log.
#include <filesystem>
#include <map>
#include <set>

#include "../archive/reader/ZipBuilder.h"
#include "MachineLines.h"
#include "SetupScenario.h"
#include "platform/Registry.h"

namespace scenariotest {
namespace {

constexpr const char* kShellFolders =
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr const char* kEnvironment =
    "\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

struct Subsystem {
  std::string name;  // section and short name
  int parent = 0;
  std::string archive;
  std::string depend;
  std::string library;  // a copy of the test library
  std::string parameter;
  bool menuLink = true;  // "EXE\<name>.exe|||<name>"
  bool desktopLink = false;
  bool underParent = true;  // shown under its parent in the subsystem tree
};

class RemovalScenario : public SetupScenario {
 protected:
  void SetUp() override {
    SetupScenario::SetUp();
    Put("licence.txt", "Licence\r\n");
  }

  // setup.idf with the subsystems in order (numbered from 1); children are shown under their
  // parent. Each archive holds "DATA\<archive>.txt"; an archive named after a library holds the
  // library in "SYSTEM" instead, so that the install directory carries it.
  void Describe(const std::vector<Subsystem>& subsystems, const std::string& extraParams = "") {
    std::string text =
        "IDF-CPS-text\r\n\r\n[Params]\r\nSystem name=NIV Rem\r\nSystem path=C:\\NIVRem\r\n"
        "Program Group=NIV Rem\r\n" +
        extraParams + "[SubSystems]\r\n";
    for (size_t i = 0; i < subsystems.size(); ++i)
      text += subsystems[i].name + "=" + std::to_string(i + 1) + "\r\n";
    std::set<std::string> archives;
    for (const Subsystem& s : subsystems) {
      text += "[" + s.name + "]\r\nShort name=" + s.name + "\r\n";
      if (s.parent)
        text += "Parent=" + std::to_string(s.parent) +
                "\r\nViewParent=" + std::to_string(s.parent) + "\r\n";
      if (!s.archive.empty()) text += "Archive=" + s.archive + "\r\n";
      if (!s.depend.empty()) text += "Depend=" + s.depend + "\r\n";
      if (!s.library.empty()) text += "Library=" + s.library + "\r\n";
      if (!s.parameter.empty()) text += "Parameter=" + s.parameter + "\r\n";
      if (s.menuLink) text += "MenuLink1=EXE\\" + s.name + ".exe|||" + s.name + "\r\n";
      if (s.desktopLink) text += "DesktopLink2=EXE\\" + s.name + ".exe|||" + s.name + "\r\n";
      for (const std::string& item : SplitNames(s.archive)) archives.insert(item);
    }
    Put("setup.idf", text);
    for (const std::string& name : archives) {
      const std::string stem = name.substr(0, name.find('.'));
      std::vector<ziptest::Member> members;
      if (name.find(".dll.zip") != std::string::npos) {
        members.push_back({.name = "SYSTEM/" + stem + ".dll", .data = LibraryBytes()});
      } else {
        members.push_back({.name = "DATA/" + stem + ".txt", .data = stem});
      }
      PutBytes(name, ziptest::Build(members));
    }
  }
  static std::vector<std::string> SplitNames(const std::string& list) {
    std::vector<std::string> names;
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ',');)
      if (!item.empty()) names.push_back(item);
    return names;
  }
  static std::string LibraryBytes() {
    std::ifstream in(SETUPLIB_TESTLIB, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  void PutLibrary(const std::string& name) {
    fs::copy_file(SETUPLIB_TESTLIB, dist_ + "/" + name, fs::copy_options::overwrite_existing);
  }

  // A full install; a custom one when some subsystems are left out (their ticks taken off).
  // An existing program group is taken when groupExists.
  int Install(const std::vector<std::string>& leftOut, const std::string& duringRun,
              const std::string& finalMessage, bool groupExists = false) {
    std::string script = "press BtnNext\npress BtnNext\n";
    if (!leftOut.empty()) {
      script += "choose TypeInstRadioGroup Выборочная\npress BtnNext\n";
      for (const std::string& name : leftOut) script += "tick ComponentTree " + name + "\n";
    }
    script += "press BtnNext\npress BtnNext\n";
    if (groupExists) script += "answer \"уже существует\" Yes\n";
    script += "press BtnNext\n" + duringRun + "answer \"" + finalMessage + "\" OK\n";
    return Run(script);
  }
  // An add/delete run that switches the ticks of the subsystems named.
  int AddDelete(const std::vector<std::string>& switched, const std::string& finalMessage,
                const std::string& duringRun = "") {
    std::string script = "press BtnNext\nexpect visible pgAction\npress BtnNext\n";
    for (const std::string& name : switched) script += "tick ComponentTree " + name + "\n";
    script += "press BtnNext\npress BtnNext\n" + duringRun + "answer \"" + finalMessage + "\" OK\n";
    return Run(script);
  }
  int Uninstall(const std::string& finalMessage) {
    return Run(
        "press BtnNext\nchoose ActRadioGroup \"Деинсталляция системы\"\npress BtnNext\n"
        "answer \"" +
        finalMessage + "\" OK\n");
  }

  bool Exists(const std::string& windowsPath) const {
    return fs::exists(plat::sim::HostPathOf(windowsPath));
  }
  // The files below a directory of the machine, relative, sorted.
  std::vector<std::string> Files(const std::string& windowsDir) const {
    std::vector<std::string> files;
    const fs::path root = plat::sim::HostPathOf(windowsDir);
    if (!fs::exists(root)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
      if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), root).string());
    std::sort(files.begin(), files.end());
    return files;
  }
  std::string ShellFolder(const char* value) const {
    plat::TRegistry reg;
    reg.SetRootKey(plat::HKEY_LOCAL_MACHINE);
    EXPECT_TRUE(reg.OpenKeyReadOnly(kShellFolders));
    return reg.ReadString(value);
  }
  std::vector<std::string> GroupLinks() const {
    return Files(ShellFolder("Common Programs") + "\\NIV Rem");
  }
  std::vector<std::string> DesktopLinks() const {
    return Files(ShellFolder("Common Desktop") + "\\NIV Rem");
  }
  // The subsystems with an "Installed" value.
  std::vector<std::string> Registered() const {
    plat::TRegistry reg;
    reg.SetRootKey(plat::HKEY_LOCAL_MACHINE);
    if (!reg.OpenKeyReadOnly("\\Software\\NIVSystems\\SubSystems")) return {};
    std::vector<std::string> names = reg.GetValueNames();
    std::sort(names.begin(), names.end());
    return names;
  }
  // The sections of uninst.inf with their counters, "name=count" joined by blanks.
  std::string Counters() const {
    std::ifstream in(plat::sim::HostPathOf("C:\\NIVRem\\uninst.inf"), std::ios::binary);
    std::string line, section, out;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.size() > 2 && line.front() == '[') section = line.substr(1, line.size() - 2);
      if (line.rfind("UsesCount=", 0) == 0)
        out += (out.empty() ? "" : " ") + section + "=" + line.substr(10);
    }
    return out;
  }
  std::string MachinePath() const {
    plat::TRegistry reg;
    reg.SetRootKey(plat::HKEY_LOCAL_MACHINE);
    EXPECT_TRUE(reg.OpenKeyReadOnly(kEnvironment));
    return reg.ReadString("Path");
  }
  // The log lines of the last run.
  std::vector<std::string> LastRunLog() const {
    std::vector<std::string> lines = Log();
    auto start = std::find(lines.rbegin(), lines.rend(), "[T]: execute of install thread");
    return std::vector<std::string>(start == lines.rend() ? lines.begin() : start.base() - 1,
                                    lines.end());
  }
  long Count(const std::vector<std::string>& lines, const std::string& text) const {
    return std::count(lines.begin(), lines.end(), "[T]:" + text);
  }
};

const char* const kInstalled = "Инсталляция завершена";
const char* const kInterrupted = "Установка была прервана";
const char* const kAddDeleteDone = "Добавление/удаление подсистем завершено";
const char* const kUninstalled = "Деинсталляция завершена";

// Core; Tools with the children Editor and Viewer (shown beside it, so that Tools stays chosen
// without them); Reports with its child Monthly. The setup libraries of Tools and Reports mark the
// children they set up, and leave them not done when they uninstall. shared.zip is Core's,
// Editor's and Monthly's; common.zip Editor's and Reports'.
std::vector<Subsystem> AddDeleteSystem() {
  return {{.name = "Core", .archive = "core.zip,shared.zip", .desktopLink = true},
          {.name = "Tools",
           .archive = "tools.zip",
           .library = "tools.dll",
           .parameter = "marks=11 umarks=00"},
          {.name = "Editor",
           .parent = 2,
           .archive = "editor.zip,shared.zip,common.zip",
           .underParent = false},
          {.name = "Viewer", .parent = 2, .archive = "viewer.zip", .underParent = false},
          {.name = "Reports",
           .archive = "reports.zip,common.zip",
           .library = "rep.dll",
           .parameter = "marks=1 umarks=0"},
          {.name = "Monthly", .parent = 5, .archive = "shared.zip", .menuLink = false}};
}

TEST_F(RemovalScenario, AddAndDeleteRunsKeepSharedFilesUntilTheirLastUserGoes) {
  Describe(AddDeleteSystem());
  PutLibrary("tools.dll");
  PutLibrary("rep.dll");
  ASSERT_EQ(Install({"Viewer", "Reports"}, "", kInstalled), 0);
  EXPECT_EQ(Counters(), "core.zip=1 shared.zip=2 tools.zip=1 editor.zip=1 common.zip=1");
  EXPECT_EQ(Registered(), (std::vector<std::string>{"Core", "Editor", "Tools"}));
  EXPECT_EQ(GroupLinks(), (std::vector<std::string>{"Core.lnk", "Editor.lnk", "Tools.lnk"}));

  // Add one: the archives it shares count one user more, nothing is deleted.
  ASSERT_EQ(AddDelete({"Reports"}, kAddDeleteDone), 0);
  EXPECT_EQ(Counters(),
            "core.zip=1 shared.zip=3 tools.zip=1 editor.zip=1 common.zip=2 reports.zip=1");
  EXPECT_EQ(Registered(),
            (std::vector<std::string>{"Core", "Editor", "Monthly", "Reports", "Tools"}));
  EXPECT_EQ(GroupLinks(),
            (std::vector<std::string>{"Core.lnk", "Editor.lnk", "Reports.lnk", "Tools.lnk"}));
  EXPECT_EQ(Count(LastRunLog(), " deleting not set components"), 0);

  // Delete one: its own archive goes, the shared ones lose a user and keep their files.
  ASSERT_EQ(AddDelete({"Reports"}, kAddDeleteDone), 0);
  EXPECT_EQ(Count(LastRunLog(), " lib Reports: SetIUGRegim 2"), 1);
  EXPECT_EQ(Counters(), "core.zip=1 shared.zip=2 tools.zip=1 editor.zip=1 common.zip=1");
  EXPECT_FALSE(Exists("C:\\NIVRem\\DATA\\reports.txt"));
  EXPECT_TRUE(Exists("C:\\NIVRem\\DATA\\common.txt"));
  EXPECT_EQ(Registered(), (std::vector<std::string>{"Core", "Editor", "Tools"}));

  // Add one and delete another in the same run; the one deleted is a child of Tools, which
  // stays whole. Tools' library leaves Editor not done when it uninstalls; the deletion still
  // runs once, so shared.zip, which Core still uses, keeps its files, and the archives that lose
  // their last user lose their files.
  ASSERT_EQ(AddDelete({"Viewer", "Editor"}, kAddDeleteDone), 0);
  const std::vector<std::string> log = LastRunLog();
  EXPECT_EQ(Count(log, " deleting not set components successful"), 1);
  EXPECT_EQ(Count(log, " lib Tools: SetIUGRegim 2"), 1);
  EXPECT_EQ(Counters(), "core.zip=1 shared.zip=1 tools.zip=1 viewer.zip=1");
  for (const char* gone : {"DATA\\editor.txt", "DATA\\common.txt"})
    EXPECT_FALSE(Exists(std::string("C:\\NIVRem\\") + gone)) << gone;
  for (const char* kept :
       {"DATA\\core.txt", "DATA\\shared.txt", "DATA\\tools.txt", "DATA\\viewer.txt"})
    EXPECT_TRUE(Exists(std::string("C:\\NIVRem\\") + kept)) << kept;
  EXPECT_EQ(Registered(), (std::vector<std::string>{"Core", "Tools", "Viewer"}));
  EXPECT_EQ(GroupLinks(), (std::vector<std::string>{"Core.lnk", "Tools.lnk", "Viewer.lnk"}));
  EXPECT_EQ(DesktopLinks(), std::vector<std::string>{"Core.lnk"});
}

TEST_F(RemovalScenario, AnAddWhoseLibrariesFailRegistersAndLinksNothing) {
  // Extra's library is not in the distribution.
  Describe({{.name = "Core", .archive = "core.zip"},
            {.name = "Extra", .archive = "extra.zip", .library = "extra.dll"}});
  ASSERT_EQ(Install({"Extra"}, "", kInstalled), 0);
  ASSERT_EQ(AddDelete({"Extra"}, "Добавление/удаление подсистем не завершено полностью",
                      "answer \"Не удалось загрузить extra.dll\" OK\n"),
            0);
  const std::vector<std::string> log = LastRunLog();
  EXPECT_EQ(Count(log, " IN function ADDDELREGCOMP"), 0);
  EXPECT_EQ(Count(log, " IN finction MAKEPRGGRPHOLDER"), 0);
  EXPECT_EQ(Count(log, " OUT function ADDCOMP"), 1);
  EXPECT_EQ(Count(log, " IN function DELCOMP"), 0) << "the deletions wait for a successful add";
  // What the copy stage extracted for it is removed again.
  EXPECT_EQ(Counters(), "core.zip=1");
  EXPECT_FALSE(Exists("C:\\NIVRem\\DATA\\extra.txt"));
  EXPECT_EQ(Registered(), std::vector<std::string>{"Core"});
  EXPECT_EQ(GroupLinks(), std::vector<std::string>{"Core.lnk"});
}

TEST_F(RemovalScenario, AnUninstallCallsTheLibrariesAndLeavesTheMachineAsItWas) {
  // Core's library comes in its own archive into "SYSTEM" of the install directory, which the
  // machine Path holds: the uninstall finds it there, not in the distribution.
  Describe({{.name = "Core",
             .archive = "core.zip,corelib.dll.zip",
             .library = "corelib.dll",
             .parameter = "marks=1",
             .desktopLink = true},
            {.name = "Tools", .archive = "tools.zip"},
            {.name = "Editor", .parent = 2, .archive = "editor.zip"}});
  Put("OID_QEN_3.reg",
      "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\NIV Rem Data]\r\n\"By\"=\"reg\"\r\n");
  EnsureMachine();
  const std::set<std::string> before = MachineLines(machine_);
  const std::string pathBefore = MachinePath();
  ASSERT_EQ(Install({}, "", kInstalled), 0);
  ASSERT_TRUE(Exists("C:\\NIVRem\\SYSTEM\\corelib.dll"));
  ASSERT_EQ(Registered(), (std::vector<std::string>{"Core", "Editor", "Tools"}));
  ASSERT_EQ(MachinePath(), "C:\\NIVRem\\USER;C:\\NIVRem\\SYSTEM;" + pathBefore);

  ASSERT_EQ(Uninstall(kUninstalled), 0);
  const std::vector<std::string> log = LastRunLog();
  for (const char* line :
       {" IN procedure UNINSTALL", " setup: library corelib.dll loaded successful",
        " lib Core: SetIUGRegim 2", " lib Core: Perform 1", " directory C:\\NIVRem was deleted",
        " IN function DELPATH", " deleting program group", " program group is NIV Rem",
        " registry cleared successful", " OUT procedure UNINSTALL"})
    EXPECT_EQ(Count(log, line), 1) << line;
  EXPECT_FALSE(Exists("C:\\NIVRem"));
  EXPECT_EQ(MachinePath(), pathBefore);
  EXPECT_FALSE(Exists(ShellFolder("Common Programs") + "\\NIV Rem"));
  EXPECT_FALSE(Exists(ShellFolder("Common Desktop") + "\\NIV Rem"));

  // What differs from the machine before the install: the log, what the distribution's .reg
  // imported, and what the uninstaller takes away (its entry in the list of installed software
  // and the signal that the uninstall is done).
  const std::set<std::string> after = MachineLines(machine_);
  std::vector<std::string> difference = Changes(before, after);
  const std::string logFile = "+ file C/WINDOWS/TEMP/nivinst.log ";
  ASSERT_GE(difference.size(), 5u);
  EXPECT_EQ(difference[4].rfind(logFile, 0), 0u) << difference[4];
  difference[4] = logFile;
  EXPECT_EQ(
      difference,
      (std::vector<std::string>{
          R"(+ [HKEY_CURRENT_USER\Software\NIVUNINSTALL] | "SystemName"="NIV Rem")",
          R"(+ [HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\NIV Rem] | "DisplayName"="NIV Rem")",
          R"(+ [HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\NIV Rem] | "UnInstallString"="C:\\WINDOWS\\nivuinst.exe C:\\NIVRem\\uninst.idf")",
          R"(+ [HKEY_LOCAL_MACHINE\SOFTWARE\NIV Rem Data] | "By"="reg")", logFile,
          R"(+ key [HKEY_CURRENT_USER\Software\NIVUNINSTALL])",
          R"(+ key [HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\NIV Rem])",
          R"(+ key [HKEY_LOCAL_MACHINE\SOFTWARE\NIV Rem Data])"}));
}

// Tools sets up; Core's library fails its work and the user stops the install.
std::vector<Subsystem> FailingSystem() {
  return {{.name = "Tools", .archive = "tools.zip", .library = "tools.dll"},
          {.name = "Core", .archive = "core.zip", .library = "core.dll", .parameter = "perform=0"}};
}

TEST_F(RemovalScenario, AFailedLibraryRollsTheNewInstallBackButNotTheGroupItFound) {
  Describe(FailingSystem());
  PutLibrary("tools.dll");
  PutLibrary("core.dll");
  EnsureMachine();
  const std::string pathBefore = MachinePath();
  // The group exists already, with a shortcut of someone else's.
  const std::string group = ShellFolder("Common Programs") + "\\NIV Rem";
  MakeDir(group);
  std::ofstream(plat::sim::HostPathOf(group) + "/Other.lnk") << "someone's";
  ASSERT_EQ(Install({}, "answer \"Система Core не была установлена\" Yes\n", kInterrupted, true),
            0);
  const std::vector<std::string> log = LastRunLog();
  // The library that did its work undoes it.
  EXPECT_EQ(Count(log, " lib Tools: SetIUGRegim 2"), 1);
  EXPECT_EQ(Count(log, " lib Core: SetIUGRegim 2"), 0);
  EXPECT_FALSE(Exists("C:\\NIVRem"));
  EXPECT_EQ(MachinePath(), pathBefore);
  plat::TRegistry reg;
  reg.SetRootKey(plat::HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(reg.KeyExists("\\Software\\NIVSystems"));
  EXPECT_EQ(Files(group), std::vector<std::string>{"Other.lnk"});
  EXPECT_EQ(Count(log, " deleting program group"), 0);
  EXPECT_EQ(BoxTexts().back(), kInterrupted);
}

TEST_F(RemovalScenario, WithoutRegistryUseAFailedInstallIsNotRolledBack) {
  Describe(FailingSystem(), "Install type=0\r\n");
  PutLibrary("tools.dll");
  PutLibrary("core.dll");
  ASSERT_EQ(Install({}, "answer \"Система Core не была установлена\" Yes\n", kInterrupted), 0);
  EXPECT_TRUE(Exists("C:\\NIVRem\\DATA\\tools.txt"));
  EXPECT_TRUE(Exists("C:\\NIVRem\\DATA\\core.txt"));
  EXPECT_EQ(Count(LastRunLog(), " IN procedure UNINSTALL"), 0);
  EXPECT_EQ(BoxTexts().back(), kInterrupted);
}

// Base's library fails for Base (the user goes on); Viewer, a child of Tools, and Reports depend
// on Base.
std::vector<Subsystem> DependentsSystem() {
  return {{.name = "Base", .archive = "base.zip", .library = "base.dll", .parameter = "perform=0"},
          {.name = "Tools", .archive = "tools.zip,shared.zip"},
          {.name = "Viewer", .parent = 2, .archive = "viewer.zip,shared.zip", .depend = "1"},
          {.name = "Reports", .archive = "reports.zip", .depend = "1"}};
}

TEST_F(RemovalScenario, DependentsOfASubsystemThatDidNotSetUpAreOfferedForRemoval) {
  Describe(DependentsSystem());
  PutLibrary("base.dll");
  ASSERT_EQ(Install({},
                    "answer \"Система Base не была установлена\" No\n"
                    "answer \"Подсистема Viewer\" Yes\n"
                    "answer \"Подсистема Reports\" No\n",
                    kInstalled),
            0);
  const std::vector<Box> boxes = Boxes();
  ASSERT_GE(boxes.size(), 3u);
  EXPECT_EQ(boxes[1].text,
            "Подсистема Viewer\r\n возможно не будет работать.\r\nУдалить подсистему?");
  EXPECT_EQ(boxes[1].flags, "0x2024");
  // Viewer goes, and only Viewer: its parent keeps its files, its value and its shortcut, and
  // the archive they share keeps its files.
  EXPECT_EQ(Counters(), "tools.zip=1 shared.zip=1 reports.zip=1");
  for (const char* gone : {"DATA\\base.txt", "DATA\\viewer.txt"})
    EXPECT_FALSE(Exists(std::string("C:\\NIVRem\\") + gone)) << gone;
  for (const char* kept : {"DATA\\tools.txt", "DATA\\shared.txt", "DATA\\reports.txt"})
    EXPECT_TRUE(Exists(std::string("C:\\NIVRem\\") + kept)) << kept;
  EXPECT_EQ(Registered(), (std::vector<std::string>{"Reports", "Tools"}));
  EXPECT_EQ(GroupLinks(), (std::vector<std::string>{"Reports.lnk", "Tools.lnk"}));
}

TEST_F(RemovalScenario, AnUninstallDeletesNothingOutsideTheRecordedPlaces) {
  Describe({{.name = "Core", .archive = "core.zip"}});
  const struct {
    const char* group;
    const char* path;
  } records[] = {{"..\\..", "C:\\"}, {"..", "C:\\WINDOWS"}, {"C:\\WINDOWS", "C:"}};
  for (const auto& record : records) {
    SCOPED_TRACE(record.group);
    Installed({"Core"}, record.path);
    plat::TRegistry reg;
    reg.SetRootKey(plat::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey("\\Software\\NIVSystems", false));
    reg.WriteString("Program Group", record.group);
    reg.CloseKey();
    const std::set<std::string> before = MachineLines(machine_);
    Uninstall(kUninstalled);
    std::vector<std::string> gone;
    const std::set<std::string> after = MachineLines(machine_);
    for (const std::string& line : Difference(before, after, ""))
      if ((line.rfind("file ", 0) == 0 || line.rfind("dir ", 0) == 0) &&
          line.find("nivinst.log") == std::string::npos)
        gone.push_back(line);
    EXPECT_EQ(gone, std::vector<std::string>{}) << "nothing on the drives goes";
  }
}

}  // namespace
}  // namespace scenariotest
