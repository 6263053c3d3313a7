// The directory and program-group pages: the target directory typed or chosen in the directory
// dialog, the checks of an existing target directory, the free space, and the program group.
#include <memory>

#include "app/FileServices.h"
#include "app/MessageBoxes.h"
#include "app/RunState.h"
#include "app/Strings.h"
#include "forms/Application.h"
#include "forms/MessageBox.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "ui/DirSelectDlg.h"
#include "ui/InstDlg.h"
#include "ui/WizardTexts.h"

namespace niv {

namespace {

constexpr const char* kShellFolders =
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

int AskYesNo(const TLangText& before, const TLangText& after, const std::string& path) {
  return LangMessageBox(Ru(before) + path + Ru(after), En(before) + path + En(after),
                        MessageCaption, forms::MB_YESNO | forms::MB_TASKMODAL);
}

bool IsDriveRoot(const std::string& path) {
  return (path.size() == 3 && path[1] == ':' && path[2] == '\\') ||
         (path.size() == 2 && path[1] == ':');
}

// Whether the directory holds the other one or is it (letter case ignored).
bool Contains(const std::string& outer, const std::string& inner) {
  const std::string o = plat::AnsiUpperCase(plat::IncludeTrailingBackslash(outer));
  const std::string i = plat::AnsiUpperCase(plat::IncludeTrailingBackslash(inner));
  return i.compare(0, o.size(), o) == 0;
}

// The value of a shell folder, "" when the key or the value is missing.
std::string ShellFolder(plat::HKEY root, const char* value) {
  plat::TRegistry reg;
  reg.SetRootKey(root);
  if (!reg.OpenKeyReadOnly(kShellFolders) || !reg.ValueExists(value)) return {};
  return reg.ReadString(value);
}

}  // namespace

void TfmInstDlg::EditSelDirExit() {
  TakeTypedDirectory();
}

bool TfmInstDlg::TakeTypedDirectory() {
  const std::string text = EditSelDir->Text();
  if (!text.empty()) {
    InstallPath = StripTrailingBackslash(text);
    return true;
  }
  // The platform's own error dialog, in Russian whatever the language, not logged.
  forms::ShowMessageBox(plat::Utf8ToCp1251(texts::kNoDirectory), "",
                        forms::MB_OK | forms::MB_ICONERROR | forms::MB_TASKMODAL);
  if (EditSelDir->CanFocus()) EditSelDir->SetFocus();
  return false;
}

void TfmInstDlg::BtnSelDirClick() {
  LogLine(" IN procedure BTNSELDIRCLICK");
  // Browsing changes the current directory, from which the archives are read.
  const std::string current = plat::GetCurrentDir();
  auto dialog = forms::MakeForm<TDirSelectDlg>(EditSelDir);  // freed in every case
  if (dialog->ShowModal() == forms::mrOk) {
    InstallPath = StripTrailingBackslash(EditSelDir->Text());
    LogLine(" install path is " + InstallPath);
    if (!plat::SetCurrentDir(current))
      throw forms::EInOutError(plat::SysErrorMessage(plat::LastError()));
    LogLine(" OUT procedure BTNSELDIRCLICK");
  } else {
    plat::SetCurrentDir(current);
  }
}

bool TfmInstDlg::CheckTargetDir(const std::string& path) {
  if (!plat::DirectoryExists(path)) return true;
  // The run deletes an existing target directory before it reads the archives. ("C:" is the
  // root here, as the run takes it, not the current directory of C:.)
  const std::string target = IsDriveRoot(path) ? path.substr(0, 2) + "\\" : path;
  if (Contains(plat::ExpandFileName(target), StartDir)) {
    LangMessageBox(Ru(texts::kDistributionInside), En(texts::kDistributionInside), MessageCaption,
                   kErrorBoxFlags);
    return false;
  }
  if (OnlyNewDir) {
    LangMessageBox(Ru(texts::kOnlyNewDir1) + InstallPath + Ru(texts::kOnlyNewDir2),
                   En(texts::kOnlyNewDir1) + path + En(texts::kOnlyNewDir2), MessageCaption,
                   forms::MB_OK | forms::MB_ICONWARNING | forms::MB_TASKMODAL);
    return false;
  }
  if (AskYesNo(texts::kDirExists1, texts::kDirExists2, path) != forms::IDYES) return false;
  if (AskYesNo(texts::kDataDeleted1, texts::kDataDeleted2, path) != forms::IDYES) return false;
  if (IsDriveRoot(InstallPath))
    return AskYesNo(texts::kDriveRoot1, texts::kDriveRoot2, path) == forms::IDYES;
  return true;
}

int64_t TfmInstDlg::FreeK() const {
  return FreeDiskSpaceK(plat::ExtractFileDrive(InstallPath));
}

void TfmInstDlg::FillProgramFolders() {
  try {
    const std::string common = ShellFolder(plat::HKEY_LOCAL_MACHINE, "Common Programs");
    if (!common.empty())
      ListFolders(*FoldersListBox, common);
    else if (const std::string own = ShellFolder(plat::HKEY_CURRENT_USER, "Programs"); !own.empty())
      ListFolders(*FoldersListBox, own);
  } catch (const plat::Exception&) {
    // A registry that cannot be read leaves no folders to choose from, never a part of them.
    FoldersListBox->Clear();
  }
}

void TfmInstDlg::ListFolders(forms::TListBox& list, const std::string& folder) {
  plat::TSearchRec rec;
  for (int rc = plat::FindFirst(folder + "\\*.*", plat::faDirectory, rec); rc == 0;
       rc = plat::FindNext(rec)) {
    if (rec.Attr != plat::faDirectory || rec.Name == "." || rec.Name == "..") continue;
    bool present = false;
    const std::string name = plat::Trim(rec.Name);
    for (int i = 0; i < list.Items.Count() && !present; ++i)
      present = plat::AnsiSameText(plat::Trim(list.Items[i]), name);
    if (!present) list.Items.Add(rec.Name);
  }
  plat::FindClose(rec);
}

void TfmInstDlg::FoldersListBoxClick() {
  const int index = FoldersListBox->ItemIndex();
  if (index >= 0) edFolder->SetText(FoldersListBox->Items[index]);
}

void TfmInstDlg::edFolderChange() {
  ProgramGroup = edFolder->Text().empty() ? "NIVSystems" : edFolder->Text();
}

bool TfmInstDlg::ProgramGroupNameIsSafe() {
  // The group is joined to the programs folder and deleted whole at uninstall: it must be one
  // plain folder name.
  const bool unsafe = ProgramGroup.find_first_of("\\/:*?\"<>|") != std::string::npos ||
                      ProgramGroup.find("..") != std::string::npos;
  if (!unsafe) return true;
  LangMessageBox(Ru(texts::kBadGroupName) + ProgramGroup, En(texts::kBadGroupName) + ProgramGroup,
                 MessageCaption, kErrorBoxFlags);
  return false;
}

bool TfmInstDlg::ConfirmProgramGroup() {
  for (int i = 0; i < FoldersListBox->Items.Count(); ++i) {
    if (!plat::AnsiSameText(FoldersListBox->Items[i], ProgramGroup)) continue;
    const int answer = LangMessageBox(Format(Ru(texts::kGroupExists), ProgramGroup),
                                      Format(En(texts::kGroupExists), ProgramGroup), MessageCaption,
                                      forms::MB_YESNO | forms::MB_ICONWARNING);
    return answer != forms::IDNO;
  }
  return true;
}

}  // namespace niv
