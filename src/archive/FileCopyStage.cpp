#include "archive/FileCopyStage.h"

#include "app/ErrorText.h"
#include "app/FileServices.h"
#include "app/LangText.h"
#include "app/MessageBoxes.h"
#include "app/RunState.h"
#include "app/Strings.h"
#include "description/IDFTextFile.h"
#include "forms/Agent.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "system/RegistryRecords.h"

namespace niv {

namespace {

constexpr TLangText kMakingDirectories{"Создание структуры каталогов",
                                       "Creation of structure of the directories"};
constexpr TLangText kCannotCreateDirectory{"Не могу создать каталог ",
                                           "error of creation of the directory "};
constexpr TLangText kCopyFiles{"Копирование файлов подсистемы ", "Copy files of subsystem "};
constexpr TLangText kCannotOpenArchive{"Не могу открыть архив ", "the open error of archive "};
constexpr TLangText kInvalidArchive{"Плохой архив ", "Invalid archive "};
constexpr TLangText kChangeOfRegistry{"Изменение реестра", "Change of the registry"};
constexpr TLangText kReadError{"Ошибка чтения ", "error of reading "};
constexpr TLangText kWriteError{"Ошибка записи ", "error of writing "};
constexpr TLangText kDeleteError{"Ошибка удаления файла ", "error of deleting of the file "};

constexpr const char* kUsesCount = "UsesCount";

// Every '\'-separated part of path names something below where the path starts: no part made
// of dots and blanks only (Windows drops trailing dots and blanks, so ". ." is ".."), no ':'.
bool PlainParts(std::string_view path) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part.find_first_not_of(". ") == std::string_view::npos) return false;
    if (part.find(':') != std::string_view::npos) return false;
    start = end + 1;
  }
  return true;
}

// The inventory's section of an archive, letter case ignored.
TIDFSection* FindArchiveSection(const TIDFTextFile& inventory, const std::string& archive) {
  for (const auto& section : inventory.Sections())
    if (plat::AnsiSameText(section->Name, archive)) return section.get();
  return nullptr;
}

void RaiseUsesCount(TIDFSection& section, int count) {
  if (TIDFParam* uses = section.FindParam(kUsesCount)) {
    uses->SetAsInteger(int64_t{uses->AsInteger()} + count);
  } else {
    section.InsertParam(kUsesCount, 0)->SetAsInteger(count);
  }
}

// Why an extraction stops early, with the step's result false.
enum class TStop { Cancelled, Reported };

// Sets the reader up for an extraction below installPath, each archive anew.
void PrepareExtraction(TSetupZipReader& reader, const std::string& installPath) {
  reader.DoAll = true;
  reader.SetDestDir(DirWithoutBackslash(installPath));
  reader.RetainAttributes = true;
  // No effect while DoAll holds; one copy per archive, as the stage has always added it.
  reader.FilesList.push_back("*.*");
  reader.StartExtraction();
}

// Records the files of the archive that the reader has read into the section, as the reader
// will put them below installPath.
void RecordFiles(const TSetupZipReader& reader, const std::string& installPath,
                 TIDFSection& section) {
  for (int i = 0; i < reader.EntryCount(); ++i) {
    if (reader.EntryAttributes(i) & plat::faDirectory) continue;
    const std::string member = MemberFilePath(reader.EntryPath(i), reader.EntryName(i));
    if (member.empty()) continue;
    section.AddParam(installPath + member);
    LogLine(" add to uninstall file " + installPath + member);
  }
}

// Reads the archive's directory, records its files and extracts it. Throws TStop when the
// step must end: the archive cannot be opened or a member came out bad (after the message).
void ExtractArchive(TSetupZipReader& reader, const TArchive& archive,
                    const std::string& installPath, TIDFSection& section) {
  try {
    reader.SetZipName(archive.ArchiveName);
    reader.ReadZipDirectory();
    RecordFiles(reader, installPath, section);
    PrepareExtraction(reader, installPath);
    reader.ExtractFiles();
  } catch (const plat::EFOpenError&) {
    LangMessageBox(kCannotOpenArchive, archive.ArchiveName, MessageCaption, kErrorBoxFlags);
    throw TStop::Reported;
  }
  // A member that failed its check or was passed over leaves the archive incomplete: the
  // inventory must not claim it, and the run must not end as completed.
  if (reader.BadMembers() > 0) {
    LangMessageBox(kInvalidArchive, archive.ArchiveName, MessageCaption, kErrorBoxFlags);
    throw TStop::Reported;
  }
}

