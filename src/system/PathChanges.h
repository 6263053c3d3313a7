#pragma once
// Changes of the machine PATH. On the NT family the PATH is the value "Path" of the session
// environment in the registry, and running programs learn of a change through the settings
// broadcast; on the 9x family it is set by the PATH lines of drive C's "autoexec.bat" and takes
// effect after a restart. Directories are full paths without a trailing backslash, compared
// without regard to case.
#include <string>

#include "forms/Thread.h"

namespace niv {

// Adds the directory in front of the machine PATH, or removes it (every occurrence). NT family:
// ChangeNTPath, then, when broadcast is set, the settings broadcast, waited for. Other families:
// ChangeAutoexecPath. False with the error's message in error when reading or writing failed.
bool ChangeSystemPath(const std::string& directory, bool add, bool makeBackup, bool broadcast,
                      std::string& error);

// The session environment's "Path": the items of the old value that are not empty and are not
// the directory (items are not trimmed), with the directory in front when adding; written as an
// expandable string also when nothing changed, and given to the own process as its "Path". An
// environment key that cannot be opened is passed over. A "Path" that is no string raises.
void ChangeNTPath(const std::string& directory, bool add);

// The PATH lines of "c:\autoexec.bat" (lines starting with "PATH ", "SET PATH " or "SET PATH=";
// "PATH=" and "REM" lines are left alone). Adding stops without any change when a PATH line
// already holds the directory or its short form; otherwise a line "SET PATH=" + directory +
// ";%PATH%" is added at the end (a missing file is created as "SET PATH=%PATH%;" + directory).
// Removing drops the directory from every PATH line and drops the lines left with nothing of
// their own. Every line comes back trimmed; the file ends without a line end. With makeBackup the
// old backup "c:\autoexec.niv" is deleted and, when adding, the file is copied there first. The
// new text goes to a temporary file that then takes the old one's place, so a failure half-way
// leaves the old file (and its PATH lines) as it was. Raises on an error of the file system.
void ChangeAutoexecPath(const std::string& directory, bool add, bool makeBackup);

// The short (8.3) form of a path as the file system gives it; the path itself when there is
// none (the path does not exist) or when it does not fit a buffer of 255 characters.
std::string ShortPathOf(const std::string& path);

// Has the main thread tell all top-level windows that the environment changed (the settings
// broadcast with "Environment"); made suspended, frees itself when it ends.
class TChangeEnvironmentThread : public forms::TThread {
 public:
  TChangeEnvironmentThread();
  const char* ClassName() const override { return "TChangeEnvironmentThread"; }

 protected:
  void Execute() override;
};

}  // namespace niv
