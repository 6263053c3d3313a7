// Files, folders, searches and drives through the ANSI Win32 API (the Windows side of Files.h).
#include <algorithm>
#include <vector>

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/win32/Win32.h"

namespace plat {
namespace {

using win32::FromFileTime;
using win32::KeepError;
using win32::Kept;
using win32::ToFileTime;

// A per-thread copy of the last error, separate from the system's. KeepError writes only this
// copy, while plat::SetLastError writes both.
thread_local uint32_t lastError = ERROR_SUCCESS;

// Copies the view into a std::string, because a string_view need not end in a NUL and the ANSI API
// needs one.
std::string Str(std::string_view s) {
  return std::string(s);
}

bool AttributeData(std::string_view path, WIN32_FILE_ATTRIBUTE_DATA& data) {
  return Kept(::GetFileAttributesExA(Str(path).c_str(), GetFileExInfoStandard, &data));
}

// Returns INVALID_FILE_ATTRIBUTES when the path cannot be queried, and keeps the error for
// LastError.
DWORD Attributes(std::string_view path) {
  const DWORD attr = ::GetFileAttributesA(Str(path).c_str());
  if (attr == INVALID_FILE_ATTRIBUTES) KeepError();
  return attr;
}

// Fills rec from the search's current entry; false when the attribute filter excludes it.
bool TakeEntry(const WIN32_FIND_DATAA& data, TSearchRec& rec) {
  if (data.dwFileAttributes & rec.ExcludeAttr) return false;
  rec.Name = data.cFileName;
  rec.Attr = data.dwFileAttributes;
  // Joins the two 32-bit halves of the size. A high part of 1 and a low part of 5 give 4294967301.
  rec.Size =
      static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
  rec.WriteTime = FromFileTime(data.ftLastWriteTime);
  // Time holds the DOS form of the same write time. It is converted through local time by
  // FileTimeToDosDateTime below.
  rec.Time = FileTimeToDosDateTime(rec.WriteTime);
  rec.ShortName = data.cAlternateFileName;
  return true;
}

// Goes on from the entry in data to the first one the filter lets through, as the framework's
// search does; 0, or the error that ended the search.
int MatchingEntry(HANDLE find, WIN32_FIND_DATAA& data, TSearchRec& rec) {
  while (!TakeEntry(data, rec)) {
    // When no entry passes the filter, the search ends here. The result is typically
    // ERROR_NO_MORE_FILES.
    if (!Kept(::FindNextFileA(find, &data))) return static_cast<int>(LastError());
  }
  return 0;
}

}  // namespace

namespace win32 {
void KeepError(DWORD error) {
  lastError = error;
}
}  // namespace win32

uint32_t LastError() {
  return lastError;
}

void SetLastError(uint32_t code) {
  lastError = code;
  ::SetLastError(code);
}

// ---- times

FileTime FileTimeNow() {
  FILETIME ft;
  ::GetSystemTimeAsFileTime(&ft);
  return FromFileTime(ft);
}

// The high word of dos is the date and the low word is the time. The DOS value is local time, so
// it is converted to UTC. Any failed conversion gives 0.
FileTime DosDateTimeToFileTime(DosDateTime dos) {
  FILETIME local, utc;
  if (!::DosDateTimeToFileTime(static_cast<WORD>(dos >> 16), static_cast<WORD>(dos), &local) ||
      !::LocalFileTimeToFileTime(&local, &utc))
    return 0;
  return FromFileTime(utc);
}

DosDateTime FileTimeToDosDateTime(FileTime ft) {
  FILETIME utc = ToFileTime(ft), local;
  WORD date = 0, time = 0;
  if (!::FileTimeToLocalFileTime(&utc, &local) || !::FileTimeToDosDateTime(&local, &date, &time))
    return (1u << 21) | (1u << 16);  // before 1980: 1980-01-01, the earliest DOS date
  return (static_cast<uint32_t>(date) << 16) | time;
}

// ---- existence and attributes

bool FileExists(std::string_view path) {
  // A directory does not count as a file here, and DirectoryExists below mirrors this. A path that
  // cannot be queried fails both.
  const DWORD attr = Attributes(path);
  return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(std::string_view path) {
  const DWORD attr = Attributes(path);
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

uint32_t FileGetAttr(std::string_view path) {
  return Attributes(path);
}

bool FileSetAttr(std::string_view path, uint32_t attributes) {
  return Kept(::SetFileAttributesA(Str(path).c_str(), attributes));
}

// Returns -1 both for a path that cannot be queried and for a directory.
int64_t FileSizeOf(std::string_view path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!AttributeData(path, data) || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return -1;
  return static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) |
                              data.nFileSizeLow);
}

bool FileGetModTime(std::string_view path, FileTime& time) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!AttributeData(path, data)) return false;
  time = FromFileTime(data.ftLastWriteTime);
  return true;
}

