#pragma once
// The setup-library loader: takes the top-level subsystems of one tree, loads the setup library
// of each, prepares the libraries with the run's settings (SETALL), lets them ask their
// questions (ASKALL, on the main thread), lets them do their work (PERFORMALL, in the install
// thread), and unloads them (UNLOADDLLS). It records in the tree which subsystems were set up:
// through the library step the Selected flag of each top-level node moves as each phase says,
// and ReadBackAllMarks brings the children's results from the tree blocks.
//
// Threads. Everything runs in the install thread except ASKALL (main thread, Asking set for its
// duration) and SUSPENDALL/RESUMEALL (main thread, from the progress window's Cancel, at any
// moment of the step, also while Perform runs). The handle records are added and taken away
// only under Lock(), and never while a library runs: the install thread holds the lock only
// for the moment a record comes or goes, never while it calls into a library. The Cancel holds
// the lock from SUSPENDALL to RESUMEALL, so no library it suspended is unloaded before it is
// resumed.
#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "model/SysNode.h"
#include "platform/System.h"
#include "setuplib/SetupLibInterface.h"
#include "setuplib/TreeBlock.h"

namespace forms {
class TForm;
}

namespace niv {

// One per top-level subsystem of the loader's tree.
struct THndlRec {
  plat::LibHandle Handle = nullptr;  // none for a subsystem without library
  TSysNode* Node = nullptr;
};

// The exports of a setup library, one slot each.
enum TLibExport : int {
  exSetLogCallBack,
  exSetTreePointer,
  exSetExternalParameter,
  exSetIUGRegim,
  exSetQuestionsLevel,
  exSetPath,
  exSetClientNumber,
  exSetProgressCallBack,
  exSetSessionName,
  exSetHideProgressCallBack,
  exSetShowProgressCallBack,
  exAskQuestions,
  exPerform,
  exUserAbort,
  exUserSuspendThread,
  exUserResumeThread,
  kExportCount
};
// The export's name as the library exports it.
const char* ExportName(TLibExport slot);

class TCustomDLLLoader {
 public:
  TCustomDLLLoader() = default;
  virtual ~TCustomDLLLoader() = default;
  TCustomDLLLoader(const TCustomDLLLoader&) = delete;
  TCustomDLLLoader& operator=(const TCustomDLLLoader&) = delete;

  NivProgressCallback ProgressCallback = nullptr;
  NivLogCallback LogCallback = nullptr;
  NivHideProgressCallback HideProgressCallback = nullptr;
  NivShowProgressCallback ShowProgressCallback = nullptr;
  int32_t ClientNumber = 0;
  std::atomic<bool> Asking{false};
  uint8_t MessageLanguage = 0;  // a TLanguage value
  uint8_t QuestionsLevel = 0;
  std::string LogPrefix;
  // Kept for the record: every box of the program is owned by the application's window.
  forms::TForm* OwnerWindow = nullptr;
  std::string InstallDir;
  uint8_t Regime = 0;
  std::string SessionName;
  TSysTree* Tree = nullptr;  // not owned
  std::vector<std::unique_ptr<THndlRec>> HandleRecords;
  uint8_t AskResult = 0;
  // The resolved exports of the library being prepared; the install thread's.
  std::array<void*, kExportCount> ExportSlots{};

  void SetRegime(uint8_t regime) { Regime = regime; }

  virtual void ASKALL() = 0;
  virtual uint8_t PERFORMALL() = 0;
  virtual uint8_t SETALL() = 0;

  bool LoadDlls();
  bool GetAddresses(int index);
  bool SETPARAMS(int index);
  void ABORT();
  bool UNLOADDLLS();
  void SUSPENDALL();
  void RESUMEALL();

  // " " + LogPrefix + ": " + text to LogCallback (" " + text without a prefix); nothing
  // without a callback.
  void LoaderLog(std::string_view text);
  // Logs the English text, then shows the text of MessageLanguage (nothing for another value:
  // the answer is IDOK).
  int LoaderMessage(std::string_view russian, std::string_view english, std::string_view caption,
                    uint32_t flags);
  // Logs the text and shows it whatever the language.
  void LoaderError(std::string_view text, std::string_view caption, uint32_t flags);

  // Guards the handle records against the Cancel of the progress window (see above). Locked by
  // LoadDlls and UNLOADDLLS for the moment a record comes or goes, and by SUSPENDALL and
  // RESUMEALL.
  std::recursive_mutex& Lock() { return *lock_; }
  // The loader uses the given lock instead of its own (the install thread's loader lock).
  void UseLock(std::recursive_mutex& lock) { lock_ = &lock; }

 protected:
  // The export of the record's library, resolved now; none without a library.
  void* Resolve(const THndlRec& record, TLibExport slot);
  // The export when it has been resolved for the library being prepared.
  template <class Proc>
  Proc Slot(TLibExport slot) const {
    return reinterpret_cast<Proc>(ExportSlots[slot]);
  }
  // Logs the call line and calls the export with the value, when the library has the export.
  template <class Proc, class Value>
  void CallSetter(TLibExport slot, std::string_view callLine, Value value) {
    if (auto set = Slot<Proc>(slot)) {
      LoaderLog(callLine);
      set(value);
    }
  }
  // The question whether to abort the run, in the regime's words, after a subsystem's "was
  // not set up".
  int AskAbortAfter(const THndlRec& record);

 private:
  // SUSPENDALL and RESUMEALL: log lines and the export to call in each library.
  void CallAll(std::string_view name, std::string_view before, TLibExport slot);

  std::recursive_mutex ownLock_;
  std::recursive_mutex* lock_ = &ownLock_;
};

class TDllLoader : public TCustomDLLLoader {
 public:
  TDllLoader() = default;
  // Frees every tree block, then every handle record; the libraries must have been unloaded.
  ~TDllLoader() override;

  // One entry per handle record at the same index; none where the record has no library or its
  // library has no "SetTreePointer".
  std::vector<std::unique_ptr<TTreeBlock>> TreeBlocks;

  void ASKALL() override;
  uint8_t PERFORMALL() override;
  uint8_t SETALL() override;
  void ReadBackAllMarks();
};

// The class name and the message of an error caught by the loader.
std::string ErrorClassName(const std::exception& error);

}  // namespace niv
