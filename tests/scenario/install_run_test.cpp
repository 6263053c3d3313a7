// A new install on the NT family, end to end: the typical run in Russian and in English, the
// description keys that change it, an empty archive name, and the archives that stop it.
#include "../engine/LibraryStepLog.h"
#include "InstallScenario.h"
#include "platform/Registry.h"
#include "platform/sim/Record.h"

namespace installtest {
namespace {

// Fixture for the end-to-end install tests; its one addition is the shared check that both
// typical-run tests call with a language name.
class Install : public InstallScenario {
 protected:
  // Runs the full install with the given language written into setup.idf and checks every outcome;
  // "English" picks the English script and box text, any other value the Russian ones.
  void CheckTypicalRun(const std::string& language);
};

const char* const kSystem = "\\Software\\NIVSystems";
const char* const kSubSystems = "\\Software\\NIVSystems\\SubSystems";

// Expected log lines of the directory step: the root created, then its six subdirectories in this
// order. RunLog() is compared with ==, so these texts, spellings and spacing included, must equal
// the program's lines exactly; for "C:\\NIVSystems" the second line is " directory
// C:\\NIVSystems\\SYSTEMwas created".
std::vector<std::string> MakeDirStruct(const std::string& dir) {
  std::vector<std::string> lines = {" IN funtion MAKEDIRSTRUCT", " directory " + dir + " created"};
  for (const char* sub : {"SYSTEM", "USER", "DATA", "EXE", "SOURCE", "SUBSYS"})
    lines.push_back(" directory " + dir + "\\" + sub + "was created");
  lines.push_back(" OUT funtion MAKEDIRSTRUCT");
  return lines;
}

// The lines of the extraction of one archive: its files recorded, then written.
std::vector<std::string> Extracted(const std::vector<std::string>& files) {
  // All uninstall-record lines of one archive come before any of its unzip lines, so two files
  // give add, add, unzipped, unzipped; paths are relative to C:\\NIVSystems.
  std::vector<std::string> lines;
  for (const std::string& f : files) lines.push_back(" add to uninstall file C:\\NIVSystems\\" + f);
  for (const std::string& f : files)
    lines.push_back(" file C:\\NIVSystems\\" + f + " was unzipped successful");
  return lines;
}

// Adds the "[T]:" that Log() puts in place of each time stamp; the helpers build bare lines so the
// whole expected log is joined first and prefixed once.
std::vector<std::string> Prefixed(std::vector<std::string> lines) {
  for (std::string& line : lines) line = "[T]:" + line;
  return lines;
}

// Takes its left side by value and appends, so a chain a + b + c grows one vector from left to
// right.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The typical run of the Overview with its final box in the run's language: every file with its
// time and attributes, the inventory, the registry and the log of every step.
void Install::CheckTypicalRun(const std::string& language) {
  Install& test = *this;
  const bool english = language == "English";
  test.Description("", language);
  // Bytes for nivuinst.exe in the distribution; the run copies them to C:\\WINDOWS, where a check
  // below compares them.
  test.PutBytes("nivuinst.exe", "the uninstaller");
  // kFullInstall walks the wizard; the added lines check the progress window's caption and Cancel
  // text in the run's language, then answer the final box.
  const std::string script =
      std::string(kFullInstall) +
      (english ? "expect caption fmInstProc \"Installation of system NIV Office\"\n"
                 "expect text BtnCancel Cancel\n"
                 "answer \"Installation is completed\" OK\n"
               : "expect caption fmInstProc \"Установка системы NIV Office\"\n"
                 "expect text BtnCancel Отмена\n"
                 "answer \"Инсталляция завершена\" OK\n");
  ASSERT_EQ(test.Run(script), 0);

  // The six directories named by the MAKEDIRSTRUCT lines must also exist on the machine.
  for (const char* sub : {"SYSTEM", "USER", "DATA", "EXE", "SOURCE", "SUBSYS"})
    EXPECT_TRUE(plat::DirectoryExists(std::string("C:\\NIVSystems\\") + sub)) << sub;
  // Each file's modification time must equal its DOS date and time from the table; only the low
  // six attribute bits are compared, so higher bits never fail the check.
  for (const InstalledFile& file : kTypicalFiles) {
    SCOPED_TRACE(file.path);
    plat::FileTime time = 0;
    ASSERT_TRUE(plat::FileGetModTime(file.path, time));
    EXPECT_EQ(time, plat::DosDateTimeToFileTime(Dos(file.second)));
    EXPECT_EQ(plat::FileGetAttr(file.path) & 0x3F, file.attributes);
  }
  EXPECT_EQ(test.Bytes("C:\\NIVSystems\\EXE\\editor.exe"), std::string(30000, 'c'));
  // The inventory must match byte for byte, CRLF included: the header, then one section per
  // archive in extraction order with its UsesCount and its files as keys with empty values.
  EXPECT_EQ(test.Bytes("C:\\NIVSystems\\uninst.inf"),
            "IDF-CPS-text\r\n\r\n"
            "[core.zip]\r\nUsesCount=1\r\nC:\\NIVSystems\\SYSTEM\\core.dll=\r\n"
            "C:\\NIVSystems\\DATA\\settings.ini=\r\nC:\\NIVSystems\\readme.txt=\r\n"
            "C:\\NIVSystems\\EXE\\core.exe=\r\n"
            "[tools.zip]\r\nUsesCount=2\r\nC:\\NIVSystems\\SYSTEM\\tools.dll=\r\n"
            "C:\\NIVSystems\\USER\\tools\\tools.cfg=\r\n"
            "[editor.zip]\r\nUsesCount=1\r\nC:\\NIVSystems\\EXE\\editor.exe=\r\n"
            "[viewer.zip]\r\nUsesCount=1\r\nC:\\NIVSystems\\EXE\\viewer.exe=\r\n"
            "[reports.zip]\r\nUsesCount=1\r\nC:\\NIVSystems\\USER\\reports\\monthly.rpt=\r\n");
  // DestDir records the distribution drive D:\\, while Path holds the install directory.
  EXPECT_EQ(test.Key(kSystem),
            "Path=C:\\NIVSystems\nProgram Group=NIV Office\nDestDir=D:\\\n[Imported]\n"
            "[SubSystems]\n");
  EXPECT_EQ(test.Key(kSubSystems),
            "Core=Installed\nTools=Installed\nEditor=Installed\nViewer=Installed\n"
            "Reports=Installed\n");
  EXPECT_EQ(test.Key("\\Software\\NIVSystems\\Imported"), "By=reg\n");
  // The uninstall registration: the programs for a later uninstall and the entry that starts it.
  EXPECT_EQ(test.Bytes("C:\\NIVSystems\\uninst.idf"),
            "IDF-CPS-text\r\n\r\n[Uninstall]\r\nFileName=C:\\NIVSystems\\EXE\\Setup.exe\r\n"
            "[Directories]\r\nC:\\NIVSystems=\r\n");
  // The setup program and its description are copied into EXE, so a later uninstall can run
  // without the distribution; uninst.idf names that copy.
  EXPECT_EQ(test.Bytes("C:\\NIVSystems\\EXE\\setup.exe"), test.Bytes("D:\\setup.exe"));
  EXPECT_EQ(test.Bytes("C:\\NIVSystems\\EXE\\setup.idf"), test.Bytes("D:\\setup.idf"));
  EXPECT_EQ(test.Bytes("C:\\WINDOWS\\nivuinst.exe"), "the uninstaller");
  EXPECT_EQ(test.Key("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\NIV Office"),
            "DisplayName=NIV Office\n"
            "UnInstallString=C:\\WINDOWS\\nivuinst.exe C:\\NIVSystems\\uninst.idf\n");
  // The install thread's whole log must match in order, from its start to the closing of the
  // dialog; the library step's lines come from the engine tests' helper.
  EXPECT_EQ(
      test.RunLog(),
      Prefixed(
          std::vector<std::string>{" execute of install thread", " IN procedure EXTERNALPERFORM",
                                   " init progress", " IN procedure INSTALL",
                                   " IN procedure SEARCHFILES", " OUT procedure SEARCHFILES"} +
          MakeDirStruct("C:\\NIVSystems") +
          std::vector<std::string>{" IN funtion EXTRACTCOMPONENTSFILES",
                                   " get list of archive files"} +
          Extracted({"SYSTEM\\core.dll", "DATA\\settings.ini", "readme.txt", "EXE\\core.exe"}) +
          Extracted({"SYSTEM\\tools.dll", "USER\\tools\\tools.cfg"}) +
          Extracted({"EXE\\editor.exe"}) + Extracted({"EXE\\viewer.exe"}) +
          Extracted({"USER\\reports\\monthly.rpt"}) +
          std::vector<std::string>{
              " OUT funtion EXTRACTCOMPONENTFILES", " IN function WRITEREG",
              " OUT function WRITEREG", " IN function REGISTERCOMPONENTPATH",
              " write path C:\\NIVSystems\\SYSTEM", " write path C:\\NIVSystems\\USER",
              " OUT function REGISTERCOMPONENTPATH", " OS platform is Windows NT",
              " IN procedure INSTALLCONTINUE", " created lists of links"} +
          niv::testing::LibraryStepWithoutLibraries() +
          std::vector<std::string>{
              " IN function REGISTERCOMP", " OUT function REGISTERCOMP",
              " IN finction MAKEPRGGRPHOLDER", " OUT finction MAKEPRGGRPHOLDER",
              " IN procedure UNINSTALLCOPY", " uninstall copy successful",
              " OUT procedure UNINSTALLCOPY", " OUT procedure INSTALLCONTINUE",
              " OUT procedure INSTALL", " hide progress", " done progress",
              " OUT procedure EXTERNALPERFORM", " terminate of install thread",
              " close application", " show final message", " Installation is completed",
              " closing if dialog window of installation"}));
  // Only the final message may appear as a box; any warning or question during the run would add a
  // second one.
  const std::vector<Box> boxes = test.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, english ? "Installation is completed" : "Инсталляция завершена");
  EXPECT_EQ(boxes[0].flags, "0x1000");  // system-modal without an icon: completed
}

// Both languages run the same check; only the script's expected texts and the final box text
// differ.
TEST_F(Install, TheTypicalRunInRussian) {
  CheckTypicalRun("Russian");
}

TEST_F(Install, TheTypicalRunInEnglish) {
  CheckTypicalRun("English");
}

// Install type=0 turns off registry use, and the archive list that starts with a comma gives an
// empty first name, which the run logs and passes over before reports.zip.
TEST_F(Install, WithoutRegistryUseNoKeyIsWrittenNoRegRunsAndAnEmptyArchiveNameIsPassedOver) {
  Description("Install type=0\n", "Russian", ",reports.zip");
  ASSERT_EQ(Run(std::string(kFullInstall) + "answer \"Инсталляция завершена\" OK\n"), 0);
  EXPECT_EQ(Key(kSystem), "missing");
  // Each recorded process start must be setup.exe itself, so no other program, such as a registry
  // import, was started.
  for (const plat::RecordEvent& event : plat::sim::ReadRecord(machine_)) {
    if (event.kind == "run") {
      EXPECT_EQ(event.Field("cmdline"), "D:\\setup.exe");
    }
  }
  const std::vector<std::string> log = RunLog();
  auto empty = std::find(log.begin(), log.end(), "[T]: archive file name is empty");
  ASSERT_NE(empty, log.end());
  // The skipped empty name must lead straight to the next archive's first inventory line.
  EXPECT_EQ(*(empty + 1), "[T]: add to uninstall file C:\\NIVSystems\\USER\\reports\\monthly.rpt");
  EXPECT_EQ(std::count(log.begin(), log.end(), "[T]: IN function WRITEREG"), 0);
  // The inventory is still written when the registry is not used.
  EXPECT_TRUE(plat::FileExists("C:\\NIVSystems\\uninst.inf"));
  EXPECT_FALSE(plat::FileExists("C:\\NIVSystems\\uninst.idf"));  // no uninstall registration
}

// Over an installed record, Path and Program Group stay as they were and files go to C:\\Old, but
// DestDir is rewritten and the subsystem list is replaced: the old value "Old" is gone.
TEST_F(Install, SetupTypeOneOverAnInstalledSystemReplacesItsKey) {
  Installed({"Old", "Core"}, "C:\\Old");
  Description("SetupType=1\n");
  ASSERT_EQ(Run(std::string(kFullInstall) + "answer \"Инсталляция завершена\" OK\n"), 0);
  EXPECT_EQ(Key(kSystem),
            "Path=C:\\Old\nProgram Group=Old Group\nDestDir=D:\\\n[Imported]\n"
            "[SubSystems]\n");
  EXPECT_EQ(Key(kSubSystems),
            "Core=Installed\nTools=Installed\nEditor=Installed\n"
            "Viewer=Installed\nReports=Installed\n");
  EXPECT_TRUE(plat::FileExists("C:\\Old\\EXE\\viewer.exe"));
  // The uninstaller is to start the setup program for an uninstall, not for a new install.
  EXPECT_EQ(Bytes("C:\\Old\\uninst.idf"),
            "IDF-CPS-text\r\n\r\n[Uninstall]\r\nFileName=C:\\Old\\EXE\\Setup.exe\r\n"
            "ParamStr=UNINSTALL\r\n[Directories]\r\nC:\\Old=\r\n");
}

// An archive that stops the copy: its message, then "not completed"; no inventory and no
// registry record are left.
TEST_F(Install, AnArchiveThatCannotBeExtractedStopsTheInstall) {
  // Each case damages a fresh distribution; boxes lists the error texts expected before the final
  // box, and absent names a file that must not exist after the stop.
  struct Case {
    const char* what;
    std::function<void()> damage;
    std::vector<std::string> boxes;  // before the final one; a trailing '*' matches the rest
    const char* absent;
  };
  const std::vector<Case> cases = {
      {"missing from the distribution",
       [this] { fs::remove(dist_ + "/editor.zip"); },
       {"Не могу открыть архив editor.zip"},
       "C:\\NIVSystems\\EXE\\editor.exe"},
      {"a stored member with a wrong CRC",
       [this] {
         // The CRC override sets core.dll's recorded CRC apart from its data, so the stored member
         // fails its check and two error boxes follow.
         Archive("core.zip", {{.name = "SYSTEM/core.dll", .data = "core library", .crcOverride = 7},
                              {.name = "readme.txt", .data = "read me"}});
       },
       {"Плохой архив !!!", "Плохой архив core.zip"},
       "C:\\NIVSystems\\SYSTEM\\core.dll"},
      {"a member where another archive made a directory",
       [this] { Archive("tools.zip", {{.name = "EXE/editor.exe/", .externalAttributes = 0x10}}); },
       {"EFCreateError : Cannot create file \"C:\\NIVSystems\\EXE\\editor.exe\".*"},
       "C:\\NIVSystems\\uninst.inf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // TearDown then SetUp removes the temporary root, so each case gets a new distribution and a
    // new machine, and one case's damage and records never reach the next.
    TearDown();
    SetUp();
    c.damage();
    std::string script = kFullInstall;
    // One wildcard OK per expected error box, then the answer to the final "interrupted" box.
    for (size_t i = 0; i < c.boxes.size(); ++i) script += "answer * OK\n";
    ASSERT_EQ(Run(script + "answer \"Установка была прервана\" OK\n"), 0);
    std::vector<Box> boxes = Boxes();
    ASSERT_EQ(boxes.size(), c.boxes.size() + 1);
    for (size_t i = 0; i < c.boxes.size(); ++i) {
      const std::string& want = c.boxes[i];
      // A trailing '*' compares only the prefix: rfind at position 0 returns 0 exactly when the
      // box text starts with it.
      if (want.back() == '*')
        EXPECT_EQ(boxes[i].text.rfind(want.substr(0, want.size() - 1), 0), 0u) << boxes[i].text;
      else
        EXPECT_EQ(boxes[i].text, want);
      EXPECT_EQ(boxes[i].flags, "0x2010");
    }
    EXPECT_EQ(boxes.back().text, "Установка была прервана");
    EXPECT_EQ(boxes.back().flags, "0x1010");
    EXPECT_FALSE(plat::FileExists("C:\\NIVSystems\\uninst.inf"));
    EXPECT_FALSE(plat::FileExists(c.absent));
    EXPECT_EQ(Key(kSystem), "missing");
    const std::vector<std::string> log = RunLog();
    // Extraction ends and control goes straight to the end of INSTALL, so no registry, link or
    // uninstall step runs after the failed archive.
    auto out = std::find(log.begin(), log.end(), "[T]: OUT funtion EXTRACTCOMPONENTFILES");
    ASSERT_NE(out, log.end());
    EXPECT_EQ(*(out + 1), "[T]: OUT procedure INSTALL");
  }
}

}  // namespace
}  // namespace installtest
