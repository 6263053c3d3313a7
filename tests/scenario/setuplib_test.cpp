// Setup libraries in a new install: setup.exe in a fresh machine, walked through a full install by
// the scripted agent, with copies of the test library (tests/setuplib/TestLibrary.c) that
// behave as their subsystem's "Parameter" says. What a user would check: the boxes, the log of
// the library step, the registry values of the subsystems that were set up.
#include <filesystem>

#include "../forms/Terminal.h"
#include "SetupScenario.h"
#include "platform/Registry.h"

namespace scenariotest {
namespace {

// One subsystem of the description Describe writes. The default library source is the test
// library, so any subsystem with a library name gets a working copy unless copyOf says otherwise.
struct Subsystem {
  std::string name;       // section and short name
  std::string library;    // "" for none
  std::string parameter;  // for the test library
  int parent = 0;         // its number, 0 for a top-level subsystem
  // The file copied beside setup.idf under the library's name. With nullptr the Library key is
  // still written but no file is copied, so the load finds nothing;
  // TheSecondOfThreeLibrariesFailsToLoad relies on this.
  const char* copyOf = SETUPLIB_TESTLIB;
};

// Builds a distribution with Describe and runs the wizard with Install. It then checks what the
// run left: the library step of the log through StepLog and InStep, the boxes, and the subsystem
// values in the registry through Installed.
class LibraryScenario : public SetupScenario {
 protected:
  // The base set-up runs first. The licence text is the one fixed file; the description and the
  // libraries come per test from Describe.
  void SetUp() override {
    SetupScenario::SetUp();
    Put("licence.txt", "Licence\r\n");
  }

  // setup.idf with the subsystems in order (numbered from 1), and their libraries placed beside
  // it.
  void Describe(const std::vector<Subsystem>& subsystems, const std::string& language = "Russian") {
    // Each description carries the same system name and path; the path reappears in the library
    // log as SetPath C:\NIVLib.
    std::string text =
        "IDF-CPS-text\r\n\r\n[Params]\r\nSystem name=NIV Lib\r\nSystem path=C:\\NIVLib\r\n"
        "Program Group=NIV Lib\r\nCompany Name=Test Company\r\nCompany URL=www.test.example\r\n"
        "[Language]\r\nLanguage=" +
        language + "\r\n[SubSystems]\r\n";
    // The numbers written here, counted from 1, are the ones Parent values refer to. For example,
    // {Base, Part with parent 1} gives Base=1 and Part=2, and Part's Parent=1 points at Base.
    for (size_t i = 0; i < subsystems.size(); ++i)
      text += subsystems[i].name + "=" + std::to_string(i + 1) + "\r\n";
    for (const Subsystem& s : subsystems) {
      text += "[" + s.name + "]\r\nShort name=" + s.name + "\r\n";
      // A parent of 0 writes no Parent key, which leaves the subsystem at the top level.
      if (s.parent) text += "Parent=" + std::to_string(s.parent) + "\r\n";
      // Empty library and parameter strings write no key at all, so a subsystem without a library
      // gets neither a Library line nor a copied file.
      if (!s.library.empty()) text += "Library=" + s.library + "\r\n";
      if (!s.parameter.empty()) text += "Parameter=" + s.parameter + "\r\n";
      // overwrite_existing lets a copy replace a file of the same name that is already in the
      // distribution.
      if (!s.library.empty() && s.copyOf)
        fs::copy_file(s.copyOf, dist_ + "/" + s.library, fs::copy_options::overwrite_existing);
    }
    Put("setup.idf", text);
  }

  // A full install through the wizard (the detailed questions when asked), then the lines for
  // the run and the final message.
  int Install(const std::string& duringRun, const std::string& finalMessage,
              bool detailed = false) {
    // With detailed false the script is five BtnNext presses, then duringRun, then the answer to
    // the final box. With detailed true, CheckBox1 is unchecked after the second press. Each line
    // of duringRun must end in a newline, because the final answer is appended directly after it.
    return Run(std::string("press BtnNext\npress BtnNext\n") +
               (detailed ? "uncheck CheckBox1\n" : "") +
               "press BtnNext\npress BtnNext\npress BtnNext\n" + duringRun + "answer \"" +
               finalMessage + "\" OK\n");
  }

