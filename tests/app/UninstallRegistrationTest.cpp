// The uninstall registration at the end of an install: the copies, "uninst.idf", the entry in the
// list of installed software, and the signal of a finished uninstall.
#include "app/UninstallRegistration.h"

#include "RunStepFixture.h"
#include "app/SystemServices.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "platform/Stream.h"

namespace niv {
namespace {

// The entry under the Uninstall list is named by SystemName, which SetUp sets to Demo.
constexpr const char* kDemoEntry =
    "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo";

class UninstallRegistration : public testing::RunStepTest {
 protected:
  // Each distributed file holds "dist" and its own name, so the bytes of a copy show where it came
  // from. C:\Sys\EXE exists before the first call.
  void SetUp() override {
    RunStepTest::SetUp();
    SystemName = "Demo";
    StartDir = "C:\\DIST";
    for (const char* dir : {"C:\\DIST", "C:\\Sys", "C:\\Sys\\EXE"})
      ASSERT_TRUE(plat::CreateDir(dir));
    for (const char* name : {"setup.exe", "setup.idf", "nivuinst.exe"})
      Put(std::string("C:\\DIST\\") + name, std::string("dist ") + name);
  }
  static void Put(const std::string& path, const std::string& bytes) {
    plat::TFileStream f(path, plat::fmCreate);
    f.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  }
  // The file's bytes, or "missing".
  static std::string Bytes(const std::string& path) {
    return plat::FileExists(path) ? HostBytes(path) : "missing";
  }
  // name=value of each value of a key of HKEY_LOCAL_MACHINE, in the key's order.
  static std::string Values(const std::string& key) {
    plat::TRegistry reg;
    reg.SetRootKey(plat::HKEY_LOCAL_MACHINE);
    // "missing" marks a key that cannot be opened, as distinct from a key with no values, which
    // gives an empty string.
    if (!reg.OpenKeyReadOnly(key)) return "missing";
    std::string out;
    for (const std::string& name : reg.GetValueNames())
      out += name + "=" + reg.ReadString(name) + ";";
    return out;
  }
};

TEST_F(UninstallRegistration, CopiesTheProgramsWritesTheDescriptionAndTheEntry) {
  struct Case {
    int32_t setupType;
    const char* description;
  };
  // Both setup types give the same copies and entry; only type 1 adds the line ParamStr=UNINSTALL
  // under [Uninstall].
  for (const Case& c :
       {Case{0,
             "IDF-CPS-text\r\n\r\n[Uninstall]\r\nFileName=C:\\Sys\\EXE\\Setup.exe\r\n"
             "[Directories]\r\nC:\\Sys=\r\n"},
        Case{1,
             "IDF-CPS-text\r\n\r\n[Uninstall]\r\nFileName=C:\\Sys\\EXE\\Setup.exe\r\n"
             "ParamStr=UNINSTALL\r\n[Directories]\r\nC:\\Sys=\r\n"}}) {
    SCOPED_TRACE(c.setupType);
    SetupType = c.setupType;
    // The second case calls again on the same directory. uninst.idf then holds only the new
    // description rather than both, and the copies made by the first call stay.
    UNINSTALLCOPY("C:\\Sys");
    EXPECT_EQ(Bytes("C:\\Sys\\uninst.idf"), c.description);
    // The uninstaller goes to C:\WINDOWS, and setup.exe and setup.idf go to the EXE subdirectory.
    // The entry's UnInstallString is that uninstaller followed by the description's path.
    EXPECT_EQ(Bytes("C:\\WINDOWS\\nivuinst.exe"), "dist nivuinst.exe");
    EXPECT_EQ(Bytes("C:\\Sys\\EXE\\setup.exe"), "dist setup.exe");
    EXPECT_EQ(Bytes("C:\\Sys\\EXE\\setup.idf"), "dist setup.idf");
    EXPECT_EQ(Values(kDemoEntry),
              "DisplayName=Demo;UnInstallString=C:\\WINDOWS\\nivuinst.exe C:\\Sys\\uninst.idf;");
  }
  const std::vector<std::string> once = {
      " IN procedure UNINSTALLCOPY", " uninstall copy successful", " OUT procedure UNINSTALLCOPY"};
  // Each call logs the same three lines, so two calls give six.
  std::vector<std::string> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(Log(), twice);
}

TEST_F(UninstallRegistration, KeepsWhatIsThereAndTakesTheUninstallerFromTheInstallDirFirst) {
  // Files already in the EXE subdirectory are not overwritten by the distribution's copies.
  Put("C:\\Sys\\EXE\\setup.exe", "older setup.exe");
  Put("C:\\Sys\\EXE\\setup.idf", "older setup.idf");
  // An uninstaller in the install directory is taken in preference to the one in StartDir.
  Put("C:\\Sys\\nivuinst.exe", "installed nivuinst.exe");
  UNINSTALLCOPY("C:\\Sys");
  EXPECT_EQ(Bytes("C:\\Sys\\EXE\\setup.exe"), "older setup.exe");
  EXPECT_EQ(Bytes("C:\\Sys\\EXE\\setup.idf"), "older setup.idf");
  EXPECT_EQ(Bytes("C:\\WINDOWS\\nivuinst.exe"), "installed nivuinst.exe");
  // One that the Windows directory holds already stays.
  Put("C:\\Sys\\nivuinst.exe", "newer nivuinst.exe");
  UNINSTALLCOPY("C:\\Sys");
  EXPECT_EQ(Bytes("C:\\WINDOWS\\nivuinst.exe"), "installed nivuinst.exe");
}

TEST_F(UninstallRegistration, WithNothingToCopyTheEntryStillNamesTheUninstaller) {
  // With no source for any copy and no EXE subdirectory, the call still writes uninst.idf and the
  // entry, and it ends its log as usual.
  StartDir = "C:\\Nowhere";
  ASSERT_TRUE(plat::RemoveDir("C:\\Sys\\EXE"));
  UNINSTALLCOPY("C:\\Sys");
  EXPECT_EQ(Bytes("C:\\WINDOWS\\nivuinst.exe"), "missing");
  EXPECT_EQ(Bytes("C:\\Sys\\EXE\\setup.exe"), "missing");
  EXPECT_NE(Bytes("C:\\Sys\\uninst.idf"), "missing");
  EXPECT_EQ(Values(kDemoEntry),
            "DisplayName=Demo;UnInstallString=C:\\WINDOWS\\nivuinst.exe C:\\Sys\\uninst.idf;");
  EXPECT_EQ(Log().back(), " OUT procedure UNINSTALLCOPY");
}

TEST_F(UninstallRegistration, AnEmptySystemNameWritesTheValuesOnTheListItself) {
  // With an empty name, the entry key is the Uninstall list itself, and DisplayName is empty.
  SystemName = "";
  UNINSTALLCOPY("C:\\Sys");
  EXPECT_EQ(Values("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"),
            "DisplayName=;UnInstallString=C:\\WINDOWS\\nivuinst.exe C:\\Sys\\uninst.idf;");
}

TEST_F(UninstallRegistration, TheSignalNamesTheSystemUntilTheNextStartClearsIt) {
  // The signal key holds the value SystemName; ClearUninstallSignal then removes the whole key.
  SignalUninstallDone();
  plat::TRegistry user;
  ASSERT_TRUE(user.OpenKeyReadOnly(kUninstallSignalKey));
  EXPECT_EQ(user.ReadString("SystemName"), "Demo");
  user.CloseKey();
  ClearUninstallSignal();
  EXPECT_FALSE(user.KeyExists(kUninstallSignalKey));
}

}  // namespace
}  // namespace niv
