// The file copy stage: the target directory, the extraction of a tree's archives with the file
// inventory, and the deletion of the files of archives no longer used.
#include "archive/FileCopyStage.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "RunStepFixture.h"
#include "archive/reader/ZipBuilder.h"
#include "model/ModelTestUtil.h"
#include "model/Selection.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "platform/Stream.h"
#include "platform/sim/Machine.h"
#include "system/RegistryRecords.h"

namespace niv {
namespace {

namespace fs = std::filesystem;
using ziptest::Member;

// The target of every extraction; the inventory uninst.inf is read and written in it.
constexpr const char* kInstallPath = "C:\\NIV";

// Base names base.zip and shared.zip; Tools names shared.zip again (in other letter case), an
// empty name and tools.zip; Empty names nothing.
constexpr const char* kTwoSubsystems = R"([SubSystems]
Base=1
Tools=2
Empty=3
[Base]
Short name=Base
Archive=base.zip, shared.zip
[Tools]
Short name=Tools
Archive=SHARED.ZIP,,tools.zip
[Empty]
Short name=Empty
)";

// Each test starts with C:\DIST as the current directory, the tree of kTwoSubsystems loaded with
// every subsystem deselected, and English texts for boxes and progress messages.
class CopyStage : public testing::RunStepTest {
 protected:
  void SetUp() override {
    RunStepTest::SetUp();
    Language = lgEnglish;
    ASSERT_TRUE(plat::CreateDir("C:\\DIST"));
    // The archives are put in C:\DIST and named in the tree without a directory; the tests rely on
    // this current directory for them to be opened.
    ASSERT_TRUE(plat::SetCurrentDir("C:\\DIST"));
    loaded_ = test::Load(kTwoSubsystems);
    ASSERT_TRUE(loaded_.ok);
    DeselectAll(*loaded_.tree);  // all of it still to do
  }
  void PutArchive(const std::string& name, const std::vector<Member>& members) {
    // Writes the built archive bytes straight to the host file behind C:\DIST\<name>.
    const fs::path host = plat::sim::HostPathOf("C:\\DIST\\" + name);
    std::ofstream(host, std::ios::binary) << ziptest::Build(members);
  }
  // The three archives of the tree, each with a member of 40,000 bytes so that the progress
  // moves in several steps.
  void PutGoodArchives() {
    // base.zip holds a directory entry, a file inside it, a file with stored attributes, and a
    // member whose name starts with a slash, which lands under C:\NIV\lead.
    PutArchive("base.zip", {{.name = "dir/", .externalAttributes = 0x10},
                            {.name = "dir/f.txt", .data = std::string(40000, 'f')},
                            {.name = "root.txt", .data = "root", .externalAttributes = 0x23},
                            {.name = "/lead/l.txt", .data = "lead"}});
    // Made on Unix: mode bits in the high half, the read-only bit for a file without write
    // permission.
    PutArchive(
        "shared.zip",
        {{.name = "s.txt", .data = std::string(40000, 's'), .externalAttributes = 0x81A40000},
         {.name = "ro.txt", .data = "ro", .externalAttributes = 0x816D0001},
         {.name = "sys.txt", .data = "sys", .externalAttributes = 0x24}});
    PutArchive("tools.zip", {{.name = "t.txt", .data = std::string(40000, 't')}});
  }
  // A new reader for each call, given run_, so a cancel played by run_ applies to the extraction.
  bool Extract() {
    TSetupZipReader reader(run_);
    return EXTRACTCOMPONENTSFILES(run_, reader, kInstallPath, *loaded_.tree);
  }
  static std::string Inventory() { return HostBytes("C:\\NIV\\uninst.inf"); }

