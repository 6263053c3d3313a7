// File streams through CreateFileA: the open mode gives the access and the disposition, the
// share mode the sharing, as the framework's file streams do.
#include "platform/Exceptions.h"
#include "platform/Stream.h"
#include "platform/win32/Win32.h"

namespace plat {

// Owns the file handle for one stream. The destructor closes the handle only when it is valid, so
// a stream whose open failed never closes INVALID_HANDLE_VALUE.
struct TFileStream::Impl {
  HANDLE handle = INVALID_HANDLE_VALUE;
  // Set from the access actually requested. A create mode therefore counts as writable even when
  // its low bits ask only for reading.
  bool canWrite = false;
  ~Impl() {
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  }
};

namespace {

// Compares only the high byte of the mode, so share and access bits never affect which disposition
// is chosen.
bool IsCreateNew(uint16_t mode) {
  return (mode & 0xFF00) == fmCreateNew;
}

// A create-new mode also counts as a create. Both get read-write access, and a failed open of
// either raises EFCreateError.
bool IsCreate(uint16_t mode) {
  return (mode & 0xFF00) == fmCreate || IsCreateNew(mode);
}

// Compatibility and exclusive share nothing; deny-write shares reading, deny-read writing.
DWORD ShareOf(uint16_t mode) {
  switch (mode & 0xF0) {
    case fmShareDenyWrite:
      return FILE_SHARE_READ;
    case fmShareDenyRead:
      return FILE_SHARE_WRITE;
    case fmShareDenyNone:
      return FILE_SHARE_READ | FILE_SHARE_WRITE;
    default:
      return 0;
  }
}

// A create mode forces read-write access whatever its low two bits say. Otherwise fmOpenWrite and
// fmOpenReadWrite choose their access, and any other value of those bits gives read-only access.
DWORD AccessOf(uint16_t mode) {
  if (IsCreate(mode)) return GENERIC_READ | GENERIC_WRITE;
  switch (mode & 3) {
    case fmOpenWrite:
      return GENERIC_WRITE;
    case fmOpenReadWrite:
      return GENERIC_READ | GENERIC_WRITE;
    default:
      return GENERIC_READ;
  }
}

// The system error is read before any other call, so the string building cannot replace it. For
// the name a.txt in a create mode, the message is Cannot create file "a.txt". followed by the
// system's text.
[[noreturn]] void RaiseOpenError(std::string_view name, uint16_t mode) {
  const uint32_t error = ::GetLastError();
  win32::KeepError(error);
  std::string text = "\"" + std::string(name) + "\". " + SysErrorMessage(error);
  if (IsCreate(mode)) throw EFCreateError("Cannot create file " + text);
  throw EFOpenError("Cannot open file " + text);
}

}  // namespace

TFileStream::TFileStream(std::string_view fileName, uint16_t mode)
    : fileName_(fileName), impl_(std::make_unique<Impl>()) {
  const DWORD access = AccessOf(mode);
  // CREATE_NEW fails when the file already exists. CREATE_ALWAYS creates the file or empties an
  // existing one. OPEN_EXISTING fails when the file is missing.
  const DWORD disposition = IsCreateNew(mode) ? CREATE_NEW
                            : IsCreate(mode)  ? CREATE_ALWAYS
                                              : OPEN_EXISTING;
  impl_->handle = ::CreateFileA(fileName_.c_str(), access, ShareOf(mode), nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (impl_->handle == INVALID_HANDLE_VALUE) RaiseOpenError(fileName, mode);
  impl_->canWrite = (access & GENERIC_WRITE) != 0;
  // Clears the kept error after a successful open, so a caller never sees an error left over from
  // earlier.
  SetLastError(ERROR_SUCCESS);
}

TFileStream::~TFileStream() = default;

int32_t TFileStream::Read(void* buffer, int32_t count) {
  // A non-positive count returns 0 without calling ReadFile. A failed read also returns 0, so the
  // two cases can only be told apart through the kept error.
  if (count <= 0) return 0;
  DWORD done = 0;
  if (!win32::Kept(::ReadFile(impl_->handle, buffer, static_cast<DWORD>(count), &done, nullptr)))
    return 0;
  return static_cast<int32_t>(done);
}

int32_t TFileStream::Write(const void* buffer, int32_t count) {
  if (count <= 0) return 0;
  DWORD done = 0;
  if (!win32::Kept(::WriteFile(impl_->handle, buffer, static_cast<DWORD>(count), &done, nullptr)))
    return 0;
  return static_cast<int32_t>(done);
}

// Returns the new absolute position, or -1 when the move fails. An origin outside the three known
// values throws before the file is touched.
int64_t TFileStream::Seek(int64_t offset, int origin) {
  DWORD method;
  switch (origin) {
    case soBeginning:
      method = FILE_BEGIN;
      break;
    case soCurrent:
      method = FILE_CURRENT;
      break;
    case soEnd:
      method = FILE_END;
      break;
    default:
      throw EStreamError("Invalid stream seek origin " + std::to_string(origin));
  }
  LARGE_INTEGER distance, position;
  distance.QuadPart = offset;
  // The pointer is 64-bit, so an offset past 4 GiB reaches its target without being split.
  if (!win32::Kept(::SetFilePointerEx(impl_->handle, distance, &position, method))) return -1;
  return position.QuadPart;
}

// Returns -1 on failure. This is the same sentinel Seek uses, so SetSize can test both in the same
// way.
int64_t TFileStream::Size() {
  LARGE_INTEGER size;
  if (!win32::Kept(::GetFileSizeEx(impl_->handle, &size))) return -1;
  return size.QuadPart;
}

// Moves to the requested size and cuts or extends the file there with SetEndOfFile. On any failure
// it puts the position back where it was and throws. A negative size is refused before anything
// moves.
void TFileStream::SetSize(int64_t size) {
  const int64_t position = Position();
  if (size < 0 || Seek(size, soBeginning) < 0 || !::SetEndOfFile(impl_->handle)) {
    // The error is taken before the restoring Seek, which could overwrite it. For a negative size,
    // no call has failed, so ERROR_INVALID_PARAMETER stands in.
    const uint32_t e = size < 0 ? ERROR_INVALID_PARAMETER : ::GetLastError();
    Seek(position, soBeginning);
    SetLastError(e);
    throw EStreamError("Cannot set the size of \"" + fileName_ + "\". " + SysErrorMessage(e));
  }
  // Keeps the old position unless it now lies past the end. A stream at position 100 cut to size
  // 40 ends at 40; a stream at position 10 stays at 10.
  Seek(position > size ? size : position, soBeginning);
}

// Only the last-write time changes. The null pointers leave the creation and access times as they
// are.
bool TFileStream::SetModTime(FileTime time) {
  const FILETIME ft = win32::ToFileTime(time);
  return win32::Kept(::SetFileTime(impl_->handle, nullptr, nullptr, &ft));
}

bool TFileStream::GetModTime(FileTime& time) {
  FILETIME ft;
  if (!win32::Kept(::GetFileTime(impl_->handle, nullptr, nullptr, &ft))) return false;
  time = win32::FromFileTime(ft);
  return true;
}

// The raw HANDLE as an integer. It stays valid only as long as this stream is alive.
intptr_t TFileStream::Handle() const {
  return reinterpret_cast<intptr_t>(impl_->handle);
}

}  // namespace plat
