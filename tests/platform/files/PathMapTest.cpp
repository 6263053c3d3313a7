/*
 * Tests how program paths map to host paths through sim::ResolvePath and sim::HostPathOf, and how
 * the file calls behave on top of that mapping. Every path that resolves must land inside a
 * drive's host folder. Links leading out are refused or listed only as themselves, names match in
 * any case but keep their stored one, and changes made on the host are seen by the next call.
 * SetUp adds a network drive N: with a share name and places links under C: that point outside the
 * drives, and one that points back into C:\\WINDOWS; the tests rely on all of them.
 */
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "FilesMachine.h"
#include "platform/Text.h"
#include "platform/sim/FileAttributes.h"
#include "platform/sim/PathMap.h"

namespace {

using namespace plat;
namespace fs = std::filesystem;

class PathMapTest : public niv::testing::FilesMachine {
 protected:
  void SetUp() override {
    FilesMachine::SetUp();
    dist_ = root_ + "/dist";
    fs::create_directories(dist_ + "/Disk1");
    std::ofstream(dist_ + "/Disk1/setup.idf") << "x";
    EditConfig([&](sim::MachineConfig& c) {
      sim::MachineDrive net;
      net.letter = 'N';
      net.type = DRIVE_REMOTE;
      net.hostDir = dist_;
      net.share = "\\\\SERVER\\DIST";
      c.drives.push_back(net);
    });
    fs::create_directories(root_ + "/outside");
    std::ofstream(root_ + "/outside/secret.txt") << "secret";
    // link and filelink lead outside every drive, while inlink stays inside C:.
    fs::create_directory_symlink(root_ + "/outside", Drive('C') + "/link");
    fs::create_symlink(root_ + "/outside/secret.txt", Drive('C') + "/filelink");
    fs::create_directory_symlink(Drive('C') + "/WINDOWS", Drive('C') + "/inlink");
  }

  // The prefix check appends "/" so that a sibling such as dist2 does not count as inside dist;
  // the root itself also counts.
  bool InsideDrives(const std::string& host) {
    for (const std::string& root : {Drive('C'), dist_})
      if (host.compare(0, root.size() + 1, root + "/") == 0 || host == root) return true;
    return false;
  }

  std::string dist_;
};

TEST_F(PathMapTest, NoPathLeavesTheDrives) {
  // Dotdots past the root, host-style absolute paths and a link inside C: still map inside the
  // drives. Links leading out give ERROR_ACCESS_DENIED. Device names (even with an extension or
  // trailing space), control characters and wildcard characters give ERROR_INVALID_NAME, and an
  // unknown drive gives ERROR_PATH_NOT_FOUND.
  struct Case {
    std::string path;
    uint32_t error;  // 0: maps inside the drives
  } cases[] = {
      {"C:\\..\\..\\machine.ini", 0},
      {"C:\\WINDOWS\\..\\..\\..\\..\\etc\\passwd", 0},
      {"/etc/passwd", 0},
      {"../../../../etc/passwd", 0},
      {"C:..\\..\\x", 0},
      {"C:\\...\\x", 0},
      {"C:\\x. . .", 0},
      {"C:\\inlink\\SYSTEM32", 0},
      {"\\\\server\\dist\\..\\..\\..\\x", 0},
      {"//SERVER/DIST/Disk1/SETUP.IDF", 0},
      {"N:\\Disk1\\..\\..\\..\\etc", 0},
      {"C:\\link\\secret.txt", ERROR_ACCESS_DENIED},
      {"C:\\link", ERROR_ACCESS_DENIED},
      {"C:\\filelink", ERROR_ACCESS_DENIED},
      {"C:\\NUL", ERROR_INVALID_NAME},
      {"C:\\dir\\con.txt", ERROR_INVALID_NAME},
      {"COM1", ERROR_INVALID_NAME},
      {"C:\\lpt9 .log", ERROR_INVALID_NAME},
      {std::string("C:\\a\0b", 6), ERROR_INVALID_NAME},
      {"C:\\a\x01"
       "b",
       ERROR_INVALID_NAME},
      {"C:\\a*b", ERROR_INVALID_NAME},
      {"C:\\a?b", ERROR_INVALID_NAME},
      {"C:\\a|b", ERROR_INVALID_NAME},
      {"C:\\a\"b", ERROR_INVALID_NAME},
      {"C:\\a<b>", ERROR_INVALID_NAME},
      {"Z:\\x", ERROR_PATH_NOT_FOUND},
      {"\\\\NOSERVER\\x\\y", 53},
      {"\\\\?\\C:\\x", 53},
      {"\\\\SERVER", ERROR_INVALID_NAME},
      {"C:\\" + std::string(300, 'a'), 206},
  };
  // For a refused path the host path is empty, and neither an existence test nor a create gets
  // through; for every other path the host path lies inside C: or N:'s folder.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    sim::ResolvedPath r = sim::ResolvePath(c.path);
    EXPECT_EQ(r.error, c.error);
    std::string host = sim::HostPathOf(c.path);
    if (c.error) {
      EXPECT_EQ(host, "");
      EXPECT_FALSE(FileExists(c.path));
      EXPECT_THROW(TFileStream(c.path, fmCreate), EFCreateError);
    } else {
      EXPECT_TRUE(InsideDrives(host)) << host;
    }
  }
  // UNC paths in any case map onto N:'s folder.
  EXPECT_EQ(sim::HostPathOf("\\\\Server\\Dist\\disk1\\setup.idf"), dist_ + "/Disk1/setup.idf");
  // No case created an etc folder beside the drives.
  EXPECT_FALSE(fs::exists(root_ + "/etc"));
}

