// Programs of the machine: started by RunInMachine and RunProcess, their parameters,
// environment, current directory and exit codes; the restart request and the boot.
#include <gtest/gtest.h>

#include <sstream>

#include "SystemTestMachine.h"
#include "platform/Exceptions.h"
#include "platform/Registry.h"
#include "platform/System.h"
#include "platform/Text.h"
#include "platform/sim/Machine.h"
#include "platform/sim/Record.h"
#include "platform/sim/Restart.h"

namespace {

// Each test gets a fresh simulated machine with the folders C:\WORK and "C:\Tools Dir" and the
// probe program copied in as probe.exe, then starts programs through Run, which returns the exit
// code from RunInMachine.
class ProcessTest : public ::testing::Test {
 protected:
  // The flag goes to FreshMachine; NineXProcessTest passes true to get the 9x family, where a
  // restart needs no privilege.
  explicit ProcessTest(bool family9x = false) : machine_(family9x) {}
  void SetUp() override {
    systest::MakeDirs("C:\\WORK");
    systest::MakeDirs("C:\\Tools Dir");
    systest::CopyIntoMachine(SYSTEST_PROBE, "C:\\Tools Dir\\probe.exe");
  }
  int Run(const std::string& commandLine, const std::string& cd = "C:\\WORK") {
    return plat::sim::RunInMachine(machine_.Dir(), cd, commandLine, "");
  }

  systest::FreshMachine machine_;
};

class NineXProcessTest : public ProcessTest {
 protected:
  NineXProcessTest() : ProcessTest(true) {}
};

// Quoted because the folder name has a blank; unquoted, the program token would end at "C:\Tools".
const char* const kProbe = "\"C:\\Tools Dir\\probe.exe\"";

}  // namespace

TEST_F(ProcessTest, TheProgramGetsItsParametersIdentityAndCurrentDirectory) {
  const struct {
    std::string args;
    // The probe's report numbers every parameter: param1 is "report", param2 the file, so the
    // expected ones start at param3 and count is 2 plus their number.
    std::vector<std::string> params;  // after "report FILE"
  } cases[] = {
      {"", {}},
      {"a b", {"a", "b"}},
      {"\"x y\" z\"w v\"u", {"x y", "zw vu"}},
      {"\"\" tail", {"tail"}},
      {"C:\\DIR\\ \"C:\\NIV Systems\\temp.inf\"", {"C:\\DIR\\", "C:\\NIV Systems\\temp.inf"}},
  };
  for (const auto& c : cases) {
    // With empty args the line ends in a blank, and the report's cmdline must still equal it, so
    // the line reaches the program unchanged.
    const std::string line = std::string(kProbe) + " report C:\\r.txt " + c.args;
    ASSERT_EQ(Run(line), 0) << line;
    auto report = systest::ReadReport("C:\\r.txt");
    EXPECT_EQ(report["cmdline"], line);
    EXPECT_TRUE(plat::AsciiSameText(report["program"], "C:\\Tools Dir\\probe.exe"));
    EXPECT_EQ(report["cwd"], "C:\\WORK");
    ASSERT_EQ(report["count"], std::to_string(2 + c.params.size())) << line;
    for (size_t i = 0; i < c.params.size(); ++i)
      EXPECT_EQ(report["param" + std::to_string(i + 3)], c.params[i]) << line;
  }
}

// Expected order of the name search: the current folder, then the system folder, with ".exe"
// appended to a bare name; "C:\Tools Dir" is on no search path.
TEST_F(ProcessTest, ABareNameIsFoundInTheCurrentSystemWindowsAndPathFolders) {
  systest::CopyIntoMachine(SYSTEST_PROBE, plat::SystemDirectory() + "\\sysprobe.exe");
  EXPECT_EQ(Run("sysprobe exit 5"), 5) << "found in the system folder, .exe appended";
  systest::CopyIntoMachine(SYSTEST_PROBE, "C:\\WORK\\sysprobe.exe");
  EXPECT_EQ(Run("sysprobe.exe report C:\\r.txt", "C:\\WORK"), 0);
  EXPECT_TRUE(
      plat::AsciiSameText(systest::ReadReport("C:\\r.txt")["program"], "C:\\WORK\\sysprobe.exe"))
      << "the current folder comes before the system folder";
  // The logon PATH names the system folders only: a program elsewhere is not found by name.
  EXPECT_THROW(Run("probe exit 0"), plat::EOSError);
}

TEST_F(ProcessTest, TheEnvironmentIsTheLogonOneAndPassesToChildren) {
  // The first probe sets NivVar and runs a second probe that reports NIVVAR, path and windir; the
  // differing letter case shows the lookup ignores case.
  const std::string line = std::string(kProbe) + " setenv NivVar \"v 1\" " + kProbe +
                           " report C:\\r.txt NIVVAR path windir";
  ASSERT_EQ(Run(line), 0);
  auto report = systest::ReadReport("C:\\r.txt");
  EXPECT_EQ(report["env:NIVVAR"], "v 1") << "set by the parent, seen by the child";
  EXPECT_NE(plat::AsciiUpper(report["env:path"]).find(plat::AsciiUpper(plat::SystemDirectory())),
            std::string::npos);
  EXPECT_TRUE(plat::AsciiSameText(report["env:windir"], plat::WindowsDirectory()));
  // Checked in the test process, which started the parent: nothing set inside the machine comes
  // back out.
  EXPECT_FALSE(plat::EnvExists("NivVar")) << "a child's change stays in the child";
}

