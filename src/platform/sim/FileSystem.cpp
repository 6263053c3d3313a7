// Files, folders, searches and drives of the simulated machine (the host side of Files.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <memory>

#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Stream.h"
#include "platform/Text.h"
#include "platform/sim/FileAttributes.h"
#include "platform/sim/HostErrors.h"
#include "platform/sim/PathMap.h"
#include "platform/sim/ProcessState.h"
#include "platform/sim/ShareLocks.h"

namespace plat {
namespace sim {

// Maps a host errno to the Win32 code the machine's programs expect; every errno not listed reads
// as access denied.
uint32_t Win32ErrorOf(int hostErrno) {
  switch (hostErrno) {
    case 0:
      return ERROR_SUCCESS;
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EEXIST:
      return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case ENAMETOOLONG:
      return 206;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case ENOMEM:
      return 8;
    case ETXTBSY:  // the host's own word for a running program's image opened to write
      return ERROR_SHARING_VIOLATION;
    default:
      return ERROR_ACCESS_DENIED;
  }
}

}  // namespace sim

namespace {

using sim::ResolvedPath;

constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ULL;  // 1970-01-01 in FileTime

// Counts 100 ns ticks from 1970 and adds the epoch, so {1 s, 500 ns} gives the epoch plus
// 10000005.
FileTime FileTimeOf(const struct timespec& ts) {
  return kUnixEpochAsFileTime + static_cast<uint64_t>(ts.tv_sec) * 10000000ULL +
         static_cast<uint64_t>(ts.tv_nsec) / 100;
}

// Division truncates toward zero, so a time before 1970 needs borrowing: rel = -1 gives 0 s and
// -100 ns, which becomes -1 s and 999999900 ns.
struct timespec TimespecOf(FileTime ft) {
  struct timespec ts {};
  int64_t rel = static_cast<int64_t>(ft) - static_cast<int64_t>(kUnixEpochAsFileTime);
  ts.tv_sec = static_cast<time_t>(rel / 10000000);
  ts.tv_nsec = static_cast<long>((rel % 10000000) * 100);
  if (ts.tv_nsec < 0) {
    ts.tv_nsec += 1000000000L;
    ts.tv_sec -= 1;
  }
  return ts;
}

// Sets LastError and returns false, so that callers can end with return Fail(code).
bool Fail(uint32_t error) {
  SetLastError(error);
  return false;
}

// Resolves a path; false with LastError when it cannot be mapped.
bool Resolve(std::string_view path, ResolvedPath& r) {
  r = sim::ResolvePath(path);
  if (r.error) return Fail(r.error);
  return true;
}

// A missing entry whose folder exists is a missing file; a missing folder on the way is a missing
// path.
uint32_t MissingError(const ResolvedPath& r) {
  return r.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// Changes are refused on read-only media, as the drive cannot be written: changes of names by
// the folder that holds the entry, changes of the entry itself (entryItself) by the entry.
bool Writable(const ResolvedPath& r, bool entryItself = false) {
  if (sim::OnReadOnlyMedia(r, entryItself)) return Fail(ERROR_ACCESS_DENIED);
  return true;
}

// A folder that a running program (this one too) has as its current directory.
bool CurrentDirectoryOfSomeone(const ResolvedPath& r) {
  // O_NOFOLLOW makes a link fail to open, and any open that fails counts as not held.
  int fd = ::open(r.host.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY | O_NOFOLLOW);
  if (fd < 0) return false;
  bool held = sim::IsHeldDirectory(fd);
  ::close(fd);
  return held;
}

// An empty root means the current directory. Slashes are turned into backslashes, and a UNC path
// is looked up as a share by its drive part without the trailing backslash. Otherwise a single
// letter, or a letter followed by a colon, picks the drive: "c:/x" becomes "c:\x" and looks up
// drive 'c'. Any other form has no drive.
const sim::MachineDrive* DriveOfRoot(std::string_view root) {
  const sim::MachineConfig* config = sim::MachineOrError();
  if (!config) return nullptr;
  std::string r(root);
  if (r.empty()) r = sim::CurrentDirectory();
  for (char& c : r)
    if (c == '/') c = '\\';
  if (IsUncPath(r)) return config->FindShare(ExcludeTrailingBackslash(ExtractFileDrive(r)));
  if (r.size() == 1 || (r.size() >= 2 && r[1] == ':')) return config->FindDrive(r[0]);
  return nullptr;
}

// Free and total bytes of a drive: machine.ini's free K when set, else the host's figures.
bool DriveSpace(const sim::MachineDrive& drive, uint64_t& freeBytes, uint64_t& totalBytes) {
  const sim::MachineConfig* config = sim::MachineOrError();
  if (!config) return false;
  struct statvfs vfs {};
  std::string host = config->DriveHostDir(drive);
  // A host folder that cannot be examined is reported as a drive that is not ready.
  if (::statvfs(host.c_str(), &vfs) != 0) return Fail(ERROR_NOT_READY);
  totalBytes = static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize;
  freeBytes = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  // A CD-ROM drive always reports no free space unless machine.ini sets freeK.
  if (drive.type == DRIVE_CDROM) freeBytes = 0;
  // A freeK of 2048 gives 2097152 free bytes, and the total is raised to at least that, so free
  // never exceeds total.
  if (drive.freeK >= 0) {
    freeBytes = static_cast<uint64_t>(drive.freeK) * 1024;
    totalBytes = std::max(totalBytes, freeBytes);
  }
  return true;
}

// Owned through TSearchRec::FindHandle from a successful FindFirst until FindClose deletes it;
// next is the index of the first entry not yet examined.
struct FindState {
  std::string hostDir;
  std::string mask;
  std::vector<sim::DirEntry> entries;
  size_t next = 0;
  bool volumeLabel = false;
  // Tells FindFirst which error to give when no entry comes through the filter.
  bool maskMatched = false;  // an entry matched the mask, whether or not the filter let it through
};

// Fills rec from the next entry that matches; ERROR_NO_MORE_FILES when none is left.
int NextMatch(FindState& state, TSearchRec& rec) {
  // Skips entries that do not match the mask, entries that have vanished and entries with an
  // excluded attribute, until one is accepted or the list ends.
  while (state.next < state.entries.size()) {
    const sim::DirEntry& e = state.entries[state.next++];
    if (!MatchesMask(e.name, state.mask)) continue;
    state.maskMatched = true;
    // "." and ".." are both examined through the searched folder itself, so ".." gets that
    // folder's attributes and time.
    std::string host =
        e.name == "." || e.name == ".." ? state.hostDir : state.hostDir + "/" + e.hostName;
    struct stat st {};
    uint32_t attr = 0;
    // An empty result means the link's target lies outside every drive or does not exist.
    if (e.isSymlink && sim::LinkTargetInsideDrives(host).empty()) {
      // A link that leads out of the drives, or nowhere: listed with its own facts, as Windows
      // lists a link it cannot follow; opening it is refused.
      if (::lstat(host.c_str(), &st) != 0) continue;
      // A link that cannot be followed shows no size and only the archive attribute.
      st.st_size = 0;
      attr = faArchive;
    } else {
      // The folder listing was taken in FindFirst, so an entry may be gone by now.
      if (::stat(host.c_str(), &st) != 0) continue;  // gone since the folder was read
      attr = sim::AttributesFromStat(host, st);
    }
    if (attr & rec.ExcludeAttr) continue;
    rec.Name = e.name;
    rec.Attr = attr;
    // Folders report size 0, as Windows does.
    rec.Size = S_ISDIR(st.st_mode) ? 0 : static_cast<int64_t>(st.st_size);
    rec.WriteTime = FileTimeOf(st.st_mtim);
    rec.Time = FileTimeToDosDateTime(rec.WriteTime);
    // Pinning fixes the short name a program has now seen, so later listings and ShortPathName
    // give the same one.
    rec.ShortName = e.name == "." || e.name == ".." ? "" : sim::PinShortName(state.hostDir, e);
    SetLastError(ERROR_SUCCESS);
    return 0;
  }
  SetLastError(ERROR_NO_MORE_FILES);
  return static_cast<int>(ERROR_NO_MORE_FILES);
}

void NoteCreated(const ResolvedPath& r, bool isDirectory, const std::string& shortName) {
  sim::NoteDirectoryChanged(r.parentHost, r.hostName, true, isDirectory, shortName);
}

}  // namespace

// ---- times

FileTime FileTimeNow() {
  struct timespec ts {};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return FileTimeOf(ts);
}

// The host's conversion reads its time-zone file on every call; the members of an archive often
// share one time, so each thread keeps its last answer.
FileTime DosDateTimeToFileTime(DosDateTime dos) {
  // A cache per thread needs no lock. The lastTime != 0 test keeps the zero start values from
  // passing as a cached answer for a DOS value of 0.
  thread_local DosDateTime lastDos = 0;
  thread_local FileTime lastTime = 0;
  if (dos == lastDos && lastTime != 0) return lastTime;
  struct tm tm {};
  // DOS packs years since 1980 into bits 25 to 31, month into 21 to 24, day into 16 to 20, hour
  // into 11 to 15 and minute into 5 to 10. Bits 0 to 4 hold seconds in two-second steps, so a
  // field of 10 gives 20 seconds.
  tm.tm_year = static_cast<int>((dos >> 25) & 0x7F) + 80;
  tm.tm_mon = static_cast<int>((dos >> 21) & 0x0F) - 1;
  tm.tm_mday = static_cast<int>((dos >> 16) & 0x1F);
  tm.tm_hour = static_cast<int>((dos >> 11) & 0x1F);
  tm.tm_min = static_cast<int>((dos >> 5) & 0x3F);
  tm.tm_sec = static_cast<int>(dos & 0x1F) * 2;
  // -1 lets mktime decide whether daylight saving applies to that local time.
  tm.tm_isdst = -1;
  struct timespec ts {};
  ts.tv_sec = ::mktime(&tm);
  lastDos = dos;
  lastTime = FileTimeOf(ts);
  return lastTime;
}

DosDateTime FileTimeToDosDateTime(FileTime ft) {
  struct timespec ts = TimespecOf(ft);
  struct tm tm {};
  ::localtime_r(&ts.tv_sec, &tm);
  // Year 0 with month 1 and day 1, at midnight.
  if (tm.tm_year < 80) return (1u << 21) | (1u << 16);  // 1980-01-01, the earliest DOS date
  // 207 is year field 127, the largest that seven bits hold, which is 2107; only the year is
  // clamped, and month and day are kept.
  if (tm.tm_year > 207) tm.tm_year = 207;
  return (static_cast<uint32_t>(tm.tm_year - 80) << 25) |
         (static_cast<uint32_t>(tm.tm_mon + 1) << 21) | (static_cast<uint32_t>(tm.tm_mday) << 16) |
         (static_cast<uint32_t>(tm.tm_hour) << 11) | (static_cast<uint32_t>(tm.tm_min) << 5) |
         static_cast<uint32_t>(tm.tm_sec / 2);
}

// ---- existence and attributes

bool FileExists(std::string_view path) {
  ResolvedPath r;
  if (!Resolve(path, r)) return false;
  // An existing folder is no file and is reported as access denied.
  if (!r.exists || r.isDirectory) return Fail(r.exists ? ERROR_ACCESS_DENIED : MissingError(r));
  return true;
}

bool DirectoryExists(std::string_view path) {
  ResolvedPath r;
  if (!Resolve(path, r)) return false;
  // An existing file where a folder is asked for gives path not found.
  if (!r.exists || !r.isDirectory) return Fail(r.exists ? ERROR_PATH_NOT_FOUND : MissingError(r));
  return true;
}

uint32_t FileGetAttr(std::string_view path) {
  ResolvedPath r;
  if (!Resolve(path, r)) return kInvalidAttributes;
  if (!r.exists) {
    SetLastError(MissingError(r));
    return kInvalidAttributes;
  }
  uint32_t attr = sim::ReadAttributes(r.host);
  // The file can vanish between resolving and reading.
  if (attr == kInvalidAttributes) SetLastError(ERROR_FILE_NOT_FOUND);
  return attr;
}

bool FileSetAttr(std::string_view path, uint32_t attributes) {
  ResolvedPath r;
  if (!Resolve(path, r)) return false;
  if (!r.exists) return Fail(MissingError(r));
  // A drive root never takes attributes; Writable judges the entry itself, not its folder.
  if (r.isRoot || !Writable(r, true)) return Fail(ERROR_ACCESS_DENIED);
  if (!sim::StoreAttributes(r.host, attributes)) return Fail(sim::Win32ErrorOf(errno));
  return true;
}

int64_t FileSizeOf(std::string_view path) {
  ResolvedPath r;
  if (!Resolve(path, r)) return -1;
  struct stat st {};
  // A folder, or a file gone since it was resolved, gives -1 with the error of a missing entry.
  if (!r.exists || r.isDirectory || ::stat(r.host.c_str(), &st) != 0) {
    SetLastError(MissingError(r));
    return -1;
  }
  return static_cast<int64_t>(st.st_size);
}

bool FileGetModTime(std::string_view path, FileTime& time) {
  ResolvedPath r;
  if (!Resolve(path, r)) return false;
  struct stat st {};
  // Works for folders as well as files.
  if (!r.exists || ::stat(r.host.c_str(), &st) != 0) return Fail(MissingError(r));
  time = FileTimeOf(st.st_mtim);
  return true;
}

// As the framework does it, through a handle opened for writing: a read-only file fails, and so
// does one that another handle denies writing to.
bool FileSetModTime(std::string_view path, FileTime time) {
  // Opening without denying others still fails when another handle denies writing. Errors thrown
  // as EStreamError end as false, and LastError keeps whatever the stream left.
  try {
    TFileStream file(path, fmOpenWrite | fmShareDenyNone);
    return file.SetModTime(time);
  } catch (const EStreamError&) {
    return false;
  }
}

// ---- folders

bool CreateDir(std::string_view path) {
  ResolvedPath r;
  if (!Resolve(path, r)) return false;
  if (r.exists) return Fail(ERROR_ALREADY_EXISTS);
  if (!r.parentExists) return Fail(ERROR_PATH_NOT_FOUND);
  if (!Writable(r)) return false;
  // Claimed before mkdir so that a listing read in between does not generate a short name for the
  // new folder.
  std::string shortName = sim::ClaimShortName(r.parentHost, r.name);
  if (::mkdir(r.host.c_str(), 0755) != 0) return Fail(sim::Win32ErrorOf(errno));
  NoteCreated(r, true, shortName);
  return true;
}

bool RemoveDir(std::string_view path) {
  ResolvedPath r;
  if (!Resolve(path, r)) return false;
  if (!r.exists) return Fail(MissingError(r));
  if (!r.isDirectory) return Fail(267);  // ERROR_DIRECTORY
  if (r.isRoot || !Writable(r)) return Fail(ERROR_ACCESS_DENIED);
  // The read-only attribute of a folder refuses its removal, as Windows does.
  if (sim::ReadAttributes(r.host) & faReadOnly) return Fail(ERROR_ACCESS_DENIED);
  // A folder that any running program has as its current directory cannot be removed.
  if (CurrentDirectoryOfSomeone(r)) return Fail(ERROR_SHARING_VIOLATION);
  if (::rmdir(r.host.c_str()) != 0) {
    int e = errno;
    // rmdir may report a folder with entries as either EEXIST or ENOTEMPTY; both become
    // ERROR_DIR_NOT_EMPTY.
    return Fail(e == EEXIST || e == ENOTEMPTY ? ERROR_DIR_NOT_EMPTY : sim::Win32ErrorOf(e));
  }
  sim::NoteDirectoryChanged(r.parentHost, r.hostName, false, true);
  return true;
}

bool FileDelete(std::string_view path) {
  ResolvedPath r;
  if (!Resolve(path, r)) return false;
  if (!r.exists) return Fail(MissingError(r));
  if (r.isDirectory || !Writable(r)) return Fail(ERROR_ACCESS_DENIED);
  if (sim::ReadAttributes(r.host) & faReadOnly) return Fail(ERROR_ACCESS_DENIED);
  // The lock spans the checks and the unlink, and the stream code registers shares under it, so no
  // handle can be registered between the check and the removal.
  sim::MachineLock lock;
  int fd = ::open(r.host.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  // A file that cannot be opened here skips these checks, and unlink decides.
  if (fd >= 0) {
    // A running program's image cannot be deleted, though it may be read.
    bool image = sim::IsRunningImage(fd);
    bool busy = sim::OpenByOthers(fd);
    ::close(fd);
    if (image) return Fail(ERROR_ACCESS_DENIED);
    if (busy) return Fail(ERROR_SHARING_VIOLATION);
  }
  if (::unlink(r.host.c_str()) != 0) return Fail(sim::Win32ErrorOf(errno));
  sim::NoteDirectoryChanged(r.parentHost, r.hostName, false, false);
  return true;
}

// The copy gets the source's attributes and modification time; a copy that fails half-way
// leaves no partial file behind.
bool FileCopy(std::string_view source, std::string_view dest, bool failIfExists) {
  ResolvedPath s, d;
  if (!Resolve(source, s) || !Resolve(dest, d)) return false;
  // An existing folder as the source is refused with access denied.
  if (!s.exists || s.isDirectory) return Fail(s.exists ? ERROR_ACCESS_DENIED : MissingError(s));
  if (d.exists && failIfExists) return Fail(ERROR_FILE_EXISTS);
  // Only a destination this call creates is removed on failure; an existing one has already been
  // emptied by the create.
  bool created = !d.exists;
  try {
    // Denying write keeps the source from changing while it is copied.
    TFileStream in(source, fmOpenRead | fmShareDenyWrite);
    FileTime time = 0;
    in.GetModTime(time);
    {
      TFileStream out(dest, fmCreate);
      try {
        // The modification time is set through the still-open destination handle, before it
        // closes.
        if (in.Size() > 0) out.CopyFrom(in, 0);
        out.SetModTime(time);
      } catch (const EStreamError&) {
        // A failure that leaves no error code is taken to be a full disk.
        uint32_t e = LastError() ? LastError() : ERROR_DISK_FULL;
        // Cuts the partial data, so that at most an empty file remains before the outer handler
        // deletes it.
        out.SetSize(0);
        SetLastError(e);
        throw;
      }
    }
    // Runs after the destination has closed; the directory bit is masked off because the
    // destination is a file.
    FileSetAttr(dest, sim::ReadAttributes(s.host) & ~faDirectory);
    SetLastError(ERROR_SUCCESS);
    return true;
  } catch (const EStreamError&) {
    uint32_t e = LastError();
    if (created) {
      // Resolved anew, since the destination did not exist when d was resolved.
      ResolvedPath again = sim::ResolvePath(dest);
      if (!again.error && again.exists) FileDelete(dest);
    }
    // An error without a code is reported as access denied.
    return Fail(e ? e : ERROR_ACCESS_DENIED);
  }
}

bool FileRename(std::string_view oldPath, std::string_view newPath) {
  ResolvedPath o, n;
  if (!Resolve(oldPath, o) || !Resolve(newPath, n)) return false;
  if (!o.exists) return Fail(MissingError(o));
  if (o.isRoot || n.isRoot) return Fail(ERROR_ACCESS_DENIED);
  // Equal host paths for two names mean that only the case of the name changes.
  bool sameEntry = n.exists && n.host == o.host;  // a change of case only
  if (n.exists && !sameEntry) return Fail(ERROR_ALREADY_EXISTS);
  if (!n.parentExists) return Fail(ERROR_PATH_NOT_FOUND);
  // Both the folder left and the folder entered must be writable.
  if (!Writable(o) || !Writable(n)) return false;
  // For a change of case the target is built from the new name as written, since n.host still
  // names the existing entry.
  std::string target =
      sameEntry ? n.parentHost + "/" + sim::HostNameOf(ExtractFileName(ExpandFileName(newPath)))
                : n.host;
  {
    sim::MachineLock lock;
    // The same rule as RemoveDir: a folder that any program has as its current directory cannot be
    // renamed.
    if (o.isDirectory && CurrentDirectoryOfSomeone(o)) return Fail(ERROR_SHARING_VIOLATION);
    if (!o.isDirectory) {
      int fd = ::open(o.host.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
      if (fd >= 0) {
        bool busy = sim::OpenByOthers(fd);
        ::close(fd);
        if (busy) return Fail(ERROR_SHARING_VIOLATION);
      }
    }
    if (::rename(o.host.c_str(), target.c_str()) != 0) {
      // Only a file moved to another host file system goes on to the copy below; any other
      // failure, and any failure for a folder, ends here.
      if (errno != EXDEV || o.isDirectory) return Fail(sim::Win32ErrorOf(errno));
    } else {
      sim::NoteDirectoryChanged(o.parentHost, o.hostName, false, o.isDirectory);
      // Resolved again so that the listing update uses the entry's new host name.
      ResolvedPath moved = sim::ResolvePath(newPath);
      // A new name gets a new short name.
      sim::ForgetShortName(target);
      std::string shortName = sim::ClaimShortName(moved.parentHost, moved.name);
      sim::NoteDirectoryChanged(moved.parentHost, moved.hostName, true, o.isDirectory, shortName);
      return true;
    }
  }
  // Another host file system (a drive mapped to another folder): a copy, then the delete.
  if (!FileCopy(oldPath, newPath, true)) return false;
  // The copy must not stay when the original cannot go. The error is saved first, and the copy's
  // attributes are cleared so that a read-only copy can be deleted.
  if (!FileDelete(oldPath)) {
    uint32_t e = LastError();
    FileSetAttr(newPath, faNormal);
    FileDelete(newPath);
    return Fail(e);
  }
  return true;
}

// ---- searches

int FindFirst(std::string_view pathWithMask, uint32_t attr, TSearchRec& rec) {
  // Frees any search state still held by rec, so rec.FindHandle must be null or come from an
  // earlier search.
  FindClose(rec);
  // Hidden, system, volume and folder entries are left out unless asked for, while plain files
  // always pass; with attr = faDirectory, hidden, system and volume entries are excluded.
  rec.ExcludeAttr = ~attr & (faHidden | faSysFile | faVolumeID | faDirectory);
  // The mask is taken as written: expanding it would drop the trailing dot of "*.".
  std::string raw(pathWithMask);
  std::replace(raw.begin(), raw.end(), '/', '\\');
  std::string mask = ExtractFileName(raw);
  std::string dirPath = ExtractFilePath(raw);
  // A mask without a folder searches the current directory.
  if (dirPath.empty()) dirPath = GetCurrentDir();
  // A path ending in a backslash lists everything in that folder.
  if (mask.empty()) mask = "*";
  ResolvedPath dir;
  if (!Resolve(dirPath, dir)) return static_cast<int>(LastError());
  if (!dir.exists || !dir.isDirectory) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return static_cast<int>(ERROR_PATH_NOT_FOUND);
  }
  // Only a search for the volume ID alone returns the label, and it holds no search state.
  if (attr == faVolumeID) {
    if (!dir.drive || dir.drive->label.empty()) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return static_cast<int>(ERROR_FILE_NOT_FOUND);
    }
    rec = TSearchRec{};
    rec.Name = dir.drive->label;
    rec.Attr = faVolumeID;
    // Set again, because the line above cleared rec.
    rec.ExcludeAttr = ~attr & (faHidden | faSysFile | faVolumeID | faDirectory);
    SetLastError(ERROR_SUCCESS);
    return 0;
  }
  auto state = std::make_unique<FindState>();
  state->hostDir = dir.host;
  state->mask = mask;
  // A drive root lists no "." or "..", as on Windows.
  if (!dir.isRoot) {
    state->entries.push_back(sim::DirEntry{".", "", true, false, ""});
    state->entries.push_back(sim::DirEntry{"..", "", true, false, ""});
  }
  for (sim::DirEntry& e : sim::ListDirectory(dir.host)) state->entries.push_back(std::move(e));
  int result = NextMatch(*state, rec);
  if (result != 0) {
    // As the framework's search: entries found for the mask but all left out by the attribute
    // filter end with the error of the last FindNextFile.
    const uint32_t error = state->maskMatched ? ERROR_NO_MORE_FILES : ERROR_FILE_NOT_FOUND;
    SetLastError(error);
    return static_cast<int>(error);
  }
  // rec now owns the state until FindClose.
  rec.FindHandle = state.release();
  return 0;
}

int FindNext(TSearchRec& rec) {
  auto* state = static_cast<FindState*>(rec.FindHandle);
  // A rec without state, such as after a label search or a failed FindFirst, simply ends.
  if (!state) {
    SetLastError(ERROR_NO_MORE_FILES);
    return static_cast<int>(ERROR_NO_MORE_FILES);
  }
  return NextMatch(*state, rec);
}

void FindClose(TSearchRec& rec) {
  delete static_cast<FindState*>(rec.FindHandle);
  // Nulling the handle makes a second FindClose harmless.
  rec.FindHandle = nullptr;
}

// ---- the current directory

std::string GetCurrentDir() {
  return sim::CurrentDirectory();
}

std::string ExpandFileName(std::string_view path) {
  return ExpandFileNameIn(path, sim::CurrentDirectory());
}

bool SetCurrentDir(std::string_view path) {
  ResolvedPath r;
  if (!Resolve(path, r)) return false;
  // A file given as the directory fails with 267, as in RemoveDir.
  if (!r.exists || !r.isDirectory) return Fail(r.exists ? 267 : MissingError(r));
  std::string dir = r.windowsPath;
  // A bare drive such as "C:" is stored as "C:\".
  if (dir.size() == 2 && dir[1] == ':') dir += '\\';
  sim::StoreCurrentDirectory(dir);
  // Holding the host folder is what makes CurrentDirectoryOfSomeone report it to every process.
  sim::HoldCurrentDirectory(sim::HoldDirectory(r.host));
  return true;
}

// ---- drives

uint32_t DriveType(std::string_view root) {
  const sim::MachineDrive* d = DriveOfRoot(root);
  if (!d) return DRIVE_NO_ROOT_DIR;
  return d->type;
}

uint32_t LogicalDrives() {
  const sim::MachineConfig* config = sim::MachineOrError();
  if (!config) return 0;
  uint32_t mask = 0;
  for (const sim::MachineDrive& d : config->drives)
    if (d.type != DRIVE_NO_ROOT_DIR) mask |= 1u << (d.letter - 'A');
  return mask;
}

bool VolumeInformation(std::string_view root, std::string& label, uint32_t& serial) {
  const sim::MachineDrive* d = DriveOfRoot(root);
  if (!d || d->type == DRIVE_NO_ROOT_DIR) return Fail(ERROR_PATH_NOT_FOUND);
  ResolvedPath r;
  // A UNC root is resolved as given; a drive letter becomes "X:\". Resolving only checks that the
  // root maps, and it fails with that error.
  std::string rootPath = IsUncPath(root) ? std::string(root) : std::string(1, d->letter) + ":\\";
  if (!Resolve(rootPath, r)) return false;
  label = d->label;
  serial = d->serial;
  return true;
}

bool DiskFreeSpace(std::string_view root, uint32_t& sectorsPerCluster, uint32_t& bytesPerSector,
                   uint32_t& freeClusters, uint32_t& totalClusters) {
  const sim::MachineDrive* d = DriveOfRoot(root);
  if (!d) return Fail(ERROR_PATH_NOT_FOUND);
  uint64_t freeBytes = 0, totalBytes = 0;
  if (!DriveSpace(*d, freeBytes, totalBytes)) return false;
  // 64 sectors of 512 bytes make one 32768-byte cluster. Both byte counts are capped so that 10 GB
  // free reports 2147450880 / 32768 = 65535 clusters.
  constexpr uint64_t kCluster = 32768;
  constexpr uint64_t kCap = 0x80000000ULL - kCluster;  // just under 2 GB
  sectorsPerCluster = 64;
  bytesPerSector = 512;
  freeClusters = static_cast<uint32_t>(std::min(freeBytes, kCap) / kCluster);
  totalClusters = static_cast<uint32_t>(std::min(totalBytes, kCap) / kCluster);
  return true;
}

bool DiskFreeSpaceEx(std::string_view directory, uint64_t& freeToCaller, uint64_t& totalBytes,
                     uint64_t& totalFree) {
  ResolvedPath r;
  if (!Resolve(directory, r)) return false;
  if (!r.exists || !r.isDirectory) return Fail(ERROR_PATH_NOT_FOUND);
  uint64_t freeBytes = 0;
  if (!DriveSpace(*r.drive, freeBytes, totalBytes)) return false;
  // No cap applies here, and the caller is given the whole free space.
  freeToCaller = totalFree = freeBytes;
  return true;
}

std::string ShortPathName(std::string_view path) {
  ResolvedPath r;
  if (!Resolve(path, r)) return "";
  if (!r.exists) {
    SetLastError(MissingError(r));
    return "";
  }
  const sim::MachineConfig* config = sim::MachineOrError();
  std::string root = ExtractFileDrive(r.windowsPath);
  std::string out = root;
  // The walk starts at the drive's host folder and descends one host name for each component of
  // the path.
  std::string host = config->DriveHostDir(*r.drive);
  std::string rest = r.windowsPath.substr(root.size());
  size_t pos = 0;
  while (pos < rest.size()) {
    size_t next = rest.find('\\', pos);
    if (next == std::string::npos) next = rest.size();
    std::string component = rest.substr(pos, next - pos);
    pos = next + 1;
    // Empty components, from doubled or trailing backslashes, are skipped.
    if (component.empty()) continue;
    sim::DirEntry e;
    if (!sim::LookupEntry(host, component, e)) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return "";
    }
    std::string shortName = sim::PinShortName(host, e);
    // A component without a short name keeps its long name.
    out += "\\" + (shortName.empty() ? e.name : shortName);
    host += "/" + e.hostName;
  }
  // A drive root ends with its backslash.
  if (r.isRoot) out += "\\";
  SetLastError(ERROR_SUCCESS);
  return out;
}

}  // namespace plat
