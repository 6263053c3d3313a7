#pragma once
// The Windows headers for the win32 back end, and nothing else of them. The layer's interfaces
// use the Win32 names for their constants (ERROR_SUCCESS, REG_SZ, DRIVE_FIXED, MB_OK, ...) with
// the Win32 values, and the Windows headers define the same names as macros. Including this file
// in either order with the layer's headers works: the macros are removed here, and the back end
// uses the layer's constants, whose values are the same.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// after windows.h
#include <shellapi.h>

#include <cstdint>
#include <string>

#undef ERROR_SUCCESS
#undef ERROR_FILE_NOT_FOUND
#undef ERROR_PATH_NOT_FOUND
#undef ERROR_ACCESS_DENIED
#undef ERROR_INVALID_HANDLE
#undef ERROR_NOT_READY
#undef ERROR_SHARING_VIOLATION
#undef ERROR_HANDLE_DISK_FULL
#undef ERROR_FILE_EXISTS
#undef ERROR_INVALID_PARAMETER
#undef ERROR_DISK_FULL
#undef ERROR_INVALID_NAME
#undef ERROR_MOD_NOT_FOUND
#undef ERROR_PROC_NOT_FOUND
#undef ERROR_DIR_NOT_EMPTY
#undef ERROR_ALREADY_EXISTS
#undef ERROR_NO_MORE_FILES
#undef DRIVE_UNKNOWN
#undef DRIVE_NO_ROOT_DIR
#undef DRIVE_REMOVABLE
#undef DRIVE_FIXED
#undef DRIVE_REMOTE
#undef DRIVE_CDROM
#undef DRIVE_RAMDISK
#undef HKEY_CLASSES_ROOT
#undef HKEY_CURRENT_USER
#undef HKEY_LOCAL_MACHINE
#undef HKEY_USERS
#undef REG_NONE
#undef REG_SZ
#undef REG_EXPAND_SZ
#undef REG_BINARY
#undef REG_DWORD
#undef REG_MULTI_SZ
#undef VER_PLATFORM_WIN32_WINDOWS
#undef VER_PLATFORM_WIN32_NT
#undef SW_HIDE
#undef SW_SHOWNORMAL
#undef SW_SHOWMINIMIZED
#undef EWX_LOGOFF
#undef EWX_SHUTDOWN
#undef EWX_REBOOT
#undef EWX_FORCE
#undef ExitWindows
#undef MB_OK
#undef MB_OKCANCEL
#undef MB_ABORTRETRYIGNORE
#undef MB_YESNOCANCEL
#undef MB_YESNO
#undef MB_RETRYCANCEL
#undef MB_ICONERROR
#undef MB_ICONHAND
#undef MB_ICONSTOP
#undef MB_ICONQUESTION
#undef MB_ICONWARNING
#undef MB_ICONEXCLAMATION
#undef MB_ICONINFORMATION
#undef MB_ICONASTERISK
#undef MB_DEFBUTTON2
#undef MB_DEFBUTTON3
#undef MB_APPLMODAL
#undef MB_SYSTEMMODAL
#undef MB_TASKMODAL
#undef IDOK
#undef IDCANCEL
#undef IDABORT
#undef IDRETRY
#undef IDIGNORE
#undef IDYES
#undef IDNO
#undef RUSSIAN_CHARSET

namespace plat::win32 {

// The layer's last error on Windows is kept per thread beside the system's: a C++ throw between
// a failed call and the caller's look resets the system's (it does under Wine), and the layer
// promises the error of a failed open after its exception. Every failing call of the back end
// keeps the system's error (KeepError), and LastError() gives the one kept.
void KeepError(DWORD error);
inline void KeepError() {
  KeepError(::GetLastError());
}
// The result of a Win32 call that returns nonzero for success, with its error kept on failure.
inline bool Kept(BOOL ok) {
  if (!ok) KeepError();
  return ok != 0;
}

// A root key of the layer (plat::HKEY_LOCAL_MACHINE, ...) as the Windows handle.
inline ::HKEY RootKeyHandle(uint32_t root) {
  return reinterpret_cast<::HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(root)));
}

// Closes a handle when it goes.
class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  ~ScopedHandle() {
    if (Valid()) ::CloseHandle(h_);
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;
  bool Valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  HANDLE Get() const { return h_; }

 private:
  HANDLE h_;
};

inline uint64_t FromFileTime(const FILETIME& ft) {
  return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}
inline FILETIME ToFileTime(uint64_t t) {
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(t);
  ft.dwHighDateTime = static_cast<DWORD>(t >> 32);
  return ft;
}

}  // namespace plat::win32