// Steps 2 to 6 of the extraction; throws TStop, or the error of the reader or the file layer.
void ExtractAll(TRunProgress& run, TSetupZipReader& reader, const std::string& installPath,
                const TCustomSysNode& installTree) {
  TIDFTextFile inventory;
  const std::string inventoryPath = installPath + "\\" + UninstInfName;
  if (plat::FileExists(inventoryPath)) {
    if (inventory.LoadFromFile(inventoryPath)) {
      LogLine(" loading file" + inventoryPath);
    } else {
      LogLine(" error loading file" + inventoryPath);
      inventory = TIDFTextFile();
    }
  }
  if (!run.Report()) throw TStop::Cancelled;
  TArchiveList archives;
  AddArchivesOf(installTree, archives, false);
  LogLine(" get list of archive files");
  for (int i = 0; i < archives.Count(); ++i) {
    const TArchive& archive = archives.Item(i);
    if (plat::Trim(archive.ArchiveName).empty()) {
      LogLine(" archive file name is empty");
      if (!run.Report()) throw TStop::Cancelled;
      continue;
    }
    const TSubsystemInfo* user = RecordAt(archive, 0);
    run.SetProgressMessage(Lang(kCopyFiles) + "\"" + (user ? user->ShortName : "") + "\"");
    if (TIDFSection* installed = FindArchiveSection(inventory, archive.ArchiveName)) {
      RaiseUsesCount(*installed, archive.Count());
      LogLine(" increment uninstall file");
      continue;
    }
    TIDFSection& section = inventory.AddSection(archive.ArchiveName);
    section.AddParam(kUsesCount).SetAsInteger(archive.Count());
    if (!run.Report()) throw TStop::Cancelled;
    ExtractArchive(reader, archive, installPath, section);
  }
  if (!inventory.SaveToFile(inventoryPath)) {
    LangMessageBox(kWriteError, UninstInfName, MessageCaption, kErrorBoxFlags);
    throw TStop::Reported;
  }
}

}  // namespace

std::string MemberFilePath(const std::string& entryPath, const std::string& entryName) {
  if (entryName.empty()) return {};  // a directory
  std::string member = entryPath + entryName;
  if (member.size() > 1 && member[1] == ':') member.erase(0, 2);
  if (!PlainParts(member)) return {};
  if (member.front() != '\\') member = "\\" + member;
  return member;
}

bool LiesBelow(const std::string& file, const std::string& dir) {
  if (dir.empty() || file.size() <= dir.size() + 1 || file[dir.size()] != '\\') return false;
  if (!plat::AnsiSameText(std::string_view(file).substr(0, dir.size()), dir)) return false;
  return PlainParts(std::string_view(file).substr(dir.size() + 1));
}

bool MAKEDIRSTRUCT(TRunProgress& run, const std::string& dir) {
  LogLine(" IN funtion MAKEDIRSTRUCT");
  bool result = true;
  run.SetProgressMessage(Lang(kMakingDirectories));
  if (plat::DirectoryExists(dir)) {
    DeleteTree(dir, true);
  } else {
    run.SetProgressPosition(run.ProgressPosition() + 20);
  }
  if (!run.Report()) return result;
  if (!ForceDirectories(dir)) {
    LangMessageBox(kCannotCreateDirectory, dir, MessageCaption, kErrorBoxFlags);
    result = false;
  } else {
    LogLine(" directory " + dir + " created");
    if (!run.ReportAt(run.ProgressPosition() + 20)) return result;
    for (const char* subdirectory : kStandardSubdirectories) {
      const std::string path = dir + subdirectory;
      if (plat::DirectoryExists(path)) DeleteTree(path, true);
      if (!plat::CreateDir(path)) {
        LangMessageBox(kCannotCreateDirectory, path, MessageCaption, kErrorBoxFlags);
        result = false;
        break;
      }
      LogLine(" directory " + path + "was created");
      if (!run.ReportAt(run.ProgressPosition() + 20)) return result;
    }
  }
  if (!result) DeleteTree(dir, true);
  LogLine(" OUT funtion MAKEDIRSTRUCT");
  return result;
}

