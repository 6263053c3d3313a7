// A new install on the 9x family: the first run copies the files, writes the registry and
// autoexec.bat, saves what the rest needs into temp.inf with a shortcut in the Startup folder,
// and asks for the restart; `nivsim boot` performs it and starts the shortcut, whose run finishes
// the install. What a user would check after each run: files, registry, shortcuts (lnkinfo),
// boxes, the restart in the machine's record, the log. Then the control panel's uninstall of the
// system installed in two runs, against a snapshot of the machine before them.
#include <cstdio>
#include <map>

#include "../archive/reader/ZipBuilder.h"
#include "MachineLines.h"
#include "SetupScenario.h"

namespace scenariotest {
namespace {

// Core, with a setup library and a menu link; Tools with its child Viewer, which has a desktop
// link. The target directory has blanks in its name.
const char* const kDescription = R"(IDF-CPS-text

[Params]
System name=NIV Office
System path=C:\Program Files\NIV Office
Program Group=NIV Office
%EXTRA%[Language]
Language=%LANGUAGE%
[SubSystems]
Core=1
Tools=2
Viewer=3
[Core]
Short name=Core
Full name=Ядро
Archive=core.zip
Library=corelib.dll
Parameter=name=Core
MenuLink1=EXE\core.exe|-start||Core|Ядро системы
[Tools]
Short name=Tools
[Viewer]
Parent=2
Short name=Viewer
Depend=1
Archive=viewer.zip
DesktopLink1=EXE\viewer.exe|||Viewer|
)";

const char* const kDir = "C:\\Program Files\\NIV Office";
const char* const kShellFolders =
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

class Restart : public SetupScenario {
 protected:
  void SetUp() override {
    SetupScenario::SetUp();
    Describe();
    Put("licence.txt", "Licence\r\n");
    Put("OID_QEN_3.reg", "REGEDIT4\r\n");
    PutBytes("core.zip", ziptest::Build({{"EXE/core.exe", "core program"}}));
    PutBytes("viewer.zip", ziptest::Build({{"EXE/viewer.exe", "viewer program"}}));
    fs::copy_file(SETUPLIB_TESTLIB, dist_ + "/corelib.dll");
    plat::sim::MachineOptions options;
    options.family9x = true;
    MakeMachine(options);
  }
  void Describe(const std::string& extraParams = "", const std::string& language = "English") {
    PutDescription(kDescription, extraParams, language);
  }
  // The first run: a full install with the defaults, ending with the reboot notice.
  int FirstRun() {
    return Run(R"(press BtnNext
press BtnNext
press BtnNext
press BtnNext
expect visible pgLast
press BtnNext
answer "For continuation of installation system will be rebooted" OK
)");
  }
  // `nivsim boot` with a script for what the Startup folder starts.
  Output Boot(const std::string& script) { return Nivsim("boot", "", script); }
  // `nivsim uninstall` of the system's entry, as the control panel starts it, with a script for
  // the uninstaller and the setup program it starts.
  Output Uninstall(const std::string& script) {
    return Nivsim("uninstall", " 'NIV Office'", script);
  }
  // `nivsim <command> <machine><arguments>` with a script for the agent of the programs it starts.
  Output Nivsim(const std::string& command, const std::string& arguments,
                const std::string& script) {
    const std::string file = root_ + "/" + command + std::to_string(++runs_) + ".script";
    std::ofstream(file, std::ios::binary) << script;
    Output out = Capture("'" NIV_BINARY_DIR "/tools/nivsim' " + command + " '" + machine_ + "'" +
                         arguments + " --agent 'script:" + file + "'");
    plat::sim::UseMachine(machine_);
    return out;
  }
  // A distribution that can be uninstalled: it ships the uninstaller, and Core's setup library
  // also comes in core.zip into SYSTEM, on the PATH after the restart, where the uninstall run
  // (started from the installed copy of the setup program) finds it.
  void Uninstallable() {
    fs::copy_file(NIV_BINARY_DIR "/tools/nivuinst.exe", dist_ + "/nivuinst.exe");
    std::ifstream library(SETUPLIB_TESTLIB, std::ios::binary);
    PutBytes(
        "core.zip",
        ziptest::Build({{"EXE/core.exe", "core program"},
                        {"SYSTEM/corelib.dll", std::string(std::istreambuf_iterator<char>(library),
                                                           std::istreambuf_iterator<char>())}}));
  }
  static std::string Folder(plat::HKEY root, const char* name) {
    plat::TRegistry reg;
    reg.SetRootKey(root);
    EXPECT_TRUE(reg.OpenKeyReadOnly(kShellFolders));
    return reg.ReadString(name);
  }
  static std::string ContinueLink() {
    return Folder(plat::HKEY_LOCAL_MACHINE, "Common Startup") + "\\continue NIV Setup.lnk";
  }
  std::string Bytes(const std::string& windowsPath) const {
    std::ifstream in(plat::sim::HostPathOf(windowsPath), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  // The subsystems with an "Installed" value, in the key's order.
  static std::vector<std::string> Installed() {
    plat::TRegistry reg;
    reg.SetRootKey(plat::HKEY_LOCAL_MACHINE);
    if (!reg.OpenKeyReadOnly("\\Software\\NIVSystems\\SubSystems")) return {};
    return reg.GetValueNames();
  }
  // "UnInstallString" of the system's entry in the list of installed software.
  static std::string UninstallEntry() {
    plat::TRegistry reg;
    reg.SetRootKey(plat::HKEY_LOCAL_MACHINE);
    if (!reg.OpenKeyReadOnly(
            "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NIV Office"))
      return "missing";
    return reg.ReadString("UnInstallString");
  }
  size_t Events(const std::string& kind) const {
    size_t n = 0;
    for (const auto& e : plat::sim::ReadRecord(machine_)) n += e.kind == kind;
    return n;
  }
  // The log lines from the first that equals `from` up to and including the first that equals
  // `to` after it.
  std::vector<std::string> LogSlice(const std::string& from, const std::string& to) const {
    const std::vector<std::string> lines = Log();
    auto begin = std::find(lines.begin(), lines.end(), "[T]:" + from);
    auto end = std::find(begin, lines.end(), "[T]:" + to);
    if (end != lines.end()) ++end;
    return {begin, end};
  }
};

// temp.inf as the first run of the typical description leaves it.
std::string SavedInfo(int setupType) {
  return std::string("IDF-CPS-text\r\n\r\n") +
         "[Params]\r\nDirectory=D:\\\r\nSysname=NIV Office\r\n"
         "Path=C:\\Program Files\\NIV Office\r\nFolder=NIV Office\r\nLevel=1\r\nLanguage=1\r\n"
         "SetupType=" +
         std::to_string(setupType) +
         "\r\n"
         "[SubSystems]\r\nCore=1\r\nTools=2\r\nViewer=3\r\n" +
         plat::Utf8ToCp1251(
             "[Core]\r\nParent=0\r\nDepend=\r\nLibrary=corelib.dll\r\nParameter=name=Core\r\n"
             "Archive=core.zip\r\nShort Name=Core\r\nFull Name=Ядро\r\nCheckFile=\r\n"
             "ReqFile=\r\nMenuLink1=EXE\\core.exe|-start||Core|Ядро системы\r\n") +
         "[Tools]\r\nParent=0\r\nDepend=\r\nLibrary=\r\nParameter=\r\nArchive=\r\n"
         "Short Name=Tools\r\nFull Name=\r\nCheckFile=\r\nReqFile=\r\n"
         "[Viewer]\r\nParent=2\r\nDepend=1\r\nLibrary=\r\nParameter=\r\nArchive=viewer.zip\r\n"
         "Short Name=Viewer\r\nFull Name=\r\nCheckFile=\r\nReqFile=\r\n"
         "DesktopLink1=EXE\\viewer.exe|||Viewer|\r\n";
}

TEST_F(Restart, TheFirstRunSavesItsStateAndTheBootedContinuationFinishesTheInstall) {
  ASSERT_EQ(FirstRun(), 0);

  // The first half is done: files, the system's registry record, the PATH in autoexec.bat.
  EXPECT_EQ(Bytes(std::string(kDir) + "\\EXE\\viewer.exe"), "viewer program");
  {
    plat::TRegistry reg;
    reg.SetRootKey(plat::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\Software\\NIVSystems"));
    EXPECT_EQ(reg.ReadString("Path"), kDir);
  }
  EXPECT_EQ(Bytes("C:\\AUTOEXEC.BAT"), "SET PATH=%PATH%;" + std::string(kDir) +
                                           "\\SYSTEM\r\nSET PATH=" + kDir + "\\USER;%PATH%");
  EXPECT_TRUE(Installed().empty()) << "the subsystems are registered by the continuation";

  // What the continuation needs, and the shortcut that starts it after the restart.
  EXPECT_EQ(Bytes(std::string(kDir) + "\\temp.inf"), SavedInfo(0));
  auto link = LnkInfo(ContinueLink());
  EXPECT_EQ(link["Local path"], "D:\\setup.exe");
  EXPECT_EQ(link["Command line arguments"], std::string(kDir) + "\\temp.inf");
  EXPECT_EQ(link["Working directory"], "D:\\");
  EXPECT_EQ(link["Drive type"], "CDROM (5)");

  // The reboot notice is the only box; the restart is asked for when the program ends.
  const std::vector<Box> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "For continuation of installation system will be rebooted");
  EXPECT_EQ(boxes[0].flags, "0x2030");
  EXPECT_EQ(Events("restart"), 1u);
  EXPECT_EQ(
      LogSlice(" OS platform is Windows 9x", " OUT procedure INSTALL"),
      Lines({" OS platform is Windows 9x", " IN procedure MAKESAVEINT",
             " install information saved", " registry run was filled", " OUT procedure MAKESAVEINT",
             " For continuation of installation system will be rebooted", " reboot windows",
             " OUT procedure INSTALL"}));

  // The boot starts the shortcut. Its run reads the saved language only after the progress
  // window exists, which stays Russian; the final message is English.
  const Output boot = Boot(R"(expect caption fmInstProc "Установка системы"
expect text BtnCancel Отмена
answer "Installation is completed" OK
)");
  EXPECT_EQ(boot.status, 0) << boot.text;
  // (A hidden reg.exe of the run writes to the same output.)
  EXPECT_NE(boot.text.find("restart performed (reboot)\n"), std::string::npos) << boot.text;
  EXPECT_NE(boot.text.find("starting \"D:\\setup.exe\" " + std::string(kDir) +
                           "\\temp.inf\n  exit code 0\n"),
            std::string::npos)
      << boot.text;
  EXPECT_FALSE(plat::FileExists(ContinueLink()));
  EXPECT_EQ(BoxTexts(),
            (std::vector<std::string>{"For continuation of installation system will be rebooted",
                                      "Installation is completed"}));
  const std::string savedInfo = std::string(kDir) + "\\temp.inf";
  EXPECT_EQ(LogSlice(" command line parameter : " + savedInfo, " Load IDF file " + savedInfo),
            Lines({" command line parameter : " + savedInfo, " Load IDF file " + savedInfo}));
  EXPECT_EQ(LogSlice(" read saved information", " question level is 1"),
            Lines({" read saved information", " system name is NIV Office",
                   " install path is " + std::string(kDir), " program group is NIV Office",
                   " question level is 1"}));
  EXPECT_EQ(LogSlice(" OUT procedure INSTALLCONTINUE", " Installation is completed"),
            Lines({" OUT procedure INSTALLCONTINUE", " hide progress", " done progress",
                   " OUT procedure EXTERNALPERFORM", " terminate of install thread",
                   " close application", " show final message", " Installation is completed"}));

  // The second half: the library set Core up, every subsystem is registered, the shortcuts are
  // there.
  const std::vector<std::string> log = Log();
  EXPECT_NE(std::find(log.begin(), log.end(), "[T]: lib Core: Perform 1"), log.end());
  EXPECT_EQ(Installed(), (std::vector<std::string>{"Core", "Tools", "Viewer"}));
  const std::string menuLink =
      Folder(plat::HKEY_LOCAL_MACHINE, "Common Programs") + "\\NIV Office\\Core.lnk";
  EXPECT_EQ(LnkInfo(menuLink)["Command line arguments"], "-start");
  EXPECT_EQ(LnkInfo(Folder(plat::HKEY_LOCAL_MACHINE, "Common Desktop") +
                    "\\NIV Office\\Viewer.lnk")["Local path"],
            std::string(kDir) + "\\EXE\\viewer.exe");

  // The uninstall registration, with the setup program and its description from the
  // distribution (the continuation started in its directory).
  EXPECT_EQ(Bytes(std::string(kDir) + "\\uninst.idf"),
            "IDF-CPS-text\r\n\r\n[Uninstall]\r\nFileName=" + std::string(kDir) +
                "\\EXE\\Setup.exe\r\n[Directories]\r\n" + kDir + "=\r\n");
  EXPECT_EQ(Bytes(std::string(kDir) + "\\EXE\\setup.idf"), Bytes("D:\\setup.idf"));
  EXPECT_TRUE(plat::FileExists(std::string(kDir) + "\\EXE\\setup.exe"));
  EXPECT_EQ(UninstallEntry(), "C:\\WINDOWS\\nivuinst.exe " + std::string(kDir) + "\\uninst.idf");

  // The shortcut fired once: another boot starts nothing.
  const Output again = Boot("");
  EXPECT_EQ(again.text, "no restart was requested; booting\n");
}

// The control panel's uninstall of a system installed in two runs takes away what both runs
// made: the install directory, the registry, the PATH lines of autoexec.bat, the shortcuts. The
// machine had its own autoexec.bat.
TEST_F(Restart, TheControlPanelUninstallLeavesTheMachineAsItWasBeforeTheTwoRuns) {
  Uninstallable();
  const std::string autoexec = "@ECHO OFF\r\nSET PATH=C:\\WINDOWS;C:\\WINDOWS\\COMMAND\r\n";
  std::ofstream(plat::sim::HostPathOf("C:\\AUTOEXEC.BAT"), std::ios::binary) << autoexec;
  const std::set<std::string> before = MachineLines(machine_);
  ASSERT_EQ(FirstRun(), 0);
  const Output boot = Boot("answer \"Installation is completed\" OK\n");
  ASSERT_EQ(boot.status, 0) << boot.text;
  ASSERT_EQ(Installed(), (std::vector<std::string>{"Core", "Tools", "Viewer"}));
  ASSERT_NE(Bytes("C:\\AUTOEXEC.BAT").find(std::string(kDir) + "\\USER;%PATH%"), std::string::npos);

  // The wizard of the installed setup program finds the system and offers the uninstall.
  const Output uninstall = Uninstall(R"(expect visible pgFirst
press BtnNext
expect visible ActRadioGroup
choose ActRadioGroup "Uninstall system"
press BtnNext
answer "Installation is completed" OK
)");
  EXPECT_EQ(uninstall.status, 0) << uninstall.text;

  EXPECT_FALSE(plat::DirectoryExists(kDir));
  {
    plat::TRegistry reg;
    reg.SetRootKey(plat::HKEY_LOCAL_MACHINE);
    EXPECT_FALSE(reg.KeyExists("\\Software\\NIVSystems"));
  }
  EXPECT_EQ(UninstallEntry(), "missing");
  // Our PATH lines are gone; the machine's own lines stay (without the final line end).
  EXPECT_EQ(Bytes("C:\\AUTOEXEC.BAT"), "@ECHO OFF\r\nSET PATH=C:\\WINDOWS;C:\\WINDOWS\\COMMAND");
  for (const char* folder : {"Common Programs", "Common Desktop"})
    EXPECT_FALSE(plat::DirectoryExists(Folder(plat::HKEY_LOCAL_MACHINE, folder) + "\\NIV Office"))
        << folder;
  for (const auto& [root, folder] : {std::pair{plat::HKEY_LOCAL_MACHINE, "Common Startup"},
                                     std::pair{plat::HKEY_CURRENT_USER, "Startup"}})
    EXPECT_TRUE(fs::is_empty(plat::sim::HostPathOf(Folder(root, folder)))) << folder;
  // The uninstall asks for no restart, and the uninstaller shows no box of its own.
  EXPECT_EQ(Events("restart"), 1u);
  EXPECT_EQ(BoxTexts(),
            (std::vector<std::string>{"For continuation of installation system will be rebooted",
                                      "Installation is completed", "Installation is completed"}));
  EXPECT_EQ(LogSlice(" NIV Office was installed", " IN procedure UNINSTALL"),
            Lines({" NIV Office was installed", " process is UNINSTALL",
                   " the uninstall tree of subsystems was created", " creation if install thread",
                   " execute of install thread", " IN procedure EXTERNALPERFORM", " init progress",
                   " IN procedure UNINSTALL"}));
  const std::vector<std::string> log = Log();
  EXPECT_EQ(std::count(log.begin(), log.end(), "[T]: lib Core: SetIUGRegim 2"), 1);
  EXPECT_EQ(LogSlice(" IN function DELPATH", " OUT procedure UNINSTALL"),
            Lines({" IN function DELPATH", " OUT function DELPATH", " deleting program group",
                   " program group is NIV Office",
                   " deleting directory C:\\WINDOWS\\All Users\\Desktop\\NIV Office",
                   " directory C:\\WINDOWS\\All Users\\Desktop\\NIV Office was deleted",
                   " deleting directory C:\\WINDOWS\\All Users\\Start Menu\\Programs\\NIV Office",
                   " directory C:\\WINDOWS\\All Users\\Start Menu\\Programs\\NIV Office was "
                   "deleted",
                   " registry cleared successful", " OUT procedure UNINSTALL"}));

  // The whole machine against the one before the install, files without their digests: what
  // differs is the log, the uninstaller left in the Windows directory, and autoexec.bat, which
  // the PATH changes rewrote under the name the setup program gives it.
  std::vector<std::string> changes = Changes(before, MachineLines(machine_));
  for (std::string& line : changes)
    if (line.find(" file ") == 1) line.erase(line.rfind(' '));
  EXPECT_EQ(changes,
            (std::vector<std::string>{"- file C/AUTOEXEC.BAT", "+ file C/WINDOWS/TEMP/nivinst.log",
                                      "+ file C/WINDOWS/nivuinst.exe", "+ file C/autoexec.bat"}));
}

TEST_F(Restart, TheSetupTypeTravelsWithTheSavedInformation) {
  // Without it the uninstall registration that the continuation writes would start a new
  // install of a SetupType-1 system instead of its uninstall.
  Uninstallable();
  Describe("SetupType=1\n", "Russian");
  ASSERT_EQ(Run(R"(press BtnNext
press BtnNext
press BtnNext
press BtnNext
press BtnNext
answer "Для продолжения инсталляции необходима перезагрузка системы" OK
)"),
            0);
  const std::string saved = Bytes(std::string(kDir) + "\\temp.inf");
  EXPECT_NE(saved.find("\r\nLanguage=0\r\nSetupType=1\r\n[SubSystems]\r\n"), std::string::npos)
      << saved;
  const Output boot = Boot("answer \"Инсталляция завершена\" OK\n");
  EXPECT_EQ(boot.status, 0) << boot.text;
  EXPECT_EQ(Installed(), (std::vector<std::string>{"Core", "Tools", "Viewer"}));
  // The control panel's entry starts the uninstall, not a new install: the wizard goes from its
  // welcome straight to the uninstall notice, and the system goes.
  EXPECT_NE(Bytes(std::string(kDir) + "\\uninst.idf").find("\r\nParamStr=UNINSTALL\r\n"),
            std::string::npos);
  const Output uninstall = Uninstall(R"(expect visible pgFirst
press BtnNext
expect visible UninstallLabel
press BtnNext
answer "Деинсталляция завершена" OK
)");
  EXPECT_EQ(uninstall.status, 0) << uninstall.text;
  EXPECT_TRUE(Logged("[T]: process is UNINSTALL"));
  EXPECT_FALSE(plat::DirectoryExists(kDir));
  EXPECT_TRUE(Installed().empty());
  EXPECT_EQ(UninstallEntry(), "missing");
}

// scripts/demo --9x walks the demo distribution with these answer files when no person is at a
// terminal: the first run's, then the continuation's under `nivsim boot`.
TEST_F(Restart, TheDemoAnswerFilesWalkTheDemoDistributionInTwoRuns) {
  if (!CopyDemoDistribution()) GTEST_SKIP() << "the demo distribution is not built";
  ASSERT_EQ(Run(DemoFile("answers.txt")), 0);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{
                            "Для продолжения инсталляции необходима перезагрузка системы"});
  const Output boot = Boot(DemoFile("continuation.txt"));
  EXPECT_EQ(boot.status, 0) << boot.text;
  EXPECT_EQ(BoxTexts().back(), "Инсталляция завершена");
  // The core's setup library ran in the continuation and wrote its configuration.
  EXPECT_EQ(Bytes("C:\\NIVSystems\\nivdemo.ini"), "[Server]\r\nPort=8080\r\n");
}

}  // namespace
}  // namespace scenariotest