  test::Loaded loaded_;
};

TEST_F(CopyStage, ExtractsEachArchiveOnceAndRecordsWhatItWrote) {
  PutGoodArchives();
  ASSERT_TRUE(Extract());
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  // One section per archive, in the order first met. shared.zip keeps the spelling Base gives it
  // and has UsesCount 2 because Tools names it too. The directory entry dir/ gets no line; only
  // files do.
  EXPECT_EQ(Inventory(),
            "IDF-CPS-text\r\n\r\n"
            "[base.zip]\r\nUsesCount=1\r\nC:\\NIV\\dir\\f.txt=\r\nC:\\NIV\\root.txt=\r\n"
            "C:\\NIV\\lead\\l.txt=\r\n"
            "[shared.zip]\r\nUsesCount=2\r\nC:\\NIV\\s.txt=\r\nC:\\NIV\\ro.txt=\r\n"
            "C:\\NIV\\sys.txt=\r\n"
            "[tools.zip]\r\nUsesCount=1\r\nC:\\NIV\\t.txt=\r\n");
  // For each archive, all its files are added to the inventory before any is unzipped. The empty
  // name of Tools is logged and skipped between shared.zip and tools.zip.
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       " IN funtion EXTRACTCOMPONENTSFILES",
                       " get list of archive files",
                       " add to uninstall file C:\\NIV\\dir\\f.txt",
                       " add to uninstall file C:\\NIV\\root.txt",
                       " add to uninstall file C:\\NIV\\lead\\l.txt",
                       " file C:\\NIV\\dir\\f.txt was unzipped successful",
                       " file C:\\NIV\\root.txt was unzipped successful",
                       " file C:\\NIV\\lead\\l.txt was unzipped successful",
                       " add to uninstall file C:\\NIV\\s.txt",
                       " add to uninstall file C:\\NIV\\ro.txt",
                       " add to uninstall file C:\\NIV\\sys.txt",
                       " file C:\\NIV\\s.txt was unzipped successful",
                       " file C:\\NIV\\ro.txt was unzipped successful",
                       " file C:\\NIV\\sys.txt was unzipped successful",
                       " archive file name is empty",
                       " add to uninstall file C:\\NIV\\t.txt",
                       " file C:\\NIV\\t.txt was unzipped successful",
                       " OUT funtion EXTRACTCOMPONENTFILES",
                   }));
  // Contents and times as stored; of the attributes only hidden, system and archive stay.
  EXPECT_TRUE(plat::DirectoryExists("C:\\NIV\\dir"));
  EXPECT_EQ(HostBytes("C:\\NIV\\lead\\l.txt"), "lead");
  plat::FileTime time = 0;
  ASSERT_TRUE(plat::FileGetModTime("C:\\NIV\\root.txt", time));
  // The stored time is the member's default DOS date and time, converted to a file time.
  EXPECT_EQ(time, plat::DosDateTimeToFileTime(Member{}.dosDateTime));
  const std::vector<std::pair<std::string, uint32_t>> attributes = {
      {"root.txt", plat::faHidden | plat::faArchive},
      {"s.txt", 0},
      {"ro.txt", 0},
      {"sys.txt", plat::faSysFile | plat::faArchive}};
  // Only the low attribute bits are compared: root.txt keeps hidden and archive but not read-only,
  // and the Unix-made s.txt and ro.txt end with none.
  for (const auto& [name, expected] : attributes)
    EXPECT_EQ(plat::FileGetAttr(std::string("C:\\NIV\\") + name) & 0x3F, expected) << name;
  // The bar runs to 100 for each archive under the message of its first subsystem, and starts
  // again for the next.
  std::vector<std::vector<int32_t>> runs;
  std::vector<std::string> messages;
  // Starting above 100 makes the first matching report open a run. After that, any fall in
  // position opens the next run and records its message.
  int32_t last = 101;
  for (const auto& report : run_.reports) {
    if (report.message.rfind("Copy files of subsystem", 0) != 0) continue;
    if (report.position < last) {
      runs.emplace_back();
      messages.push_back(report.message);
    }
    runs.back().push_back(last = report.position);
  }
  // Three runs, one per extracted archive; shared.zip runs under Base's message because Base names
  // it before Tools does.
  ASSERT_EQ(runs.size(), 3u);
  for (const auto& positions : runs) {
    // More than two positions per run: the 40,000-byte member moves the bar in several steps
    // before it reaches 100.
    EXPECT_GT(positions.size(), 2u);
    EXPECT_EQ(positions.back(), 100);
  }
  EXPECT_EQ(messages, (std::vector<std::string>{"Copy files of subsystem \"Base\"",
                                                "Copy files of subsystem \"Base\"",
                                                "Copy files of subsystem \"Tools\""}));
}

