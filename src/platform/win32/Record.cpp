// The record on Windows is optional: events go to the file that the environment variable
// NIV_RECORD names, when it names one, each line appended in one write under a lock of the file.
#include "platform/Record.h"
#include "platform/win32/Win32.h"

namespace plat {

void AppendRecord(const RecordEvent& event) {
  char path[MAX_PATH + 1];
  const DWORD n = ::GetEnvironmentVariableA("NIV_RECORD", path, sizeof path);
  if (n == 0 || n >= sizeof path) return;
  const DWORD error = ::GetLastError();  // recording leaves the caller's error as it was
  win32::ScopedHandle file(::CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.Valid()) {
    const std::string line = FormatRecordLine(event);
    OVERLAPPED whole{};
    if (::LockFileEx(file.Get(), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
      DWORD written = 0;
      ::WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
      ::UnlockFileEx(file.Get(), 0, MAXDWORD, MAXDWORD, &whole);
    }
  }
  ::SetLastError(error);
}

}  // namespace plat
