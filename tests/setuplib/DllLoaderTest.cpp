// The loader driving real test libraries through the phases of the library step: what it logs,
// what it calls, the boxes it shows, and which subsystems end up set up.
#include "LoaderFixture.h"

namespace niv {
namespace {

using namespace setuplibtest;

// The phases in the order of the library step, as far as each one lets the next run.
void RunAll(TDllLoader& loader) {
  // Each phase has to succeed before the next one runs. LoadDlls must succeed, SETALL must answer
  // 1, and the questions must leave AskResult at 1. ReadBackAllMarks comes after PERFORMALL
  // because the library writes its marks during Perform, and they have to be read before
  // UNLOADDLLS.
  ASSERT_TRUE(loader.LoadDlls());
  ASSERT_EQ(loader.SETALL(), 1);
  loader.ASKALL();
  ASSERT_EQ(loader.AskResult, 1);
  loader.PERFORMALL();
  loader.ReadBackAllMarks();
  loader.UNLOADDLLS();
}

TEST_F(LoaderTest, ARunWithOneLibraryLogsEveryCallInOrder) {
  // With marks=10, Perform writes '1' into the first child block (C1) and '0' into the second
  // (C2), so only C1 ends up Selected.
  TSysNode& base = Library("Base", "marks=10");
  TSysNode& c1 = AddNode(base, "C1");
  TSysNode& c2 = AddNode(base, "C2");
  auto loader = MakeLoader();
  RunAll(*loader);
  // The first library line reads "lib ?" because the log callback is set before SetTreePointer
  // hands the library its short name.
  const std::vector<std::string> expected = {
      " setup: IN function LoadDlls",
      " setup: library base.dll loaded successful",
      " setup: OUT function LoadDlls",
      " setup: IN function SETALL",
      " setup: get functions addesses : Base",
      " setup: set all : Base",
      " setup: call SETLOGCALLBACK",
      " lib ?: SetLogCallBack",
      " setup: call SETTREEPOINTER",
      " lib Base: SetTreePointer 102 bytes",
      " setup: IN function SETPARAMS",
      " setup: call SETEXTERNALPARAMETER",
      " lib Base: SetExternalParameter marks=10",
      " setup: call SETUIGREGIM",
      " lib Base: SetIUGRegim 1",
      " setup: call SETQUESTIONSLEVEL",
      " lib Base: SetQuestionsLevel 1",
      " setup: call SETPATH",
      " lib Base: SetPath C:\\NIVTest",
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
      " setup: IN procedure ASKALL",
      " setup: before calling AskQuestions :Base",
      " [hide]",
      " lib Base: AskQuestions 1",
      " setup: AskQuestions = TRUE  :Base",
      " setup: OUT procedure ASKALL",
      " setup: IN procedure PERFORMALL",
      " setup: before calling Perform :Base",
      " lib Base: Perform 1",
      " setup: Perform = TRUE  :Base",
      " setup: OUT procedure PERFORMALL",
      " setup: IN function UNLOADDLLS",
      " setup: OUT function UNLOADDLLS",
  };
  EXPECT_EQ(Lines(), expected);
  // Base is Selected because AskQuestions and Perform both returned 1. The children's flags come
  // only from the marks read back.
  EXPECT_TRUE(base.Info.Selected);
  EXPECT_TRUE(c1.Info.Selected);
  EXPECT_FALSE(c2.Info.Selected);
  // C2 was left unmarked, and the test expects FullySelected of the top node to stay false.
  EXPECT_FALSE(base.Info.FullySelected);
  // After UNLOADDLLS no library handle may remain.
  EXPECT_TRUE(loader->HandleRecords.empty());
  // A run in which every call succeeds shows no box at all.
  EXPECT_TRUE(agent_.Boxes().empty());
}

TEST_F(LoaderTest, LogLinesWithoutPrefixStartWithABlank) {
  auto loader = MakeLoader();
  // With an empty prefix the line is still a blank followed by the text.
  loader->LogPrefix = "";
  loader->LoaderLog("text");
  // Once the callback is gone, the message is dropped and nothing is recorded.
  loader->LogCallback = nullptr;
  loader->LoaderLog("nowhere");
  EXPECT_EQ(Lines(), std::vector<std::string>{" text"});
}

TEST_F(LoaderTest, AFailedLoadStopsLoadingAndNamesTheLibrary) {
  const char* install = "not load lybrary  b.dll.Installation will be aborted";
  const char* uninstall = "not load lybrary  b.dll.Unnstallation will be aborted";
  const struct {
    uint8_t regime;
    TLanguage language;
    const char* box;
    const char* logged;
  } cases[] = {
      {1, lgEnglish, install, install},
      {2, lgEnglish, uninstall, uninstall},
      {1, lgRussian, "Не удалось загрузить b.dll. Инсталляция будет прервана.", install},
      {2, lgRussian, "Не удалось загрузить b.dll. Денсталяция будет прервана.", uninstall},
  };
  // A loads first. B names b.dll, which was never placed in C:\DIST, so loading stops there and C
  // is never tried.
  Library("A");
  AddNode(tree_, "B", false, "b.dll");  // no such library anywhere
  Library("C");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    // The agent's boxes pile up across the cases, so each case counts only the boxes added after
    // its own start.
    record_.lines.clear();
    const size_t boxesBefore = agent_.Boxes().size();
    auto loader = MakeLoader(c.regime, c.language);
    // In every case the logged text is English, while the box follows the loader's language.
    EXPECT_FALSE(loader->LoadDlls());
    ASSERT_EQ(loader->HandleRecords.size(), 1u) << "the first stays loaded, the third is never";
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{
                  " setup: IN function LoadDlls", " setup: library a.dll loaded successful",
                  " setup: " + std::string(c.logged), " setup: OUT function LoadDlls"}));
    ASSERT_EQ(agent_.Boxes().size(), boxesBefore + 1);
    EXPECT_EQ(Boxes().back(), std::make_pair(std::string(c.box), kErrorFlags));
    // Unloading frees A, so the next case starts with no handles.
    EXPECT_TRUE(loader->UNLOADDLLS());
    EXPECT_TRUE(loader->HandleRecords.empty());
  }
}