  // The log of the library step, from its first line to its last.
  std::vector<std::string> StepLog() const {
    // If the step never started, begin is the end of the log and the result is empty.
    std::vector<std::string> lines = Log();
    auto begin = std::find(lines.begin(), lines.end(), "[T]: IN function PROCDLLS");
    // What follows the unloading (the removal of what did not set up, or the roll-back, which
    // runs the step again in uninstall mode) is left out up to the step's own last line.
    auto unloaded = std::find(begin, lines.end(), "[T]: setup: OUT function UNLOADDLLS");
    // If the unloading never logged its exit, everything from the step's entry to the end of the
    // log is returned.
    if (unloaded == lines.end()) return std::vector<std::string>(begin, unloaded);
    std::vector<std::string> step(begin, unloaded + 1);
    // Starts at the unload line with depth 1, for the step that is already open. Each later entry
    // line counts one deeper. For a roll-back that runs the step again, the sequence IN, OUT, OUT
    // takes the depth 1→2→1→0, and the OUT that reaches 0 is the step's own.
    auto end = unloaded;
    for (int depth = 1; end != lines.end(); ++end) {
      if (*end == "[T]: IN function PROCDLLS") ++depth;
      if (*end == "[T]: OUT function PROCDLLS" && --depth == 0) break;
    }
    // If the step's exit line never comes, the result ends at the unload exit line.
    if (end != lines.end()) step.push_back(*end);
    return step;
  }
  // The "[T]:" prefix is added here, so the texts passed in start with the space the log keeps, as
  // in " lib Base: ...". The step log is rebuilt on every call.
  bool InStep(const std::string& text) const {
    auto lines = StepLog();
    return std::find(lines.begin(), lines.end(), "[T]:" + text) != lines.end();
  }

