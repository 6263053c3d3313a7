// setup.exe started in a fresh machine from a distribution on drive D:: the description, the
// command line and the language, before and up to the wizard.
#include "SetupScenario.h"

namespace {

namespace fs = std::filesystem;

// A minimal valid description: the header line, a blank line and one [Params] value; with no
// [Language] section the run is in Russian, as the language test shows.
const std::string kGoodRussian = "IDF-CPS-text\r\n\r\n[Params]\r\nSystem name=NIV\r\n";
// The value has blanks on both sides and is lower case, yet the language test gets the English
// caption, so the value is trimmed and compared without regard to case.
const std::string kGoodEnglish = kGoodRussian + "[Language]\r\nLanguage= english \r\n";

class StartupScenario : public scenariotest::SetupScenario {
 protected:
  void SetUp() override {
    SetupScenario::SetUp();
    EnsureMachine();
  }
  // Runs D:\setup.exe with arguments under the agent that presses every box's first button.
  int RunFirst(const std::string& arguments = "") { return RunWithAgent("first", arguments); }
};

TEST_F(StartupScenario, MissingDescriptionIsReportedInRussianAndLoggedInEnglish) {
  ASSERT_EQ(RunFirst(), 0);
  // The run still exits 0 without setup.idf; the one box is Russian, while the log line for the
  // same failure is English.
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"setup.idf не найден"});
  for (const plat::RecordEvent& event : plat::sim::ReadRecord(machine_)) {
    if (event.kind != "msgbox") continue;
    EXPECT_EQ(event.Field("flags"), "0x2010");  // task-modal error box
    // Every message box of the run is checked, not only the first; each must have an empty
    // caption.
    EXPECT_EQ(event.Field("caption"), "");
  }
  // No "Load IDF file" line appears, unlike the invalid-file test, so the missing file is reported
  // before any load is logged.
  EXPECT_EQ(Log(), (std::vector<std::string>{"[T]:", "[T]:", "[T]: setup.idf does not exist"}));
}

TEST_F(StartupScenario, InvalidDescriptionIsReportedEvenWhenItAsksForEnglish) {
  // The second line is neither blank nor a section, so the format is invalid; the [Language]
  // section after it does not turn the box into English.
  PutBytes("setup.idf", "IDF-CPS-text\r\nnot empty\r\n[Language]\r\nLanguage=english\r\n");
  ASSERT_EQ(RunFirst(), 0);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"неверный формат файла setup.idf"});
  EXPECT_EQ(Log(), (std::vector<std::string>{"[T]:", "[T]:", "[T]: Load IDF file setup.idf",
                                             "[T]: Invalid file format setup.idf"}));
}

TEST_F(StartupScenario, HostileDescriptionsAreInvalidWithoutACrash) {
  std::string garbage;
  // 64 KiB of patterned bytes: i = 0 gives 13, i = 1 gives 7932 & 0xFF = 252.
  for (int i = 0; i < 65536; ++i) garbage += static_cast<char>((i * 7919 + 13) & 0xFF);
  // Three inputs: a six-byte one with NULs, the patterned bytes, and 10 MiB of one letter; each
  // run must exit 0.
  for (const std::string& bytes :
       {std::string("\0\0IDF\0", 6), garbage, std::string(10 * 1024 * 1024, 'x')}) {
    PutBytes("setup.idf", bytes);
    ASSERT_EQ(RunFirst(), 0);
  }
  // Boxes add up over the runs, so three runs leave three identical boxes.
  EXPECT_EQ(BoxTexts(), std::vector<std::string>(3, "неверный формат файла setup.idf"));
}

TEST_F(StartupScenario, LanguageOfTheDescriptionIsTheLanguageOfTheRun) {
  PutBytes("setup.idf", kGoodEnglish);
  ASSERT_EQ(Run("expect caption fmInstDlg \"Installation of system NIV\"\n"
                "press BtnExit\n"),
            0);
  // The same machine is run again; this description has no [Language], and the caption turns
  // Russian.
  PutBytes("setup.idf", kGoodRussian);
  ASSERT_EQ(Run("expect caption fmInstDlg \"Установка системы NIV\"\n"
                "press BtnExit\n"),
            0);
  EXPECT_TRUE(BoxTexts().empty());
  // The log grows over the runs; each starts with two bare time stamps.
  const std::vector<std::string> log = Log();
  // Two bare stamps per run make four in all; only the first run's four lines are compared below.
  ASSERT_EQ(std::count(log.begin(), log.end(), "[T]:"), 4);
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 4),
            (std::vector<std::string>{"[T]:", "[T]:", "[T]: Load IDF file setup.idf",
                                      "[T]: creation of a dialog window of installation"}));
}

