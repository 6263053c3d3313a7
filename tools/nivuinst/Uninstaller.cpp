#include "Uninstaller.h"

#include <cctype>

#include "app/FileServices.h"
#include "app/LangText.h"
#include "app/Language.h"
#include "app/MessageBoxes.h"
#include "app/RunState.h"
#include "app/Strings.h"
#include "app/SystemServices.h"
#include "app/UninstallRegistration.h"
#include "description/IDFTextFile.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/System.h"
#include "platform/Text.h"

namespace niv::uninst {

namespace {

constexpr TLangText kNoDescription{"Не указан файл описания удаления",
                                   "No uninstall description is given"};
constexpr TLangText kCannotRead{"Не могу прочитать описание удаления ",
                                "Cannot read the uninstall description "};
constexpr TLangText kNoProgram{"В описании удаления не указана программа установки: ",
                               "The uninstall description names no setup program: "};
constexpr TLangText kCannotStart{"Не могу запустить ", "Cannot start "};
constexpr TLangText kNotUninstalled{
    "Программа установки не завершила удаление системы.\r\nНичего не удалено.",
    "The setup program did not complete the uninstall of the system.\r\nNothing was removed."};
constexpr TLangText kLeftDirectories{"Не удалены каталоги:", "These directories were not removed:"};
// Why a directory stays.
constexpr TLangText kNotAbsolute{"не полный путь", "not a full path"};
constexpr TLangText kRootOfDrive{"корень диска", "the root of a drive"};
constexpr TLangText kHoldsWindows{"каталог Windows", "the Windows directory"};
constexpr TLangText kHoldsSystem{"системный каталог Windows", "the Windows system directory"};
constexpr TLangText kStillThere{"не удалось удалить", "could not be removed"};

constexpr uint32_t kWarningBoxFlags = forms::MB_TASKMODAL | forms::MB_ICONWARNING;

// The directory of a "Directories" parameter. The description's format ends a name at its first
// "=", so a path holding "=" comes back split, with the "=" that ended the line at the end of the
// value: it is put together again.
std::string DirectoryOf(const TIDFParam& param) {
  std::string value = param.AsString();
  if (value.empty()) return param.Name;
  if (value.back() == '=') value.pop_back();
  return param.Name + "=" + value;
}

bool IsAbsolute(const std::string& path) {
  return (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
          path[2] == '\\') ||
         plat::IsUncPath(path);
}

// Whether dir is folder or holds it, by full names and, where both exist, by short names.
bool IsOrHolds(const std::string& dir, const std::string& folder) {
  auto holds = [](const std::string& outer, const std::string& inner) {
    const std::string prefix = plat::IncludeTrailingBackslash(outer);
    return plat::AnsiSameText(outer, inner) ||
           (inner.size() > prefix.size() &&
            plat::AnsiSameText(inner.substr(0, prefix.size()), prefix));
  };
  const std::string a = plat::ExcludeTrailingBackslash(dir);
  const std::string b = plat::ExcludeTrailingBackslash(folder);
  if (holds(a, b)) return true;
  const std::string shortA = plat::ShortPathName(a), shortB = plat::ShortPathName(b);
  return !shortA.empty() && !shortB.empty() &&
         holds(plat::ExcludeTrailingBackslash(shortA), plat::ExcludeTrailingBackslash(shortB));
}

// The entry of the system in the list of installed software. A system without a name has its
// two values on the list's key itself: only they go, never the list.
void RemoveUninstallEntry(const std::string& systemName) {
  plat::TRegistry reg;
  reg.SetRootKey(plat::HKEY_LOCAL_MACHINE);
  if (!systemName.empty()) {
    reg.DeleteKey(std::string(kUninstallListKey) + systemName);
  } else if (reg.OpenKey(kUninstallListKey, false)) {
    reg.DeleteValue("DisplayName");
    reg.DeleteValue("UnInstallString");
  }
}

// The name the setup program left in the uninstall signal; false when there is none.
bool ReadUninstallSignal(std::string& systemName) {
  plat::TRegistry reg;
  reg.SetRootKey(plat::HKEY_CURRENT_USER);
  if (!reg.OpenKeyReadOnly(kUninstallSignalKey) || !reg.ValueExists("SystemName")) return false;
  systemName = reg.ReadString("SystemName");
  return true;
}

// The language of the installed system: its setup description beside the setup program.
TLanguage InstalledLanguage(const std::string& setupProgram) {
  TIDFTextFile setup;
  if (!setup.LoadFromFile(plat::ExtractFilePath(setupProgram) + "setup.idf")) return lgRussian;
  return DecideLanguage(setup);
}

// Starts the setup program in its own directory and waits for it.
bool RunSetupProgram(const TUninstallDescription& description) {
  std::string commandLine = "\"" + description.FileName + "\"";
  if (!description.ParamStr.empty()) commandLine += " " + description.ParamStr;
  const std::string dir = DirWithoutBackslash(plat::ExtractFilePath(description.FileName));
  uint32_t exitCode = 0;
  return plat::RunProcess(commandLine, dir, plat::SW_SHOWNORMAL, true, &exitCode);
}

// Removes each directory that may go; the lines of those that are still there afterwards, each
// with its reason, in the two languages.
void RemoveDirectories(const std::vector<std::string>& directories, std::string& leftRu,
                       std::string& leftEn) {
  for (const std::string& dir : directories) {
    const TLangText* reason = ProtectedReason(dir);
    if (!reason) {
      DeleteTree(dir, false);
      if (!plat::DirectoryExists(dir)) continue;
      reason = &kStillThere;
    }
    leftRu += "\r\n" + dir + " (" + Ru(*reason) + ")";
    leftEn += "\r\n" + dir + " (" + En(*reason) + ")";
  }
}

}  // namespace

bool ReadUninstallDescription(const std::string& fileName, TUninstallDescription& description) {
  TIDFTextFile file;
  if (!file.LoadFromFile(fileName)) {
    LangMessageBox(kCannotRead, fileName, "", kErrorBoxFlags);
    return false;
  }
  if (const TIDFSection* uninstall = file.FindSection("Uninstall")) {
    if (const TIDFParam* p = uninstall->FindParam("FileName")) description.FileName = p->AsString();
    if (const TIDFParam* p = uninstall->FindParam("ParamStr")) description.ParamStr = p->AsString();
  }
  description.FileName = plat::Trim(description.FileName);
  if (description.FileName.empty()) {
    LangMessageBox(kNoProgram, fileName, "", kErrorBoxFlags);
    return false;
  }
  if (const TIDFSection* dirs = file.FindSection("Directories"))
    for (const auto& param : dirs->Params()) description.Directories.push_back(DirectoryOf(*param));
  return true;
}

const TLangText* ProtectedReason(const std::string& directory) {
  if (!IsAbsolute(directory)) return &kNotAbsolute;
  const std::string full = plat::ExcludeTrailingBackslash(plat::ExpandFileName(directory));
  if (full.size() <= plat::ExtractFileDrive(full).size()) return &kRootOfDrive;
  if (IsOrHolds(full, plat::WindowsDirectory())) return &kHoldsWindows;
  if (IsOrHolds(full, plat::SystemDirectory())) return &kHoldsSystem;
  return nullptr;
}

int RunUninstaller(const std::string& descriptionPath) {
  Language = lgRussian;
  if (plat::Trim(descriptionPath).empty()) {
    LangMessageBox(kNoDescription, "", "", kErrorBoxFlags);
    return kNothingRemoved;
  }
  // The description's path may be relative to where the uninstaller was started; after that it
  // works from its own directory, so that it holds no directory it is to remove.
  const std::string fileName = plat::ExpandFileName(plat::Trim(descriptionPath));
  plat::SetCurrentDir(plat::ExtractFilePath(plat::ProgramPath()));
  TUninstallDescription description;
  if (!ReadUninstallDescription(fileName, description)) return kNothingRemoved;
  Language = InstalledLanguage(description.FileName);

  // A signal left by an earlier uninstall must not count for this one.
  ClearUninstallSignal();
  if (!RunSetupProgram(description)) {
    LangMessageBox(kCannotStart, description.FileName, "", kErrorBoxFlags);
    return kNothingRemoved;
  }
  std::string systemName;
  if (!ReadUninstallSignal(systemName)) {
    LangMessageBox(kNotUninstalled, "", "", kWarningBoxFlags);
    return kNothingRemoved;
  }
  std::string leftRu, leftEn;
  RemoveDirectories(description.Directories, leftRu, leftEn);
  RemoveUninstallEntry(systemName);
  ClearUninstallSignal();
  if (leftEn.empty()) return kUninstalled;
  LangMessageBox(Ru(kLeftDirectories) + leftRu, En(kLeftDirectories) + leftEn, "",
                 kWarningBoxFlags);
  return kDirectoriesLeft;
}

}  // namespace niv::uninst
