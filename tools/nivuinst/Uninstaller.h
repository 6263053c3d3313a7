#pragma once
// The uninstaller's run. The list of installed software starts it with the path of a system's
// "uninst.idf" (unquoted, so the path arrives as one or more parameters):
//   [Uninstall]   FileName = the setup program to start, ParamStr = its parameters (optional)
//   [Directories] one parameter per directory to remove, the path as its name
// It reads that description first (the uninstall run deletes it), starts the setup program in the
// program's own directory and waits for it. Only when the setup program has left the uninstall
// signal does it remove the directories and the system's entry in the list, and clear the
// signal; otherwise it removes nothing and says why. Its messages are in the language of the
// installed setup description (the "setup.idf" beside the setup program).
#include <string>
#include <vector>

#include "app/LangText.h"

namespace niv::uninst {

// Exit codes of the run.
constexpr int kUninstalled = 0;
constexpr int kNothingRemoved = 1;
constexpr int kDirectoriesLeft = 2;  // uninstalled, but some directories are still there

struct TUninstallDescription {
  std::string FileName;
  std::string ParamStr;
  std::vector<std::string> Directories;
};

// Reads the description; false (with a box) when it cannot be read or names no program.
bool ReadUninstallDescription(const std::string& fileName, TUninstallDescription& description);

// Why a directory of the description is never removed; nullptr when it may be. A directory must
// be an absolute path; a drive root or share, the Windows directory, the system directory and
// any directory holding one of them are refused.
const TLangText* ProtectedReason(const std::string& directory);

// The whole run for the joined command line; the exit code.
int RunUninstaller(const std::string& descriptionPath);

}  // namespace niv::uninst