// Each parameter makes B refuse a different setter, so the next setter named in notCalled is never
// reached. tree=0 stops at SetTreePointer, param=0 at SetExternalParameter, and a regime=N that
// differs from the loader's regime stops at SetIUGRegim.
TEST_F(LoaderTest, ARefusedPreparationAsksWhetherToAbort) {
  const struct {
    const char* parameter;  // of the second library
    uint8_t regime;
    TLanguage language;
    int answer;
    const char* box;
    uint32_t flags;
    const char* logged;     // the English text of that box
    const char* notCalled;  // a later setter of the second library
  } cases[] = {
      {"tree=0", 1, lgEnglish, forms::IDNO, "error of transmission of tree of subsystems",
       kErrorFlags, "error of transmission of tree of subsystems", "SetExternalParameter"},
      {"param=0", 2, lgRussian, forms::IDYES, "Неверный параметр. Система BSectionне будет удалена",
       kErrorFlags, "Invalid parameter. Subsystem BSectiondoes not uninstalling", "SetIUGRegim"},
      {"param=0", 1, lgEnglish, forms::IDNO,
       "Invalid parameter. Subsystem BSectiondoes not installing", kErrorFlags,
       "Invalid parameter. Subsystem BSectiondoes not installing", "SetIUGRegim"},
      {"regime=2", 1, lgEnglish, forms::IDNO,
       "library b.dll do not have install regim.\r\nSubsystem BSection not will be installed",
       kWarningFlags,
       "library b.dll do not have install regim.\r\nSubsystem BSection not will be installed",
       "SetQuestionsLevel"},
      {"regime=1", 2, lgRussian, forms::IDYES,
       "Библиотека b.dll не поддерживает режим инсталляции.\r\nСистема BSection не будет удалена",
       kWarningFlags,
       "library b.dll do not have install regim.\r\nSubsystem BSection not will be uninstalled",
       "SetQuestionsLevel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.parameter) + " regime " + std::to_string(c.regime));
    // The libraries are deleted because copy_file in Place fails when the target already exists.
    tree_.Clear();
    for (const char* f : {"a.dll", "b.dll", "c.dll"})
      plat::FileDelete(std::string("C:\\DIST\\") + f);
    TSysNode& a = Library("A");
    TSysNode& b = Library("B", c.parameter);
    TSysNode& cNode = Library("C");
    record_.lines.clear();
    const size_t boxesBefore = agent_.Boxes().size();
    // The answer is queued before SETALL: one-button boxes get IDOK, and the question takes this
    // answer.
    Answer(c.answer);
    auto loader = MakeLoader(c.regime, c.language);
    ASSERT_TRUE(loader->LoadDlls());
    const bool abort = c.answer == forms::IDYES;
    // Yes to the abort question makes SETALL answer 2; No keeps it at 1.
    EXPECT_EQ(loader->SETALL(), abort ? 2 : 1);
    const auto boxes = Boxes();
    // Exactly two boxes are shown: the refusal with its own flags, then the question.
    ASSERT_EQ(boxes.size(), boxesBefore + 2);
    EXPECT_EQ(boxes[boxesBefore], std::make_pair(std::string(c.box), c.flags));
    const char* question =
        c.language == lgEnglish
            ? (c.regime == 1 ? "To abort installation?" : "To abort uninstallation?")
            : (c.regime == 1 ? "Прервать инсталляцию?" : "Прервать деинсталляцию?");
    EXPECT_EQ(boxes[boxesBefore + 1], std::make_pair(std::string(question), kQuestionFlags));
    EXPECT_TRUE(Logged(" setup: " + std::string(c.logged)));
    EXPECT_TRUE(Logged(" setup: error sending subsystems params : B"));
    // LoggedStart matches by prefix, so this checks that the later setter was never called at all.
    EXPECT_FALSE(LoggedStart(" lib B: " + std::string(c.notCalled)));
    EXPECT_TRUE(a.Info.Selected);
    EXPECT_FALSE(b.Info.Selected);
    // After No, C is still prepared and stays Selected. After Yes, the loop stops before C.
    EXPECT_EQ(cNode.Info.Selected, !abort) << "No goes on with the others";
    EXPECT_EQ(Logged(" setup: OUT function SETALL"), !abort);
    if (abort) {
      EXPECT_TRUE(Logged(c.regime == 1 ? " setup: user abort installing"
                                       : " setup: user abort uninstalling"));
    }
    if (!abort) {
      // A library whose preparation failed is not asked, while the others are.
      loader->ASKALL();
      EXPECT_TRUE(Logged(" setup: AskQuestions = TRUE  :C")) << "the others are asked";
      EXPECT_FALSE(Logged(" setup: before calling AskQuestions :B"));
    }
    loader->UNLOADDLLS();
  }
}

// A answers 0, which brings the question; the answer No goes on. B answers 2, which aborts without
// a box, so the call ends with AskResult 2 even though C is still asked.
TEST_F(LoaderTest, QuestionsAnswering0AskAndAnswering2AbortsWithoutAQuestion) {
  TSysNode& a = Library("A", "ask=0");
  TSysNode& b = Library("B", "ask=2");
  TSysNode& c = Library("C");
  Answer(forms::IDNO);
  auto loader = MakeLoader();
  ASSERT_TRUE(loader->LoadDlls());
  ASSERT_EQ(loader->SETALL(), 1);
  loader->ASKALL();
  EXPECT_EQ(loader->AskResult, 2);
  EXPECT_FALSE(a.Info.Selected);
  EXPECT_FALSE(b.Info.Selected);
  EXPECT_TRUE(c.Info.Selected) << "the later libraries are still asked";
  // Only A's question appears; B's answer of 2 adds no box.
  EXPECT_EQ(Boxes(),
            (std::vector<std::pair<std::string, uint32_t>>{
                {"subsystem A was not installated.\r\nTo abort installation?", kQuestionFlags}}));
  for (const char* line : {" setup: AskQuestions = FALSE  :A", " setup: abort installation",
                           " setup: AskQuestions = TRUE  :C", " setup: OUT procedure ASKALL"})
    EXPECT_TRUE(Logged(line)) << line;

  // Yes to the question stops the questions.
  loader->UNLOADDLLS();
  // The same tree and files are reused. Only the record and the queued answer are new.
  record_.lines.clear();
  Answer(forms::IDYES);
  // In regime 2 with Russian, Yes to A's question stops the questions before B. The log line still
  // says installation.
  auto again = MakeLoader(2, lgRussian);
  ASSERT_TRUE(again->LoadDlls());
  ASSERT_EQ(again->SETALL(), 1);
  again->ASKALL();
  EXPECT_EQ(again->AskResult, 2);
  EXPECT_EQ(Boxes().back().first, "Система A не была удалена.\r\nПрервать деинсталляцию?");
  EXPECT_TRUE(Logged(" setup: user abort installation"));
  EXPECT_FALSE(Logged(" setup: before calling AskQuestions :B"));
  again->UNLOADDLLS();
}

// A answers 2, B answers 0 (asked with No), and C reports its progress in two steps.
TEST_F(LoaderTest, PerformAnswersAndTheBarAfterEachPerform) {
  TSysNode& a = Library("A", "perform=2");
  TSysNode& b = Library("B", "perform=0");
  TSysNode& c = Library("C", "slow=2");
  Answer(forms::IDNO);
  auto loader = MakeLoader();
  ASSERT_TRUE(loader->LoadDlls());
  ASSERT_EQ(loader->SETALL(), 1);
  loader->ASKALL();
  // PERFORMALL answers 2 once B has failed, although C still performs afterwards.
  EXPECT_EQ(loader->PERFORMALL(), 2);
  EXPECT_TRUE(a.Info.Selected) << "answer 2 with regime 1 counts as set up";
  EXPECT_FALSE(b.Info.Selected);
  EXPECT_TRUE(c.Info.Selected) << "the later libraries still perform";
  EXPECT_EQ(Boxes().back().first, "subsystem B was not installated.\r\nTo abort installation?");
  // The {100, "", 0} reports come from the loader, not from a library. Only C reports steps:
  // 1*100/2=50 with extra 1, then 2*100/2=100 with extra 2.
  const TProgressValues done{100, "", 0};
  EXPECT_EQ(
      record_.progress,
      (std::vector<TProgressValues>{
          done, done, done, done, {50, "step 1 of 2", 1}, {100, "step 2 of 2", 2}, done, done}));
  for (const char* line : {" setup: abort installation", " setup: Perform = FALSE  :B",
                           " setup: Perform = TRUE  :C", " setup: OUT procedure PERFORMALL"})
    EXPECT_TRUE(Logged(line)) << line;
  // ABORT forwards to the libraries' UserAbort, which A logs.
  loader->ABORT();
  EXPECT_TRUE(Logged(" lib A: UserAbort"));
  EXPECT_TRUE(Logged(" setup: OUT procedure ABORT"));
  loader->UNLOADDLLS();

  // With regime 2 an answer 2 leaves the subsystem not removed.
  tree_.Clear();
  TSysNode& only = Library("D", "perform=2");
  auto uninstall = MakeLoader(2);
  ASSERT_TRUE(uninstall->LoadDlls());
  ASSERT_EQ(uninstall->SETALL(), 1);
  uninstall->ASKALL();
  EXPECT_EQ(uninstall->PERFORMALL(), 2);
  EXPECT_FALSE(only.Info.Selected);
  uninstall->UNLOADDLLS();
}

TEST_F(LoaderTest, ACancelInsidePerformEndsThePhaseAtOnce) {
  TSysNode& a = Library("A", "slow=3");
  TSysNode& b = Library("B");
  // RecordProgress flags the cancel on the first report and answers 0, so A's DoSteps returns 0
  // and Perform logs "stopped" and answers 0.
  record_.cancelAfterReports = 1;  // the user cancels while A reports its first step
  auto loader = MakeLoader();
  ASSERT_TRUE(loader->LoadDlls());
  ASSERT_EQ(loader->SETALL(), 1);
  loader->ASKALL();
  // The phase returns at once with the value it had so far. It logs no OUT line and never reaches
  // B.
  EXPECT_EQ(loader->PERFORMALL(), 1) << "the result so far";
  EXPECT_TRUE(Logged(" lib A: Perform stopped"));
  EXPECT_FALSE(Logged(" setup: OUT procedure PERFORMALL"));
  EXPECT_FALSE(Logged(" setup: before calling Perform :B"));
  // A is deselected because its Perform answered 0. B keeps the state its AskQuestions gave it.
  EXPECT_FALSE(a.Info.Selected);
  EXPECT_TRUE(b.Info.Selected) << "as its questions left it";
  loader->UNLOADDLLS();
}

TEST_F(LoaderTest, MissingExportsAreNotCalledAndSubtreesWithoutBlockTakeTheirTopResult) {
  // The empty library exports nothing. The partial one lacks SetTreePointer, SetIUGRegim,
  // SetSessionName and the user abort, suspend and resume entries.
  Place("e.dll", SETUPLIB_EMPTYLIB);
  Place("p.dll", SETUPLIB_PARTLIB);
  TSysNode& e = AddNode(tree_, "E", false, "e.dll");
  TSysNode& e1 = AddNode(e, "E1");
  // name=P gives P's log lines a name even though SetTreePointer is never called.
  TSysNode& p = AddNode(tree_, "P", false, "p.dll", "name=P");
  TSysNode& p1 = AddNode(p, "P1");
  TSysNode& p2 = AddNode(p1, "P2");
  // A node with no library has no exports looked up, yet it ends up Selected together with its
  // child.
  TSysNode& n = AddNode(tree_, "N");  // no library
  TSysNode& n1 = AddNode(n, "N1");
  auto loader = MakeLoader();
  RunAll(*loader);
  // E is entered for questions, but with no AskQuestions export it never answers TRUE, so E and E1
  // stay unselected.
  EXPECT_FALSE(e.Info.Selected) << "no AskQuestions: not set up";
  EXPECT_FALSE(e1.Info.Selected);
  for (TSysNode* node : {&p, &p1, &p2, &n, &n1}) EXPECT_TRUE(node->Info.Selected);
  EXPECT_TRUE(Logged(" setup: set all : E"));
  EXPECT_TRUE(Logged(" setup: before calling AskQuestions :E"));
  EXPECT_FALSE(Logged(" setup: AskQuestions = TRUE  :E"));
  // None of the three libraries calls these setters, and N has no library to look up.
  for (const char* line : {" setup: call SETTREEPOINTER", " setup: call SETUIGREGIM",
                           " setup: call SETSESSIONNAME", " setup: get functions addesses : N"})
    EXPECT_FALSE(Logged(line)) << line;
  EXPECT_TRUE(Logged(" lib P: SetExternalParameter name=P"));
  EXPECT_TRUE(Logged(" setup: Perform = TRUE  :P"));
}

TEST_F(LoaderTest, MarksOfABentBlockAreReadOnlyWhereTheLengthsHold) {
  // marks=111 writes '1' into all three child blocks. bend=1 then adds 1 to the length at the
  // start of B's block.
  TSysNode& top = Library("T", "marks=111 bend=1");
  TSysNode& a = AddNode(top, "A");
  TSysNode& b = AddNode(top, "B");  // its length is bent by the library
  TSysNode& c = AddNode(top, "C");  // reached past B
  auto loader = MakeLoader();
  RunAll(*loader);
  EXPECT_TRUE(a.Info.Selected);
  EXPECT_FALSE(b.Info.Selected);
  EXPECT_FALSE(c.Info.Selected);
  const auto log = LogLines();
  // Marks are read up to the bent length and not past it. A is read, while B and C each give one
  // unprefixed error line.
  EXPECT_EQ(std::count(log.begin(), log.end(), " error getting pointer"), 2);
}

TEST_F(LoaderTest, UnloadingReallyUnloadsTheLibrary) {
  Library("A");
  auto loader = MakeLoader();
  ASSERT_TRUE(loader->LoadDlls());
  ASSERT_EQ(loader->SETALL(), 1);
  using Calls = int (*)();
  auto calls =
      reinterpret_cast<Calls>(plat::FindExport(loader->HandleRecords[0]->Handle, "NivTestCalls"));
  ASSERT_NE(calls, nullptr);
  // NivTestCalls counts Log calls. Each of the eleven setters logs once during SETALL, so the
  // count is 11.
  EXPECT_EQ(calls(), 11) << "the eleven setters";
  ASSERT_TRUE(loader->UNLOADDLLS());

  // a.dll is loaded by name while the current directory is C:\DIST from SetUp.
  plat::LibHandle again = plat::LoadLib("a.dll");
  ASSERT_NE(again, nullptr);
  calls = reinterpret_cast<Calls>(plat::FindExport(again, "NivTestCalls"));
  ASSERT_NE(calls, nullptr);
  // The statics start at zero only on a fresh load, so a count of 0 shows that the first load was
  // released.
  EXPECT_EQ(calls(), 0) << "loaded afresh: nothing of the first load is left";
  EXPECT_TRUE(plat::FreeLib(again));
}

}  // namespace
}  // namespace niv