TEST_F(CopyStage, AnArchiveInTheInventoryIsCountedAgainNotExtracted) {
  ASSERT_TRUE(plat::CreateDir(kInstallPath));
  // This existing inventory spells one section Shared.Zip and lacks UsesCount in base.zip, and no
  // archive file is on disk.
  const std::string before =
      "IDF-CPS-text\r\n\r\n[Shared.Zip]\r\nUsesCount=1\r\nC:\\NIV\\s.txt=\r\n"
      "[base.zip]\r\nC:\\NIV\\b.txt=\r\n[tools.zip]\r\nUsesCount=2\r\n";
  plat::TFileStream("C:\\NIV\\uninst.inf", plat::fmCreate)
      .WriteBuffer(before.data(), static_cast<int32_t>(before.size()));
  // No archive exists: none is opened.
  ASSERT_TRUE(Extract());
  // Sections match archive names regardless of case. Shared.Zip goes from 1 to 3 because two
  // subsystems name it, base.zip without a count ends at 1, and tools.zip goes from 2 to 3. No
  // file line is added.
  EXPECT_EQ(Inventory(),
            "IDF-CPS-text\r\n\r\n[Shared.Zip]\r\nUsesCount=3\r\nC:\\NIV\\s.txt=\r\n"
            "[base.zip]\r\nUsesCount=1\r\nC:\\NIV\\b.txt=\r\n[tools.zip]\r\nUsesCount=3\r\n");
  // One increment line per distinct archive, however many subsystems name it, with the empty name
  // logged where Tools gives it. The loading line appears because the inventory already existed.
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       " IN funtion EXTRACTCOMPONENTSFILES", " loading fileC:\\NIV\\uninst.inf",
                       " get list of archive files", " increment uninstall file",
                       " increment uninstall file", " archive file name is empty",
                       " increment uninstall file", " OUT funtion EXTRACTCOMPONENTFILES"}));
}

// Whatever stops the extraction leaves the inventory as it was and the step false, with its exit
// line; the archives after the one that failed are not opened.
TEST_F(CopyStage, FailuresStopTheStepWithTheirMessage) {
  struct Case {
    const char* what;
    std::vector<Member> base;  // base.zip; none: missing
    std::vector<std::string> boxes;
    const char* absent;  // a file that must not be on disk afterwards
  };
  // The cases are: no base.zip, a member whose CRC does not match, a member named outside the
  // target, a member flagged as needing a password, and bytes that are no archive at all.
  const std::vector<Case> cases = {
      {"missing archive", {}, {"the open error of archive base.zip"}, "C:\\NIV\\dir"},
      {"bad CRC",
       {{.name = "bad.txt", .data = "data", .crcOverride = 1}, {.name = "good.txt", .data = "g"}},
       {"Invalid archive", "Invalid archive base.zip"},
       "C:\\NIV\\bad.txt"},
      {"path leading outside",
       {{.name = "../out.txt", .data = "x"}, {.name = "good.txt", .data = "g"}},
       {"Invalid archive", "Invalid archive base.zip"},
       "C:\\out.txt"},
      {"password needed",
       {{.name = "secret.txt", .data = std::string(12, 'e') + "x", .flags = 1},
        {.name = "good.txt", .data = "g"}},
       {"Invalid archive", "Invalid archive base.zip"},
       "C:\\NIV\\secret.txt"},
      {"not a zip archive", {}, {"EBadZipFile : Not a valid zip file!"}, "C:\\NIV\\good.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts over in a fresh machine with all three good archives, then replaces or
    // removes base.zip.
    TearDown();
    SetUp();
    PutGoodArchives();
    const fs::path base = plat::sim::HostPathOf("C:\\DIST\\base.zip");
    // This case is told apart by its name, since, like the missing case, it lists no members.
    if (std::string(c.what) == "not a zip archive") {
      std::ofstream(base, std::ios::binary) << "not an archive";
    } else if (c.base.empty()) {
      fs::remove(base);
    } else {
      PutArchive("base.zip", c.base);
    }
    EXPECT_FALSE(Extract());
    EXPECT_EQ(Boxes(), c.boxes);
    for (const forms::MessageBoxInfo& box : agent_->Boxes())
      EXPECT_EQ(box.Flags, forms::MB_TASKMODAL | forms::MB_ICONERROR);
    // When the step fails, no inventory is written and nothing of shared.zip, which follows
    // base.zip, is extracted.
    EXPECT_FALSE(plat::FileExists("C:\\NIV\\uninst.inf"));
    // FileGetAttr gives kInvalidAttributes for a path that is neither a file nor a directory,
    // which covers C:\NIV\dir in the first case.
    EXPECT_EQ(plat::FileGetAttr(c.absent), plat::kInvalidAttributes);
    EXPECT_FALSE(plat::FileExists("C:\\NIV\\s.txt")) << "shared.zip was extracted";
    EXPECT_EQ(Log().back(), " OUT funtion EXTRACTCOMPONENTFILES");
    const std::vector<std::string> log = Log();
    // Neither spelling of the escaping member's target may appear among the inventory lines of the
    // log.
    EXPECT_EQ(std::count(log.begin(), log.end(), " add to uninstall file C:\\out.txt"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), " add to uninstall file C:\\NIV\\out.txt"), 0);
  }
}

