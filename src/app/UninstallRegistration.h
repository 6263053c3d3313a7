#pragma once
// The uninstall registration of an installed system: the uninstaller and a copy of the setup
// program with its description in the system's "EXE" directory, "uninst.idf", the entry in the
// Windows list of installed software, and the signal a successful uninstall leaves for the
// uninstaller. All of it is silent: what cannot be copied or written is left missing and the
// install goes on.
#include <string>

namespace niv {

// The list of installed software under HKEY_LOCAL_MACHINE; a system's entry is the subkey named
// by the system's name.
inline constexpr const char* kUninstallListKey =
    "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// Under HKEY_CURRENT_USER: the value "SystemName" names the system a run has just uninstalled.
inline constexpr const char* kUninstallSignalKey = "\\SOFTWARE\\NIVUNINSTALL";
inline constexpr const char* kUninstallerName = "nivuinst.exe";
inline constexpr const char* kUninstallDescriptionName = "uninst.idf";

// The last step of an install with registry use: copies the uninstaller into the Windows
// directory and setup.exe and setup.idf of the start directory into installPath\EXE (each only
// where it is missing), writes "uninst.idf" and the system's uninstall entry.
void UNINSTALLCOPY(const std::string& installPath);
// installPath\uninst.idf: the setup program to start ("ParamStr=UNINSTALL" when SetupType is 1)
// and the directory to remove.
void WriteUninstallDescription(const std::string& installPath);
// Leaves the system's name under HKEY_CURRENT_USER kUninstallSignalKey.
void SignalUninstallDone();

}  // namespace niv