  // The subsystems with an "Installed" value.
  std::vector<std::string> Installed() {
    // The key is opened without creating it. If it is missing the result is an empty list, which
    // is what the tests for an interrupted run expect.
    plat::TRegistry reg;
    reg.SetRootKey(plat::HKEY_LOCAL_MACHINE);
    if (!reg.OpenKey("\\Software\\NIVSystems\\SubSystems", false)) return {};
    std::vector<std::string> names = reg.GetValueNames();
    // The names are sorted, so the comparisons do not depend on the order in which the registry
    // returns them; Base, Other, Part is an example.
    std::sort(names.begin(), names.end());
    return names;
  }
};

// The final boxes of a completed install and of an interrupted one, in Russian.
const char* const kDone = "Инсталляция завершена";
const char* const kInterrupted = "Установка была прервана";

TEST_F(LibraryScenario, ARunWithOneLibraryLogsEveryPhaseInOrder) {
  // Only Base has a library. Part and Other are children of subsystem 1, which is Base.
  Describe({{"Base", "base.dll", "marks=11"}, {"Part", "", "", 1}, {"Other", "", "", 1}});
  ASSERT_EQ(Install("", kDone), 0);
  EXPECT_EQ(StepLog(), Lines({" IN function PROCDLLS",
                              " set loader params",
                              " setup: IN function LoadDlls",
                              " setup: library base.dll loaded successful",
                              " setup: OUT function LoadDlls",
                              " setup: IN function SETALL",
                              " setup: get functions addesses : Base",
                              " setup: set all : Base",
                              " setup: call SETLOGCALLBACK",
                              " lib ?: SetLogCallBack",
                              " setup: call SETTREEPOINTER",
                              " lib Base: SetTreePointer 107 bytes",
                              " setup: IN function SETPARAMS",
                              " setup: call SETEXTERNALPARAMETER",
                              " lib Base: SetExternalParameter marks=11",
                              " setup: call SETUIGREGIM",
                              " lib Base: SetIUGRegim 1",
                              " setup: call SETQUESTIONSLEVEL",
                              " lib Base: SetQuestionsLevel 1",
                              " setup: call SETPATH",
                              " lib Base: SetPath C:\\NIVLib",
                              " setup: call SETCLIENTNUMBER",
                              " lib Base: SetClientNumber 0",
                              " setup: call SETPROGRESSCALLBACK",
                              " lib Base: SetProgressCallBack",
                              " setup: call SETSESSIONNAME",
                              " lib Base: SetSessionName \"\"",
                              " setup: call SETHIDEPROGRESSCALLBACK",
                              " lib Base: SetHideProgressCallBack",
                              " setup: call SETSHOWPROGRESSCALLBACK",
                              " lib Base: SetShowProgressCallBack",
                              " setup: OUT function SETPARAMS",
                              " setup: OUT function SETALL",
                              " set params successful",
                              " hide progress",
                              " setup: IN procedure ASKALL",
                              " setup: before calling AskQuestions :Base",
                              " hide progress",
                              " lib Base: AskQuestions 1",
                              " setup: AskQuestions = TRUE  :Base",
                              " setup: OUT procedure ASKALL",
                              " show progress",
                              " ask params successful",
                              " setup: IN procedure PERFORMALL",
                              " setup: before calling Perform :Base",
                              " lib Base: Perform 1",
                              " setup: Perform = TRUE  :Base",
                              " setup: OUT procedure PERFORMALL",
                              " setup: IN function UNLOADDLLS",
                              " setup: OUT function UNLOADDLLS",
                              " OUT function PROCDLLS"}));
  // The two children without a library are set up along with Base; the list is in sorted order.
  EXPECT_EQ(Installed(), (std::vector<std::string>{"Base", "Other", "Part"}));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{kDone});
}

TEST_F(LibraryScenario, TheDetailedLevelReachesTheLibraryAndSubsystemsWithoutLibraryAreSetUp) {
  // Child's parent 2 is Plain, a top-level subsystem without a library. This shows that a whole
  // branch without libraries is still set up.
  Describe({{"Base", "base.dll", "show"}, {"Plain", ""}, {"Child", "", "", 2}});
  // Detailed is true here, so the library is told question level 2 instead of the 1 seen in the
  // default run.
  ASSERT_EQ(Install("", kDone, true), 0);
  EXPECT_TRUE(InStep(" lib Base: SetQuestionsLevel 2"));
  // The library shows the progress window and hides it again from its questions.
  for (const char* line :
       {" lib Base: show progress", " show progress", " lib Base: hide progress"})
    EXPECT_TRUE(InStep(line)) << line;
  EXPECT_EQ(Installed(), (std::vector<std::string>{"Base", "Child", "Plain"}));
}

TEST_F(LibraryScenario, ALibraryThatExportsNothingIsLoadedAndItsSubsystemNotSetUp) {
  // Empty's source is the empty library, which loads but offers the step nothing to call. Base is
  // an ordinary library beside it.
  Describe({{"Empty", "empty.dll", "", 0, SETUPLIB_EMPTYLIB}, {"Base", "base.dll"}});
  // The install completes without it.
  Install("", kDone);
  for (const char* line :
       {" setup: library empty.dll loaded successful", " setup: set all : Empty",
        " setup: before calling AskQuestions :Empty", " setup: Perform = TRUE  :Base"})
    EXPECT_TRUE(InStep(line)) << line;
  // Empty is named in preparation and in the questions, but never reaches Perform.
  EXPECT_FALSE(InStep(" setup: before calling Perform :Empty"));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{kDone});
  EXPECT_EQ(Installed(), std::vector<std::string>{"Base"});
}