TEST_F(StartupScenario, CommandLineForms) {
  // One command line, the script that drives its run, and what that run adds to the log and the
  // boxes.
  struct Case {
    std::string arguments;
    std::string script;
    std::vector<std::string> logStart;  // after the two stamps
    std::string box;                    // "" for none
  };
  PutBytes("setup.idf", kGoodEnglish);
  // The continuation file sits in a folder with a blank, for both the unquoted and the quoted
  // form; it is Russian, so its abort box is Russian although setup.idf asks for English.
  PutBytes("My Dist/temp.inf", kGoodRussian);
  const std::string fromRussianFile = "answer \"Установка была прервана\" OK\n";
  const std::vector<Case> cases = {
      // The wizard of an uninstall run: nothing installed, so it starts with the welcome page.
      {"uninstall", "expect visible pgFirst\npress BtnExit\n", {" Load IDF file setup.idf"}, ""},
      {"UNINSTALL x",
       "answer \"UNINSTALL x не найден\" OK\n",
       {" command line parameter : UNINSTALL x", " UNINSTALL x does not exist"},
       "UNINSTALL x не найден"},
      // A continuation run: the wizard starts the run from its creation.
      {"D:\\My Dist\\temp.inf",
       fromRussianFile,
       {" command line parameter : D:\\My Dist\\temp.inf", " Load IDF file D:\\My Dist\\temp.inf"},
       "Установка была прервана"},
      {"\"D:\\My Dist\\temp.inf\"",
       fromRussianFile,
       {" command line parameter : D:\\My Dist\\temp.inf", " Load IDF file D:\\My Dist\\temp.inf"},
       "Установка была прервана"},
  };
  // Log and boxes grow over the runs, so these hold how far they went after the previous case;
  // each case checks only what it added.
  size_t logStart = 0, boxCount = 0;
  for (const Case& c : cases) {
    ASSERT_EQ(Run(c.script, c.arguments), 0) << c.arguments;
    std::vector<std::string> log = Log();
    std::vector<std::string> expected = {"[T]:", "[T]:"};
    for (const std::string& line : c.logStart) expected.push_back("[T]:" + line);
    // Guards the slice below against running past the end of the log.
    ASSERT_GE(log.size(), logStart + expected.size()) << c.arguments;
    EXPECT_EQ(std::vector<std::string>(log.begin() + static_cast<long>(logStart),
                                       log.begin() + static_cast<long>(logStart + expected.size())),
              expected)
        << c.arguments;
    logStart = log.size();
    std::vector<std::string> boxes = BoxTexts();
    // The box list grows by exactly one when the case expects a box, and not at all otherwise.
    ASSERT_EQ(boxes.size(), boxCount + (c.box.empty() ? 0 : 1)) << c.arguments;
    if (!c.box.empty()) {
      EXPECT_EQ(boxes.back(), c.box) << c.arguments;
    }
    boxCount = boxes.size();
  }
}

TEST_F(StartupScenario, ALogThatCannotBeWrittenEndsTheRunWithTheErrorShown) {
  // With the machine's TEMP folder gone, nivinst.log, the file named in the expected message,
  // cannot be created.
  fs::remove_all(plat::sim::HostPathOf("C:\\WINDOWS\\TEMP"));
  // This failure ends with exit code 1, where the other startup failures here exit 0.
  EXPECT_EQ(RunFirst(), 1);
  const std::vector<std::string> boxes = BoxTexts();
  ASSERT_EQ(boxes.size(), 1u);
  // The class name and the message, without a separator, in a plain task-modal box.
  EXPECT_EQ(boxes[0].rfind("EFCreateErrorCannot create file \"C:\\WINDOWS\\TEMP\\nivinst.log\"", 0),
            0u)
      << boxes[0];
  for (const plat::RecordEvent& event : plat::sim::ReadRecord(machine_))
    if (event.kind == "msgbox") {
      EXPECT_EQ(event.Field("flags"), "0x2000");
    }
}

TEST_F(StartupScenario, UninstallSignalIsClearedAtStart) {
  {
    plat::TRegistry reg;
    // Opening with true creates the key; the block ends the object's scope before the run.
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\NIVUNINSTALL", true));
  }
  ASSERT_EQ(RunFirst(), 0);
  plat::sim::UseMachine(machine_);  // the registry as the run left it
  plat::TRegistry reg;
  EXPECT_FALSE(reg.KeyExists("\\SOFTWARE\\NIVUNINSTALL"));
}

}  // namespace
