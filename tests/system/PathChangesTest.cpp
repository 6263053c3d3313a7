// PATH changes: the session environment's "Path" on the NT family with its broadcast, the PATH
// lines of autoexec.bat on the 9x family, and short path names.
#include "SystemFixture.h"
#include "platform/Registry.h"
#include "platform/Stream.h"
#include "platform/System.h"
#include "platform/sim/Record.h"
#include "system/PathChanges.h"

namespace niv {
namespace {

// The key is opened under HKEY_LOCAL_MACHINE by both helpers below.
constexpr const char* kEnvironment =
    "\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

class NtPathTest : public testing::SystemTest {
 protected:
  // Sets "Path" with a type (REG_SZ, REG_EXPAND_SZ, REG_DWORD) or deletes it (type 0).
  void SetPath(const std::string& value, uint32_t type) {
    // The value is deleted first, so type 0 leaves no "Path" at all. REG_DWORD writes the number 1
    // and ignores value, giving a "Path" of the wrong type.
    plat::TRegistry reg;
    reg.SetRootKey(plat::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(kEnvironment, false));
    reg.DeleteValue("Path");
    if (type == plat::REG_SZ) reg.WriteString("Path", value);
    if (type == plat::REG_EXPAND_SZ) reg.WriteExpandString("Path", value);
    if (type == plat::REG_DWORD) reg.WriteInteger("Path", 1);
  }
  std::string Path(plat::TRegDataType* type = nullptr) {
    // The optional pointer also receives the registry type of "Path", which the first test checks
    // after every change.
    plat::TRegistry reg;
    reg.SetRootKey(plat::HKEY_LOCAL_MACHINE);
    EXPECT_TRUE(reg.OpenKeyReadOnly(kEnvironment));
    if (type) *type = reg.GetDataType("Path");
    return reg.ReadString("Path");
  }
  size_t Broadcasts() {
    // Only broadcasts for the "Environment" area in the simulated machine's record are counted.
    // The count is cumulative, so tests compare it with earlier totals.
    size_t count = 0;
    for (const auto& e : plat::sim::ReadRecord(machine_))
      if (e.kind == "broadcast" && e.Field("area") == "Environment") ++count;
    return count;
  }
};

TEST_F(NtPathTest, TheDirectoryGoesInFrontOnceAndEmptyItemsAreDropped) {
  // Matching ignores case: "d:\\sys\\system" is moved and "D:\\SYS\\SYSTEM" removed. It does not
  // trim, so " D:\\Sys\\SYSTEM" stays. With no "Path" at all, the result keeps a trailing
  // semicolon.
  const struct {
    const char* what;
    std::string before;
    uint32_t type;  // 0: no "Path"
    bool add;
    std::string after;
  } cases[] = {
      {"added in front", "A;B", plat::REG_EXPAND_SZ, true, "D:\\Sys\\SYSTEM;A;B"},
      {"moved to the front", "A;d:\\sys\\system;B", plat::REG_EXPAND_SZ, true,
       "D:\\Sys\\SYSTEM;A;B"},
      {"a plain string becomes expandable", "A", plat::REG_SZ, true, "D:\\Sys\\SYSTEM;A"},
      {"no Path yet", "", 0, true, "D:\\Sys\\SYSTEM;"},
      {"removed everywhere", "D:\\Sys\\SYSTEM;A;D:\\SYS\\SYSTEM", plat::REG_EXPAND_SZ, false, "A"},
      {"items are not trimmed", "A; D:\\Sys\\SYSTEM", plat::REG_EXPAND_SZ, false,
       "A; D:\\Sys\\SYSTEM"},
      {"rewritten without empty items", ";A;;B;", plat::REG_SZ, false, "A;B"},
  };
  for (const auto& c : cases) {
    // "Path" is set anew for each case, so the cases do not build on each other.
    SetPath(c.before, c.type);
    ChangeNTPath("D:\\Sys\\SYSTEM", c.add);
    plat::TRegDataType type = plat::rdUnknown;
    EXPECT_EQ(Path(&type), c.after) << c.what;
    // Whatever type "Path" had before, it is written back as an expandable string.
    EXPECT_EQ(type, plat::rdExpandString) << c.what;
    // The process environment is given the same new value.
    EXPECT_EQ(plat::GetEnv("Path"), c.after) << c.what;
  }
}

TEST_F(NtPathTest, AnInstallBroadcastsEachChangeAndAWrongTypeIsAnError) {
  SetPath("A;B", plat::REG_EXPAND_SZ);
  std::string error;
  InWorkerThread([&] {
    // Each install puts its directory in front, so the later one, USER, ends up first. Each call
    // with the last flag true adds one broadcast.
    EXPECT_TRUE(ChangeSystemPath("D:\\Sys\\SYSTEM", true, true, true, error)) << error;
    EXPECT_TRUE(ChangeSystemPath("D:\\Sys\\USER", true, false, true, error)) << error;
  });
  EXPECT_EQ(Path(), "D:\\Sys\\USER;D:\\Sys\\SYSTEM;A;B");
  EXPECT_EQ(Broadcasts(), 2u);

  // The removal of the uninstall makes no broadcast.
  InWorkerThread([&] {
    // With the last flag false, the removals still rewrite "Path" but the broadcast count stays at
    // 2.
    EXPECT_TRUE(ChangeSystemPath("D:\\Sys\\SYSTEM", false, false, false, error)) << error;
    EXPECT_TRUE(ChangeSystemPath("D:\\Sys\\USER", false, true, false, error)) << error;
  });
  EXPECT_EQ(Path(), "A;B");
  EXPECT_EQ(Broadcasts(), 2u);

  // "Path" as a number makes the change fail with this error text, and no broadcast is sent.
  SetPath("", plat::REG_DWORD);
  EXPECT_FALSE(ChangeSystemPath("D:\\Sys\\SYSTEM", true, true, true, error));
  EXPECT_EQ(error, "Invalid data type for 'Path'");
  EXPECT_EQ(Broadcasts(), 2u);
}

class NineXPathTest : public testing::SystemTest {
 protected:
  // The fixture is built with true; in it ChangeSystemPath edits autoexec.bat, as the failure test
  // below shows.
  NineXPathTest() : SystemTest(true) {}
  static constexpr const char* kAutoexec = "C:\\AUTOEXEC.BAT";
  // Holds the bytes autoexec.bat had before its first change.
  static constexpr const char* kBackup = "C:\\AUTOEXEC.NIV";