TEST_F(LibraryScenario, ARefusedRegimeSkipsTheLaterSettersAndNoGoesOnWithTheOthers) {
  Describe({{"Old", "old.dll", "regime=2"}, {"Base", "base.dll"}});
  // The two answers are given in order: OK for the regime box, then No to the question about
  // aborting, which lets Base go on.
  Install("answer \"не поддерживает режим\" OK\nanswer \"Прервать инсталляцию?\" No\n", kDone);
  const std::vector<Box> boxes = Boxes();
  // Three boxes: the regime box, the question, and the final kDone.
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text,
            "Библиотека old.dll не поддерживает режим инсталляции.\r\nСистема Old не будет "
            "установлена");
  // The box flags are compared as the strings the run records.
  EXPECT_EQ(boxes[0].flags, "0x2030");
  EXPECT_EQ(boxes[1].text, "Прервать инсталляцию?");
  EXPECT_EQ(boxes[1].flags, "0x2024");
  // The log gets the English text (its line break breaks the log line).
  const std::vector<std::string> step = StepLog();
  // The log entry is split by the message's line break, so the second half has to be the very next
  // log line.
  auto english =
      std::find(step.begin(), step.end(), "[T]: setup: library old.dll do not have install regim.");
  ASSERT_NE(english, step.end());
  EXPECT_EQ(*(english + 1), "Subsystem Old not will be installed");
  // The regime setter is the last call Old receives. The question-level setter that follows it in
  // a normal run is never called.
  EXPECT_TRUE(InStep(" lib Old: SetIUGRegim 1"));
  EXPECT_FALSE(InStep(" lib Old: SetQuestionsLevel 1"));
  EXPECT_TRUE(InStep(" setup: error sending subsystems params : Old"));
  EXPECT_TRUE(InStep(" setup: Perform = TRUE  :Base")) << "the others go on";
  EXPECT_EQ(Installed(), std::vector<std::string>{"Base"});
}

TEST_F(LibraryScenario, InEnglishTheBoxesAreEnglishAndARefusedParameterAbortsOnYes) {
  // Bad comes first, so its refusal happens before Base is prepared.
  Describe({{"Bad", "bad.dll", "param=0"}, {"Base", "base.dll"}}, "English");
  Install("answer \"Invalid parameter\" OK\nanswer \"To abort installation?\" Yes\n",
          "Installation was interrupted");
  EXPECT_EQ(BoxTexts(),
            (std::vector<std::string>{"Invalid parameter. Subsystem Baddoes not installing",
                                      "To abort installation?", "Installation was interrupted"}));
  for (const char* line : {" setup: Invalid parameter. Subsystem Baddoes not installing",
                           " setup: To abort installation?", " setup: user abort installing",
                           " setup: IN function UNLOADDLLS"})
    EXPECT_TRUE(InStep(line)) << line;
  // Answering Yes during Bad's preparation means Base never gets set all, and the questions phase
  // never starts.
  EXPECT_FALSE(InStep(" setup: set all : Base")) << "Yes stops the preparation";
  EXPECT_FALSE(InStep(" setup: IN procedure ASKALL"));
  EXPECT_TRUE(Installed().empty());
}

TEST_F(LibraryScenario, TheSecondOfThreeLibrariesFailsToLoad) {
  // B's library key is written but no file is copied, so a.dll loads, b.dll fails, and c.dll is
  // never tried.
  Describe({{"A", "a.dll"}, {"B", "b.dll", "", 0, nullptr}, {"C", "c.dll"}});
  Install("answer \"Не удалось загрузить\" OK\n", kInterrupted);
  EXPECT_EQ(BoxTexts(),
            (std::vector<std::string>{"Не удалось загрузить b.dll. Инсталляция будет прервана.",
                                      kInterrupted}));
  // After the failed load, unloading follows at once: there are no SETALL, questions or Perform
  // lines.
  EXPECT_EQ(StepLog(),
            Lines({" IN function PROCDLLS", " set loader params", " setup: IN function LoadDlls",
                   " setup: library a.dll loaded successful",
                   " setup: not load lybrary  b.dll.Installation will be aborted",
                   " setup: OUT function LoadDlls", " setup: IN function UNLOADDLLS",
                   " setup: OUT function UNLOADDLLS", " OUT function PROCDLLS"}));
  EXPECT_TRUE(Installed().empty());
}