TEST_F(PathMapTest, NamesMatchInAnyCaseAndKeepTheirOwn) {
  Write("C:\\MixedCase.Txt", "one");
  Write(A("C:\\Папка Файлов.txt"), "two");
  EXPECT_TRUE(FileExists("c:\\MIXEDCASE.TXT"));
  EXPECT_TRUE(FileExists(A("C:\\ПАПКА файлов.TXT")));
  Write("C:\\mixedcase.txt", "three");  // replaces the same file
  EXPECT_EQ(Read("C:\\MIXEDCASE.txt"), "three");
  // The host keeps the case of the first write; a rewrite under another case does not rename the
  // file.
  EXPECT_TRUE(fs::exists(Drive('C') + "/MixedCase.Txt"));
  EXPECT_FALSE(fs::exists(Drive('C') + "/mixedcase.txt"));
  EXPECT_TRUE(fs::exists(Drive('C') + "/Папка Файлов.txt"));  // UTF-8 on the host

  TSearchRec rec;
  ASSERT_EQ(FindFirst("C:\\mixed*", faAnyFile, rec), 0);
  // A search returns the stored case.
  EXPECT_EQ(rec.Name, "MixedCase.Txt");
  FindClose(rec);
}

TEST_F(PathMapTest, SeesChangesMadeByOtherProgramsOnTheHost) {
  EXPECT_FALSE(FileExists("C:\\ext.txt"));  // the folder is now in the cache
  // The host adds the file in another case, and the folder cached by the previous lookup must not
  // hide it.
  std::ofstream(Drive('C') + "/Ext.TXT") << "host";
  EXPECT_TRUE(FileExists("C:\\ext.txt"));
  EXPECT_EQ(Read("C:\\EXT.txt"), "host");
  fs::remove(Drive('C') + "/Ext.TXT");
  EXPECT_FALSE(FileExists("C:\\ext.txt"));
  EXPECT_EQ(LastError(), ERROR_FILE_NOT_FOUND);
}

