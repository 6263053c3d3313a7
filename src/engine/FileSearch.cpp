// The searches of a run, both before anything is written: same-named files on the search path
// before an install (SEARCHFILES), and the required files of an add run in the distribution
// directory that the installation recorded (FINDREQFILES).
//
// Both run in the install thread and show their windows in the main thread while the thread
// waits (SyncWindow: the pause gate first, then the synchronised call). The warning text and the
// window's answer travel in SearchText and SearchResult, written by one thread while the other
// waits.
#include <memory>
#include <string>
#include <vector>

#include "app/LangText.h"
#include "app/MessageBoxes.h"
#include "app/RunState.h"
#include "engine/ProgressThread.h"
#include "forms/Agent.h"
#include "model/TreeLists.h"
#include "platform/DateTexts.h"
#include "platform/Files.h"
#include "platform/System.h"
#include "platform/Text.h"
#include "ui/DirSelectDlg.h"
#include "ui/SearchForm.h"

namespace niv {

namespace {

// The standard search writes the found path into a buffer of 260 characters with its NUL.
constexpr size_t kSearchBufferSize = 260;

constexpr TLangText kFound{"Найден файл ", "The file is retreived "};
constexpr TLangText kDate{"Дата: ", "Date: "};
constexpr TLangText kTime{"  время: ", "  Time: "};
constexpr TLangText kSize{"  размер: ", "  Size: "};
constexpr TLangText kBytes{" байт", " bytes"};
constexpr TLangText kSameNamed{
    "Наличие одноименных компонент в пути может привести к неправильному функционированию "
    "устанавливаемых подсистем",
    "Presence of same components in path can result in incorrect operation of installed "
    "subsystems"};
constexpr TLangText kConvertError{"Ошибка конвертирования", "error of converting"};

// Where the standard search finds the file; "" when nowhere (or the path does not fit).
std::string SearchPath(const std::string& name) {
  const std::string path = plat::SearchFile(name);
  return path.size() < kSearchBufferSize ? path : std::string();
}

// The warning about a found file, in the run's language.
std::string WarningText(const std::string& path, const std::string& date, const std::string& time,
                        int64_t size) {
  return Lang(kFound) + path + "\r\n" + Lang(kDate) + date + Lang(kTime) + time + Lang(kSize) +
         plat::IntToStr(size) + Lang(kBytes) + "\r\n" + Lang(kSameNamed);
}

}  // namespace

void TProgressThread::SyncWindow(const std::function<void()>& operation) {
  gate_->Pass();
  Synchronize(operation);
}

// ---- SEARCHFILES -------------------------------------------------------------------------------

void TProgressThread::ShowSearchForm() {
  std::unique_ptr<TSearchForm> form = forms::MakeForm<TSearchForm>();
  form->Memo1->Clear();
  form->Memo1->SetText(SearchText);
  SearchResult = form->ShowModal();
}

int TProgressThread::AskAboutFoundFile(const std::string& path) {
  plat::TSearchRec found;
  if (plat::FindFirst(path, plat::faAnyFile, found) != 0) return kSearchGoOn;
  plat::FindClose(found);
  try {
    std::string date, time;
    if (!plat::FileTimeTexts(found.WriteTime, date, time))
      throw plat::EConvertError("The file time cannot be converted");
    LogLine("founded file " + path);
    SearchText = WarningText(path, date, time, found.Size);
    SyncWindow(&TProgressThread::ShowSearchForm);
    return SearchResult;
  } catch (const forms::EAgentStop&) {
    throw;
  } catch (const std::exception&) {
    LangMessageBox(Ru(kConvertError), En(kConvertError), MessageCaption, kErrorBoxFlags);
    return kSearchGoOn;
  }
}

bool TProgressThread::SEARCHFILES() {
  LogLine(" IN procedure SEARCHFILES");
  bool result = true;
  std::vector<std::string> names;
  if (wizard_.InstallTree) ListCheckFiles(*wizard_.InstallTree, names);
  const int count = static_cast<int>(names.size());
  for (int k = 0; k < count; ++k) {
    // The bar fills towards the last name: 24, 32, 49, 99 for four names.
    SetProgressPosition(100 / (count - k) - 1);
    if (!Report()) return result;
    const std::string path = SearchPath(names[static_cast<size_t>(k)]);
    if (path.empty()) continue;
    const int answer = AskAboutFoundFile(path);
    if (answer == kSearchStopWarning) {
      LogLine(" finish search files and continue install");
      break;
    }
    if (answer == kSearchAbort) {
      LogLine(" finish search files and abort install");
      result = false;
      break;
    }
  }
  LogLine(" OUT procedure SEARCHFILES");
  return result;
}

// ---- FINDREQFILES ------------------------------------------------------------------------------

bool TProgressThread::FINDREQFILES() {
  LogLine(" IN function FINDREQFILES");
  std::vector<std::string> names;
  if (wizard_.InstallTree) ListReqFiles(*wizard_.InstallTree, names);
  // One dialog for the whole check, made and freed in the main thread.
  std::unique_ptr<TDirSelectDlg> dialog;
  SyncWindow([&] { dialog = forms::MakeForm<TDirSelectDlg>(nullptr); });
  struct FreeDialog {
    TProgressThread& thread;
    std::unique_ptr<TDirSelectDlg>& dialog;
    ~FreeDialog() {
      try {
        thread.Synchronize([this] { dialog.reset(); });
      } catch (...) {
        // The run is ending with another exception already.
      }
    }
  } freeDialog{*this, dialog};

  for (bool allFound = false; !allFound;) {
    allFound = true;
    for (const std::string& name : names) {
      const std::string path = DestDir + "\\" + name;
      if (plat::FileExists(path)) continue;
      LogLine(" file " + path + " not found");
      int answer = forms::mrNone;
      std::string chosen;
      SyncWindow([&] {
        // The dialog's folder list moves the current directory; a refusal puts it back.
        const std::string current = plat::GetCurrentDir();
        answer = dialog->ShowModal();
        if (answer == forms::mrOk) {
          chosen = dialog->DirectoryListBox1->Directory();
        } else {
          plat::SetCurrentDir(current);
        }
      });
      if (answer != forms::mrOk) return false;
      DestDir = chosen;
      LogLine(" destination directory is " + DestDir);
      allFound = false;  // the whole list again, in the chosen directory
      break;
    }
  }
  // The archives of the description are opened relative to the current directory.
  if (plat::DirectoryExists(DestDir)) plat::SetCurrentDir(DestDir);
  LogLine(" OUT function FINDREQFILES");
  return true;
}

}  // namespace niv
