// System services through the Win32 API: version, directories, environment, search, command
// line, processes, libraries, the settings broadcast, the restart and the shell's open.
#include <mutex>
#include <vector>

#include "platform/CommandLine.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Record.h"
#include "platform/System.h"
#include "platform/win32/Win32.h"

namespace plat {
namespace {

// A Win32 call that fills a buffer and tells the length it needs: called again with a larger
// buffer until the text fits.
template <class Call>
std::string BufferText(Call call) {
  // These calls return the length without the NUL on success, or the size they need when the
  // buffer is too small. A 300-character result first returns 301, so the buffer grows to 302 and
  // the next call returns 300. A return of 0 gives "".
  std::vector<char> buffer(MAX_PATH + 1);
  for (;;) {
    const DWORD n = call(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return "";
    if (n < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(n + 1);
  }
}

const std::vector<std::string>& Params() {
  // The command line is split once, on the first call, and the result is kept for the life of the
  // program.
  static const std::vector<std::string> params = SplitParams(::GetCommandLineA());
  return params;
}

}  // namespace

TOSVersionInfo GetOSVersion() {
  OSVERSIONINFOA v{};
  v.dwOSVersionInfoSize = sizeof v;
  TOSVersionInfo info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  // On failure, the default-constructed info is returned unchanged.
  if (!::GetVersionExA(&v)) return info;
#pragma GCC diagnostic pop
  info.MajorVersion = v.dwMajorVersion;
  info.MinorVersion = v.dwMinorVersion;
  info.BuildNumber = v.dwBuildNumber;
  info.PlatformId = v.dwPlatformId;
  info.CSDVersion = v.szCSDVersion;
  return info;
}

std::string WindowsDirectory() {
  return BufferText([](char* b, DWORD n) { return ::GetWindowsDirectoryA(b, n); });
}

std::string SystemDirectory() {
  return BufferText([](char* b, DWORD n) { return ::GetSystemDirectoryA(b, n); });
}

std::string TempDirectory() {
  // GetTempPathA takes the size before the buffer, unlike the calls above, and the lambda swaps
  // them.
  return BufferText([](char* b, DWORD n) { return ::GetTempPathA(n, b); });
}

std::string GetEnv(std::string_view name) {
  const std::string n(name);
  return BufferText(
      [&](char* b, DWORD size) { return ::GetEnvironmentVariableA(n.c_str(), b, size); });
}

// A one-byte buffer only probes the variable. Any nonzero return means the variable exists,
// because a value that does not fit still reports its size.
bool EnvExists(std::string_view name) {
  char probe[1];
  if (::GetEnvironmentVariableA(std::string(name).c_str(), probe, sizeof probe) != 0) return true;
  // A zero return counts as a missing variable only when the error is ERROR_ENVVAR_NOT_FOUND.
  return ::GetLastError() != ERROR_ENVVAR_NOT_FOUND;
}

void SetEnv(std::string_view name, std::string_view value) {
  // An empty name is ignored. An empty value is passed on as an empty string, not as a removal.
  if (name.empty()) return;
  ::SetEnvironmentVariableA(std::string(name).c_str(), std::string(value).c_str());
}

// The null search path makes Windows use its own search order. An empty name gives "" without a
// call.
std::string SearchFile(std::string_view fileName) {
  if (fileName.empty()) return "";
  const std::string name(fileName);
  return BufferText([&](char* b, DWORD n) {
    return ::SearchPathA(nullptr, name.c_str(), nullptr, n, b, nullptr);
  });
}

std::string CommandLine() {
  return ::GetCommandLineA();
}

int ParamCount() {
  // Element 0 of Params is the program itself, so it is left out of the count.
  return Params().empty() ? 0 : static_cast<int>(Params().size()) - 1;
}

std::string ParamStr(int index) {
  // Index 0 comes from the module file name rather than the command line, so it is always the full
  // path.
  if (index == 0) return ProgramPath();
  if (index < 0 || index >= static_cast<int>(Params().size())) return "";
  return Params()[static_cast<size_t>(index)];
}

std::string ProgramPath() {
  return BufferText([](char* b, DWORD n) { return ::GetModuleFileNameA(nullptr, b, n); });
}

bool RunProcess(std::string_view commandLine, std::string_view currentDir, int showCommand,
                bool wait, uint32_t* exitCode) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = static_cast<WORD>(showCommand);
  PROCESS_INFORMATION process{};
  std::string line(commandLine);  // CreateProcessA may write into it
  const std::string dir(currentDir);
  // Handles are not inherited. An empty directory passes nullptr, so the child starts in the
  // caller's current directory.
  if (!win32::Kept(::CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                    dir.empty() ? nullptr : dir.c_str(), &startup, &process)))
    return false;
  win32::ScopedHandle thread(process.hThread), child(process.hProcess);
  // Waits without a time limit. exitCode is written only when waiting and when the pointer is not
  // null.
  if (wait) {
    ::WaitForSingleObject(child.Get(), INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(child.Get(), &code);
    if (exitCode) *exitCode = code;
  }
  // Only a process that actually started is recorded. A failed CreateProcessA has already
  // returned.
  AppendRecord({"run", {{"cmdline", std::string(commandLine)}, {"cwd", dir}}});
  return true;
}

LibHandle LoadLib(std::string_view fileName) {
  HMODULE lib = ::LoadLibraryA(std::string(fileName).c_str());
  if (!lib) win32::KeepError();
  return reinterpret_cast<LibHandle>(lib);
}

void* FindExport(LibHandle lib, std::string_view name) {
  // A null library handle is refused with ERROR_INVALID_HANDLE before reaching the system. FreeLib
  // below does the same.
  if (!lib) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  FARPROC symbol = ::GetProcAddress(static_cast<HMODULE>(lib), std::string(name).c_str());
  if (!symbol) win32::KeepError();
  return reinterpret_cast<void*>(symbol);
}

bool FreeLib(LibHandle lib) {
  if (!lib) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  return win32::Kept(::FreeLibrary(static_cast<HMODULE>(lib)));
}

void BroadcastSettingChange(std::string_view area) {
  const std::string text(area);
  // The message goes to every top-level window. SMTO_ABORTIFHUNG and the 5000 ms limit keep a hung
  // window from blocking the caller, and the result is ignored.
  DWORD_PTR result = 0;
  ::SendMessageTimeoutA(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(text.c_str()),
                        SMTO_ABORTIFHUNG, 5000, &result);
  AppendRecord({"broadcast", {{"message", "WM_SETTINGCHANGE"}, {"area", text}}});
}

// Enables the shutdown privilege in this process's token, which ExitWindows needs to restart or
// power off.
bool EnableShutdownPrivilege() {
  HANDLE token = nullptr;
  if (!win32::Kept(
          ::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)))
    return false;
  win32::ScopedHandle owned(token);
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  // AdjustTokenPrivileges can succeed without granting anything, so the last error is checked
  // afterwards.
  if (!win32::Kept(
          ::LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid)) ||
      !win32::Kept(::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr)))
    return false;
  // ERROR_NOT_ALL_ASSIGNED: the privilege is not held.
  return win32::Kept(::GetLastError() == ERROR_SUCCESS);
}

bool ExitWindows(uint32_t flags) {
  // The event is recorded before the call, since a restart can end this process.
  AppendRecord({"restart", {{"flags", std::to_string(flags)}}});
  return win32::Kept(::ExitWindowsEx(flags, 0));
}

bool ShellOpen(std::string_view target) {
  AppendRecord({"shellopen", {{"verb", "open"}, {"target", std::string(target)}}});
  const auto result = reinterpret_cast<INT_PTR>(::ShellExecuteA(
      nullptr, "open", std::string(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteA signals success with a value above 32. Values of 32 and below are error codes.
  return result > 32;
}

TLocalTime LocalTimeNow() {
  SYSTEMTIME t;
  ::GetLocalTime(&t);
  // The milliseconds are multiplied by 1000, so 250 ms gives 250000.
  return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds * 1000};
}

// GetTickCount is a 32-bit millisecond count that wraps to 0 after about 49.7 days.
uint32_t TickCount() {
  return ::GetTickCount();
}

void SleepMs(uint32_t ms) {
  ::Sleep(ms);
}

}  // namespace plat
