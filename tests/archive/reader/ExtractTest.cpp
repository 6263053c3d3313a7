// Member selection and extraction: destinations, overwrite modes, passwords, CRC checks, the
// events in their order, and the results compared with unzip and 7-Zip.
#include <set>

#include "ReaderFixture.h"
#include "ZipBuilder.h"
#include "archive/ZipReader.h"
#include "forms/Agent.h"
#include "platform/Files.h"

namespace ziptest {
namespace {

using niv::TZipReader;

// Fixture that owns one reader for the whole test; the event log and the last percentage persist
// across extractions until a test clears them, so tests that extract twice compare only what they
// reset in between.
class ExtractTest : public ReaderTest {
 protected:
  // Logs every event of the reader as one short line.
  void Watch() {
    // Each call of Watch replaces all six handlers; tests that clear one later (OnSkippingFile,
    // OnPromptForOverwrite) do so after calling Watch so the clearing sticks.
    reader.OnStartUnZipInfo = [&](TZipReader&, int n, int64_t total, bool&) {
      // The total is the sum of every member's data size, refused members included: three 3-byte
      // members log "info 3 9".
      events.push_back("info " + std::to_string(n) + " " + std::to_string(total));
    };
    reader.OnStartUnZip = [&](TZipReader&, int i, const std::string& f, bool&) {
      events.push_back("start " + std::to_string(i) + " " + f);
    };
    reader.OnEndUnZip = [&](TZipReader&, int i, const std::string& f) {
      events.push_back("end " + std::to_string(i) + " " + f);
    };
    reader.OnSkippingFile = [&](TZipReader&, niv::TSkipReason why, const std::string& f, int i) {
      events.push_back("skip " + std::to_string(why) + " " + f + " " + std::to_string(i));
    };
    // Only the index is logged; the computed and stored CRCs are ignored so the expected log does
    // not depend on the data.
    reader.OnBadCRC = [&](TZipReader&, uint32_t calc, uint32_t stored, int i) {
      events.push_back("badcrc " + std::to_string(i));
    };
    // Keeps only the last value; -1 means the handler was never called.
    reader.OnTotalPercentDone = [&](TZipReader&, int p) { lastTotalPercent = p; };
  }
  // Name and destination are set again on every call, so one reader can be pointed at a new
  // archive or folder between extractions; the result is the number of entries written.
  int Extract(const std::string& archive, const std::string& dest = "C:\\out") {
    reader.SetZipName(archive);
    reader.SetDestDir(dest);
    return reader.ExtractFiles();
  }
  // The host folder behind the reader's "C:\out": a member written as C:\out\a.txt appears at
  // Out() / "a.txt".
  fs::path Out() const { return HostC() / "out"; }