TEST_F(CopyStage, AFileThatCannotBeWrittenShowsItsErrorAndACancelNothing) {
  PutGoodArchives();
  ASSERT_TRUE(plat::CreateDir(kInstallPath));
  ASSERT_TRUE(plat::CreateDir("C:\\NIV\\root.txt"));  // a directory where a file must go
  EXPECT_FALSE(Extract());
  ASSERT_EQ(Boxes().size(), 1u);
  // The box begins with the exception class and the path; the rest of its text is not checked.
  EXPECT_EQ(Boxes()[0].rfind("EFCreateError : Cannot create file \"C:\\NIV\\root.txt\"", 0), 0u)
      << Boxes()[0];
  EXPECT_FALSE(plat::FileExists("C:\\NIV\\uninst.inf"));

  // A cancel inside the first archive: the reader stops, nothing is said, the step is false.
  TearDown();
  SetUp();
  PutGoodArchives();
  run_.cancelAt = 3;  // the report before base.zip, then the first of its extraction
  EXPECT_FALSE(Extract());
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  const std::vector<std::string> log = Log();
  // There is exactly one cancel line, and the exit line still closes the log.
  EXPECT_EQ(std::count(log.begin(), log.end(), " cancel archive operation"), 1);
  EXPECT_EQ(log.back(), " OUT funtion EXTRACTCOMPONENTFILES");
  EXPECT_FALSE(plat::FileExists("C:\\NIV\\uninst.inf"));
  // root.txt, a member of base.zip, was not written before the cancel.
  EXPECT_FALSE(plat::FileExists("C:\\NIV\\root.txt"));
}