TEST_F(ProcessTest, ExitCodesPassThroughAndFailuresToStartAreErrors) {
  for (int code : {0, 1, 3, 200, 255})
    EXPECT_EQ(Run(std::string(kProbe) + " exit " + std::to_string(code)), code);

  // Preset so that reading 7 proves RunProcess wrote the exit code.
  uint32_t code = 1234;
  EXPECT_TRUE(
      plat::RunProcess(std::string(kProbe) + " exit 7", "C:\\WORK", plat::SW_HIDE, true, &code));
  EXPECT_EQ(code, 7u);
  // A failed start returns false rather than throwing, and leaves the reason in LastError; a
  // missing current directory fails the same way.
  EXPECT_FALSE(plat::RunProcess("C:\\WORK\\nosuch.exe", "", plat::SW_SHOWNORMAL, true, &code));
  EXPECT_EQ(plat::LastError(), plat::ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(plat::RunProcess(kProbe, "C:\\NOSUCHDIR", plat::SW_SHOWNORMAL, true, &code));

  // Run, unlike RunProcess, throws EOSError, whose message names the program.
  try {
    Run("nosuch.exe");
    ADD_FAILURE() << "a missing program started";
  } catch (const plat::EOSError& e) {
    EXPECT_EQ(e.ErrorCode(), plat::ERROR_FILE_NOT_FOUND);
    EXPECT_NE(e.Message().find("nosuch.exe"), std::string::npos) << e.Message();
  }
  std::vector<std::string> shows;
  for (const auto& e : plat::sim::ReadRecord(machine_.Dir()))
    if (e.kind == "run") shows.push_back(e.Field("show"));
  // Six entries for six successful starts: five loop runs, then the hidden RunProcess; the three
  // failed starts leave no run record.
  const std::vector<std::string> expected = {"normal", "normal", "normal",
                                             "normal", "normal", "hide"};
  EXPECT_EQ(shows, expected) << "each start is recorded with its show command";
}

TEST_F(ProcessTest, AProgramWrittenThroughTheLayerRunsWithoutAnExecuteBit) {
  const std::string host = plat::sim::HostPathOf("C:\\Tools Dir\\probe.exe");
  // Mode 0644 drops every execute bit on the host file, so only the layer decides what can run.
  std::filesystem::permissions(host, std::filesystem::perms(0644));
  EXPECT_EQ(Run(std::string(kProbe) + " exit 4"), 4);
}

TEST_F(ProcessTest, ARestartNeedsThePrivilegeOnNtAndIsPerformedByBoot) {
  // On NT the probe's restart without the privilege exits 1 and records no request.
  EXPECT_EQ(Run(std::string(kProbe) + " restart noprivilege"), 1);
  EXPECT_FALSE(plat::sim::PendingRestart(machine_.Dir()));
  EXPECT_EQ(Run(std::string(kProbe) + " restart"), 0);
  ASSERT_TRUE(plat::sim::PendingRestart(machine_.Dir()));
  EXPECT_EQ(*plat::sim::PendingRestart(machine_.Dir()), plat::EWX_SHUTDOWN | plat::EWX_REBOOT);

  // A program in the Startup folder runs at boot.
  plat::TRegistry reg;
  ASSERT_TRUE(
      reg.OpenKeyReadOnly("\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\"
                          "Shell Folders"));
  // The Startup folder is read from the user's Shell Folders key; boot runs what lies there, as
  // the file checked below shows.
  systest::CopyIntoMachine(SYSTEST_PROBE, reg.ReadString("Startup") + "\\started.exe");
  std::ostringstream out;
  EXPECT_TRUE(plat::sim::BootMachine(machine_.Dir(), "", out)) << out.str();
  EXPECT_FALSE(plat::sim::PendingRestart(machine_.Dir())) << "the request is cleared";
  EXPECT_EQ(systest::ReadMachineFile("C:\\probe-started.txt"), "started\n");

  std::vector<std::string> kinds;
  for (const auto& e : plat::sim::ReadRecord(machine_.Dir())) kinds.push_back(e.kind);
  // The record must hold a boot entry after the restart entry.
  const auto restart = std::find(kinds.begin(), kinds.end(), "restart");
  ASSERT_NE(restart, kinds.end());
  EXPECT_NE(std::find(restart, kinds.end(), "boot"), kinds.end());

  std::ostringstream again;
  // A second boot has no request left: it still succeeds and says "no restart".
  EXPECT_TRUE(plat::sim::BootMachine(machine_.Dir(), "", again));
  EXPECT_NE(again.str().find("no restart"), std::string::npos) << again.str();
}

TEST_F(NineXProcessTest, NineXRestartsWithoutAPrivilege) {
  EXPECT_EQ(Run(std::string(kProbe) + " restart noprivilege"), 0);
  EXPECT_TRUE(plat::sim::PendingRestart(machine_.Dir()));
}