  TZipReader reader;
  std::vector<std::string> events;
  int lastTotalPercent = -1;
};

// Every regular file below root: relative path -> (bytes, modification time in seconds).
std::map<std::string, std::pair<std::string, int64_t>> Tree(const fs::path& root) {
  // Directories get a trailing '/' key with empty content and time 0, so an empty folder must
  // exist on both sides and folder times are never compared.
  std::map<std::string, std::pair<std::string, int64_t>> tree;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    std::string rel = fs::relative(e.path(), root).string();
    if (e.is_directory()) {
      tree[rel + "/"] = {"", 0};
      continue;
    }
    // Anything neither a directory nor a regular file, such as a link, is left out of the map.
    if (!e.is_regular_file()) continue;
    // Whole seconds since the file clock's epoch; both trees use the same clock, so only their
    // difference matters.
    auto t =
        std::chrono::duration_cast<std::chrono::seconds>(e.last_write_time().time_since_epoch())
            .count();
    tree[rel] = {ReaderTest::ReadHost(e.path()), t};
  }
  return tree;
}

// Requires both trees to hold the same paths and bytes, and file times within one second of each
// other.
void ExpectSameTree(const fs::path& ours, const fs::path& oracle) {
  auto a = Tree(ours), b = Tree(oracle);
  // Equal sizes plus every oracle path found in ours means the two key sets are identical, so no
  // extra file on our side goes unnoticed.
  ASSERT_EQ(a.size(), b.size());
  for (const auto& [path, file] : b) {
    ASSERT_TRUE(a.count(path)) << path;
    EXPECT_EQ(a[path].first, file.first) << path;
    if (path.back() != '/') {
      EXPECT_LE(std::abs(a[path].second - file.second), 1) << path;
    }
  }
}

TEST_F(ExtractTest, SameFilesAndTimesAsUnzipAnd7zip) {
  fs::path src = Work() / "src";
  std::string text;
  // i * 7919 % 1000 gives numbers that repeat every 1000 lines (i = 1 gives 919, i = 2 gives 838),
  // a text that compresses well, unlike the noise below.
  for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i * 7919 % 1000) + "\n";
  std::string binary = Noise(70000);
  WriteHost(src / "text.txt", text);
  WriteHost(src / "bin" / "random.bin", binary);
  WriteHost(src / "bin" / "deep" / "empty.dat", "");
  WriteHost(src / "same" / "rep.txt", std::string(100000, 'a'));
  // An empty folder has no file inside it, so only a directory entry in the archive can recreate
  // it.
  fs::create_directories(src / "emptydir");
  Sh(src,
     "touch -d '2019-03-04 05:06:07' text.txt && touch -d '1999-12-31 23:59:58' bin/random.bin");
  std::string info = (HostC() / "arc" / "info.zip").string();
  std::string seven = (HostC() / "arc" / "seven.zip").string();
  // The same tree is packed by two different makers, the second with Deflate at level 7, so entry
  // layout and compression differ between the cases.
  Sh(src, "zip -r -q " + info + " . && 7zz a -tzip -mm=Deflate -mx=7 " + seven + " .");
  struct {
    const char* name;
    std::string oracle;
  } cases[] = {{"info.zip", "unzip -q -o " + info}, {"seven.zip", "7zz x -y " + seven}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path oracle = Work() / (std::string("oracle-") + c.name);
    fs::create_directories(oracle);
    // Each oracle extracts into a fresh folder of its own that is never reused.
    Sh(oracle, c.oracle);
    // The output and the previously opened archive are cleared so the second case cannot pass on
    // the first case's files.
    fs::remove_all(Out());
    reader.CloseZip();
    reader.DoAll = true;
    reader.RecreateDirs = true;
    reader.OverwriteMode = niv::Always;
    Watch();
    int written = Extract(std::string("C:\\arc\\") + c.name);
    // With RecreateDirs on, directory entries are counted as written too, so the count equals
    // every entry.
    EXPECT_EQ(written, reader.EntryCount());
    EXPECT_EQ(lastTotalPercent, 100);
    ExpectSameTree(Out(), oracle);
  }
}

TEST_F(ExtractTest, WrongCrcDeletesTheFileAndTheNextMemberFollows) {
  // Only b.txt's stored CRC is wrong; its data is intact.
  std::string archive =
      PutArchive("crc.zip", Build({{"a.txt", "aaa"},
                                   {.name = "b.txt", .data = "bbb", .crcOverride = 0x12345678},
                                   {"c.txt", "ccc"}}));
  reader.DoAll = true;
  Watch();
  EXPECT_EQ(Extract(archive), 2);
  // b.txt gets a start but no end event: the bad CRC replaces its end, and c.txt still follows.
  EXPECT_EQ(events,
            (std::vector<std::string>{"info 3 9", "start 0 C:\\out\\a.txt", "end 0 C:\\out\\a.txt",
                                      "start 1 C:\\out\\b.txt", "badcrc 1",
                                      "start 2 C:\\out\\c.txt", "end 2 C:\\out\\c.txt"}));
  EXPECT_TRUE(fs::exists(Out() / "a.txt"));
  EXPECT_FALSE(fs::exists(Out() / "b.txt"));
  EXPECT_EQ(ReadHost(Out() / "c.txt"), "ccc");
}

