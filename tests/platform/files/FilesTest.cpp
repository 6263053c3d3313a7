/*
 * Tests the file layer that maps drive-letter paths such as "C:\\x" onto host folders owned by the
 * FilesMachine fixture. The tests mostly go through the calls a program would make: streams,
 * attributes, searches, folders, copy, rename, times and drive queries. Where it matters, they
 * also check the host directly with std::filesystem. A failing call returns false or throws, and
 * LastError then holds the reason, so each LastError check must follow the call it is about with
 * nothing in between. Drive(letter) names a drive's host folder for edits made on the host, and
 * EditConfig adds or changes drives for the rest of a test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <vector>

#include "FilesMachine.h"
#include "platform/Exceptions.h"
#include "platform/Text.h"
#include "platform/sim/FileAttributes.h"

namespace {

using namespace plat;
namespace fs = std::filesystem;

// Adds two helpers to the fixture: one turns a create into a yes/no answer, the other collects the
// result of a search.
class FilesTest : public niv::testing::FilesMachine {
 protected:
  // Whether a create of the file succeeds; LastError tells why not.
  static bool Writes(const std::string& path) {
    // Writes is static so the captureless lambdas in the CD-ROM test can call it; only
    // EStreamError becomes false, and any other exception still reaches the test.
    try {
      Write(path, "x");
      return true;
    } catch (const EStreamError&) {
      return false;
    }
  }
  // Collects every name a FindFirst/FindNext walk yields and sorts them, so cases compare against
  // a fixed list whatever order the layer returns entries in.
  std::vector<std::string> Search(const std::string& mask, uint32_t attr) {
    std::vector<std::string> names;
    TSearchRec rec;
    // The walk stops at the first nonzero result, which is an error code such as
    // ERROR_NO_MORE_FILES, so a FindFirst that finds nothing gives an empty list.
    for (int r = FindFirst(mask, attr, rec); r == 0; r = FindNext(rec)) names.push_back(rec.Name);
    // FindClose is called even when FindFirst found nothing.
    FindClose(rec);
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Each way of changing a file must fail while it is read-only, also for root, and work again
// once the attribute is cleared.
TEST_F(FilesTest, ReadOnlyFilesAreNeitherWrittenReplacedNorDeleted) {
  // Each case tries one kind of change and reports whether it worked; the lambdas capture nothing,
  // so they convert to plain function pointers.
  struct Case {
    const char* what;
    bool (*change)();
  } cases[] = {
      {"open for writing",
       [] {
         try {
           // Opening for writing alone must be refused; when it succeeds, the stream closes at the
           // end of the try block.
           TFileStream f("C:\\ro.txt", fmOpenWrite);
           return true;
         } catch (const EFOpenError&) {
           return false;
         }
       }},
      {"create over it",
       [] {
         try {
           TFileStream f("C:\\ro.txt", fmCreate);
           return true;
         } catch (const EFCreateError&) {
           return false;
         }
       }},
      {"copy over it", [] { return FileCopy("C:\\src.txt", "C:\\ro.txt", false); }},
      {"set its time", [] { return FileSetModTime("C:\\ro.txt", FileTimeNow()); }},
      {"delete it", [] { return FileDelete("C:\\ro.txt"); }},
  };
  // Copy source for the copy case, written once because no case changes it.
  Write("C:\\src.txt", "new");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // On the first pass the file does not exist yet, so this call fails and its result is ignored;
    // later passes clear the attribute so the rewrite below can succeed.
    FileSetAttr("C:\\ro.txt", faNormal);
    // Restores "old" after an earlier case replaced the contents, for example the copy case leaves
    // "new".
    Write("C:\\ro.txt", "old");
    ASSERT_TRUE(FileSetAttr("C:\\ro.txt", faReadOnly));
    // A refused change must leave the contents as they were and report access denied.
    EXPECT_FALSE(c.change());
    EXPECT_EQ(LastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(Read("C:\\ro.txt"), "old");
    // The same change must succeed once the attribute is cleared, which shows the refusal came
    // from the attribute and not from the path.
    ASSERT_TRUE(FileSetAttr("C:\\ro.txt", faNormal));
    EXPECT_TRUE(c.change());
  }
  // The read-write open must throw; FAIL() catches the case where it does not, and the caught
  // exception's message text is pinned exactly.
  try {
    FileSetAttr("C:\\src.txt", faReadOnly);
    TFileStream f("C:\\src.txt", fmOpenReadWrite);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_EQ(e.Message(), "Cannot open file \"C:\\src.txt\". Access is denied.");
  }
}

TEST_F(FilesTest, AttributesLastAcrossProcesses) {
  Write("C:\\a.txt", "x");
  // A newly written file carries only the archive attribute, and a new folder only the directory
  // attribute.
  EXPECT_EQ(FileGetAttr("C:\\a.txt"), faArchive);
  ASSERT_TRUE(CreateDir("C:\\Dir"));
  EXPECT_EQ(FileGetAttr("C:\\Dir"), faDirectory);
  ASSERT_TRUE(FileSetAttr("C:\\a.txt", faReadOnly | faHidden | faSysFile));
  pid_t child = fork();
  if (child == 0) {
    // The child reports through its exit status because a gtest failure inside it would not reach
    // the parent's results; it also looks the name up in upper case.
    bool ok = FileGetAttr("C:\\A.TXT") == (faReadOnly | faHidden | faSysFile) &&
              !FileDelete("C:\\a.txt") && LastError() == ERROR_ACCESS_DENIED;
    // _exit skips the atexit handlers and static destructors copied from the parent, so the child
    // ends without running gtest's teardown.
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // A missing path yields kInvalidAttributes and sets ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(FileGetAttr("C:\\missing"), kInvalidAttributes);
  EXPECT_EQ(LastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FilesTest, SearchesTakeAMaskAndAnAttributeFilter) {
  ASSERT_TRUE(CreateDir("C:\\S"));
  ASSERT_TRUE(CreateDir("C:\\S\\Sub.dir"));
  Write("C:\\S\\plain.txt", "1");
  Write("C:\\S\\README", "22");
  Write("C:\\S\\hidden.txt", "");
  Write("C:\\S\\system.dll", "");
  Write("C:\\S\\ro.txt", "");
  FileSetAttr("C:\\S\\hidden.txt", faHidden);
  FileSetAttr("C:\\S\\system.dll", faSysFile);
  FileSetAttr("C:\\S\\ro.txt", faReadOnly);
  using V = std::vector<std::string>;
  // With filter 0, only entries without the hidden, system or directory attributes are listed,
  // read-only files included. Each bit in attr admits entries carrying that attribute, and only
  // filters that admit folders yield "." and "..". "*." matches only names with no extension, and
  // names match in any case but are listed in their stored case.
  struct Case {
    const char* mask;
    uint32_t attr;
    V names;
  } cases[] = {
      {"C:\\S\\*.*", faAnyFile,
       V{".", "..", "README", "Sub.dir", "hidden.txt", "plain.txt", "ro.txt", "system.dll"}},
      {"C:\\S\\*.*", 0, V{"README", "plain.txt", "ro.txt"}},
      {"C:\\S\\*", faReadOnly, V{"README", "plain.txt", "ro.txt"}},
      {"C:\\S\\*.txt", faHidden, V{"hidden.txt", "plain.txt", "ro.txt"}},
      {"C:\\S\\*", faDirectory, V{".", "..", "README", "Sub.dir", "plain.txt", "ro.txt"}},
      {"C:\\S\\*.", 0, V{"README"}},
      {"C:\\S\\p?ain.*", 0, V{"plain.txt"}},
      {"C:\\S\\PLAIN.TXT", 0, V{"plain.txt"}},
      {"C:\\S\\*.dll", faSysFile, V{"system.dll"}},
      {"C:\\S\\*.dll", 0, V{}},
      {"C:\\S\\nothing*", faAnyFile, V{}},
  };
  for (const Case& c : cases) EXPECT_EQ(Search(c.mask, c.attr), c.names) << c.mask;

  TSearchRec rec;
  // A mask without wildcards finds README in any case; its size is 2 because it holds "22".
  ASSERT_EQ(FindFirst("C:\\S\\readme", 0, rec), 0);
  EXPECT_EQ(rec.Size, 2);
  EXPECT_EQ(rec.Attr, faArchive);
  EXPECT_NE(rec.Time, 0u);
  // After the only match, FindNext returns ERROR_NO_MORE_FILES, whereas a FindFirst with no match
  // returns ERROR_FILE_NOT_FOUND and one in a missing folder ERROR_PATH_NOT_FOUND.
  EXPECT_EQ(FindNext(rec), static_cast<int>(ERROR_NO_MORE_FILES));
  FindClose(rec);
  EXPECT_EQ(FindFirst("C:\\S\\none*", faAnyFile, rec), static_cast<int>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(FindFirst("C:\\NoDir\\*", faAnyFile, rec), static_cast<int>(ERROR_PATH_NOT_FOUND));
  // The drive root has no "." and "..".
  EXPECT_EQ(Search("C:\\*", faDirectory), (V{"S", "WINDOWS"}));
}

// "a?" matches "a" because "?" may match nothing at the end, "x.*" matches a bare "x", "*.*"
// matches names without a dot, and "*." matches only names that have no extension.
TEST_F(FilesTest, MaskMatching) {
  struct Case {
    const char* name;
    const char* mask;
    bool match;
  } cases[] = {
      {"a.txt", "*.*", true},
      {"noext", "*.*", true},
      {"noext", "*.", true},
      {"a.txt", "*.", false},
      {"A.TXT", "a.t?t", true},
      {"ab", "a?", true},
      {"a", "a?", true},
      {"abc", "a?", false},
      {"x.tar.gz", "*.gz", true},
      {"x.tar.gz", "x.*", true},
      {"x", "x.*", true},
      {"setup.idf", "SETUP.IDF", true},
      {"setup.idf", "setup", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " ~ " << c.mask;
}

TEST_F(FilesTest, FoldersAreMadeOneAtATimeAndRemovedOnlyWhenEmpty) {
  // CreateDir makes one level at a time, so a missing parent gives ERROR_PATH_NOT_FOUND.
  EXPECT_FALSE(CreateDir("C:\\A\\B"));
  EXPECT_EQ(LastError(), ERROR_PATH_NOT_FOUND);
  ASSERT_TRUE(CreateDir("C:\\A"));
  // The name is already taken in another case, so the create counts as a duplicate.
  EXPECT_FALSE(CreateDir("c:\\a"));
  EXPECT_EQ(LastError(), ERROR_ALREADY_EXISTS);
  ASSERT_TRUE(CreateDir("C:\\A\\B"));
  Write("C:\\A\\B\\f", "x");
  EXPECT_FALSE(RemoveDir("C:\\A"));
  EXPECT_EQ(LastError(), ERROR_DIR_NOT_EMPTY);
  // RemoveDir does not delete a file, and FileDelete does not delete a folder; the latter fails
  // with access denied.
  EXPECT_FALSE(RemoveDir("C:\\A\\B\\f"));
  EXPECT_FALSE(FileDelete("C:\\A\\B"));
  EXPECT_EQ(LastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(FileDelete("C:\\A\\B\\F"));
  EXPECT_TRUE(RemoveDir("C:\\a\\b"));
  EXPECT_TRUE(RemoveDir("C:\\A"));
  EXPECT_FALSE(DirectoryExists("C:\\A"));
  // Both "C:\\" and a bare "c:" name the drive root, which RemoveDir refuses.
  EXPECT_TRUE(DirectoryExists("C:\\"));
  EXPECT_TRUE(DirectoryExists("c:"));
  EXPECT_FALSE(RemoveDir("C:\\"));
  EXPECT_FALSE(FileDelete("C:\\missing"));
  EXPECT_EQ(LastError(), ERROR_FILE_NOT_FOUND);
  // A missing parent gives ERROR_PATH_NOT_FOUND rather than ERROR_FILE_NOT_FOUND.
  EXPECT_FALSE(FileDelete("C:\\missing\\x"));
  EXPECT_EQ(LastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(FilesTest, CopyAndRename) {
  Write("C:\\a.txt", "payload");
  // DOS fields: year counted from 1980 (20 gives 2000), month 3, day 4, hour 5. The old time makes
  // it plain that the copy's time came from the source.
  FileTime old = DosDateTimeToFileTime((20u << 25) | (3u << 21) | (4u << 16) | (5u << 11));
  ASSERT_TRUE(FileSetModTime("C:\\a.txt", old));
  ASSERT_TRUE(FileSetAttr("C:\\a.txt", faHidden | faArchive));
  // With true, the copy fails if the target exists, as the second copy below shows; the copy
  // carries the attributes and modification time along.
  ASSERT_TRUE(FileCopy("C:\\a.txt", "C:\\b.txt", true));
  EXPECT_EQ(Read("C:\\b.txt"), "payload");
  EXPECT_EQ(FileGetAttr("C:\\b.txt"), faHidden | faArchive);
  FileTime t = 0;
  ASSERT_TRUE(FileGetModTime("C:\\b.txt", t));
  EXPECT_EQ(t, old);
  EXPECT_FALSE(FileCopy("C:\\a.txt", "C:\\B.TXT", true));
  EXPECT_EQ(LastError(), ERROR_FILE_EXISTS);
  // A failed copy from a missing source leaves no target behind.
  EXPECT_FALSE(FileCopy("C:\\none.txt", "C:\\c.txt", false));
  EXPECT_EQ(LastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(FileExists("C:\\c.txt"));

  // Rename never replaces an existing target; it reports ERROR_ALREADY_EXISTS, not the
  // ERROR_FILE_EXISTS that copy gives.
  EXPECT_FALSE(FileRename("C:\\a.txt", "C:\\b.txt"));
  EXPECT_EQ(LastError(), ERROR_ALREADY_EXISTS);
  ASSERT_TRUE(FileRename("C:\\a.txt", "C:\\WINDOWS\\moved.txt"));
  EXPECT_FALSE(FileExists("C:\\a.txt"));
  EXPECT_EQ(Read("C:\\windows\\MOVED.TXT"), "payload");
  ASSERT_TRUE(FileRename("C:\\windows\\moved.txt", "C:\\windows\\Moved.TXT"));  // case only
  // faHidden is needed in the filter because the file kept its hidden attribute through the move;
  // the listing shows the case set by the last rename.
  EXPECT_EQ(Search("C:\\WINDOWS\\m*", faHidden), std::vector<std::string>{"Moved.TXT"});
}

// A create-new never empties a file that exists, whatever the case of its name.
TEST_F(FilesTest, CreateNewLeavesAnExistingFileAlone) {
  {
    // The block closes the stream before the second create is tried.
    TFileStream f("C:\\new.log", fmCreateNew);
    f.WriteBuffer("first", 5);
  }
  try {
    // A name that differs only in case still counts as existing.
    TFileStream again("C:\\NEW.LOG", fmCreateNew);
    FAIL() << "a second create-new succeeded";
  } catch (const EFCreateError&) {
    EXPECT_EQ(LastError(), ERROR_FILE_EXISTS);
  }
  EXPECT_EQ(Read("C:\\new.log"), "first");
}

// A create over an existing file empties that file: it keeps its short names (generated or
// stored), a handle that has it open sees the new contents, a host link stays a link, and the
// file has the archive attribute alone afterwards.
TEST_F(FilesTest, CreateOverAnExistingFileEmptiesThatFile) {
  // Two long names with the same prefix get the short names ~1 and ~2 in the order they were made.
  Write("C:\\long name one.txt", "old contents");
  Write("C:\\long name two.txt", "old contents");
  EXPECT_EQ(ShortPathName("C:\\long name two.txt"), "C:\\LONGNA~2.TXT");  // stored from now on
  // One file has its attributes cleared first, so a create is tried both over a cleared file and
  // over one still carrying archive; either way it leaves only faArchive.
  ASSERT_TRUE(FileSetAttr("C:\\long name one.txt", faNormal));
  for (const char* name : {"C:\\long name one.txt", "C:\\long name two.txt"}) {
    Write(name, "new");
    EXPECT_EQ(Read(name), "new");
    EXPECT_EQ(FileGetAttr(name), faArchive);
  }
  // Both short names survive the rewrite: the generated one and the stored one.
  EXPECT_EQ(ShortPathName("C:\\long name one.txt"), "C:\\LONGNA~1.TXT");
  EXPECT_EQ(ShortPathName("C:\\long name two.txt"), "C:\\LONGNA~2.TXT");

  {
    // This handle stays open across the create and reads from position 0, so reading "seen" shows
    // the same file was emptied in place rather than replaced by a new one.
    TFileStream other("C:\\long name one.txt", fmOpenRead | fmShareDenyNone);
    Write("C:\\long name one.txt", "seen", fmCreate | fmShareDenyNone);
    std::string seen(4, '\0');
    EXPECT_EQ(other.Read(seen.data(), 4), 4);
    EXPECT_EQ(seen, "seen");
  }

  // The link is made on the host; writing through it must rewrite the target and leave link.txt a
  // symlink.
  fs::create_symlink(Drive('C') + "/long name two.txt", Drive('C') + "/link.txt");
  Write("C:\\link.txt", "through the link");
  EXPECT_TRUE(fs::is_symlink(Drive('C') + "/link.txt"));
  EXPECT_EQ(Read("C:\\long name two.txt"), "through the link");
}

TEST_F(FilesTest, TimesAndSizes) {
  Write("C:\\t.bin", std::string(1000, 'x'));
  // The size lookup ignores case and returns -1 for a missing file.
  EXPECT_EQ(FileSizeOf("C:\\T.BIN"), 1000);
  EXPECT_EQ(FileSizeOf("C:\\none"), -1);
  // DOS fields: 2006 (26 after 1980), December 31, 23:59:58, with seconds in two-second units (29
  // gives 58). The round trip checks that no field is lost or shifted at its top values.
  DosDateTime dos = (26u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;
  FileTime ft = DosDateTimeToFileTime(dos);
  EXPECT_EQ(FileTimeToDosDateTime(ft), dos);
  {
    // The block closes the writing handle before the time is read back.
    TFileStream f("C:\\t.bin", fmOpenReadWrite);
    ASSERT_TRUE(f.SetModTime(ft));
  }
  FileTime back = 0;
  ASSERT_TRUE(FileGetModTime("C:\\t.bin", back));
  EXPECT_EQ(back, ft);
  TFileStream reader("C:\\t.bin", fmOpenRead | fmShareDenyNone);
  EXPECT_FALSE(reader.SetModTime(ft));  // a read-only handle cannot
  // The current time must be later than the 2006 stamp.
  EXPECT_GT(FileTimeNow(), ft);
}

TEST_F(FilesTest, ShortNamesAreStableAndUnique) {
  ASSERT_TRUE(CreateDir("C:\\Program Files"));
  ASSERT_TRUE(CreateDir("C:\\Program Data"));
  Write("C:\\Program Files\\readme.first.txt", "");
  Write("C:\\Program Files\\short.txt", "");
  // Input in any case is accepted, and each part of the path maps to its own short name: PROGRA~1
  // for the first folder made, README~1.TXT for the name with two dots.
  EXPECT_EQ(ShortPathName("c:\\program files\\README.FIRST.TXT"), "C:\\PROGRA~1\\README~1.TXT");
  EXPECT_EQ(ShortPathName("C:\\Program Data"), "C:\\PROGRA~2");
  // A name already valid as a short name stays as it is, in its stored case.
  EXPECT_EQ(ShortPathName("C:\\Program Files\\short.txt"), "C:\\PROGRA~1\\short.txt");
  // A missing path gives an empty string.
  EXPECT_EQ(ShortPathName("C:\\none"), "");
  // Removing the first one does not rename the second.
  ASSERT_TRUE(FileDelete("C:\\Program Files\\readme.first.txt"));
  ASSERT_TRUE(FileDelete("C:\\Program Files\\short.txt"));
  ASSERT_TRUE(RemoveDir("C:\\Program Files"));
  EXPECT_EQ(ShortPathName("C:\\Program Data"), "C:\\PROGRA~2");
  TSearchRec rec;
  // The search record carries the short name as well.
  ASSERT_EQ(FindFirst("C:\\Program*", faDirectory, rec), 0);
  EXPECT_EQ(rec.ShortName, "PROGRA~2");
  FindClose(rec);
  // Names put in by host tools get theirs in name order.
  fs::create_directory(Drive('C') + "/Long Name B");
  fs::create_directory(Drive('C') + "/Long Name A");
  // The host made B before A, yet the numbers follow name order.
  EXPECT_EQ(ShortPathName("C:\\Long Name A"), "C:\\LONGNA~1");
  EXPECT_EQ(ShortPathName("C:\\Long Name B"), "C:\\LONGNA~2");
}

// Short names are taken wherever a path is: opening, testing, searching, changing folders, and
// for names put in by host tools too, whose generated short name is stored once a program has
// used it.
TEST_F(FilesTest, ShortNamesResolveWhereverAPathIsTaken) {
  ASSERT_TRUE(CreateDir("C:\\Program Files"));
  Write("C:\\Program Files\\readme.first.txt", "first");
  Write("C:\\longfilename.txt", "long");
  // This folder and file come from the host and have no stored short names yet.
  fs::create_directory(Drive('C') + "/Host Folder");
  std::ofstream(Drive('C') + "/Host Folder/host file.txt") << "host";
  EXPECT_EQ(Read("C:\\LONGFI~1.TXT"), "long");
  EXPECT_EQ(Read("c:\\progra~1\\readme~1.txt"), "first");
  EXPECT_TRUE(FileExists("C:\\PROGRA~1\\README~1.TXT"));
  EXPECT_TRUE(DirectoryExists("C:\\PROGRA~1"));
  EXPECT_EQ(Search("C:\\PROGRA~1\\*.txt", faAnyFile), std::vector<std::string>{"readme.first.txt"});
  EXPECT_EQ(Read("C:\\HOSTFO~1\\HOSTFI~1.TXT"), "host");
  // Reading through the generated short name stored the folder's short name on the host.
  EXPECT_EQ(sim::ReadStoredShortName(Drive('C') + "/Host Folder"), "HOSTFO~1");
  ASSERT_TRUE(SetCurrentDir("C:\\PROGRA~1"));
  EXPECT_EQ(Read("README~1.TXT"), "first");
  ASSERT_TRUE(SetCurrentDir("C:\\"));
  Write("C:\\PROGRA~1\\README~1.TXT", "changed");  // the same file, not a new one
  EXPECT_EQ(Read("C:\\Program Files\\readme.first.txt"), "changed");
  // The listing shows the file once, under its long name, with no extra README~1.TXT entry.
  EXPECT_EQ(Search("C:\\Program Files\\*", faAnyFile),
            (std::vector<std::string>{".", "..", "readme.first.txt"}));
  // A short name counts as an existing name for CreateDir.
  EXPECT_FALSE(CreateDir("C:\\PROGRA~1"));
  EXPECT_EQ(LastError(), ERROR_ALREADY_EXISTS);
  ASSERT_TRUE(FileRename("C:\\LONGFI~1.TXT", "C:\\renamed.txt"));
  EXPECT_EQ(Read("C:\\renamed.txt"), "long");
  EXPECT_FALSE(FileExists("C:\\LONGFI~1.TXT"));  // the short name went with the long one
  EXPECT_EQ(LastError(), ERROR_FILE_NOT_FOUND);
}

// A CD-ROM is read-only whatever drive letter leads into its folder: through a link on another
// drive, or a drive folder that lies inside another drive's folder. The host folder is writable,
// so only the layer's rule stands between a program and it.
TEST_F(FilesTest, CdRomIsReadOnlyWhateverLetterLeadsThere) {
  // E: is a CD-ROM on the cd folder, and F: reuses d, so it is also a CD-ROM, whose folder lies
  // inside C:'s folder as C:\\image.
  const std::string cd = root_ + "/cd";
  fs::create_directories(cd + "/Disk");
  std::ofstream(cd + "/Disk/data.zip") << "zip";
  fs::create_directories(Drive('C') + "/image");
  EditConfig([&](sim::MachineConfig& c) {
    sim::MachineDrive d;
    d.letter = 'E';
    d.type = DRIVE_CDROM;
    d.hostDir = cd;
    c.drives.push_back(d);
    d.letter = 'F';
    d.hostDir = Drive('C') + "/image";
    c.drives.push_back(d);
  });
  // Host links from C: into the CD folder: one to the folder, one to the file.
  fs::create_directory_symlink(cd, Drive('C') + "/toE");
  fs::create_symlink(cd + "/Disk/data.zip", Drive('C') + "/data link.zip");
  Write("C:\\mine.txt", "mine");
  EXPECT_EQ(Read("C:\\toE\\Disk\\data.zip"), "zip");

  struct Change {
    const char* what;
    std::function<bool()> attempt;
  };
  const Change changes[] = {
      {"create through a link", [] { return Writes("C:\\toE\\new.txt"); }},
      {"replace through a link", [] { return Writes("C:\\toE\\Disk\\data.zip"); }},
      {"write through a file link", [] { return Writes("C:\\data link.zip"); }},
      {"create in a nested drive folder", [] { return Writes("C:\\image\\new.txt"); }},
      {"folder through a link", [] { return CreateDir("C:\\toE\\New"); }},
      {"delete through a link", [] { return FileDelete("C:\\toE\\Disk\\data.zip"); }},
      {"attributes through a file link", [] { return FileSetAttr("C:\\data link.zip", faHidden); }},
      {"move in through a link", [] { return FileRename("C:\\mine.txt", "C:\\toE\\mine.txt"); }},
      {"copy in through a link", [] { return FileCopy("C:\\mine.txt", "C:\\toE\\m.txt", false); }},
      {"remove a folder through a link", [] { return RemoveDir("C:\\toE\\Disk"); }},
  };
  // Each attempt must fail with access denied, whichever path led there.
  for (const Change& change : changes) {
    EXPECT_FALSE(change.attempt()) << change.what;
    EXPECT_EQ(LastError(), ERROR_ACCESS_DENIED) << change.what;
  }
  // Afterwards the CD folder holds exactly its two original entries and image is still empty, so
  // no attempt left a partial change.
  std::vector<std::string> onDisk;
  for (const auto& entry : fs::recursive_directory_iterator(cd)) onDisk.push_back(entry.path());
  EXPECT_EQ(onDisk, (std::vector<std::string>{cd + "/Disk", cd + "/Disk/data.zip"}));
  EXPECT_TRUE(fs::is_empty(Drive('C') + "/image"));
  EXPECT_EQ(Read("C:\\toE\\Disk\\data.zip"), "zip");
  EXPECT_TRUE(Writes("C:\\elsewhere.txt"));  // the rest of C: is written as ever
}

TEST_F(FilesTest, DrivesFromMachineIni) {
  std::string cd = root_ + "/cd";
  fs::create_directories(cd + "/Disk");
  std::ofstream(cd + "/Disk/data.zip") << "zip";
  // Host permissions remove write access and are restored at the end of the test.
  fs::permissions(cd + "/Disk/data.zip", fs::perms::owner_read | fs::perms::group_read);
  fs::permissions(cd + "/Disk", fs::perms::owner_read | fs::perms::owner_exec);
  fs::permissions(cd, fs::perms::owner_read | fs::perms::owner_exec);
  EditConfig([&](sim::MachineConfig& c) {
    c.drives[0].freeK = 5000000;  // about 4.8 GB
    c.drives[0].label = "SYSTEM";
    sim::MachineDrive d;
    d.letter = 'E';
    d.type = DRIVE_CDROM;
    d.label = "DIST";
    d.hostDir = cd;
    c.drives.push_back(d);
    d.letter = 'A';
    d.type = DRIVE_REMOVABLE;
    // A: is removable, and this test never creates its host folder; the layer reports that as
    // ERROR_NOT_READY.
    d.hostDir = root_ + "/no-disk";
    c.drives.push_back(d);
  });
  // Bit n stands for the nth letter from A: A, C and E give bits 0, 2 and 4, and the not-ready A:
  // still counts.
  EXPECT_EQ(LogicalDrives(), (1u << 0) | (1u << 2) | (1u << 4));
  EXPECT_EQ(DriveType("C:\\"), DRIVE_FIXED);
  EXPECT_EQ(DriveType("e:"), DRIVE_CDROM);
  EXPECT_EQ(DriveType("A:\\"), DRIVE_REMOVABLE);
  EXPECT_EQ(DriveType("Q:\\"), DRIVE_NO_ROOT_DIR);
  std::string label;
  uint32_t serial = 0;
  ASSERT_TRUE(VolumeInformation("E:\\", label, serial));
  EXPECT_EQ(label, "DIST");
  EXPECT_FALSE(VolumeInformation("A:\\", label, serial));
  EXPECT_EQ(LastError(), ERROR_NOT_READY);

  uint64_t free = 0, total = 0, totalFree = 0;
  ASSERT_TRUE(DiskFreeSpaceEx("C:\\WINDOWS", free, total, totalFree));
  // freeK is in units of 1024 bytes: 5000000 * 1024.
  EXPECT_EQ(free, 5000000ull * 1024);
  uint32_t spc = 0, bps = 0, freeClusters = 0, clusters = 0;
  ASSERT_TRUE(DiskFreeSpace("C:\\", spc, bps, freeClusters, clusters));
  EXPECT_LT(uint64_t{spc} * bps * freeClusters, 0x80000000ull);  // the old query caps at 2 GB
  // The lower bound shows the larger free space is clamped just under 2 GB rather than wrapped or
  // shrunk.
  EXPECT_GT(uint64_t{spc} * bps * freeClusters, 0x7F000000ull);

  // The read-only host folder reads as a CD: files read, nothing is written.
  EXPECT_EQ(Read("E:\\DISK\\Data.Zip"), "zip");
  EXPECT_TRUE(FileGetAttr("E:\\Disk\\data.zip") & faReadOnly);
  EXPECT_THROW(TFileStream("E:\\Disk\\new.txt", fmCreate), EFCreateError);
  EXPECT_FALSE(CreateDir("E:\\New"));
  EXPECT_EQ(LastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(FileExists("A:\\x"));
  EXPECT_EQ(LastError(), ERROR_NOT_READY);
  fs::permissions(cd, fs::perms::owner_all);
  fs::permissions(cd + "/Disk", fs::perms::owner_all);
}

}  // namespace
