// nivzip on host paths: what a person or a check script sees.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ZipBuilder.h"
#include "ZlibOracle.h"

namespace fs = std::filesystem;

namespace {

// Outcome of one tool run: exit code and merged output.
struct ToolRun {
  int code;
  std::string out;  // stdout and stderr
};

// Runs nivzip with args; env: variable settings put before the command.
ToolRun Nivzip(const std::string& args, const std::string& env = "") {
  // env is placed before the quoted tool path; stderr is merged into stdout, so messages from
  // either stream can be searched.
  std::string command = env + "'" + NIVZIP_PATH + "' " + args + " 2>&1";
  ToolRun run{0, ""};
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  // Reads until fread returns 0, at end of output.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
  int status = pclose(pipe);
  // -1 when the tool did not exit normally, such as on a signal.
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class NivzipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/nivzip-tool-XXXXXX";
    // mkdtemp replaces the X's in place, giving each test a fresh folder of its own.
    dir_ = mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Returns the path in single quotes, ready to paste into a tool command.
  std::string Put(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return "'" + (dir_ / name).string() + "'";
  }
  static std::string Read(const fs::path& p) {
    std::stringstream s;
    s << std::ifstream(p, std::ios::binary).rdbuf();
    return s.str();
  }
  fs::path dir_;
};

TEST_F(NivzipTest, ListsTestsAndExtracts) {
  std::string good = Put("good.zip", ziptest::Build({{"a.txt", "alpha"}, {"sub/b.txt", "beta"}}));
  ToolRun list = Nivzip("l " + good);
  EXPECT_EQ(list.code, 0);
  EXPECT_NE(list.out.find("         5          5      0 2020-05-17 10:30:00"), std::string::npos)
      << list.out;
  // Listed names use backslash separators, though stored with '/'.
  EXPECT_NE(list.out.find("sub\\b.txt"), std::string::npos);
  EXPECT_EQ(Nivzip("t " + good).code, 0);

  // The pattern after the destination selects only sub\b.txt, which keeps its folder.
  ToolRun x = Nivzip("x " + good + " '" + (dir_ / "out").string() + "' 'sub\\*'");
  EXPECT_EQ(x.code, 0) << x.out;
  EXPECT_EQ(Read(dir_ / "out" / "sub" / "b.txt"), "beta");
  EXPECT_FALSE(fs::exists(dir_ / "out" / "a.txt"));
}

TEST_F(NivzipTest, FailuresAreNamedAndSetTheExitCode) {
  std::string bad =
      Put("bad.zip", ziptest::Build({{"ok.txt", "fine"},
                                     {.name = "broken.txt", .data = "x", .crcOverride = 1},
                                     {"../escape.txt", "x"}}));
  ToolRun t = Nivzip("t " + bad);
  // Member failures give exit code 1; an unreadable archive or an unknown command gives 2.
  EXPECT_EQ(t.code, 1);
  EXPECT_NE(t.out.find("broken.txt: bad CRC"), std::string::npos) << t.out;
  EXPECT_NE(t.out.find("..\\escape.txt: path leads outside"), std::string::npos) << t.out;
  ToolRun x = Nivzip("x " + bad + " '" + (dir_ / "out").string() + "'");
  EXPECT_EQ(x.code, 1);
  EXPECT_EQ(Read(dir_ / "out" / "ok.txt"), "fine");
  // The member that leads outside is never written next to the destination.
  EXPECT_FALSE(fs::exists(dir_ / "escape.txt"));

  EXPECT_EQ(Nivzip("l " + Put("junk.zip", "not an archive at all")).code, 2);
  EXPECT_EQ(Nivzip("q " + bad).code, 2);
}

TEST_F(NivzipTest, DamagedMembersAreNamedWithTheReason) {
  std::string text;
  for (int i = 0; text.size() < 40000; ++i)
    text += "line " + std::to_string(i * 7919 % 1000) + "\n";
  niv::test::TDeflateOptions sync;
  // The sync-flushed stream is still valid deflate, so sync.txt must not appear in the output.
  sync.flush = Z_SYNC_FLUSH;
  sync.piece = 1000;
  std::string whole = niv::test::RawDeflate(text);
  std::string archive = Put(
      "damaged.zip",
      ziptest::Build({
          {.name = "sync.txt",
           .data = niv::test::RawDeflate(text, sync),
           .method = 8,
           .plain = text},
          {.name = "type3.bin", .data = std::string("\x07\x00", 2), .method = 8, .plain = "abc"},
          {.name = "cut.txt",
           .data = whole.substr(0, whole.size() / 2),
           .method = 8,
           .plain = text},
          {.name = "big.txt", .data = whole, .method = 8, .plain = text.substr(0, 35000)},
          {.name = "short.txt", .data = whole, .method = 8, .plain = text + "more"},
      }));
  ToolRun t = Nivzip("t " + archive);
  EXPECT_EQ(t.code, 1);
  EXPECT_EQ(t.out.find("sync.txt"), std::string::npos) << t.out;
  for (const char* line :
       {"type3.bin: invalid block type", "cut.txt: compressed data ends early",
        "big.txt: larger than its recorded size", "short.txt: shorter than its recorded size"})
    EXPECT_NE(t.out.find(line), std::string::npos) << line << "\n" << t.out;
}

// A member that cannot be written is named with the reason, leaves no file, and the members
// after it are extracted; a damaged archive read by scanning exits non-zero too. Nothing of the
// tool's scratch folders stays behind.
TEST_F(NivzipTest, EachFailedMemberIsNamedAndTheRestExtracted) {
  std::string big = std::string(40000, 'z');
  std::string cut = ziptest::Build({{"first.txt", "1"}, {"big.bin", big}, {"last.txt", "2"}});
  // 30 + 9 + 1 covers first.txt's header, name and one data byte; 30 + 7 more covers big.bin's
  // header and name; the cut falls 1000 bytes into big.bin's data, with no central directory.
  cut.resize(30 + 9 + 1 + 30 + 7 + 1000);  // inside big.bin's data, no directory
  std::string bad = Put("bad.zip", ziptest::Build({{"a.txt", "a"},
                                                   {"con.txt", "device"},
                                                   {"x<y.txt", "reserved"},
                                                   {"d/" + std::string(300, 'n'), "long"},
                                                   {"b.txt", "b"}}));
  fs::create_directories(dir_ / "tmp");
  // The tool's scratch folders go to this folder, so the check at the end can see whether any
  // remains.
  std::string env = "TMPDIR='" + (dir_ / "tmp").string() + "' ";
  ToolRun x = Nivzip("x " + bad + " '" + (dir_ / "out").string() + "'", env);
  EXPECT_EQ(x.code, 1) << x.out;
  for (const char* name :
       {"con.txt: EFCreateError", "x<y.txt: EFCreateError", "nnnn: EFCreateError"})
    EXPECT_NE(x.out.find(name), std::string::npos) << name << "\n" << x.out;
  EXPECT_EQ(Read(dir_ / "out" / "a.txt"), "a");
  EXPECT_EQ(Read(dir_ / "out" / "b.txt"), "b");

  std::string cutArchive = Put("cut.zip", cut);
  ToolRun t = Nivzip("t " + cutArchive, env);
  EXPECT_EQ(t.code, 1) << t.out;
  EXPECT_NE(t.out.find("big.bin: EFatalUnzipError: Premature end of file reached"),
            std::string::npos)
      << t.out;
  // Without a directory the members are found by scanning local headers.
  EXPECT_NE(t.out.find("found by scanning"), std::string::npos) << t.out;
  ToolRun cx = Nivzip("x " + cutArchive + " '" + (dir_ / "cut").string() + "'", env);
  EXPECT_EQ(cx.code, 1);
  EXPECT_EQ(Read(dir_ / "cut" / "first.txt"), "1");
  // Unlike the reader test above, where the partial file remains, here the partial file is
  // removed.
  EXPECT_FALSE(fs::exists(dir_ / "cut" / "big.bin"));  // the partial file is gone

  // A local header signature followed by junk is still an unreadable archive: code 2.
  EXPECT_EQ(Nivzip("t " + Put("junk.zip", "PK\x03\x04 not a header"), env).code, 2);
  EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
}

// Links already in the destination lead nowhere outside it: one into the archive's own folder
// is refused like one into any other folder. Extracting into the archive's folder works.
TEST_F(NivzipTest, LinksInTheDestinationLeadNowhereElse) {
  fs::create_directories(dir_ / "other");
  fs::create_directories(dir_ / "dest");
  std::string archive = Put(
      "a.zip", ziptest::Build({{"in/evil.txt", "x"}, {"out/evil.txt", "x"}, {"ok.txt", "fine"}}));
  // "in" leads to the archive's own folder and "out" to an unrelated one; both members must be
  // refused.
  fs::create_directory_symlink(dir_, dir_ / "dest" / "in");
  fs::create_directory_symlink(dir_ / "other", dir_ / "dest" / "out");
  ToolRun x = Nivzip("x " + archive + " '" + (dir_ / "dest").string() + "'");
  EXPECT_EQ(x.code, 1);
  for (const char* line : {"in\\evil.txt: EFCreateError", "out\\evil.txt: EFCreateError"})
    EXPECT_NE(x.out.find(line), std::string::npos) << line << "\n" << x.out;
  EXPECT_FALSE(fs::exists(dir_ / "evil.txt"));
  EXPECT_TRUE(fs::is_empty(dir_ / "other"));
  EXPECT_EQ(Read(dir_ / "dest" / "ok.txt"), "fine");

  // Without the links, extracting into the archive's folder itself succeeds.
  fs::remove(dir_ / "dest" / "in");
  fs::remove(dir_ / "dest" / "out");
  EXPECT_EQ(Nivzip("x " + archive + " '" + dir_.string() + "'").code, 0);
  EXPECT_EQ(Read(dir_ / "in" / "evil.txt"), "x");
}

TEST_F(NivzipTest, PasswordBeforeTheArchive) {
  fs::create_directories(dir_ / "src");
  std::ofstream(dir_ / "src" / "s.txt") << "secret";
  std::string zip = (dir_ / "enc.zip").string();
  ASSERT_EQ(
      std::system(
          ("cd '" + (dir_ / "src").string() + "' && zip -q -P pw '" + zip + "' s.txt").c_str()),
      0);
  // Without a password the encrypted member fails the test with code 1.
  EXPECT_EQ(Nivzip("t '" + zip + "'").code, 1);
  EXPECT_EQ(Nivzip("-P pw t '" + zip + "'").code, 0);
  // The -P option works after the command as well as before it.
  EXPECT_EQ(Nivzip("x -P pw '" + zip + "' '" + (dir_ / "o").string() + "'").code, 0);
  EXPECT_EQ(Read(dir_ / "o" / "s.txt"), "secret");
}

}  // namespace
