/*
 * Registers an installed system for removal. UNINSTALLCOPY copies the uninstaller into the Windows
 * directory and setup.exe and setup.idf into installPath\EXE. It then writes uninst.idf through
 * WriteUninstallDescription and adds the entry under HKEY_LOCAL_MACHINE. The run-wide StartDir,
 * SystemName and SetupType are read. SignalUninstallDone writes a separate key under
 * HKEY_CURRENT_USER.
 */
#include "app/UninstallRegistration.h"

#include "app/RunState.h"
#include "description/IDFTextFile.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/System.h"

namespace niv {

namespace {

// Copies source to target unless the target exists; a failure is passed over.
void CopyWhereMissing(const std::string& source, const std::string& target) {
  if (!plat::FileExists(target)) plat::FileCopy(source, target, true);
}

// The uninstaller comes from the install directory, else from the start directory.
void CopyUninstaller(const std::string& windowsDir, const std::string& installPath) {
  const std::string target = windowsDir + kUninstallerName;
  // An uninstaller already in the Windows directory is kept as it is.
  if (plat::FileExists(target)) return;
  // The install path is tried before the start directory and the first one found is copied. When
  // neither holds the uninstaller, nothing is copied.
  for (const std::string& dir : {installPath, StartDir}) {
    const std::string source = plat::IncludeTrailingBackslash(dir) + kUninstallerName;
    if (plat::FileExists(source)) {
      plat::FileCopy(source, target, true);
      return;
    }
  }
}

void WriteUninstallEntry(const std::string& windowsDir, const std::string& installPath) {
  plat::TRegistry reg;
  reg.SetRootKey(plat::HKEY_LOCAL_MACHINE);
  // The key is created when missing. For a SystemName of "ABC" it is the list key plus "ABC", and
  // a key that cannot be opened leaves the entry unwritten.
  if (!reg.OpenKey(std::string(kUninstallListKey) + SystemName, true)) return;
  reg.WriteString("DisplayName", SystemName);
  reg.WriteString("UnInstallString", windowsDir + kUninstallerName + " " +
                                         plat::IncludeTrailingBackslash(installPath) +
                                         kUninstallDescriptionName);
}

}  // namespace

void UNINSTALLCOPY(const std::string& installPath) {
  LogLine(" IN procedure UNINSTALLCOPY");
  const std::string windowsDir = plat::IncludeTrailingBackslash(plat::WindowsDirectory());
  const std::string exeDir = plat::IncludeTrailingBackslash(installPath) + "EXE\\";
  const std::string startDir = plat::IncludeTrailingBackslash(StartDir);
  CopyUninstaller(windowsDir, installPath);
  // The setup program and its description come from the start directory, not from the install
  // path.
  CopyWhereMissing(startDir + "setup.exe", exeDir + "setup.exe");
  CopyWhereMissing(startDir + "setup.idf", exeDir + "setup.idf");
  WriteUninstallDescription(installPath);
  try {
    // Only this step is wrapped in a handler, so a platform exception from the registry does not
    // stop the log lines below.
    WriteUninstallEntry(windowsDir, installPath);
  } catch (const plat::Exception&) {
    // An entry that cannot be written is left missing, as one whose key cannot be opened.
  }
  LogLine(" uninstall copy successful");
  LogLine(" OUT procedure UNINSTALLCOPY");
}

void WriteUninstallDescription(const std::string& installPath) {
  TIDFTextFile description;
  // AddSection and AddParam return references, so the section, its FileName parameter and the
  // value are built in one chain.
  description.AddSection("Uninstall")
      .AddParam("FileName")
      .SetAsString(installPath + "\\EXE\\Setup.exe");
  // The install path itself is the parameter's name, and it is given no value.
  description.AddSection("Directories").AddParam(installPath);
  if (SetupType == 1)
    description.FindSection("Uninstall")->AddParam("ParamStr").SetAsString("UNINSTALL");
  description.SaveToFile(installPath + "\\" + kUninstallDescriptionName);
}

void SignalUninstallDone() {
  plat::TRegistry reg;
  reg.SetRootKey(plat::HKEY_CURRENT_USER);
  try {
    // OpenKey creates the key when missing; the value is written only once the key is open.
    if (reg.OpenKey(kUninstallSignalKey, true)) reg.WriteString("SystemName", SystemName);
  } catch (const plat::Exception&) {
    // Without the signal the uninstaller removes nothing and says so.
  }
}

}  // namespace niv