// A member whose data runs through the next member's local header (the overlapping zip bomb's
// construction) and a member whose UTF-8 name the ANSI code page cannot hold are refused, each
// with its reason, and the members after them are extracted. Without a handler a box names them.
TEST_F(ExtractTest, RefusedMembersAreReportedAndTheOthersFollow) {
  // A bare local header with b.txt's data, with no central directory and no end record, to be
  // embedded as a.txt's data.
  std::string quoted = Build({{"b.txt", "bee"}}, {.endRecord = false, .centralDirectory = false});
  std::string archive =
      PutArchive("refused.zip", Build({{"a.txt", quoted},
                                       {.name = "b.txt", .data = "bee", .offsetOverride = 30 + 5},
                                       {.name = "\xCE\xA3.txt", .data = "sigma", .flags = 0x800},
                                       {"c.txt", "ccc"}}));
  reader.DoAll = true;
  reader.OverwriteMode = niv::Always;
  Watch();
  EXPECT_EQ(Extract(archive), 2);
  // The info total counts all four members (quoted.size() + 3 + 5 + 3) even though two are
  // refused; the refused ones log skip reasons 4 and 3 by index, and the unrepresentable name
  // appears as ?.txt.
  EXPECT_EQ(events, (std::vector<std::string>{"info 4 " + std::to_string(quoted.size() + 3 + 5 + 3),
                                              "skip 4 a.txt 0", "start 1 C:\\out\\b.txt",
                                              "end 1 C:\\out\\b.txt", "skip 3 ?.txt 2",
                                              "start 3 C:\\out\\c.txt", "end 3 C:\\out\\c.txt"}));
  EXPECT_FALSE(fs::exists(Out() / "a.txt"));
  EXPECT_EQ(ReadHost(Out() / "b.txt"), "bee");
  EXPECT_EQ(ReadHost(Out() / "c.txt"), "ccc");

  // With no skip handler the reader reports each refusal in a message box through the installed
  // agent.
  reader.OnSkippingFile = nullptr;
  forms::RecordingAgent agent;
  // One queued answer per expected box; the scoped agent is in place only until the end of the
  // test.
  agent.QueueAnswers({forms::IDOK, forms::IDOK});
  forms::ScopedAgent scope(agent);
  // OverwriteMode is Always, so the files from the first run are replaced and the count stays 2.
  EXPECT_EQ(Extract(archive), 2);
  ASSERT_EQ(agent.Boxes().size(), 2u);
  EXPECT_EQ(agent.Boxes()[0].Caption, "Zip Error");
  EXPECT_NE(agent.Boxes()[0].Text.find("a.txt's data runs into another member"), std::string::npos);
  EXPECT_NE(agent.Boxes()[1].Text.find("?.txt holds characters that the ANSI code page cannot"),
            std::string::npos);
}

TEST_F(ExtractTest, OverwriteModes) {
  std::string archive = PutArchive("o.zip", Build({{"a.txt", "new"}, {"b.txt", "new"}}));
  struct Case {
    niv::TUZOverwriteMode mode;
    // 0 answers "keep", 1 answers "replace".
    int answer;  // -1: no handler
    int written;
    const char* a;
  } cases[] = {{niv::Always, -1, 2, "new"},
               {niv::Never, -1, 1, "old"},
               {niv::Prompt, 0, 1, "old"},
               {niv::Prompt, 1, 2, "new"}};
  for (const Case& c : cases) {
    // mode * 10 + answer gives each case its own trace value.
    SCOPED_TRACE(c.mode * 10 + c.answer);
    // Only a.txt exists beforehand, so b.txt is always written and only a.txt can be refused or
    // prompted for.
    WriteHost(Out() / "a.txt", "old");
    fs::remove(Out() / "b.txt");
    events.clear();
    reader.DoAll = true;
    reader.OverwriteMode = c.mode;
    Watch();
    // Cleared after Watch so a handler from an earlier case does not answer in a case that expects
    // none.
    reader.OnPromptForOverwrite = nullptr;
    if (c.answer >= 0)
      reader.OnPromptForOverwrite = [&](TZipReader&, bool& overwrite, int i, std::string& f) {
        // The handler receives overwrite already false; keeping the file is the answer unless it
        // sets true.
        EXPECT_FALSE(overwrite);
        EXPECT_EQ(f, "C:\\out\\a.txt");
        overwrite = c.answer == 1;
      };
    EXPECT_EQ(Extract(archive), c.written);
    EXPECT_EQ(ReadHost(Out() / "a.txt"), c.a);
    EXPECT_EQ(ReadHost(Out() / "b.txt"), "new");
    // A kept a.txt must produce exactly one skip with reason 1 at index 0, and a replaced one
    // none.
    bool skipped = std::count(events.begin(), events.end(), "skip 1 a.txt 0") == 1;
    EXPECT_EQ(skipped, c.written == 1);
  }
}

