// The removal of subsystems whose setup did not complete, in the test process: a cancel given
// while the user is asked about a dependent stops the questions and deletes nothing more.
#include <memory>

#include "WizardFixture.h"
#include "engine/ProgressThread.h"
#include "forms/Agent.h"

namespace niv {
namespace {

class Removal : public testing::WizardStepTest {
 protected:
  void SetUp() override {
    WizardStepTest::SetUp();
    Language = lgEnglish;
    wizard_->InstallPath = "C:\\NIV";
    wizard_->RunMode = rmInstall;
  }
  static void AddNode(TCustomSysNode& parent, int32_t number, const std::string& name,
                      const std::string& dependents, bool selected) {
    auto node = std::make_unique<TSysNode>();
    node->Info.Number = number;
    node->Info.ShortName = name;
    node->Info.Dependents = dependents;
    node->Info.Selected = node->Info.FullySelected = selected;
    parent.Add(std::move(node));
  }
};

TEST_F(Removal, ACancelDuringTheQuestionsStopsBeforeTheNextOneAndDeletesNothingMore) {
  // Base did not set up; A and B, which depend on it, did.
  wizard_->InstallTree = std::make_unique<TSysTree>();
  AddNode(*wizard_->InstallTree, 1, "Base", "2,3", false);
  AddNode(*wizard_->InstallTree, 2, "A", "", true);
  AddNode(*wizard_->InstallTree, 3, "B", "", true);
  wizard_->UninstallTree = std::make_unique<TSysTree>();
  TProgressThread thread(*wizard_);  // never started: its steps run in the test
  // The user cancels the run while the first question is open, then answers it.
  agent_->OnBox = [&thread](const forms::MessageBoxInfo&) {
    thread.Terminate();
    return forms::IDYES;
  };
  thread.DELNOTSETSYSTEMS();
  EXPECT_EQ(Boxes(), std::vector<std::string>{
                         "Subsystem A\r\n will not be possible to work.\r\nTo remove subsystem?"});
  const std::vector<std::string> log = Log();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 2),
            (std::vector<std::string>{" IN procedure DELNOTSETSYSTEMS", " got not set systems"}));
  for (const char* never :
       {" IN procedure DELCOMPFILES", " IN function DELCOMP", " OUT procedure DELNOTSETSYSTEMS"})
    EXPECT_EQ(std::count(log.begin(), log.end(), never), 0) << never;
  EXPECT_EQ(thread.NotSetTree, nullptr);
}

}  // namespace
}  // namespace niv