// As the framework sets a file's date: through a handle opened for writing, so that a read-only
// file refuses it.
bool FileSetModTime(std::string_view path, FileTime time) {
  // Sharing reads and writes lets the time be set while other programs hold the file open.
  win32::ScopedHandle file(::CreateFileA(Str(path).c_str(), GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
  // A failed open returns false without calling SetFileTime.
  if (!file.Valid()) return Kept(FALSE);
  const FILETIME ft = ToFileTime(time);
  return Kept(::SetFileTime(file.Get(), nullptr, nullptr, &ft));
}

// ---- folders and files

bool CreateDir(std::string_view path) {
  return Kept(::CreateDirectoryA(Str(path).c_str(), nullptr));
}

bool RemoveDir(std::string_view path) {
  return Kept(::RemoveDirectoryA(Str(path).c_str()));
}

bool FileDelete(std::string_view path) {
  return Kept(::DeleteFileA(Str(path).c_str()));
}

bool FileCopy(std::string_view source, std::string_view dest, bool failIfExists) {
  return Kept(::CopyFileA(Str(source).c_str(), Str(dest).c_str(), failIfExists));
}

bool FileRename(std::string_view oldPath, std::string_view newPath) {
  return Kept(::MoveFileA(Str(oldPath).c_str(), Str(newPath).c_str()));
}

// ---- searches

int FindFirst(std::string_view pathWithMask, uint32_t attr, TSearchRec& rec) {
  // Closes any search still held in rec, so reusing a record never leaves its previous handle
  // open.
  FindClose(rec);
  // Hidden, system, volume-ID and directory entries are excluded unless attr asks for them. For
  // example, attr = faDirectory still excludes hidden and system entries. Plain files always pass,
  // since their bits are not in this mask.
  rec.ExcludeAttr = ~attr & (faHidden | faSysFile | faVolumeID | faDirectory);
  WIN32_FIND_DATAA data;
  HANDLE find = ::FindFirstFileA(Str(pathWithMask).c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) {
    KeepError();
    return static_cast<int>(LastError());
  }
  // When nothing matches, the handle is closed here and never stored. A following FindNext then
  // reports ERROR_NO_MORE_FILES.
  const int result = MatchingEntry(find, data, rec);
  if (result != 0) {
    ::FindClose(find);
    SetLastError(result);
    return result;
  }
  rec.FindHandle = find;
  return 0;
}

int FindNext(TSearchRec& rec) {
  // A record that was never opened, or was already closed, reports the end of the search rather
  // than failing on a null handle.
  if (!rec.FindHandle) {
    SetLastError(ERROR_NO_MORE_FILES);
    return static_cast<int>(ERROR_NO_MORE_FILES);
  }
  WIN32_FIND_DATAA data;
  if (!Kept(::FindNextFileA(rec.FindHandle, &data))) return static_cast<int>(LastError());
  // Unlike FindFirst, a failure here leaves the handle in rec, so the caller must still call
  // FindClose.
  return MatchingEntry(rec.FindHandle, data, rec);
}

void FindClose(TSearchRec& rec) {
  if (rec.FindHandle) ::FindClose(rec.FindHandle);
  // Resetting to null makes a second FindClose do nothing and makes FindNext report the end of the
  // search.
  rec.FindHandle = nullptr;
}

// ---- the current directory

std::string GetCurrentDir() {
  char buffer[MAX_PATH + 1];
  // On success n is the length without the NUL. When the buffer is too small, n is the size
  // needed, so n >= the buffer size means the path did not fit and "" is returned.
  const DWORD n = ::GetCurrentDirectoryA(sizeof buffer, buffer);
  return n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string();
}

bool SetCurrentDir(std::string_view path) {
  return Kept(::SetCurrentDirectoryA(Str(path).c_str()));
}

// On failure the path is returned unchanged. A result too long for the buffer makes
// GetFullPathNameA return the size needed, including the NUL, and the loop retries with that size.
std::string ExpandFileName(std::string_view path) {
  std::vector<char> buffer(MAX_PATH + 1);
  for (;;) {
    char* namePart = nullptr;
    const DWORD n = ::GetFullPathNameA(Str(path).c_str(), static_cast<DWORD>(buffer.size()),
                                       buffer.data(), &namePart);
    if (n == 0) {
      KeepError();
      return std::string(path);
    }
    if (n < buffer.size()) return std::string(buffer.data(), n);
    // For a 300-character result, the first call with 261 bytes returns 301. The buffer grows to
    // 302, and the next call returns 300.
    buffer.resize(n + 1);
  }
}

// ---- drives

uint32_t DriveType(std::string_view root) {
  // An empty root passes nullptr, which makes Windows report on the root of the current directory.
  return ::GetDriveTypeA(root.empty() ? nullptr : Str(root).c_str());
}

uint32_t LogicalDrives() {
  return ::GetLogicalDrives();
}

// label and serial are changed only when the call succeeds.
bool VolumeInformation(std::string_view root, std::string& label, uint32_t& serial) {
  char name[MAX_PATH + 1] = {};
  DWORD serialNumber = 0, maxComponent = 0, flags = 0;
  if (!Kept(::GetVolumeInformationA(Str(root).c_str(), name, sizeof name, &serialNumber,
                                    &maxComponent, &flags, nullptr, 0)))
    return false;
  label = name;
  serial = serialNumber;
  return true;
}

bool DiskFreeSpace(std::string_view root, uint32_t& sectorsPerCluster, uint32_t& bytesPerSector,
                   uint32_t& freeClusters, uint32_t& totalClusters) {
  DWORD spc = 0, bps = 0, freeC = 0, totalC = 0;
  if (!Kept(::GetDiskFreeSpaceA(Str(root).c_str(), &spc, &bps, &freeC, &totalC))) return false;
  sectorsPerCluster = spc;
  bytesPerSector = bps;
  freeClusters = freeC;
  totalClusters = totalC;
  return true;
}

bool DiskFreeSpaceEx(std::string_view directory, uint64_t& freeToCaller, uint64_t& totalBytes,
                     uint64_t& totalFree) {
  ULARGE_INTEGER caller, total, free;
  if (!Kept(::GetDiskFreeSpaceExA(Str(directory).c_str(), &caller, &total, &free))) return false;
  freeToCaller = caller.QuadPart;
  totalBytes = total.QuadPart;
  totalFree = free.QuadPart;
  return true;
}

// Returns "" on failure. It grows its buffer the same way ExpandFileName does.
std::string ShortPathName(std::string_view path) {
  std::vector<char> buffer(MAX_PATH + 1);
  for (;;) {
    const DWORD n =
        ::GetShortPathNameA(Str(path).c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) {
      KeepError();
      return "";
    }
    if (n < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(n + 1);
  }
}

}  // namespace plat
