// The registry records of an installed system: the system key, the subsystem values, their
// removal, and the registry tool that the subsystem registration runs.
#include "system/RegistryRecords.h"

#include <filesystem>

#include "RunStepFixture.h"
#include "model/ModelTestUtil.h"
#include "model/Selection.h"
#include "platform/Files.h"
#include "platform/Record.h"
#include "platform/Registry.h"
#include "platform/Stream.h"
#include "platform/sim/Machine.h"
#include "platform/sim/Record.h"

namespace niv {
namespace {

// Each test starts in a distribution directory C:\DIST, made current in SetUp; the helpers read
// and write string values under HKEY_LOCAL_MACHINE.
class Registry : public testing::RunStepTest {
 protected:
  void SetUp() override {
    RunStepTest::SetUp();
    Language = lgEnglish;
    ASSERT_TRUE(plat::CreateDir("C:\\DIST"));
    // The current directory is what WRITEREG records as DestDir: the first test expects
    // DestDir=C:\DIST.
    ASSERT_TRUE(plat::SetCurrentDir("C:\\DIST"));
  }
  // name=value of each value of a key of HKEY_LOCAL_MACHINE, sorted; "missing" without the key.
  static std::string Values(const std::string& key) {
    plat::TRegistry reg;
    reg.SetRootKey(plat::HKEY_LOCAL_MACHINE);
    // "missing" tells an absent key apart from a key with no values, which gives the empty string.
    if (!reg.OpenKeyReadOnly(key)) return "missing";
    std::vector<std::string> names = reg.GetValueNames();
    std::sort(names.begin(), names.end());
    std::string out;
    // Each value is read as a string and ends with a semicolon, so Kept and Old give "Kept=set by
    // hand;Old=Installed;".
    for (const std::string& name : names) out += name + "=" + reg.ReadString(name) + ";";
    return out;
  }
  static void Write(const std::string& key, const std::string& name, const std::string& value) {
    plat::TRegistry reg;
    reg.SetRootKey(plat::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(key, true));
    reg.WriteString(name, value);
  }
  // An installed system with the subsystems Old and Kept.
  static void OldSystem() {
    Write(kSystemKey, "Path", "C:\\Old");
    Write(kSubSystemsKey, "Old", "Installed");
    // Its value differs from "Installed", so the checks below show whether a step overwrites it.
    Write(kSubSystemsKey, "Kept", "set by hand");
  }
};

TEST_F(Registry, WriteRegWritesTheSystemKeyAndReplacesAnOldOneOnlyWithSetupTypeOne) {
  OldSystem();
  // With the default setup type the system key gets all three values, Path is replaced, and the
  // subsystems key keeps both old values.
  ASSERT_TRUE(WRITEREG(run_, "C:\\NIV", "NIV Group"));
  EXPECT_EQ(Values(kSystemKey), "DestDir=C:\\DIST;Path=C:\\NIV;Program Group=NIV Group;");
  EXPECT_EQ(Values(kSubSystemsKey), "Kept=set by hand;Old=Installed;");
  EXPECT_EQ(run_.Positions(), (std::vector<int32_t>{0, 20, 40}));
  EXPECT_EQ(run_.reports.back().message, "Change registry");
  EXPECT_EQ(Log(), (std::vector<std::string>{" IN function WRITEREG", " OUT function WRITEREG"}));

  // With setup type 1 the same call leaves no subsystems key at all, while the system key is
  // written as before.
  SetupType = 1;
  ASSERT_TRUE(WRITEREG(run_, "C:\\NIV", "NIV Group"));
  EXPECT_EQ(Values(kSubSystemsKey), "missing");
  EXPECT_EQ(Values(kSystemKey), "DestDir=C:\\DIST;Path=C:\\NIV;Program Group=NIV Group;");
}

TEST_F(Registry, ACancelInWriteRegLeavesWhatWasWrittenBeforeIt) {
  run_.cancelAt = 1;  // the report after "Path"
  // A cancelled WRITEREG still returns true; only the values written before the cancelled report
  // remain.
  EXPECT_TRUE(WRITEREG(run_, "C:\\NIV", "NIV Group"));
  EXPECT_EQ(Values(kSystemKey), "Path=C:\\NIV;");

  // Restarting the fixture gives a run without the key written above, as the "missing" check below
  // relies on.
  TearDown();
  SetUp();
  run_.cancelAt = 0;
  EXPECT_TRUE(WRITEREG(run_, "C:\\NIV", "NIV Group"));
  // Cancelling at the first report stops the step before the key is even made.
  EXPECT_EQ(Values(kSystemKey), "missing");
  EXPECT_EQ(Log(), std::vector<std::string>{" IN function WRITEREG"});
}

TEST_F(Registry, RegisterCompMarksTheSelectedSubsystemsAndRunsTheRegistryTool) {
  test::Loaded loaded = test::Load(
      "[SubSystems]\nA=1\nB=2\nKept=3\n[A]\nShort name=A\n[B]\nShort name=B\n"
      "[Kept]\nShort name=Kept\n");
  SelectNode(loaded.Node(1));  // A and Kept were set up, B was not
  SelectNode(loaded.Node(3));
  OldSystem();
  // A "reg" of the distribution directory that ends at once; the machine's own reg.exe applies
  // the file in the scenarios.
  std::filesystem::copy_file("/bin/true", plat::sim::HostPathOf("C:\\DIST\\reg.exe"));
  // Cancelled meanwhile: the subsystems are set up by now, so the values are written anyway.
  run_.Cancel();
  // A, selected and without a value, gets "Installed"; Kept, also selected, keeps its hand-set
  // value; Old, which the description does not name, stays; unselected B gets none.
  EXPECT_TRUE(REGISTERCOMP(run_, *loaded.tree));
  EXPECT_EQ(Values(kSubSystemsKey), "A=Installed;Kept=set by hand;Old=Installed;");
  EXPECT_EQ(run_.Positions(), std::vector<int32_t>{40});
  EXPECT_EQ(Log(),
            (std::vector<std::string>{" IN function REGISTERCOMP", " OUT function REGISTERCOMP"}));
  bool ran = false;
  // The registry tool's launch shows up as a "run" event in the machine's record; its command line
  // and window mode are checked.
  for (const plat::RecordEvent& event : plat::sim::ReadRecord(machine_)) {
    if (event.kind != "run") continue;
    ran = true;
    EXPECT_EQ(event.Field("cmdline"), "reg IMPORT OID_QEN_3.reg");
    EXPECT_EQ(event.Field("show"), "hide");
  }
  // Without this the loop would pass with no run event at all.
  EXPECT_TRUE(ran);
}

TEST_F(Registry, AddDelRegCompAddsAndRemovesValuesWithoutMakingAMissingKey) {
  test::Loaded loaded =
      test::Load("[SubSystems]\nA=1\nOld=2\n[A]\nShort name=A\n[Old]\nShort name=Old\n");
  SelectNode(loaded.Node(1));
  // Deleting from a system without the subsystems key succeeds and does not create the key.
  EXPECT_TRUE(ADDDELREGCOMP(run_, ivDeleteRemoved, *loaded.tree));
  EXPECT_EQ(Values(kSubSystemsKey), "missing");
  EXPECT_EQ(run_.Positions(), (std::vector<int32_t>{0, 100}));
  EXPECT_EQ(run_.reports.back().message, "Change of the registry");

  OldSystem();
  EXPECT_TRUE(ADDDELREGCOMP(run_, ivWriteInstalled, *loaded.tree));
  EXPECT_EQ(Values(kSubSystemsKey), "A=Installed;Kept=set by hand;Old=Installed;");
  // Every node but the one numbered 2 is marked as selected before; the deleting call then removes
  // only Old and keeps A and the hand-set Kept.
  for (TSysNode* node : loaded.tree->AllNodes()) node->Info.PriorSelected = node->Info.Number != 2;
  EXPECT_TRUE(ADDDELREGCOMP(run_, ivDeleteRemoved, *loaded.tree));
  EXPECT_EQ(Values(kSubSystemsKey), "A=Installed;Kept=set by hand;");
  // The first call, on a missing key, logs neither the registering nor the unregistering lines.
  EXPECT_EQ(
      Log(),
      (std::vector<std::string>{
          " IN function ADDDELREGCOMP", " OUT function ADDDELREGCOMP", " IN function ADDDELREGCOMP",
          " registering components in registry", " registering components in registry successful",
          " OUT function ADDDELREGCOMP", " IN function ADDDELREGCOMP",
          " unregistering components from registry",
          " unregistering components from registry successful", " OUT function ADDDELREGCOMP"}));
}

TEST_F(Registry, TheRecordedPathAndTheRemovalOfTheKey) {
  // With no system key the recorded path is empty, and reading it leaves an empty system key
  // behind.
  EXPECT_EQ(ReadInstalledPath(), "");
  EXPECT_EQ(Values(kSystemKey), "");  // made, empty
  EXPECT_TRUE(ClearSystemKey(run_));
  EXPECT_TRUE(ClearSystemKey(run_));  // none left: nothing to say
  EXPECT_EQ(Values(kSystemKey), "missing");
  OldSystem();
  EXPECT_EQ(ReadInstalledPath(), "C:\\Old");
  EXPECT_TRUE(ClearSystemKey(run_));
  EXPECT_EQ(Values(kSystemKey), "missing");
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  // Two lines for three clears: the second call, with no key left, logs nothing.
  EXPECT_EQ(Log(), (std::vector<std::string>{" registry cleared successful",
                                             " registry cleared successful"}));
  EXPECT_EQ(run_.reports.back().message, "change of the registry");
}

}  // namespace
}  // namespace niv
