// The install thread in the test process: the frame of a run with its window operations, the
// result of runs that find nothing to do, an error that escapes a step, the lists of links, and
// the run-time package.
#include "engine/ProgressThread.h"

#include <filesystem>
#include <fstream>

#include "LibraryStepLog.h"
#include "WizardFixture.h"
#include "forms/Agent.h"
#include "platform/Files.h"
#include "platform/Stream.h"
#include "platform/sim/Machine.h"

namespace niv {
namespace {

class InstallThread : public testing::WizardStepTest {
 protected:
  void SetUp() override {
    WizardStepTest::SetUp();
    Language = lgEnglish;
    wizard_->InstallPath = "C:\\NIV";
    wizard_->ProgramGroup = "NIV";
    wizard_->RunCompleted = true;
  }
  // Runs the thread as the wizard's starter does, until it has freed itself.
  void RunThread() {
    auto* thread = new TProgressThread(*wizard_);
    thread->OnTerminate = [](forms::TObject*) { forms::Application->Terminate(); };
    thread->FreeOnTerminate = true;
    thread->Resume();
    application_.Run();
    application_.ThreadWaitLoop([] { return forms::TThread::RunningCount() == 0; });
    EXPECT_TRUE(application_.CurrentScreen().Forms.empty()) << "the progress window stayed";
  }
};

TEST_F(InstallThread, RunsWithNothingToDo) {
  const std::vector<std::string> frameStart = {" execute of install thread",
                                               " IN procedure EXTERNALPERFORM", " init progress"};
  const std::vector<std::string> frameEnd = {" hide progress", " done progress",
                                             " OUT procedure EXTERNALPERFORM",
                                             " terminate of install thread"};
  struct Case {
    TRunMode mode;
    bool continuation;
    bool useRegistry;
    std::vector<std::string> steps;
    bool completed;
  };
  std::vector<std::string> continuation = {
      " read saved information", " IN procedure INSTALLCONTINUE", " created lists of links"};
  const std::vector<std::string> libraryStep = testing::LibraryStepWithoutLibraries();
  continuation.insert(continuation.end(), libraryStep.begin(), libraryStep.end());
  continuation.push_back(" OUT procedure INSTALLCONTINUE");
  const std::vector<Case> cases = {
      // Nothing to add and nothing to delete.
      {rmAddDelete,
       false,
       true,
       {" IN function ADDCOMP", " OUT function ADDCOMP", " IN function DELCOMP",
        " OUT function DELCOMP"},
       true},
      // Without registry use an uninstall removes nothing and says so as success.
      {rmUninstall, false, false, {}, true},
      // A continuation run without its saved information finds no subsystems: nothing is
      // installed, and the library step finds no library to load.
      {rmInstall, true, true, continuation, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    TearDown();
    SetUp();
    wizard_->RunMode = c.mode;
    ContinueRun = c.continuation;
    UseRegistry = c.useRegistry;
    RunThread();
    UseRegistry = true;
    std::vector<std::string> expected = frameStart;
    expected.insert(expected.end(), c.steps.begin(), c.steps.end());
    expected.insert(expected.end(), frameEnd.begin(), frameEnd.end());
    EXPECT_EQ(Log(), expected);
    EXPECT_EQ(wizard_->RunCompleted, c.completed);
    EXPECT_EQ(agent_->Boxes().size(), 0u);
  }
}

TEST_F(InstallThread, AnErrorThatLeavesAStepIsShownOnceAndTheWindowStillGoes) {
  wizard_->RunMode = rmInstall;
  wizard_->InstallTree = std::make_unique<TSysTree>();
  // The registry breaks once the files are in place: writing the system key raises.
  std::ofstream(machine_ + "/registry.reg", std::ios::binary | std::ios::trunc) << "damaged";
  RunThread();
  const std::vector<std::string> log = Log();
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(log.end() - 4, log.end() - 1),
            (std::vector<std::string>{" IN function WRITEREG", " done progress",
                                      " OUT procedure EXTERNALPERFORM"}));
  EXPECT_EQ(log.back().rfind(" ERegistryException: The registry is damaged: ", 0), 0u)
      << log.back();
  ASSERT_EQ(agent_->Boxes().size(), 1u);
  EXPECT_EQ(" " + agent_->Boxes()[0].Text, log.back());
  EXPECT_EQ(agent_->Boxes()[0].Flags, forms::MB_TASKMODAL | forms::MB_ICONERROR);
  EXPECT_FALSE(wizard_->RunCompleted);
  EXPECT_TRUE(plat::FileExists("C:\\NIV\\uninst.inf"));
}

TEST_F(InstallThread, TheRunTimePackageIsLoadedWhenFoundAndAFailedLoadIsAnError) {
  ASSERT_TRUE(plat::CreateDir("C:\\DIST"));
  ASSERT_TRUE(plat::SetCurrentDir("C:\\DIST"));
  TProgressThread thread(*wizard_);  // never started: its operations run in the test
  thread.LoadCorePackage();          // not on the search path: nothing
  EXPECT_EQ(thread.CorePackage, nullptr);
  plat::TFileStream("C:\\DIST\\corepack.bpl", plat::fmCreate).WriteBuffer("not a library", 13);
  try {
    thread.LoadCorePackage();
    ADD_FAILURE() << "no error";
  } catch (const EPackageError& e) {
    EXPECT_EQ(e.ClassName(), "EPackageError");
    EXPECT_EQ(e.Message().rfind("Can't load package corepack.bpl.\n", 0), 0u) << e.Message();
  }
  EXPECT_EQ(thread.CorePackage, nullptr);
  thread.UnloadCorePackage();  // nothing loaded, nothing to do
}

TEST(LinkLists, WhatTheLibrariesLeftGetsTheInstallDirectoryInFront) {
  std::vector<std::string> before = {"EXE\\a.exe|||A|", "EXE\\b.exe|||B|", "EXE\\a.exe|||A|",
                                     "EXE\\c.exe|||C|"};
  RemoveListed(before, {"EXE\\a.exe|||A|", "exe\\c.exe|||C|"});
  EXPECT_EQ(before, (std::vector<std::string>{"EXE\\b.exe|||B|", "EXE\\c.exe|||C|"}));
  PrefixInstallPath(before, "C:\\NIV");
  EXPECT_EQ(before,
            (std::vector<std::string>{"C:\\NIV\\EXE\\b.exe|||B|", "C:\\NIV\\EXE\\c.exe|||C|"}));
}

}  // namespace
}  // namespace niv