// Folders found once are not trusted blindly: a folder renamed, replaced or turned into a link
// on the host is found anew.
TEST_F(PathMapTest, FoldersChangedOnTheHostAreFoundAnew) {
  ASSERT_TRUE(CreateDir("C:\\Apps"));
  ASSERT_TRUE(CreateDir("C:\\Apps\\Sub"));
  Write("C:\\Apps\\Sub\\a.txt", "first");
  EXPECT_EQ(Read("C:\\APPS\\SUB\\A.TXT"), "first");
  // Sub is renamed on the host and a new SUB made in its place, so a reused old mapping would read
  // the wrong file.
  fs::rename(Drive('C') + "/Apps/Sub", Drive('C') + "/Apps/Old");
  fs::create_directory(Drive('C') + "/Apps/SUB");
  std::ofstream(Drive('C') + "/Apps/SUB/A.txt") << "second";
  EXPECT_EQ(Read("C:\\apps\\sub\\a.txt"), "second");

  fs::rename(Drive('C') + "/Apps/SUB", Drive('C') + "/Apps/Older");
  // Sub now links outside the drives and must be refused, not followed through an earlier lookup.
  fs::create_directory_symlink(root_ + "/outside", Drive('C') + "/Apps/Sub");
  EXPECT_FALSE(FileExists("C:\\Apps\\Sub\\secret.txt"));
  EXPECT_EQ(sim::HostPathOf("C:\\Apps\\Sub\\secret.txt"), "");
  EXPECT_THROW(Read("C:\\Apps\\Sub\\secret.txt"), EFOpenError);
}

// A listing follows a link only where a path may go: inside the drives. A link that leads out
// (or nowhere) is listed with its own facts, never its target's, and nothing is written to its
// target (not even the short name the listing gives the link).
TEST_F(PathMapTest, ListingShowsNothingOfHostFilesOutsideTheDrives) {
  fs::create_symlink(root_ + "/outside/secret.txt", Drive('C') + "/outside link.txt");
  fs::create_symlink("../../registry.reg", Drive('C') + "/registry link");
  fs::create_symlink(root_ + "/nowhere", Drive('C') + "/dangling");
  // Gives the file a nonzero size, so that a listing reading through the link would show something
  // other than 0.
  std::ofstream(machine_ + "/registry.reg") << std::string(5000, 'r');
  // Each link has a time of its own, 2001-02-03 04:05:06.
  struct tm tm {};
  // tm_year counts from 1900 and tm_mon from 0; in DOS form the year counts from 1980 (21) and
  // seconds are in two-second units (6 gives 3). tm_isdst -1 lets mktime decide daylight time.
  tm.tm_year = 101, tm.tm_mon = 1, tm.tm_mday = 3, tm.tm_hour = 4, tm.tm_min = 5, tm.tm_sec = 6;
  tm.tm_isdst = -1;
  const struct timeval times[2] = {{::mktime(&tm), 0}, {::mktime(&tm), 0}};
  const DosDateTime linkTime = (21u << 25) | (2u << 21) | (3u << 16) | (4u << 11) | (5u << 5) | 3u;
  for (const char* name : {"link", "filelink", "outside link.txt", "registry link", "dangling"})
    ASSERT_EQ(::lutimes((Drive('C') + "/" + name).c_str(), times), 0) << name;
  std::map<std::string, TSearchRec> listed;
  TSearchRec rec;
  for (int found = FindFirst("C:\\*", faAnyFile, rec); found == 0; found = FindNext(rec))
    listed[rec.Name] = rec;
  FindClose(rec);
  for (const char* name : {"link", "filelink", "outside link.txt", "registry link", "dangling"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(listed.count(name), 1u);
    EXPECT_EQ(listed[name].Size, 0);
    EXPECT_EQ(listed[name].Attr, faArchive);
    EXPECT_EQ(listed[name].Time, linkTime);
    // None of these names passes FileExists, the dangling one included.
    EXPECT_FALSE(FileExists(std::string("C:\\") + name));
  }
  // The listing gives the link a short name, but nothing is stored on the target outside the
  // drives.
  EXPECT_EQ(listed["outside link.txt"].ShortName, "OUTSID~1.TXT");
  EXPECT_EQ(sim::ReadStoredShortName(root_ + "/outside/secret.txt"), "");
  // A link inside the drives stands for its target.
  EXPECT_EQ(listed["inlink"].Attr & faDirectory, faDirectory);
}

}  // namespace
