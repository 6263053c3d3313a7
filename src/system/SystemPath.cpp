/*
 * Install and uninstall steps for the machine PATH. Each step calls ChangeSystemPath once per
 * directory, moves the run's progress between the calls, and on a failure shows ShowPathError's
 * box and returns false. AddProcessPath changes only the environment of the setup's own process.
 */
#include "system/SystemPath.h"

#include "app/LangText.h"
#include "app/MessageBoxes.h"
#include "app/RunState.h"
#include "app/Strings.h"
#include "platform/Text.h"
#include "system/PathChanges.h"

namespace niv {

namespace {

constexpr TLangText kWritingPath{"Прописывание путей", "writing path"};
constexpr TLangText kDeletingDirectories{"Удаление каталогов", "Deleting of the directories"};

// The box of a failed change, in Russian whatever the run's language.
void ShowPathError(const char* subdirectory, const std::string& error) {
  PlainMessageBox(
      plat::A("Ошибка при прописывании пути к каталогу ") + subdirectory + "\r\n" + error,
      plat::A("Ошибка при прописывании путей"), kErrorBoxFlags);
}

}  // namespace

bool REGISTERCOMPONENTPATH(TRunProgress& run, const std::string& installDir,
                           plat::TOSVersionInfo& osVersion) {
  LogLine(" IN function REGISTERCOMPONENTPATH");
  run.SetProgressMessage(Lang(kWritingPath));
  // osVersion is filled before the cancel check, so the caller has it even when the step returns
  // false early.
  osVersion = plat::GetOSVersion();
  if (!run.ReportAt(60)) return false;
  // The install is the run mode that tells running programs of the change.
  std::string error;
  // SYSTEM goes first, with makeBackup, so the autoexec.bat backup holds the file as it was before
  // either change. USER, added second, lands in front, giving USER;SYSTEM;old PATH.
  if (!ChangeSystemPath(installDir + "\\SYSTEM", true, true, true, error)) {
    ShowPathError("SYSTEM", error);
    return false;
  }
  LogLine(" write path " + installDir + "\\SYSTEM");
  run.SetProgressPosition(run.ProgressPosition() + 80);
  if (!ChangeSystemPath(installDir + "\\USER", true, false, true, error)) {
    ShowPathError("USER", error);
    return false;
  }
  LogLine(" write path " + installDir + "\\USER");
  if (!run.ReportAt(100)) return false;
  LogLine(" OUT function REGISTERCOMPONENTPATH");
  return true;
}

bool DELPATH(TRunProgress& run, const std::string& installDir) {
  LogLine(" IN function DELPATH");
  run.SetProgressMessage(Lang(kDeletingDirectories));
  run.SetProgressPosition(0);
  std::string error;
  // makeBackup false here keeps the autoexec.bat backup in place through the first removal.
  if (!ChangeSystemPath(installDir + "\\SYSTEM", false, false, false, error)) {
    ShowPathError("SYSTEM", error);
    return false;
  }
  run.SetProgressPosition(run.ProgressPosition() + 50);
  // The second removal deletes the backup an install took.
  if (!ChangeSystemPath(installDir + "\\USER", false, true, false, error)) {
    ShowPathError("USER", error);
    return false;
  }
  if (!run.ReportAt(50)) return false;
  run.SetProgressPosition(run.ProgressPosition() + 50);
  LogLine(" OUT function DELPATH");
  return true;
}

void AddProcessPath(const std::string& installDir) {
  const std::string dir = WithTrailingBackslash(installDir);
  // Example: installDir "C:\NIV" gives "C:\NIV\EXE\;C:\NIV\SYSTEM\;C:\NIV\USER\", then ";" and the
  // old Path when there was one. Earlier copies of these entries stay in the old part.
  std::string path = dir + "EXE\\;" + dir + "SYSTEM\\;" + dir + "USER\\";
  const std::string previous = plat::GetEnv("Path");
  if (!previous.empty()) path += ";" + previous;
  plat::SetEnv("Path", path);
}

}  // namespace niv