TEST_F(ExtractTest, DefaultOverwriteQuestionAndStopNow) {
  std::string archive = PutArchive("q.zip", Build({{"a.txt", "new"}, {"b.txt", "new"}}));
  WriteHost(Out() / "a.txt", "old");
  WriteHost(Out() / "b.txt", "old");
  forms::RecordingAgent agent;
  // IDNO is the answer to a.txt's box and IDYES to b.txt's, in member order.
  agent.QueueAnswers({forms::IDNO, forms::IDYES});
  forms::ScopedAgent scope(agent);
  reader.DoAll = true;
  EXPECT_EQ(Extract(archive), 1);
  ASSERT_EQ(agent.Boxes().size(), 2u);
  EXPECT_EQ(agent.Boxes()[0].Text, "Replace existing file a.txt?");
  EXPECT_EQ(agent.Boxes()[0].Caption, "File Exists Alert");
  EXPECT_EQ(agent.Boxes()[0].Buttons(), (std::vector<int>{forms::IDYES, forms::IDNO}));
  EXPECT_EQ(ReadHost(Out() / "a.txt"), "old");
  EXPECT_EQ(ReadHost(Out() / "b.txt"), "new");

  // A handler that stops before the first member: nothing is written, and nothing counted.
  reader.OnStartUnZipInfo = [](TZipReader&, int, int64_t, bool& stop) { stop = true; };
  // Always rules out an overwrite refusal, so a.txt still holding "old" shows that the stop alone
  // prevented writing.
  reader.OverwriteMode = niv::Always;
  EXPECT_EQ(Extract(archive), 0);
  EXPECT_EQ(ReadHost(Out() / "a.txt"), "old");
}

TEST_F(ExtractTest, PatternsSelectByAsciiCaseOnly) {
  std::string archive = PutArchive("p.zip", Build({{"docs/a.TXT", "1"},
                                                   {"a.txt.bak", "2"},
                                                   {"b/x.dat", "3"},
                                                   {"d/y.dat", "4"},
                                                   {"\x8F"
                                                    "1.txt",
                                                    "5"},
                                                   {"\xAF"
                                                    "2.TXT",
                                                    "6"}}));  // OEM capital and small Pe
  struct Case {
    std::vector<std::string> patterns;
    std::set<std::string> files;
  } cases[] = {
      {{"*.txt"},
       {"docs/a.TXT",
        "\xD0\x9F"
        "1.txt",
        "\xD0\xBF"
        "2.TXT"}},
      {{"<a-c>*"}, {"a.txt.bak", "b/x.dat"}},
      {{"d\\*", "*.bak"}, {"d/y.dat", "a.txt.bak"}},
      {{"\xCF"
        "1.txt",
        "\xCF"
        "2.txt"},
       {"\xD0\x9F"
        "1.txt"}},  // Cyrillic letters keep their case
  };
  for (const Case& c : cases) {
    fs::remove_all(Out());
    // With DoAll off only members matching a FilesList pattern are extracted.
    reader.DoAll = false;
    reader.RecreateDirs = true;
    reader.OverwriteMode = niv::Always;
    // Several patterns select the union of their matches; "d\\*" matches "d/y.dat" because stored
    // names are compared with backslash separators.
    reader.FilesList = c.patterns;
    // The first pattern is printed to tell failing cases apart.
    EXPECT_EQ(Extract(archive), static_cast<int>(c.files.size())) << c.patterns[0];
    std::set<std::string> got;
    // Folders created by RecreateDirs are dropped; only files are compared.
    for (const auto& [path, file] : Tree(Out()))
      if (path.back() != '/') got.insert(path);
    EXPECT_EQ(got, c.files) << c.patterns[0];
  }
}