bool EXTRACTCOMPONENTSFILES(TRunProgress& run, TSetupZipReader& reader,
                            const std::string& installPath, const TCustomSysNode& installTree) {
  LogLine(" IN funtion EXTRACTCOMPONENTSFILES");
  bool result = false;
  run.SetProgressPosition(0);
  reader.RecreateDirs = true;
  reader.OverwriteMode = Always;
  reader.DoAll = true;
  reader.IncompleteZipMode = izAssumeBad;
  reader.RetainAttributes = true;
  reader.AssignHandlers();
  try {
    ExtractAll(run, reader, installPath, installTree);
    result = true;
  } catch (TStop) {
    // Reported already, or cancelled.
  } catch (const forms::EAgentStop&) {
    throw;  // the user agent ends the whole run, not the step
  } catch (const std::exception& error) {
    // The cancel error the reader raises once the run is cancelled ends the step silently.
    if (!run.Cancelled()) {
      const TErrorText text = DescribeError(error);
      PlainMessageBox(text.ClassName + " : " + text.Message, MessageCaption, kErrorBoxFlags);
    }
  }
  LogLine(" OUT funtion EXTRACTCOMPONENTFILES");
  return result;
}

void DELCOMPFILES(TRunProgress& run, const TArchiveList& deleteArchives) {
  if (!UseRegistry) return;
  LogLine(" IN procedure DELCOMPFILES");
  if (!run.SetProgress(0, Lang(kChangeOfRegistry), run.ProgressExtra())) return;
  const std::string installedPath = ReadInstalledPath();
  const std::string inventoryPath = installedPath + "\\" + UninstInfName;
  TIDFTextFile inventory;
  if (!inventory.LoadFromFile(inventoryPath)) {
    LangMessageBox(kReadError, UninstInfName, MessageCaption, kErrorBoxFlags);
    LogLine(" OUT procedure DELCOMPFILES");
    return;
  }
  if (!run.Report()) return;
  for (int i = 0; i < deleteArchives.Count(); ++i) {
    const TArchive& archive = deleteArchives.Item(i);
    TIDFSection* section = FindArchiveSection(inventory, archive.ArchiveName);
    if (!section || section->ParamCount() == 0) continue;
    TIDFParam& counter = *section->GetParam(0);
    const int64_t uses = int64_t{counter.AsInteger()} - archive.Count();
    counter.SetAsInteger(uses);
    if (uses > 0) continue;
    for (int entry = 1; entry < section->ParamCount(); ++entry) {
      const std::string& file = section->GetParam(entry)->Name;
      // An inventory names files of the installed system only; a name elsewhere is not ours to
      // delete, whoever wrote it there.
      if (LiesBelow(file, installedPath) && plat::FileExists(file)) {
        const uint32_t attributes = plat::FileGetAttr(file);
        plat::FileSetAttr(file,
                          attributes & ~(plat::faReadOnly | plat::faHidden | plat::faSysFile));
        if (!plat::FileDelete(file))
          LangMessageBox(kDeleteError, file, MessageCaption, kErrorBoxFlags);
      }
      if (!run.Report()) return;
    }
    for (int s = 0; s < inventory.SectionCount(); ++s) {
      if (&inventory.GetSection(s) == section) {
        inventory.DeleteSection(s);
        break;
      }
    }
  }
  if (!inventory.SaveToFile(inventoryPath))
    LangMessageBox(kWriteError, UninstInfName, MessageCaption, kErrorBoxFlags);
  LogLine(" OUT procedure DELCOMPFILES");
}

}  // namespace niv