TEST_F(LibraryScenario, QuestionsAnswering0And2StopTheRunBeforeTheWork) {
  // A answers its questions with 0 and B with 2; C answers normally.
  Describe({{"A", "a.dll", "ask=0"}, {"B", "b.dll", "ask=2"}, {"C", "c.dll"}});
  // Even with No to A's box the run ends interrupted, and the box text joins the subsystem line
  // and the question with \r\n.
  Install("answer \"Система A не была установлена\" No\n", kInterrupted);
  EXPECT_EQ(Boxes()[0].text, "Система A не была установлена.\r\nПрервать инсталляцию?");
  // C is still asked after the abort is noted, and the questions phase closes normally.
  for (const char* line : {" setup: AskQuestions = FALSE  :A", " setup: abort installation",
                           " setup: AskQuestions = TRUE  :C", " setup: OUT procedure ASKALL"})
    EXPECT_TRUE(InStep(line)) << line;
  EXPECT_FALSE(InStep(" ask params successful"));
  EXPECT_FALSE(InStep(" setup: IN procedure PERFORMALL"));
}

TEST_F(LibraryScenario, PerformAnswering2CountsAsSetUpTheOthersPerformAndAbortFollows) {
  Describe({{"A", "a.dll", "perform=2"}, {"B", "b.dll"}});
  Install("", kInterrupted);
  const std::vector<std::string> step = StepLog();
  // Returns the index of the line, or step.size() if it is missing. So a missing earlier line
  // fails each EXPECT_LT, and a missing later line cannot hide, because the last check requires
  // the unload line to be present.
  auto at = [&](const std::string& text) {
    return std::find(step.begin(), step.end(), "[T]:" + text) - step.begin();
  };
  EXPECT_LT(at(" setup: abort installation"), at(" setup: Perform = TRUE  :B"));
  EXPECT_LT(at(" setup: OUT procedure PERFORMALL"), at(" setup: IN procedure ABORT"));
  // On abort, each library is told UserAbort in description order, A before B.
  EXPECT_LT(at(" lib A: UserAbort"), at(" lib B: UserAbort"));
  EXPECT_LT(at(" setup: OUT procedure ABORT"), at(" setup: IN function UNLOADDLLS"));
  EXPECT_LT(at(" setup: IN function UNLOADDLLS"), static_cast<long>(step.size()));
}

// Cancel lands inside a slow Perform, which waits after its first report until the libraries
// have been suspended and resumed.
TEST_F(LibraryScenario, CancelWhilePerformRunsSuspendsTheLibrariesAroundTheQuestion) {
  // Both answers run in this one test. Each pass tears the fixture down and builds it again, so
  // each answer gets a fresh machine and distribution.
  for (const char* answer : {"Yes", "No"}) {
    SCOPED_TRACE(answer);
    TearDown();
    SetUp();
    Describe({{"Slow", "slow.dll", "slow=3 wait"}, {"Base", "base.dll"}});
    const bool yes = std::string(answer) == "Yes";
    // The script waits until the library has reported its first step before pressing Cancel, so
    // the question arrives while Slow's Perform is still running.
    Install(std::string("expect text ProcessMesLabel \"step 1 of 3\"\npress BtnCancel\n") +
                "answer \"Прервать установку?\" " + answer + "\n",
            yes ? kInterrupted : kDone);
    const std::vector<std::string> step = StepLog();
    auto at = [&](const std::string& text) {
      return std::find(step.begin(), step.end(), "[T]:" + text) - step.begin();
    };
    // The question's English text in the log; its line breaks break the log line.
    const long question = at(" Installation is not complete.");
    ASSERT_LT(question, static_cast<long>(step.size()));
    EXPECT_LT(at(" setup: IN procedure SUSPENDALL"), question);
    EXPECT_LT(at(" lib Slow: UserSuspendThread"), question);
    EXPECT_LT(at(" lib Base: UserSuspendThread"), question);
    EXPECT_LT(question, at(" setup: IN procedure RESUMEALL"));
    EXPECT_LT(at(" lib Base: UserResumeThread"), at(" setup: OUT procedure RESUMEALL"));
    // With Yes, Slow is resumed only to stop its Perform. The abort follows, Base never performs,
    // and the install goes no further than the library step.
    if (yes) {
      EXPECT_LT(at(" lib Slow: UserResumeThread"), at(" lib Slow: Perform stopped"));
      EXPECT_LT(at(" lib Slow: Perform stopped"), at(" setup: IN procedure ABORT"));
      EXPECT_LT(at(" setup: OUT procedure ABORT"), at(" setup: IN function UNLOADDLLS"));
      EXPECT_FALSE(InStep(" setup: before calling Perform :Base"));
      EXPECT_FALSE(InStep(" setup: OUT procedure PERFORMALL"));
      EXPECT_FALSE(Logged("[T]: IN function REGISTERCOMP")) << "no step after the libraries";
      EXPECT_TRUE(Installed().empty());
    } else {
      // With No, Slow finishes all three steps, Base performs, and both are recorded as set up.
      EXPECT_TRUE(InStep(" lib Slow: progress 100 step 3 of 3 -> 1"));
      EXPECT_TRUE(InStep(" setup: Perform = TRUE  :Base"));
      EXPECT_FALSE(InStep(" setup: IN procedure ABORT"));
      EXPECT_EQ(Installed(), (std::vector<std::string>{"Base", "Slow"}));
    }
  }
}