TEST_F(ExtractTest, RecreateDirsAndDestinations) {
  std::string archive = PutArchive("d.zip", Build({{"a/b.txt", "first"},
                                                   {"c/b.txt", "second"},
                                                   {"e/", ""},
                                                   {"\\abs\\x.txt", "abs"},
                                                   {"C:\\abs\\y.txt", "drive"},
                                                   {"top/in/z.txt", "z"}}));
  reader.DoAll = true;
  reader.OverwriteMode = niv::Always;
  // Without paths both b.txt members land on one file; the later one wins, hence "second".
  reader.RecreateDirs = false;
  EXPECT_EQ(Extract(archive), 5);  // the directory entry is neither counted nor created
  EXPECT_EQ(ReadHost(Out() / "b.txt"), "second");
  EXPECT_FALSE(fs::exists(Out() / "e"));
  EXPECT_FALSE(fs::exists(Out() / "a"));

  fs::remove_all(Out());
  reader.RecreateDirs = true;
  // The "top" prefix is removed from members under it, while members outside it are still
  // extracted with their own paths.
  reader.SetRootDir("top");
  Watch();
  // The destination is given with a trailing backslash.
  EXPECT_EQ(Extract(archive, "C:\\out\\t\\"), 6);
  fs::path t = Out() / "t";
  EXPECT_EQ(ReadHost(t / "a" / "b.txt"), "first");
  EXPECT_TRUE(fs::is_directory(t / "e"));
  // A leading backslash and a drive prefix are both removed, so both members land in abs below the
  // destination.
  EXPECT_EQ(ReadHost(t / "abs" / "x.txt"), "abs");
  EXPECT_EQ(ReadHost(t / "abs" / "y.txt"), "drive");
  EXPECT_EQ(ReadHost(t / "in" / "z.txt"), "z");
  // The directory entry is announced at index 2 under its path with no trailing separator.
  EXPECT_NE(std::find(events.begin(), events.end(), "start 2 C:\\out\\t\\e"), events.end());
}

TEST_F(ExtractTest, MembersThatWouldLeaveTheDestinationAreNeverWritten) {
  std::string archive = PutArchive("evil.zip", Build({{"../evil1.txt", "x"},
                                                      {"a/../../evil2.txt", "x"},
                                                      {"..\\evil3.txt", "x"},
                                                      {"ok/fine.txt", "fine"},
                                                      {"a/.. ./evil4.txt", "x"},
                                                      {"a/..", "x"},
                                                      {"C:..\\evil5.txt", "x"},
                                                      {"a:b/fine6.txt", "x"}}));
  // The destination is a subfolder, so a member climbing one level would land in C:\out where the
  // final loop would find it.
  fs::create_directories(Out() / "deep");
  reader.DoAll = true;
  reader.OverwriteMode = niv::Always;
  Watch();
  for (bool recreate : {true, false}) {
    events.clear();
    reader.RecreateDirs = recreate;
    int written = Extract(archive, "C:\\out\\deep");
    int unsafe = static_cast<int>(std::count_if(
        events.begin(), events.end(), [](auto& e) { return e.rfind("skip 2 ", 0) == 0; }));
    // With paths only ok/fine.txt and a:b/fine6.txt are written and the other six are refused with
    // reason 2; without paths every name but ".." is reduced to a plain file name.
    EXPECT_EQ(written, recreate ? 2 : 7);
    EXPECT_EQ(unsafe, recreate ? 6 : 1);  // without paths only the name ".." is unsafe
  }
  // Every file that was written at all stands below the destination.
  for (const auto& e : fs::recursive_directory_iterator(HostC() / "out")) {
    bool evil = e.path().filename().string().rfind("evil", 0) == 0;
    if (evil) {
      EXPECT_EQ(e.path().parent_path(), Out() / "deep") << e.path();
    }
  }
}

