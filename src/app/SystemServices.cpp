/*
 * Reads the Startup folder from the registry, removes the continuation shortcut through a
 * registered group function, restarts Windows, clears the uninstaller's signal key, and runs a
 * program and waits for it. The group function lives in a function-local static and stays empty
 * until SetDealProgramGroup fills it.
 */
#include "app/SystemServices.h"

#include "app/UninstallRegistration.h"
#include "platform/Registry.h"
#include "platform/System.h"

namespace niv {

namespace {

constexpr const char* kShellFoldersKey =
    "\\Software\\MicroSoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

TDealProgramGroupFn& DealProgramGroupSeam() {
  static TDealProgramGroupFn fn;
  return fn;
}

}  // namespace

std::string StartupFolderName() {
  std::string folder;
  {
    plat::TRegistry reg;
    reg.SetRootKey(plat::HKEY_LOCAL_MACHINE);
    // The machine's "Common Startup" is used first. The user's "Startup" is read only when that
    // key or value is missing.
    if (reg.OpenKeyReadOnly(kShellFoldersKey) && reg.ValueExists("Common Startup")) {
      folder = reg.ReadString("Common Startup");
    } else {
      // The key is closed before the root changes, so that the next OpenKey is made under
      // HKEY_CURRENT_USER.
      reg.CloseKey();
      reg.SetRootKey(plat::HKEY_CURRENT_USER);
      if (reg.OpenKeyReadOnly(kShellFoldersKey) && reg.ValueExists("Startup"))
        folder = reg.ReadString("Startup");
    }
  }
  // Only the last component is kept: "...\Programs\StartUp" gives "StartUp". A value without a
  // backslash stays whole.
  size_t slash = folder.rfind('\\');
  if (slash != std::string::npos) folder.erase(0, slash + 1);
  return folder;
}

void SetDealProgramGroup(TDealProgramGroupFn fn) {
  DealProgramGroupSeam() = std::move(fn);
}

void RemoveContinueLink() {
  try {
    if (!DealProgramGroupSeam()) return;
    std::string error;
    // Both the success result and the error text are dropped; only a thrown exception is caught
    // below.
    DealProgramGroupSeam()(kDeleteLinksTask, StartupFolderName(), {kContinueLinkLine}, error,
                           false);
  } catch (...) {
    // A shortcut that cannot be removed must not stop the run.
  }
}

void RebootWindows() {
  // Only the NT family needs the privilege enabled before ExitWindows.
  if (plat::GetOSVersion().PlatformId == plat::VER_PLATFORM_WIN32_NT)
    plat::EnableShutdownPrivilege();
  plat::ExitWindows(plat::EWX_SHUTDOWN | plat::EWX_REBOOT);
}

void ClearUninstallSignal() {
  plat::TRegistry reg;
  reg.SetRootKey(plat::HKEY_CURRENT_USER);
  if (reg.KeyExists(kUninstallSignalKey)) reg.DeleteKey(kUninstallSignalKey);
}

bool RunAndWait(std::string_view program, std::string_view parameters, int showCommand) {
  std::string commandLine = std::string(program) + " " + std::string(parameters);
  // The cut is made at 255 characters from the start, so a long program path can lose part or all
  // of the parameters.
  if (commandLine.size() > kMaxCommandLine) commandLine.resize(kMaxCommandLine);
  uint32_t exitCode = 0;
  // The exit code is collected but not returned.
  return plat::RunProcess(commandLine, "", showCommand, true, &exitCode);
}

}  // namespace niv
