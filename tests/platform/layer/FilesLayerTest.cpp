// Files, folders, attributes, searches, short names, times, paths, drives and code pages, on both
// back ends.
#include <algorithm>
#include <vector>

#include "LayerTest.h"
#include "platform/Paths.h"
#include "platform/Resources.h"
#include "platform/System.h"
#include "platform/Text.h"

namespace layertest {
namespace {

using namespace plat;
using Names = std::vector<std::string>;

class FilesLayer : public LayerTest {
 protected:
  // Collects every name FindFirst and FindNext yield for a mask and attribute filter, sorted so
  // results compare regardless of the back end's listing order. FindClose runs even when FindFirst
  // found nothing.
  static Names Search(const std::string& mask, uint32_t attr) {
    Names names;
    TSearchRec rec;
    for (int r = FindFirst(mask, attr, rec); r == 0; r = FindNext(rec)) names.push_back(rec.Name);
    FindClose(rec);
    std::sort(names.begin(), names.end());
    return names;
  }
  // Turns the EStreamError thrown by a failed open into false; LastError still holds the cause for
  // the caller to check.
  static bool Opens(const std::string& path, uint16_t mode) {
    try {
      TFileStream f(path, mode);
      return true;
    } catch (const EStreamError&) {
      return false;
    }
  }
};

TEST_F(FilesLayer, NewFilesAndFoldersAndTheirAttributes) {
  Write(P("a.txt"), "x");
  // A freshly written file carries only the archive attribute, and a new folder only the directory
  // one.
  EXPECT_EQ(FileGetAttr(P("a.txt")), faArchive);
  ASSERT_TRUE(CreateDir(P("Dir")));
  EXPECT_EQ(FileGetAttr(P("Dir")), faDirectory);
  // Wine reports the archive attribute of every file, whatever was set.
  const uint32_t wineArchive = kWindows ? faArchive : 0;
  ASSERT_TRUE(FileSetAttr(P("a.txt"), faReadOnly | faHidden | faSysFile));
  // The name is looked up in upper case, so attributes are found whatever the case of the name.
  EXPECT_EQ(FileGetAttr(P("A.TXT")), faReadOnly | faHidden | faSysFile | wineArchive);
  ASSERT_TRUE(FileSetAttr(P("a.txt"), faNormal));
  EXPECT_EQ(FileGetAttr(P("a.txt")), WineDiffers(faNormal, faArchive,
                                                 "Wine reports the archive attribute of every "
                                                 "file, where Windows reports a file without "
                                                 "attributes as FILE_ATTRIBUTE_NORMAL"));
  // A missing name gives kInvalidAttributes and sets ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(FileGetAttr(P("missing")), kInvalidAttributes);
  EXPECT_EQ(LastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(FileExists(P("a.txt")));
  // FileExists is false for a folder and DirectoryExists false for a file, while each matches a
  // name in any case.
  EXPECT_FALSE(FileExists(P("Dir")));
  EXPECT_TRUE(DirectoryExists(P("dir")));
  EXPECT_FALSE(DirectoryExists(P("a.txt")));
  EXPECT_TRUE(DirectoryExists("C:\\"));
}

// Each way of changing a file fails while it is read-only and works once the attribute is gone.
// Wine keeps the read-only attribute as the Unix file's write permission, which root passes: run
// as root (as CI runs), it refuses only the delete, which it checks itself.
TEST_F(FilesLayer, ReadOnlyFilesRefuseEveryChange) {
  // Each case pairs a change with whether Wine run as root still refuses it. The lambdas return
  // true when the change succeeds and take the source file as their second argument.
  struct Case {
    const char* what;
    bool (*change)(const std::string& file, const std::string& other);
    bool refusedUnderWineAsRoot;
  } cases[] = {
      {"open for writing",
       [](const std::string& f, const std::string&) { return Opens(f, fmOpenWrite); }, false},
      {"create over it",
       [](const std::string& f, const std::string&) { return Opens(f, fmCreate); }, false},
      {"copy over it",
       [](const std::string& f, const std::string& o) { return FileCopy(o, f, false); }, false},
      {"set its time",
       [](const std::string& f, const std::string&) { return FileSetModTime(f, FileTimeNow()); },
       false},
      {"delete it", [](const std::string& f, const std::string&) { return FileDelete(f); }, true},
  };
  const std::string file = P("ro.txt"), other = P("src.txt");
  Write(other, "new");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clearing the attribute lets Write replace the file. On the first round the file does not
    // exist yet, and the failing call is ignored.
    FileSetAttr(file, faNormal);
    Write(file, "old");
    ASSERT_TRUE(FileSetAttr(file, faReadOnly));
    // The refusal is checked only where the back end enforces it. The messages in this file show
    // that WineDiffers gives its first value where the back end behaves as Windows and its second
    // under Wine.
    if (WineDiffers(true, c.refusedUnderWineAsRoot, "Wine run as root")) {
      EXPECT_FALSE(c.change(file, other));
      EXPECT_EQ(LastError(), ERROR_ACCESS_DENIED);
      EXPECT_EQ(Read(file), "old");
    }
    ASSERT_TRUE(FileSetAttr(file, faNormal));
    // Once the file is writable again, every change must succeed.
    EXPECT_TRUE(c.change(file, other));
  }
}

TEST_F(FilesLayer, FoldersAreMadeOneAtATimeAndRemovedOnlyWhenEmpty) {
  // CreateDir makes one level only: a missing parent gives ERROR_PATH_NOT_FOUND, and a name
  // differing only in case counts as existing.
  EXPECT_FALSE(CreateDir(P("A\\B")));
  EXPECT_EQ(LastError(), ERROR_PATH_NOT_FOUND);
  ASSERT_TRUE(CreateDir(P("A")));
  EXPECT_FALSE(CreateDir(P("a")));
  EXPECT_EQ(LastError(), ERROR_ALREADY_EXISTS);
  ASSERT_TRUE(CreateDir(P("A\\B")));
  Write(P("A\\B\\f"), "x");
  // The error codes tell the misuses apart: removing a folder that is not empty, removing a file
  // as a folder, and deleting a folder as a file.
  EXPECT_FALSE(RemoveDir(P("A")));
  EXPECT_EQ(LastError(), ERROR_DIR_NOT_EMPTY);
  EXPECT_FALSE(RemoveDir(P("A\\B\\f")));
  EXPECT_EQ(LastError(), 267u);  // ERROR_DIRECTORY: the name is not a folder
  EXPECT_FALSE(FileDelete(P("A\\B")));
  EXPECT_EQ(LastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(FileDelete(P("A\\B\\F")));
  EXPECT_TRUE(RemoveDir(P("a\\b")));
  EXPECT_TRUE(RemoveDir(P("A")));
  // A folder already removed reports the name missing, while a file under a missing folder reports
  // the path missing.
  EXPECT_FALSE(RemoveDir(P("A")));
  EXPECT_EQ(LastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(FileDelete(P("missing")));
  EXPECT_EQ(LastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(FileDelete(P("missing\\x")));
  EXPECT_EQ(LastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(FilesLayer, CopyAndRename) {
  Write(P("a.txt"), "payload");
  // The DOS value packs year minus 1980 from bit 25, the month from bit 21, the day from bit 16
  // and the hour from bit 11: year 1980+20, month 3, day 4, hour 5, with zero minutes and seconds.
  // This even-second time must come back unchanged after the copy.
  const FileTime old = DosDateTimeToFileTime((20u << 25) | (3u << 21) | (4u << 16) | (5u << 11));
  ASSERT_TRUE(FileSetModTime(P("a.txt"), old));
  ASSERT_TRUE(FileSetAttr(P("a.txt"), faHidden | faArchive));
  // The copy keeps the content, the attributes and the modification time. True as the third
  // argument refuses an existing target, even one named in another case.
  ASSERT_TRUE(FileCopy(P("a.txt"), P("b.txt"), true));
  EXPECT_EQ(Read(P("b.txt")), "payload");
  EXPECT_EQ(FileGetAttr(P("b.txt")), faHidden | faArchive);
  FileTime t = 0;
  ASSERT_TRUE(FileGetModTime(P("b.txt"), t));
  EXPECT_EQ(t, old);
  EXPECT_FALSE(FileCopy(P("a.txt"), P("B.TXT"), true));
  EXPECT_EQ(LastError(), ERROR_FILE_EXISTS);
  // A failed copy leaves no target behind.
  EXPECT_FALSE(FileCopy(P("none.txt"), P("c.txt"), false));
  EXPECT_EQ(LastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(FileExists(P("c.txt")));

  // FileRename never replaces an existing file.
  EXPECT_FALSE(FileRename(P("a.txt"), P("b.txt")));
  EXPECT_EQ(LastError(), ERROR_ALREADY_EXISTS);
  ASSERT_TRUE(CreateDir(P("Sub")));
  ASSERT_TRUE(FileRename(P("a.txt"), P("Sub\\moved.txt")));
  EXPECT_FALSE(FileExists(P("a.txt")));
  EXPECT_EQ(Read(P("SUB\\MOVED.TXT")), "payload");
  // A rename that changes only the case must succeed; the name a search then reports differs by
  // back end.
  ASSERT_TRUE(FileRename(P("sub\\moved.txt"), P("Sub\\Moved.TXT")));  // the case only
  EXPECT_EQ(Search(P("Sub\\m*"), faHidden),
            WineDiffers(Names{"Moved.TXT"}, Names{"moved.txt"},
                        "Wine keeps the old case when a rename changes only the case"));
  // Folders rename too, taking their contents with them.
  ASSERT_TRUE(FileRename(P("Sub"), P("Folder")));
  EXPECT_TRUE(FileExists(P("Folder\\Moved.TXT")));
}

TEST_F(FilesLayer, CreatesAndShareModesInOneProcess) {
  // fmCreateNew refuses an existing file, matched in any case, with ERROR_FILE_EXISTS and leaves
  // its content alone.
  Write(P("new.log"), "first", fmCreateNew);
  EXPECT_FALSE(Opens(P("NEW.LOG"), fmCreateNew));
  EXPECT_EQ(LastError(), ERROR_FILE_EXISTS);
  EXPECT_EQ(Read(P("new.log")), "first");
  // A create over a hidden or system file that does not ask for those attributes is refused.
  ASSERT_TRUE(FileSetAttr(P("new.log"), faHidden));
  EXPECT_EQ(Opens(P("new.log"), fmCreate),
            WineDiffers(false, true,
                        "CreateFile with CREATE_ALWAYS over a hidden or system file fails with "
                        "ERROR_ACCESS_DENIED (Microsoft's documentation); Wine replaces it"));
  // Going back to archive only lets the plain create done by Write replace the file.
  ASSERT_TRUE(FileSetAttr(P("new.log"), faArchive));
  Write(P("new.log"), "second");
  EXPECT_EQ(Read(P("new.log")), "second");
  {
    // While the file is held for reading with deny-write, opening it for writing, deleting it and
    // renaming it each fail with a sharing violation, yet another read that allows all sharing
    // succeeds.
    TFileStream held(P("new.log"), fmOpenRead | fmShareDenyWrite);
    EXPECT_FALSE(Opens(P("new.log"), fmOpenWrite | fmShareDenyNone));
    EXPECT_EQ(LastError(), ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(FileDelete(P("new.log")));
    EXPECT_EQ(LastError(), ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(FileRename(P("new.log"), P("other.log")));
    EXPECT_EQ(LastError(), ERROR_SHARING_VIOLATION);
    EXPECT_TRUE(Opens(P("new.log"), fmOpenRead | fmShareDenyNone));
  }
  EXPECT_TRUE(FileDelete(P("new.log")));
  // A create in a missing folder reports the path missing, and opening a missing file reports the
  // file missing.
  EXPECT_FALSE(Opens(P("missing\\x.txt"), fmCreate));
  EXPECT_EQ(LastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(Opens(P("missing.txt"), fmOpenRead));
  EXPECT_EQ(LastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FilesLayer, StreamsSeekGrowAndShrink) {
  {
    TFileStream f(P("s.bin"), fmCreate);
    f.WriteBuffer("0123456789", 10);
    EXPECT_EQ(f.Size(), 10);
    // Seek returns the new position: 10 - 3 = 7, and the byte read there is '7'.
    EXPECT_EQ(f.Seek(-3, soEnd), 7);
    char c = 0;
    f.ReadBuffer(&c, 1);
    EXPECT_EQ(c, '7');
    f.SetSize(4);  // the position was beyond: it moves to the end
    EXPECT_EQ(f.Size(), 4);
    EXPECT_EQ(f.Position(), 4);
    f.SetSize(6);  // growing leaves the position
    EXPECT_EQ(f.Size(), 6);
    EXPECT_EQ(f.Position(), 4);
    char two[3] = {1, 1, 1};
    // Only 2 bytes lie between position 4 and size 6, so Read returns 2, and the bytes added by
    // growing read as zero.
    EXPECT_EQ(f.Read(two, 3), 2);
    EXPECT_EQ(two[0], 0);
    // An unknown seek origin throws rather than returning a position.
    EXPECT_THROW(f.Seek(0, 7), EStreamError);
  }
  TFileStream reader(P("s.bin"), fmOpenRead | fmShareDenyNone);
  // Writing through a read-only stream returns 0 bytes and sets ERROR_ACCESS_DENIED instead of
  // throwing.
  EXPECT_EQ(reader.Write("x", 1), 0);
  EXPECT_EQ(LastError(), ERROR_ACCESS_DENIED);
}

TEST_F(FilesLayer, SearchesTakeAMaskAndAnAttributeFilter) {
  ASSERT_TRUE(CreateDir(P("S")));
  ASSERT_TRUE(CreateDir(P("S\\Sub.dir")));
  Write(P("S\\plain.txt"), "1");
  Write(P("S\\README"), "22");
  Write(P("S\\hidden.txt"), "");
  Write(P("S\\system.dll"), "");
  Write(P("S\\ro.txt"), "");
  FileSetAttr(P("S\\hidden.txt"), faHidden);
  FileSetAttr(P("S\\system.dll"), faSysFile);
  FileSetAttr(P("S\\ro.txt"), faReadOnly);
  // Entries with no attribute, only archive or read-only are listed for any filter, while hidden,
  // system and directory entries appear only when their bit is asked for. The mask matches names
  // in any case and matches extensions whole, so *.t finds nothing.
  struct Case {
    const char* mask;
    uint32_t attr;
    Names names;
  } cases[] = {
      {"S\\*.*",
       faAnyFile,
       {".", "..", "README", "Sub.dir", "hidden.txt", "plain.txt", "ro.txt", "system.dll"}},
      {"S\\*.*", 0, {"README", "plain.txt", "ro.txt"}},
      {"S\\*", faReadOnly, {"README", "plain.txt", "ro.txt"}},
      {"S\\*.txt", faHidden, {"hidden.txt", "plain.txt", "ro.txt"}},
      {"S\\*", faDirectory, {".", "..", "README", "Sub.dir", "plain.txt", "ro.txt"}},
      {"S\\*.", 0,
       WineDiffers(Names{"README"}, Names{"README", "plain.txt", "ro.txt"},
                   "Wine matches a mask ending in a dot against every name; Windows only "
                   "against names without an extension")},
      {"S\\p?ain.*", 0, {"plain.txt"}},
      {"S\\PLAIN.TXT", 0, {"plain.txt"}},
      {"S\\*.dll", faSysFile, {"system.dll"}},
      {"S\\*.dll", 0, {}},
      {"S\\nothing*", faAnyFile, {}},
      {"S\\*.t", 0, {}},
      {"S\\*.txt?", 0,
       WineDiffers(Names{"plain.txt", "ro.txt"}, Names{},
                   "Wine does not let a '?' at the end of a mask match nothing, as Windows "
                   "does")},
  };
  for (const Case& c : cases) EXPECT_EQ(Search(P(c.mask), c.attr), c.names) << c.mask;

  TSearchRec rec;
  // A single match: the record gives size 2, the archive attribute and a nonzero DOS time, and
  // FindNext then ends with ERROR_NO_MORE_FILES.
  ASSERT_EQ(FindFirst(P("S\\readme"), 0, rec), 0);
  EXPECT_EQ(rec.Size, 2);
  EXPECT_EQ(rec.Attr, faArchive);
  EXPECT_NE(rec.Time, 0u);
  EXPECT_EQ(FindNext(rec), static_cast<int>(ERROR_NO_MORE_FILES));
  FindClose(rec);
  // FindFirst returns the error code itself: ERROR_FILE_NOT_FOUND when nothing matches,
  // ERROR_PATH_NOT_FOUND when the folder is missing.
  EXPECT_EQ(FindFirst(P("S\\none*"), faAnyFile, rec), static_cast<int>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(FindFirst(P("NoDir\\*"), faAnyFile, rec), static_cast<int>(ERROR_PATH_NOT_FOUND));
  // Found, but every entry is left out by the filter: the framework's search filters after
  // FindFirstFile found entries, and ends with the error of the last FindNextFile.
  EXPECT_EQ(FindFirst(P("S\\*.dll"), 0, rec), static_cast<int>(ERROR_NO_MORE_FILES));
  // The drive root has no "." and "..".
  Names root = Search("C:\\*", faDirectory);
  EXPECT_EQ(std::count(root.begin(), root.end(), "."), 0);
  // The test's own folder must appear exactly once among the root entries.
  EXPECT_EQ(std::count(root.begin(), root.end(), "NivLayer"), 1);
}

TEST_F(FilesLayer, MaskMatchingIsTheSearchs) {
  // A '?' at the end may match no character, '*.' matches only names without an extension, and
  // 'x.*' also matches a name with no dot.
  struct Case {
    const char* name;
    const char* mask;
    bool match;
    bool wine;  // Wine's search, where it is not Windows's (the two marked in the search test)
  } cases[] = {
      {"a.txt", "*.*", true, true},
      {"noext", "*.*", true, true},
      {"noext", "*.", true, true},
      {"a.txt", "*.", false, true},
      {"A.TXT", "a.t?t", true, true},
      {"ab", "a?", true, true},
      {"a", "a?", true, false},
      {"abc", "a?", false, false},
      {"x.tar.gz", "*.gz", true, true},
      {"x.tar.gz", "x.*", true, true},
      {"x", "x.*", true, true},
      {"setup.idf", "SETUP.IDF", true, true},
      {"setup.idf", "setup", false, false},
  };
  // MatchesMask is the layer's own; the search of the back end must agree with it.
  ASSERT_TRUE(CreateDir(P("M")));
  // For each case MatchesMask is checked alone. Then a single file of that name is searched for
  // with the mask, and it is deleted so the next case starts with an empty folder.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " ~ " + c.mask);
    EXPECT_EQ(MatchesMask(c.name, c.mask), c.match);
    Write(P("M\\") + c.name, "");
    const bool found = WineDiffers(c.match, c.wine, "see the search test");
    EXPECT_EQ(Search(P("M\\") + c.mask, 0), found ? Names{c.name} : Names{});
    FileDelete(P("M\\") + c.name);
  }
}

// True for an 8.3 name in upper case.
bool IsShortForm(const std::string& name) {
  // The base is everything before the first dot, so a second dot lands in the extension and fails
  // it. For example, README~1.TXT gives base README~1 (7 characters) and extension TXT (3).
  const size_t dot = name.find('.');
  const std::string base = name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  return !base.empty() && base.size() <= 8 && ext.size() <= 3 &&
         ext.find('.') == std::string::npos && AsciiUpper(name) == name;
}

TEST_F(FilesLayer, ShortNamesLeadToTheirLongNames) {
  ASSERT_TRUE(CreateDir(P("Program Files")));
  ASSERT_TRUE(CreateDir(P("Program Data")));
  Write(P("Program Files\\readme.first.txt"), "r");
  Write(P("Program Files\\short.txt"), "s");
  // ShortPathName accepts a path in any case and returns an empty string for a missing one.
  const std::string one = ShortPathName(P("program files\\README.FIRST.TXT"));
  const std::string two = ShortPathName(P("Program Data"));
  EXPECT_EQ(ShortPathName(P("none")), "");
  if (!kWindows) {
    EXPECT_EQ(one, "C:\\NivLayer\\PROGRA~1\\README~1.TXT");  // an 8.3 name stays
    EXPECT_EQ(two, "C:\\NivLayer\\PROGRA~2");
  }
  // Windows generates PROGRA~1 as the sim does (the documented scheme); Wine makes names with a
  // hash of its own (PROG~FBU). On both, each part is an 8.3 name, the names differ, and the
  // short path leads to the file.
  EXPECT_NE(ExtractFileName(ExtractFilePath(one).substr(0, ExtractFilePath(one).size() - 1)),
            ExtractFileName(two));
  // The last part of each short path must be an upper-case 8.3 name.
  for (const std::string& part : {ExtractFileName(one), ExtractFileName(two)})
    EXPECT_TRUE(IsShortForm(part)) << part;
  // Reading through the short path must reach the file with the long name.
  EXPECT_EQ(Read(one), "r");
  // A name already in 8.3 form keeps its case: cutting the short folder prefix of one from this
  // path leaves short.txt.
  EXPECT_EQ(ShortPathName(P("Program Files\\short.txt")).substr(ExtractFilePath(one).size()),
            "short.txt");
  TSearchRec rec;
  ASSERT_EQ(FindFirst(P("Program D*"), faDirectory, rec), 0);
  // The search record carries the same short name that ShortPathName gave.
  EXPECT_EQ(rec.ShortName, ExtractFileName(two));
  FindClose(rec);
}

TEST_F(FilesLayer, TimesAndSizes) {
  Write(P("t.bin"), std::string(1000, 'x'));
  // FileSizeOf returns -1 for a missing name and for a folder alike.
  EXPECT_EQ(FileSizeOf(P("T.BIN")), 1000);
  EXPECT_EQ(FileSizeOf(P("none")), -1);
  ASSERT_TRUE(CreateDir(P("D")));
  EXPECT_EQ(FileSizeOf(P("D")), -1);
  // The fields are year 1980+26, month 12, day 31, 23:59 and 29 two-second units (58 seconds). The
  // value must survive the trip to FileTime and back.
  const DosDateTime dos = (26u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;
  const FileTime ft = DosDateTimeToFileTime(dos);
  EXPECT_EQ(FileTimeToDosDateTime(ft), dos);
  {
    // A time set through an open read-write stream reads back from the stream and, after the
    // stream is closed, by name.
    TFileStream f(P("t.bin"), fmOpenReadWrite);
    ASSERT_TRUE(f.SetModTime(ft));
    FileTime same = 0;
    ASSERT_TRUE(f.GetModTime(same));
    EXPECT_EQ(same, ft);
  }
  FileTime back = 0;
  ASSERT_TRUE(FileGetModTime(P("t.bin"), back));
  EXPECT_EQ(back, ft);
  TSearchRec rec;
  ASSERT_EQ(FindFirst(P("t.bin"), 0, rec), 0);
  // The search record gives the same time both as a DOS value and as a FileTime.
  EXPECT_EQ(rec.Time, dos);
  EXPECT_EQ(rec.WriteTime, ft);
  FindClose(rec);
  TFileStream reader(P("t.bin"), fmOpenRead | fmShareDenyNone);
  EXPECT_EQ(reader.SetModTime(ft),
            WineDiffers(false, true,
                        "SetFileTime needs a handle with FILE_WRITE_ATTRIBUTES (Microsoft's "
                        "documentation); Wine sets the time through a read-only handle"));
  EXPECT_GT(FileTimeNow(), ft);
}

TEST_F(FilesLayer, ExpandFileNameResolvesAgainstTheCurrentDirectory) {
  ASSERT_TRUE(CreateDir(P("Work")));
  ASSERT_TRUE(CreateDir(P("Work\\Sub")));
  // Forward slashes and lower case are accepted; the case of the returned drive letter differs
  // between the sim and Windows.
  ASSERT_TRUE(SetCurrentDir("c:/nivlayer/work/SUB"));
  EXPECT_EQ(GetCurrentDir(),
            Differs<std::string>("C:\\nivlayer\\work\\SUB", "c:\\nivlayer\\work\\SUB",
                                 "Windows keeps the drive letter as given"));
  ASSERT_TRUE(SetCurrentDir(P("Work\\Sub")));
  EXPECT_EQ(GetCurrentDir(), P("Work\\Sub"));
  struct Case {
    const char* in;
    std::string out;
  } cases[] = {
      {"file.txt", P("Work\\Sub\\file.txt")},
      {"..\\x", P("Work\\x")},
      {"..\\..\\..\\..\\x", "C:\\x"},
      {"\\root.txt", "C:\\root.txt"},
      {"C:name", P("Work\\Sub\\name")},
      {"C:..\\..\\..\\..", "C:\\"},
      {"/etc/passwd", WineDiffers<std::string>("C:\\etc\\passwd", "Z:\\etc\\passwd",
                                               "Wine takes a path beginning with '/' for a "
                                               "Unix path, on its drive Z:")},
      {"C:\\a\\.\\b\\..\\c", "C:\\a\\c"},
      {"C:\\trail. . \\name.. ", Differs<std::string>("C:\\trail\\name", "C:\\trail. . \\name",
                                                      "Windows drops trailing dots and blanks "
                                                      "of the last part only")},
      {"C:\\dir\\", "C:\\dir\\"},
      {"\\\\Srv\\Share\\a\\..\\..\\b", "\\\\Srv\\Share\\b"},
      {"", Differs<std::string>(P("Work\\Sub"), "",
                                "GetFullPathName fails for an empty name; the sim gives the "
                                "current directory")},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandFileName(c.in), c.out) << c.in;
  // A failed SetCurrentDir sets ERROR_FILE_NOT_FOUND and leaves the current folder as it was.
  EXPECT_FALSE(SetCurrentDir(P("Missing")));
  EXPECT_EQ(LastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetCurrentDir(), P("Work\\Sub"));
}

TEST_F(FilesLayer, DrivesAndTheSystemFolders) {
  // Bit 2 of the drive mask stands for C:. Q: is expected to be absent on both back ends.
  EXPECT_TRUE(LogicalDrives() & (1u << 2));
  EXPECT_EQ(DriveType("C:\\"), DRIVE_FIXED);
  EXPECT_EQ(DriveType("Q:\\"), DRIVE_NO_ROOT_DIR);
  std::string label;
  uint32_t serial = 0;
  EXPECT_TRUE(VolumeInformation("C:\\", label, serial));
  EXPECT_FALSE(VolumeInformation("Q:\\", label, serial));
  uint64_t free = 0, total = 0, totalFree = 0;
  // Free space must be nonzero and no more than the total. The cluster form is only checked for a
  // nonzero product of its counts.
  ASSERT_TRUE(DiskFreeSpaceEx(P(""), free, total, totalFree));
  EXPECT_GT(free, 0u);
  EXPECT_GE(total, free);
  uint32_t spc = 0, bps = 0, freeClusters = 0, clusters = 0;
  ASSERT_TRUE(DiskFreeSpace("C:\\", spc, bps, freeClusters, clusters));
  EXPECT_GT(uint64_t{spc} * bps * clusters, 0u);

  EXPECT_TRUE(DirectoryExists(WindowsDirectory()));
  EXPECT_TRUE(DirectoryExists(SystemDirectory()));
  const std::string temp = TempDirectory();
  ASSERT_FALSE(temp.empty());
  // The temporary folder comes with its trailing backslash.
  EXPECT_EQ(temp.back(), '\\');
  EXPECT_EQ(GetOSVersion().PlatformId, VER_PLATFORM_WIN32_NT);
}

// Resources come back as the bytes of the files they were made from: in the sim as registered
// data, on Windows from windres (a bitmap is a bitmap resource, kept without its file header).
TEST_F(FilesLayer, ResourcesAreTheirFiles) {
  const struct {
    const char* type;
    const char* name;
    const char* file;
  } cases[] = {
      {"BITMAP", "LayerLogo", LAYER_LOGO},        // 16 colours
      {"bitmap", "LAYERPICTURE", LAYER_PICTURE},  // 24 bits
      {"S_STRINGTABLE", "LAYERTABLE", LAYER_TABLE},
  };
  // Each resource's bytes are compared with a copy of its source file made by Install. BITMAP and
  // bitmap show that type names match in any case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Install(c.file, P("copy"));
    std::optional<std::string_view> data = FindResourceData(c.type, c.name);
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(std::string(*data), Read(P("copy")));
  }
  // A name looked up under the wrong type, or an unknown name, gives an empty optional.
  EXPECT_FALSE(FindResourceData("BITMAP", "LAYERTABLE").has_value());
  EXPECT_FALSE(FindResourceData("S_STRINGTABLE", "NONE").has_value());
}

// Calls with no result to compare but that they work: the settings broadcast (no display under
// Wine) and the shutdown privilege of the NT family.
TEST_F(FilesLayer, TheBroadcastAndTheShutdownPrivilege) {
  BroadcastSettingChange("Environment");
  EXPECT_TRUE(EnableShutdownPrivilege());
}

TEST_F(FilesLayer, CodePagesOfTheMachine) {
  int oem = 0, ansi = 0;
  // The machine is expected to use OEM page 866 and ANSI page 1251.
  MachineCodePages(oem, ansi);
  EXPECT_EQ(oem, 866);
  EXPECT_EQ(ansi, 1251);
  // complete tells whether every character had a form in the target page.
  bool complete = false;
  EXPECT_EQ(OemToMachineAnsi("\x8F\xE0\xA8\xA2\xA5\xE2", &complete), A("Привет"));
  EXPECT_TRUE(complete);
  EXPECT_EQ(MachineAnsiToOem(A("Ёё")), "\xF0\xF1");
  EXPECT_EQ(OemToMachineAnsi("\xC9\xCD", &complete), "??");  // box drawing has no 1251 form
  EXPECT_FALSE(complete);
  EXPECT_EQ(Utf8ToMachineAnsi("Ёж", &complete), A("Ёж"));
  EXPECT_TRUE(complete);
  // A file named in 1251 is found again by that name, also in another case.
  Write(P(A("Файл.txt")), "ru");
  EXPECT_EQ(Read(P(A("ФАЙЛ.TXT"))), "ru");
  // The search returns the name in the case it was created with.
  EXPECT_EQ(Search(P("*.txt"), 0), Names{A("Файл.txt")});
}

}  // namespace
}  // namespace layertest
