/*
 * Checks the plat path helpers. The string splitters, ChangeFileExt and IsValidFileName run
 * directly on literal paths. ExpandFileName and the current directory run inside the simulated
 * machine that the FilesMachine fixture sets up, whose machine_ is passed to
 * plat::sim::UseMachine.
 */
#include <gtest/gtest.h>

#include "FilesMachine.h"
#include "platform/Paths.h"

namespace {

using namespace plat;

// Each case feeds one path to all four extractors. The drive part is a letter with its colon or a
// UNC server with its share, and the directory keeps its trailing backslash, so a path ending in a
// backslash yields an empty name and extension.
TEST(Paths, ExtractParts) {
  struct Case {
    const char* path;
    const char* dir;
    const char* name;
    const char* ext;
    const char* drive;
  } cases[] = {
      {"C:\\Dir\\File.txt", "C:\\Dir\\", "File.txt", ".txt", "C:"},
      {"C:File", "C:", "File", "", "C:"},
      {"\\\\Server\\Share\\a.b.c", "\\\\Server\\Share\\", "a.b.c", ".c", "\\\\Server\\Share"},
      {"Dir.ext\\Name", "Dir.ext\\", "Name", "", ""},
      {"NoDelimiter", "", "NoDelimiter", "", ""},
      {"C:\\Dir\\", "C:\\Dir\\", "", "", "C:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ExtractFilePath(c.path), c.dir);
    EXPECT_EQ(ExtractFileName(c.path), c.name);
    EXPECT_EQ(ExtractFileExt(c.path), c.ext);
    EXPECT_EQ(ExtractFileDrive(c.path), c.drive);
  }
  // Only the last part's extension is replaced: the dot in the folder name a.b is not taken, and a
  // name with no extension gains one.
  EXPECT_EQ(ChangeFileExt("C:\\a.b\\file.txt", ".log"), "C:\\a.b\\file.log");
  EXPECT_EQ(ChangeFileExt("C:\\a.b\\file", ".log"), "C:\\a.b\\file.log");
  EXPECT_EQ(IncludeTrailingBackslash("C:\\x"), "C:\\x\\");
  EXPECT_EQ(IncludeTrailingBackslash("C:\\x\\"), "C:\\x\\");
  EXPECT_EQ(ExcludeTrailingBackslash("C:\\x\\"), "C:\\x");
}

TEST(Paths, ValidFileNames) {
  for (const char* name : {"a.txt", "Program Files", ".profile", "a..b", "\xCF\xE0\xEF\xEA\xE0",
                           "CONSOLE", "com0", "LPT10.txt", "x~1"})
    EXPECT_TRUE(IsValidFileName(name)) << name;
  // Rejected names: empty and dot-only names, any separator or wildcard, control characters, a
  // trailing dot or blank, and reserved device names whether bare, in another case, with an
  // extension or with a blank before it. CONSOLE, com0 and LPT10 above show that only the exact
  // device names count.
  for (const char* name :
       {"", ".", "..", "..\\..\\evil.txt", "a/b", "a:b", "a*", "a?", "a|b", "a\"b", "<a>", "a\x01",
        "name.", "name ", "CON", "nul.txt", "Com1", "lpt9 .log", "CLOCK$"})
    EXPECT_FALSE(IsValidFileName(name)) << name;
}

class ExpandFileNameTest : public niv::testing::FilesMachine {};

TEST_F(ExpandFileNameTest, ResolvesAgainstTheCurrentDirectory) {
  ASSERT_TRUE(CreateDir("C:\\Work"));
  ASSERT_TRUE(CreateDir("C:\\Work\\Sub"));
  // The folders were created as Work and Sub but are set through forward slashes and other case;
  // GetCurrentDir returns C:\work\SUB, keeping each part as given except the upper-case drive
  // letter.
  ASSERT_TRUE(SetCurrentDir("c:/work/SUB"));
  EXPECT_EQ(GetCurrentDir(), "C:\\work\\SUB");
  // Climbing above the root stops at the root. A drive-relative name uses that drive's current
  // folder: the one set for C:, the root for D:. Dots and trailing dots and blanks of every part
  // are dropped, a UNC path cannot climb past its share, and an empty name gives the current
  // folder.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"file.txt", "C:\\work\\SUB\\file.txt"},
      {"..\\x", "C:\\work\\x"},
      {"..\\..\\..\\..\\x", "C:\\x"},
      {"\\root.txt", "C:\\root.txt"},
      {"C:name", "C:\\work\\SUB\\name"},
      {"D:name", "D:\\name"},
      {"C:..\\..\\..", "C:\\"},
      {"/etc/passwd", "C:\\etc\\passwd"},
      {"C:\\a\\.\\b\\..\\c", "C:\\a\\c"},
      {"C:\\trail. . \\name.. ", "C:\\trail\\name"},
      {"C:\\dir\\", "C:\\dir\\"},
      {"\\\\Srv\\Share\\a\\..\\..\\b", "\\\\Srv\\Share\\b"},
      {"", "C:\\work\\SUB"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandFileName(c.in), c.out) << c.in;
}

TEST_F(ExpandFileNameTest, CurrentDirectoryStartsFromTheEnvironment) {
  ASSERT_TRUE(CreateDir("C:\\Start"));
  // UseMachine is called again after each change to NIVSIM_CWD so the machine reads the variable
  // anew; with it unset the current folder starts at C:\.
  setenv("NIVSIM_CWD", "C:\\Start", 1);
  plat::sim::UseMachine(machine_);
  EXPECT_EQ(GetCurrentDir(), "C:\\Start");
  unsetenv("NIVSIM_CWD");
  plat::sim::UseMachine(machine_);
  EXPECT_EQ(GetCurrentDir(), "C:\\");
  EXPECT_FALSE(SetCurrentDir("C:\\Missing"));
  EXPECT_EQ(LastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetCurrentDir(), "C:\\");
}

}  // namespace