// The demo distribution at a terminal: a person chooses the detailed questions, and the demo's
// setup library asks its one question at the console while the console agent lets it have what
// is typed.
TEST_F(LibraryScenario, TheDemoLibraryAsksAtTheConsoleAndWritesItsConfiguration) {
  // The test is skipped when the demo distribution cannot be copied into the machine's
  // distribution.
  if (!CopyDemoDistribution()) GTEST_SKIP() << "the demo distribution is not built";
  EnsureMachine();
  // The lambda captures the machine name by value, so Terminal can start setup.exe there with the
  // console argument whenever it needs to.
  const std::string machine = machine_;
  formstest::Terminal t(
      [machine] { return plat::sim::RunInMachine(machine, "D:\\", "D:\\setup.exe", "console"); });
  // The number the console shows before a line that holds the text.
  auto numberOf = [&t](const std::string& text) {
    // Uses the last match on the screen, so a line that was shown earlier and has since scrolled
    // past does not count.
    const std::string& screen = t.Screen();
    const size_t at = screen.rfind(text);
    if (at == std::string::npos) return std::string();
    // The search starts from the beginning of the matching line; on the first line, rfind gives
    // npos and npos+1 is 0. For the line "[4] [x] Установка ..." the result is "4". If the text is
    // absent, the result is an empty string.
    const size_t open = screen.find('[', screen.rfind('\n', at) + 1);
    return screen.substr(open + 1, screen.find(']', open) - open - 1);
  };
  ASSERT_TRUE(t.Shows("button Далее > (Enter)")) << t.Screen();
  t.Type("\n");
  ASSERT_TRUE(t.Shows("button Согласен (Enter)")) << t.Screen();
  t.Type("\n");
  ASSERT_TRUE(t.Shows("[x] Установка с параметрами по умолчанию")) << t.Screen();
  // Typing the box's number toggles it. The next screen shows the box unchecked, which selects the
  // detailed questions.
  t.Type(numberOf("[x] Установка с параметрами по умолчанию") + "\n");
  ASSERT_TRUE(t.Shows("[ ] Установка с параметрами по умолчанию")) << t.Screen();
  t.Type("\n");
  ASSERT_TRUE(t.Shows("==== Выбор программной группы")) << t.Screen();
  t.Type("\n");
  ASSERT_TRUE(t.Shows("button Установить (Enter)")) << t.Screen();
  t.Type("\n");
  // The demo library asks this question itself, with 8080 shown in brackets. The test types
  // another value, so that what the library writes can be told apart from that one.
  ASSERT_TRUE(t.Shows("the port of the demo server [8080]: ")) << t.Screen();
  t.Type("9090\n");
  ASSERT_TRUE(t.Shows("Инсталляция завершена")) << t.Screen();
  t.Type("\n");
  EXPECT_EQ(t.ExitCode(), 0) << t.Screen();
  EXPECT_TRUE(Logged("[T]: nivdemo: port 9090"));
  std::ifstream config(plat::sim::HostPathOf("C:\\NIVSystems\\nivdemo.ini"), std::ios::binary);
  std::stringstream written;
  written << config.rdbuf();
  EXPECT_EQ(written.str(), "[Server]\r\nPort=9090\r\n");
}

}  // namespace
}  // namespace scenariotest
