#pragma once
// The uninstall registration of an installed system: the uninstaller and a copy of the setup
// program with its description in the system's "EXE" directory, "uninst.idf", the entry in the
// Windows list of installed software, and the signal a successful uninstall leaves for the
// uninstaller.
//
// Until the uninstall registration is built these are seams that do nothing and log nothing.
#include <string>

namespace niv {

// The last step of an install with registry use.
void UNINSTALLCOPY(const std::string& installPath);
// Leaves the system's name under HKEY_CURRENT_USER "\SOFTWARE\NIVUNINSTALL".
void SignalUninstallDone();

}  // namespace niv
