/*
 * Deletes files and directory trees and measures a drive's free space. DeleteTree calls
 * DeleteFiles on the directory's files first, then calls itself on each remaining entry, then
 * removes the directory. ForceDirectories climbs to the nearest existing ancestor by recursion and
 * creates the missing levels on the way back. FreeDiskSpaceK chooses one of two free-space queries
 * by the Windows version.
 */
#include "app/FileServices.h"

#include <string>
#include <vector>

#include "app/MessageBoxes.h"
#include "app/RunState.h"
#include "app/Strings.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/System.h"
#include "platform/Text.h"

namespace niv {

namespace {

// Without these bits the search would skip read-only, hidden and system files, which DeleteFiles
// must remove too.
constexpr uint32_t kPlainFiles =
    plat::faReadOnly | plat::faHidden | plat::faSysFile | plat::faArchive;

// The first file matching the search, or false when there is none.
bool FirstFile(const std::string& pattern, plat::TSearchRec& found) {
  plat::TSearchRec rec;
  bool any = false;
  for (int rc = plat::FindFirst(pattern, kPlainFiles, rec); rc == 0; rc = plat::FindNext(rec)) {
    // The search can still return directories, so they are filtered here and the search goes on
    // past them.
    if ((rec.Attr & plat::faDirectory) == 0) {
      found = rec;
      any = true;
      break;
    }
  }
  // The search is closed whether a file was found or not.
  plat::FindClose(rec);
  return any;
}

std::vector<std::string> EntriesOf(std::string_view dir) {
  std::vector<std::string> paths;
  plat::TSearchRec rec;
  const std::string prefix = std::string(dir) + "\\";
  for (int rc = plat::FindFirst(prefix + "*.*", plat::faAnyFile, rec); rc == 0;
       rc = plat::FindNext(rec)) {
    if (rec.Name != "." && rec.Name != "..") paths.push_back(prefix + rec.Name);
  }
  plat::FindClose(rec);
  return paths;
}

}  // namespace

bool DeleteFiles(std::string_view dir, std::string_view mask, bool showErrors) {
  const std::string prefix = std::string(dir) + "\\";
  plat::TSearchRec found;
  // Each pass deletes the first match and starts a new search. A file that cannot be deleted ends
  // the loop through the false return, so it is never found again in an endless loop.
  while (FirstFile(prefix + std::string(mask), found)) {
    const std::string path = prefix + found.Name;
    // Read-only, hidden and system bits are cleared so that FileDelete can remove the file; any
    // other attribute bits are kept.
    plat::FileSetAttr(path, found.Attr & ~(plat::faReadOnly | plat::faHidden | plat::faSysFile));
    if (!plat::FileDelete(path)) {
      if (showErrors)
        LangMessageBox(plat::A("Ошибка удаления файла") + path, "Error deleting file " + path,
                       "Error", kErrorBoxFlags);
      return false;
    }
  }
  return true;
}

bool DeleteTree(std::string_view dir, bool showErrors) {
  LogLine(" deleting directory " + std::string(dir));
  if (dir.empty()) return false;
  try {
    // Its result is not checked. The entries listed next are what is left after it, mainly
    // subdirectories, and each goes through DeleteTree in reverse listing order.
    DeleteFiles(dir, "*.*", showErrors);
    std::vector<std::string> entries = EntriesOf(dir);
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) DeleteTree(*it, showErrors);
    // This succeeds only once the directory is empty, so its result decides the whole return.
    bool removed = plat::RemoveDir(dir);
    LogLine(" directory " + std::string(dir) + (removed ? " was deleted" : " was not deleted"));
    return removed;
  } catch (const plat::Exception& e) {
    LogLine(e.ClassName() + " : " + e.Message());
    return false;
  }
}

bool ForceDirectories(std::string_view dir) {
  const std::string path = StripTrailingBackslash(dir);
  if (path.empty()) return false;
  // A bare drive such as "C:" (also "C:\" after stripping) cannot be created, so it only checks
  // that "C:\" exists.
  if (path.size() == 2 && path[1] == ':') return plat::DirectoryExists(path + "\\");
  if (plat::DirectoryExists(path)) return true;
  const size_t cut = path.find_last_of('\\');
  // cut > 0 keeps a path such as "\a" from recursing on an empty parent. "D:\a\b" recurses on
  // "D:\a", then on "D:", which ends at the drive check.
  if (cut != std::string::npos && cut > 0 && !ForceDirectories(path.substr(0, cut))) return false;
  // A failed create still counts as success when the directory stands afterwards.
  return plat::CreateDir(path) || plat::DirectoryExists(path);
}

int64_t FreeDiskSpaceK(std::string_view path) {
  const std::string root = WithTrailingBackslash(path);
  uint64_t freeBytes = 0;
  plat::TOSVersionInfo version = plat::GetOSVersion();
  if (version.PlatformId == plat::VER_PLATFORM_WIN32_WINDOWS &&
      (version.BuildNumber & 0xFFFF) <= 1000) {
    uint32_t sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
    if (!plat::DiskFreeSpace(root, sectorsPerCluster, bytesPerSector, freeClusters, totalClusters))
      return 0;
    // Widened to 64 bits before multiplying, so the product of three 32-bit values cannot
    // overflow.
    freeBytes = uint64_t{freeClusters} * sectorsPerCluster * bytesPerSector;
  } else {
    uint64_t freeToCaller = 0, totalBytes = 0;
    if (!plat::DiskFreeSpaceEx(root, freeToCaller, totalBytes, freeBytes)) return 0;
  }
  // Rounds to the nearest unit: 1535 bytes gives 2047 / 1024 = 1, and 1536 gives 2048 / 1024 = 2.
  return static_cast<int64_t>((freeBytes + 512) / 1024);
}

}  // namespace niv