  // The two changes of an install into dir, and those of its uninstall.
  static void Install(const std::string& dir) {
    // The install passes true as the third flag for SYSTEM and false for USER. The uninstall takes
    // USER off last and passes true for it.
    ChangeAutoexecPath(dir + "\\SYSTEM", true, true);
    ChangeAutoexecPath(dir + "\\USER", true, false);
  }
  static void Uninstall(const std::string& dir) {
    ChangeAutoexecPath(dir + "\\SYSTEM", false, false);
    ChangeAutoexecPath(dir + "\\USER", false, true);
  }
};

// Stands for a file that is absent; it is compared as text against what was read.
constexpr const char* kMissing = "<missing>";

TEST_F(NineXPathTest, AutoexecCases) {
  MakeDirs("C:\\NIV Systems\\SYSTEM");
  // The long name has a blank, so the file system gives it a short form. One case below depends on
  // this value.
  const std::string shortSystem = ShortPathOf("C:\\NIV Systems\\SYSTEM");
  ASSERT_EQ(shortSystem, "C:\\NIVSYS~1\\SYSTEM");
  // New SET PATH lines go at the end, after a CRLF if the last line lacks one, and get no line end
  // of their own. On a missing file the (true, true) line puts %PATH% first; on an existing file
  // the directory comes first.
  const struct {
    const char* what;
    std::string before;  // kMissing: no file
    std::function<void()> change;
    std::string after;
    std::string backup;  // kMissing: no backup
  } cases[] = {
      {"a fresh machine", kMissing, [] { Install("D:\\Sys"); },
       "SET PATH=%PATH%;D:\\Sys\\SYSTEM\r\nSET PATH=D:\\Sys\\USER;%PATH%", kMissing},
      {"a missing file stays missing on removal", kMissing, [] { Uninstall("D:\\Sys"); }, kMissing,
       kMissing},
      {"a PATH line with the directory stops the addition",
       "@ECHO OFF\r\n  PATH C:\\DOS;d:\\sys\\system\r\n",
       [] { ChangeAutoexecPath("D:\\Sys\\SYSTEM", true, true); },
       "@ECHO OFF\r\n  PATH C:\\DOS;d:\\sys\\system\r\n", kMissing},
      {"a PATH line with the short form stops the addition", "SET PATH=C:\\NIVSYS~1\\SYSTEM\r\n",
       [] { ChangeAutoexecPath("C:\\NIV Systems\\SYSTEM", true, true); },
       "SET PATH=C:\\NIVSYS~1\\SYSTEM\r\n", kMissing},
      {"an install adds at the end, with the backup of the original bytes",
       "@ECHO OFF\r\nPATH C:\\DOS\r\n", [] { Install("D:\\Sys"); },
       "@ECHO OFF\r\nPATH C:\\DOS\r\nSET PATH=D:\\Sys\\SYSTEM;%PATH%\r\nSET "
       "PATH=D:\\Sys\\USER;%PATH%",
       "@ECHO OFF\r\nPATH C:\\DOS\r\n"},
      {"adding twice changes the file once and takes the backup once", "PATH C:\\DOS\r\n",
       [] {
         Install("D:\\Sys");
         // The second install finds both lines already present, so the file and its backup keep
         // what the first install made.
         Install("D:\\Sys");
       },
       "PATH C:\\DOS\r\nSET PATH=D:\\Sys\\SYSTEM;%PATH%\r\nSET PATH=D:\\Sys\\USER;%PATH%",
       "PATH C:\\DOS\r\n"},
      {"the uninstall takes both off and removes the backup",
       "PATH C:\\DOS\r\nSET PATH=D:\\Sys\\SYSTEM;%PATH%\r\nSET PATH=D:\\Sys\\USER;%PATH%",
       [] {
         // A backup with other content is written first; after the uninstall it is gone.
         WriteFile(kBackup, "old");
         Uninstall("D:\\Sys");
       },
       "PATH C:\\DOS", kMissing},
      {"PATH= and REM lines are left alone",
       "REM PATH D:\\Sys\\SYSTEM\r\nPATH=D:\\Sys\\SYSTEM\r\nrem SET PATH=D:\\Sys\\SYSTEM",
       [] { Uninstall("D:\\Sys"); },
       "REM PATH D:\\Sys\\SYSTEM\r\nPATH=D:\\Sys\\SYSTEM\r\nrem SET PATH=D:\\Sys\\SYSTEM",
       kMissing},
      {"removal drops the lines it empties and can leave a 0-byte file",
       "SET PATH=%PATH%;D:\\Sys\\SYSTEM\r\nPATH D:\\Sys\\USER\r\nSET PATH=D:\\Sys\\SYSTEM;\r\n",
       [] { Uninstall("D:\\Sys"); }, "", kMissing},
      {"removal keeps the other items of a line",
       "SET PATH=C:\\DOS; D:\\Sys\\SYSTEM ;;C:\\BIN;%PATH%", [] { Uninstall("D:\\Sys"); },
       "SET PATH=C:\\DOS;C:\\BIN;%PATH%", kMissing},
      {"indentation is lost", "  @ECHO OFF\r\n\tPATH C:\\DOS ; D:\\X ;\r\n   ",
       [] { ChangeAutoexecPath("D:\\X", false, false); }, "@ECHO OFF\r\nPATH C:\\DOS\r\n",
       kMissing},
      {"a read-only file is rewritten", "PATH C:\\DOS",
       [] {
         ASSERT_TRUE(plat::FileSetAttr(kAutoexec, plat::faReadOnly));
         ChangeAutoexecPath("D:\\Sys\\SYSTEM", true, false);
         // Rewriting the file also clears its read-only attribute.
         EXPECT_EQ(plat::FileGetAttr(kAutoexec) & plat::faReadOnly, 0u);
       },
       "PATH C:\\DOS\r\nSET PATH=D:\\Sys\\SYSTEM;%PATH%", kMissing},
      {"a missing file is created without a line end", kMissing,
       [] { ChangeAutoexecPath("D:\\Sys\\SYSTEM", true, true); }, "SET PATH=%PATH%;D:\\Sys\\SYSTEM",
       kMissing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* file : {kAutoexec, kBackup}) {
      // Setting the archive attribute first drops any read-only attribute left by an earlier case,
      // so the delete succeeds.
      plat::FileSetAttr(file, plat::faArchive);
      plat::FileDelete(file);
    }
    if (c.before != kMissing) WriteFile(kAutoexec, c.before);
    c.change();
    // An absent file reads as kMissing, so "after" and "backup" can state that the file is
    // missing.
    EXPECT_EQ(plat::FileExists(kAutoexec) ? ReadFile(kAutoexec) : kMissing, c.after);
    EXPECT_EQ(plat::FileExists(kBackup) ? ReadFile(kBackup) : kMissing, c.backup);
    // Neither temporary name may be left behind by any case.
    EXPECT_FALSE(plat::FileExists("C:\\AUTOEXEC.$$$") || plat::FileExists("C:\\AUTOEXEC.~$$"));
  }
}

TEST_F(NineXPathTest, AFailureLeavesTheFileAsItWas) {
  const std::string before = "@ECHO OFF\r\nPATH C:\\DOS;C:\\WINDOWS\r\n";
  WriteFile(kAutoexec, before);
  std::string error;
  // The new text cannot be written where it goes first.
  MakeDirs("C:\\AUTOEXEC.$$$");
  EXPECT_FALSE(ChangeSystemPath("D:\\Sys\\SYSTEM", true, false, false, error));
  // The error names the temporary file in lower case, and autoexec.bat keeps its bytes.
  EXPECT_NE(error.find("autoexec.$$$"), std::string::npos) << error;
  EXPECT_EQ(ReadFile(kAutoexec), before);
  // The directory is removed so that the next step fails for a different reason.
  ASSERT_TRUE(plat::RemoveDir("C:\\AUTOEXEC.$$$"));

  // The file is open elsewhere and cannot be replaced.
  {
    // While this handle denies writing, the file cannot be replaced; afterwards no temporary file
    // is left.
    plat::TFileStream open(kAutoexec, plat::fmOpenRead | plat::fmShareDenyWrite);
    EXPECT_FALSE(ChangeSystemPath("D:\\Sys\\SYSTEM", true, false, false, error));
    EXPECT_FALSE(error.empty());
  }
  EXPECT_EQ(ReadFile(kAutoexec), before);
  EXPECT_FALSE(plat::FileExists("C:\\AUTOEXEC.$$$"));
  // After the handle is closed the same change succeeds. Since "before" ends with CRLF, the new
  // line follows it directly and has no line end.
  EXPECT_TRUE(ChangeSystemPath("D:\\Sys\\SYSTEM", true, false, false, error)) << error;
  EXPECT_EQ(ReadFile(kAutoexec), before + "SET PATH=D:\\Sys\\SYSTEM;%PATH%");
}

TEST_F(NineXPathTest, TheShortFormIsTheFileSystemsOrThePathItself) {
  MakeDirs("C:\\Program Files\\NIV Systems");
  // An existing path gets the short names of its parts, an already short path stays unchanged, and
  // a path that does not exist comes back as given.
  EXPECT_EQ(ShortPathOf("C:\\Program Files\\NIV Systems"), "C:\\PROGRA~1\\NIVSYS~1");
  EXPECT_EQ(ShortPathOf("C:\\WINDOWS"), "C:\\WINDOWS");
  EXPECT_EQ(ShortPathOf("C:\\Not There\\SYSTEM"), "C:\\Not There\\SYSTEM");
}

}  // namespace
}  // namespace niv
