// The registry of a fresh machine: the keys a freshly installed Windows has that programs read
// (the shell folders, the session environment, the version keys, the user's regional
// settings), with the folders they name.
#include <filesystem>

#include "platform/DateTexts.h"
#include "platform/Exceptions.h"
#include "platform/sim/Machine.h"
#include "platform/sim/MachineConfig.h"
#include "platform/sim/RegistryStore.h"

namespace fs = std::filesystem;

namespace plat::sim {

namespace {

// Relative paths that RegTree::Create splits on '\'. AddShellFolders creates the two Explorer keys
// under both HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE; AddEnvironment creates the environment key
// only under HKEY_LOCAL_MACHINE.
constexpr const char* kShellFolders =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
constexpr const char* kUserShellFolders =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr const char* kEnvironment =
    "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

// Creates a Windows directory ("C:\A\B") on its drive, taking existing folders whatever the case
// of their names.
void CreateWindowsDir(const MachineConfig& config, const std::string& windowsPath) {
  // A path of fewer than two characters, or one whose second character is not ':', has no drive
  // and is refused. For example, "Windows" and "\Windows" both throw.
  const MachineDrive* drive =
      windowsPath.size() >= 2 && windowsPath[1] == ':' ? config.FindDrive(windowsPath[0]) : nullptr;
  if (drive == nullptr)
    throw Exception("The folder \"" + windowsPath + "\" is not on a drive of the machine");
  fs::path host = config.DriveHostDir(*drive);
  // substr(2) drops the "C:". The rest is split by the same splitter used for key paths, so each
  // name is one folder level below the drive's host directory.
  for (std::string_view name : SplitKeyPath(std::string_view(windowsPath).substr(2))) {
    fs::path next = host / std::string(name);
    std::error_code ec;
    // Looks for an existing entry whose name matches without regard to ASCII case. On a
    // case-sensitive host, "C:\windows" then reuses a folder named "WINDOWS" instead of making a
    // second one. If listing fails, ec is set, the loop sees nothing and the name is used as
    // given.
    for (const auto& entry : fs::directory_iterator(host, ec)) {
      if (RegNameEqual(entry.path().filename().string(), name)) {
        next = entry.path();
        break;
      }
    }
    // The folder is made only when no directory is already there. A false return from
    // create_directory with no error code set is not treated as a failure.
    if (!fs::is_directory(next, ec) && !fs::create_directory(next, ec) && ec)
      throw Exception("Cannot create the folder \"" + next.string() + "\": " + ec.message());
    host = next;
  }
}

// "%SystemRoot%\rest" for a directory below the Windows directory, else the directory itself.
std::string BelowSystemRoot(const std::string& windowsDir, const std::string& dir) {
  // Take windowsDir "C:\WINDOWS". "C:\WINDOWS\SYSTEM32" becomes "%SystemRoot%\system32".
  // "C:\WINDOWSX" is returned unchanged because the character after the prefix must be '\'.
  // windowsDir itself is also returned unchanged because dir must be longer.
  if (dir.size() > windowsDir.size() && dir[windowsDir.size()] == '\\' &&
      RegNameEqual(dir.substr(0, windowsDir.size()), windowsDir)) {
    std::string rest = dir.substr(windowsDir.size());
    // Only these two exact names are lowered. Any other rest keeps its case, for example
    // "%SystemRoot%\Profiles\All Users".
    if (RegNameEqual(rest, "\\SYSTEM32")) rest = "\\system32";
    if (RegNameEqual(rest, "\\SYSTEM")) rest = "\\system";
    return "%SystemRoot%" + rest;
  }
  return dir;
}

struct ShellFolder {
  const char* name;
  const char* relative;  // below the profile folder
  bool common;           // in the profile of all users
};

// The four common entries repeat the user entries' relative paths but resolve under the all-users
// profile.
constexpr ShellFolder kFolders[] = {
    {"Desktop", "Desktop", false},
    {"Start Menu", "Start Menu", false},
    {"Programs", "Start Menu\\Programs", false},
    {"Startup", "Start Menu\\Programs\\Startup", false},
    {"Common Desktop", "Desktop", true},
    {"Common Start Menu", "Start Menu", true},
    {"Common Programs", "Start Menu\\Programs", true},
    {"Common Startup", "Start Menu\\Programs\\Startup", true},
};

void AddShellFolders(RegTree& tree, const MachineConfig& config) {
  // NT keeps the folders in profiles below the Windows directory; 9x keeps the user's folders in
  // the Windows directory itself and those of all users in "All Users".
  const std::string& windows = config.windowsDir;
  // With windowsDir "C:\WINDOWS", NT puts Desktop at "C:\WINDOWS\Profiles\Administrator\Desktop"
  // and 9x puts it at "C:\WINDOWS\Desktop".
  const std::string userProfile = config.family9x ? windows : windows + "\\Profiles\\Administrator";
  const std::string commonProfile =
      config.family9x ? windows + "\\All Users" : windows + "\\Profiles\\All Users";
  // Both roots get the same values. On the second pass each folder is found already on disk, so
  // CreateWindowsDir just walks to it.
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    RegKey* shell = tree.Create(root, kShellFolders);
    RegKey* userShell = tree.Create(root, kUserShellFolders);
    for (const ShellFolder& folder : kFolders) {
      std::string relative = folder.relative;
      // 9x spells the last component "StartUp". 7 is the length of "Startup", so "Start
      // Menu\Programs\Startup" becomes "Start Menu\Programs\StartUp".
      if (config.family9x && relative.ends_with("\\Startup"))
        relative.replace(relative.size() - 7, 7, "StartUp");
      const std::string path = (folder.common ? commonProfile : userProfile) + "\\" + relative;
      CreateWindowsDir(config, path);
      // Shell Folders holds the full path. SetValue returning false only means the value was
      // unchanged, so the result is ignored.
      shell->SetValue(folder.name, REG_SZ, path);
      if (config.family9x) {
        userShell->SetValue(folder.name, REG_SZ, path);
      } else {
        // On NT, user folders go through %USERPROFILE%. Common folders go through %SystemRoot%
        // when the profile lies below the Windows directory, giving for example
        // "%SystemRoot%\Profiles\All Users\Desktop".
        const std::string profileVar =
            folder.common ? BelowSystemRoot(windows, commonProfile) : "%USERPROFILE%";
        userShell->SetValue(folder.name, REG_EXPAND_SZ, profileVar + "\\" + relative);
      }
    }
  }
}

void AddEnvironment(RegTree& tree, const MachineConfig& config) {
  const std::string& windows = config.windowsDir;
  // For example "%SystemRoot%\system32". A systemDir outside windowsDir stays an absolute path.
  const std::string system = BelowSystemRoot(windows, config.systemDir);
  RegKey* env = tree.Create(HKEY_LOCAL_MACHINE, kEnvironment);
  // On 9x, ComSpec is the absolute COMMAND.COM path in the Windows directory even though its type
  // is REG_EXPAND_SZ.
  env->SetValue("ComSpec", REG_EXPAND_SZ,
                config.family9x ? windows + "\\COMMAND.COM" : system + "\\cmd.exe");
  if (!config.family9x) env->SetValue("OS", REG_SZ, "Windows_NT");
  env->SetValue("Path", REG_EXPAND_SZ, system + ";%SystemRoot%");
  env->SetValue("PROCESSOR_ARCHITECTURE", REG_SZ, "x86");
  env->SetValue("windir", REG_EXPAND_SZ, "%SystemRoot%");

  RegKey* userEnv = tree.Create(HKEY_CURRENT_USER, "Environment");
  // TEMP and TMP get the same text. A temp directory below windowsDir is written relative to
  // %SystemRoot%.
  const std::string temp = BelowSystemRoot(windows, config.tempDir);
  userEnv->SetValue("TEMP", REG_EXPAND_SZ, temp);
  userEnv->SetValue("TMP", REG_EXPAND_SZ, temp);
}

void AddVersionKeys(RegTree& tree, const MachineConfig& config) {
  const std::string build = std::to_string(config.buildNumber);
  const std::string version =
      std::to_string(config.majorVersion) + "." + std::to_string(config.minorVersion);
  RegKey* current = tree.Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion");
  const std::string programFiles = "C:\\Program Files";
  CreateWindowsDir(config, programFiles + "\\Common Files");
  current->SetValue("ProgramFilesDir", REG_SZ, programFiles);
  current->SetValue("CommonFilesDir", REG_SZ, programFiles + "\\Common Files");
  // The list of installed software, empty.
  tree.Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall");
  if (config.family9x) {
    current->SetValue("SystemRoot", REG_SZ, config.windowsDir);
    // A minor version of 10 or more is named Windows 98, anything lower Windows 95.
    current->SetValue("Version", REG_SZ, config.minorVersion >= 10 ? "Windows 98" : "Windows 95");
    // The minor version is padded to two digits. Major 4, minor 0 and build 950 give "4.00.950";
    // minor 10 gives "4.10.<build>".
    const std::string minor = config.minorVersion < 10 ? "0" + std::to_string(config.minorVersion)
                                                       : std::to_string(config.minorVersion);
    current->SetValue("VersionNumber", REG_SZ,
                      std::to_string(config.majorVersion) + "." + minor + "." + build);
  } else {
    RegKey* nt = tree.Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion");
    nt->SetValue("CurrentBuildNumber", REG_SZ, build);
    nt->SetValue("CurrentVersion", REG_SZ, version);
    nt->SetValue("SystemRoot", REG_SZ, config.windowsDir);
  }
}

// The regional settings of the user: those of the locale of the machine's ANSI code page
// (Russian for 1251, English otherwise).
void AddInternational(RegTree& tree, const MachineConfig& config) {
  // Only code page 1251 selects the Russian locale "00000419" and the '.' date separator. Every
  // other code page gets "00000409" and '/'.
  const bool russian = config.ansiCodePage == 1251;
  const TDateTimeFormats formats = DefaultDateTimeFormats(config.ansiCodePage);
  RegKey* international = tree.Create(HKEY_CURRENT_USER, "Control Panel\\International");
  international->SetValue("Locale", REG_SZ, russian ? "00000419" : "00000409");
  international->SetValue("sDate", REG_SZ, russian ? "." : "/");
  international->SetValue("sTime", REG_SZ, ":");
  international->SetValue("sShortDate", REG_SZ, formats.ShortDate);
  international->SetValue("sTimeFormat", REG_SZ, formats.LongTime);
  international->SetValue("s1159", REG_SZ, formats.AM);
  international->SetValue("s2359", REG_SZ, formats.PM);
}

}  // namespace

void WriteFreshRegistry(const std::string& hostDir, const MachineOptions& options) {
  std::error_code ec;
  // An existing machine.ini wins over options; machineDir is set to hostDir in both cases.
  MachineConfig config = fs::exists(fs::path(hostDir) / "machine.ini", ec)
                             ? LoadMachineConfig(hostDir)
                             : DefaultMachineConfig(options);
  config.machineDir = hostDir;
  RegTree fresh;
  // Created up front so these keys exist even with nothing below them.
  for (const char* top : {"HARDWARE", "SOFTWARE", "SYSTEM"}) fresh.Create(HKEY_LOCAL_MACHINE, top);
  fresh.Create(HKEY_CURRENT_USER, "Software");
  AddShellFolders(fresh, config);
  AddEnvironment(fresh, config);
  AddVersionKeys(fresh, config);
  AddInternational(fresh, config);
  // All folders are created before this call, so a CreateWindowsDir failure leaves registry.reg
  // untouched. Because the lambda returns true, the whole earlier tree is replaced under the
  // exclusive lock and saved.
  ChangeRegistry(hostDir, [&](RegTree& tree) {
    tree = std::move(fresh);
    return true;
  });
}

}  // namespace plat::sim