TEST_F(CopyStage, MakeDirStructRemovesWhatStoodThereAndMakesTheSixDirectories) {
  ASSERT_TRUE(plat::CreateDir(kInstallPath));
  ASSERT_TRUE(plat::CreateDir("C:\\NIV\\old"));
  plat::TFileStream("C:\\NIV\\old\\f.txt", plat::fmCreate).WriteBuffer("x", 1);
  ASSERT_TRUE(plat::FileSetAttr("C:\\NIV\\old\\f.txt", plat::faReadOnly));
  // The read-only file inside the old subdirectory does not stop the removal of what stood in
  // C:\NIV.
  ASSERT_TRUE(MAKEDIRSTRUCT(run_, kInstallPath));
  EXPECT_FALSE(plat::DirectoryExists("C:\\NIV\\old"));
  // kStandardSubdirectories holds the six names appended to the install path; the log shows them
  // as SYSTEM, USER, DATA, EXE, SOURCE and SUBSYS.
  for (const char* sub : kStandardSubdirectories)
    EXPECT_TRUE(plat::DirectoryExists(std::string(kInstallPath) + sub)) << sub;
  const std::vector<std::string> log = Log();
  EXPECT_EQ(log.front(), " IN funtion MAKEDIRSTRUCT");
  // The last eight lines are the install directory, its six subdirectories in order, and the exit
  // line. The subdirectory lines join the path and "was" without a blank.
  EXPECT_EQ(std::vector<std::string>(log.end() - 8, log.end()),
            (std::vector<std::string>{
                " directory C:\\NIV created", " directory C:\\NIV\\SYSTEMwas created",
                " directory C:\\NIV\\USERwas created", " directory C:\\NIV\\DATAwas created",
                " directory C:\\NIV\\EXEwas created", " directory C:\\NIV\\SOURCEwas created",
                " directory C:\\NIV\\SUBSYSwas created", " OUT funtion MAKEDIRSTRUCT"}));
  // An existing directory: no step before it is made, then 20 for it and for each below it.
  EXPECT_EQ(run_.Positions(), (std::vector<int32_t>{0, 20, 40, 60, 80, 100, 120, 140}));
  EXPECT_EQ(run_.reports.back().message, "Creation of structure of the directories");

  // A new one moves by 20 first; one that cannot be made is said and nothing stays.
  TearDown();
  SetUp();
  ASSERT_TRUE(MAKEDIRSTRUCT(run_, kInstallPath));
  // In a fresh machine C:\NIV is new, so its creation also counts 20: eight reports from 20 to
  // 160.
  EXPECT_EQ(run_.Positions(), (std::vector<int32_t>{20, 40, 60, 80, 100, 120, 140, 160}));
  plat::TFileStream("C:\\file.txt", plat::fmCreate).WriteBuffer("x", 1);
  // A path under a file cannot be made: one box names it, and the file stays.
  EXPECT_FALSE(MAKEDIRSTRUCT(run_, "C:\\file.txt\\NIV"));
  EXPECT_EQ(Boxes(),
            std::vector<std::string>{"error of creation of the directory C:\\file.txt\\NIV"});
  EXPECT_TRUE(plat::FileExists("C:\\file.txt"));
}

// A fixture for DELCOMPFILES that writes an inventory, plain files, and the install path under
// kSystemKey in HKEY_LOCAL_MACHINE, where the deletion finds its directory.
class DeleteFiles : public CopyStage {
 protected:
  void Inventory(const std::string& text) {
    plat::TFileStream("C:\\NIV\\uninst.inf", plat::fmCreate)
        .WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
  }
  static void Put(const std::string& path) {
    plat::TFileStream(path, plat::fmCreate).WriteBuffer("x", 1);
  }
  void Recorded(const std::string& path) {
    plat::TRegistry reg;
    reg.SetRootKey(plat::HKEY_LOCAL_MACHINE);
    ASSERT_TRUE(reg.OpenKey(kSystemKey, true));
    reg.WriteString("Path", path);
  }
};