TEST_F(ExtractTest, EncryptedMembers) {
  fs::path src = Work() / "enc";
  WriteHost(src / "secret.txt", std::string(20000, 's') + "end");
  WriteHost(src / "small.txt", "tiny");
  // Both members are encrypted with the same password.
  Sh(src, "zip -q -P right " + (HostC() / "arc" / "enc.zip").string() + " secret.txt small.txt");
  reader.DoAll = true;
  reader.OverwriteMode = niv::Always;
  Watch();
  // No password: both passed over with reason 0.
  EXPECT_EQ(Extract("C:\\arc\\enc.zip"), 0);
  EXPECT_EQ(std::count_if(events.begin(), events.end(),
                          [](auto& e) { return e.rfind("skip 0 ", 0) == 0; }),
            2);
  EXPECT_FALSE(fs::exists(Out() / "secret.txt"));
  // The handler gives the right password once; it then serves every member.
  int asked = 0;
  reader.OnBadPassword = [&](TZipReader&, int, std::string& p) {
    ++asked;
    p = "right";
  };
  // asked stays 1: the password supplied for the first member is kept and reused for the second.
  EXPECT_EQ(Extract("C:\\arc\\enc.zip"), 2);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(ReadHost(Out() / "secret.txt"), std::string(20000, 's') + "end");
  EXPECT_EQ(ReadHost(Out() / "small.txt"), "tiny");
}

TEST_F(ExtractTest, AttributesAndTimeOfWrittenFiles) {
  Member m{
      .name = "ro.txt", .data = "data", .externalAttributes = plat::faReadOnly | plat::faHidden};
  // The DOS date takes the high 16 bits, (year - 1980) << 9 | month << 5 | day, and the time the
  // low 16, hour << 11 | minute << 5 | seconds / 2; here the fields are 21, 2, 3 and 4, 5, 3, the
  // last meaning 6 seconds.
  m.dosDateTime = (uint32_t{(2001 - 1980) << 9 | 2 << 5 | 3} << 16) | (4 << 11 | 5 << 5 | 3);
  std::string archive = PutArchive("attr.zip", Build({m}));
  reader.DoAll = true;
  EXPECT_EQ(Extract(archive), 1);
  EXPECT_EQ(plat::FileGetAttr("C:\\out\\ro.txt") & (plat::faReadOnly | plat::faHidden),
            plat::faReadOnly | plat::faHidden);
  plat::FileTime t = 0;
  ASSERT_TRUE(plat::FileGetModTime("C:\\out\\ro.txt", t));
  // The file time must convert back to exactly the stored DOS value.
  EXPECT_EQ(plat::FileTimeToDosDateTime(t), m.dosDateTime);
  reader.RetainAttributes = false;
  reader.OverwriteMode = niv::Always;
  // Replaces the read-only and hidden bits from the first extraction before the file is
  // overwritten.
  ASSERT_TRUE(plat::FileSetAttr("C:\\out\\ro.txt", plat::faArchive));
  EXPECT_EQ(Extract(archive), 1);
  EXPECT_EQ(plat::FileGetAttr("C:\\out\\ro.txt") & plat::faReadOnly, 0u);
}

TEST_F(ExtractTest, TruncatedArchiveEndsWithPrematureEndAfterCompleteMembers) {
  fs::path src = Work() / "trunc";
  WriteHost(src / "a.txt", "complete");
  std::string big = Noise(200000);
  WriteHost(src / "z.bin", big);
  Sh(src, "zip -q " + (Work() / "t.zip").string() + " a.txt z.bin");
  std::string bytes = ReadHost(Work() / "t.zip");
  // Half the archive drops the central directory and cuts inside z.bin's 200000 noise bytes, after
  // a.txt is complete.
  std::string archive = PutArchive("t.zip", bytes.substr(0, bytes.size() / 2));
  reader.DoAll = true;
  reader.IncompleteZipMode = niv::izAssumeBad;
  try {
    Extract(archive);
    // Reached only if no fatal error was thrown.
    FAIL();
  } catch (const niv::EFatalUnzipError& e) {
    EXPECT_EQ(e.Message(), "Premature end of file reached");
  }
  EXPECT_EQ(ReadHost(Out() / "a.txt"), "complete");
  EXPECT_TRUE(fs::exists(Out() / "z.bin"));  // the partial file remains
}

}  // namespace
}  // namespace ziptest