TEST_F(DeleteFiles, OnlyArchivesNoLongerUsedLoseTheirFilesAndOnlyBelowTheInstallDirectory) {
  Recorded(kInstallPath);
  ASSERT_TRUE(plat::CreateDir(kInstallPath));
  ASSERT_TRUE(plat::CreateDir("C:\\NIV\\sub"));
  // Besides files below C:\NIV, the inventory names one file beside it, one whose ".." steps climb
  // out of it, one under C:\NIVX and one that does not exist; only b.txt and h.txt may go.
  for (const char* f : {"C:\\NIV\\b.txt", "C:\\NIV\\sub\\h.txt", "C:\\NIV\\s.txt", "C:\\keep.txt",
                        "C:\\NIV\\sub\\..\\..\\keep2.txt"})
    Put(f);
  // Read-only and hidden attributes do not keep h.txt from being deleted.
  ASSERT_TRUE(plat::FileSetAttr("C:\\NIV\\sub\\h.txt", plat::faReadOnly | plat::faHidden));
  Inventory(
      "IDF-CPS-text\r\n\r\n"
      "[base.zip]\r\nUsesCount=1\r\nC:\\NIV\\b.txt=\r\nC:\\NIV\\sub\\h.txt=\r\n"
      "C:\\NIV\\gone.txt=\r\nC:\\keep.txt=\r\nC:\\NIV\\sub\\..\\..\\keep2.txt=\r\n"
      "C:\\NIVX\\k.txt=\r\n"
      "[shared.zip]\r\nUsesCount=2\r\nC:\\NIV\\s.txt=\r\n");
  // Base goes: base.zip is no longer used, shared.zip still by Tools.
  TArchiveList remove;
  AddArchive(remove, "base.zip", loaded_.Node(1).Info);
  // Given in upper case, SHARED.ZIP still matches the shared.zip section.
  AddArchive(remove, "SHARED.ZIP", loaded_.Node(1).Info);
  DELCOMPFILES(run_, remove);
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  for (const char* gone : {"C:\\NIV\\b.txt", "C:\\NIV\\sub\\h.txt"})
    EXPECT_FALSE(plat::FileExists(gone)) << gone;
  for (const char* kept : {"C:\\NIV\\s.txt", "C:\\keep.txt", "C:\\keep2.txt"})
    EXPECT_TRUE(plat::FileExists(kept)) << kept;
  // Only files are deleted; the emptied sub directory stays.
  EXPECT_TRUE(plat::DirectoryExists("C:\\NIV\\sub"));
  // base.zip leaves the inventory entirely, while shared.zip drops from 2 users to 1 and keeps its
  // file line.
  EXPECT_EQ(HostBytes("C:\\NIV\\uninst.inf"),
            "IDF-CPS-text\r\n\r\n[shared.zip]\r\nUsesCount=1\r\nC:\\NIV\\s.txt=\r\n");
  EXPECT_EQ(Log().front(), " IN procedure DELCOMPFILES");
  EXPECT_EQ(Log().back(), " OUT procedure DELCOMPFILES");

  // Without registry use nothing happens; an inventory that cannot be read is said.
  TearDown();
  SetUp();
  // With UseRegistry false the procedure writes nothing at all, not even its entry line.
  UseRegistry = false;
  DELCOMPFILES(run_, remove);
  EXPECT_EQ(Log(), std::vector<std::string>{});
  UseRegistry = true;
  Recorded(kInstallPath);
  DELCOMPFILES(run_, remove);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"error of reading uninst.inf"});
}

TEST(MemberPaths, AreWhereTheReaderPutsThemOrNothing) {
  // MemberFilePath joins a member's directory and name into a path starting with a backslash,
  // dropping any drive prefix. It gives nothing for an empty name (a directory entry), for a ".."
  // component or name, for a component such as ". ." and for a component holding a colon.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"", "root.txt", "\\root.txt"},
      {"dir\\", "f.txt", "\\dir\\f.txt"},
      {"\\lead\\", "l.txt", "\\lead\\l.txt"},
      {"C:\\abs\\", "a.txt", "\\abs\\a.txt"},
      {"dir\\", "", ""},
      {"..\\", "up.txt", ""},
      {"a\\. .\\", "up.txt", ""},
      {"", "..", ""},
      {"a\\b:c\\", "s.txt", ""},
  };
  for (const auto& [path, name, expected] : cases)
    EXPECT_EQ(MemberFilePath(path, name), expected) << path << name;
  // LiesBelow compares regardless of case and needs a backslash right after the base, so C:\NIVX
  // is not below C:\NIV. It refuses a path that climbs with ".." or names the base itself, and it
  // is false for an empty base.
  EXPECT_TRUE(LiesBelow("C:\\NIV\\a\\b.txt", "C:\\NIV"));
  EXPECT_TRUE(LiesBelow("c:\\niv\\b.txt", "C:\\NIV"));
  EXPECT_FALSE(LiesBelow("C:\\NIVX\\b.txt", "C:\\NIV"));
  EXPECT_FALSE(LiesBelow("C:\\NIV\\..\\b.txt", "C:\\NIV"));
  EXPECT_FALSE(LiesBelow("C:\\NIV\\", "C:\\NIV"));
  EXPECT_FALSE(LiesBelow("C:\\b.txt", ""));
}

}  // namespace
}  // namespace niv
