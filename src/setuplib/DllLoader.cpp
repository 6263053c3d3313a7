/*
 * Drives the setup libraries of a tree's top-level subsystems through five phases: load, prepare,
 * ask, perform and unload. LoadDlls fills HandleRecords with one record per top-level node, in
 * tree order. SETALL then walks the records by index: it resolves each library's setters into
 * ExportSlots with GetAddresses, hands over the tree, and passes the run's settings through
 * SETPARAMS, keeping TreeBlocks index-aligned with the records. ASKALL and PERFORMALL look up
 * AskQuestions and Perform afresh for each record, and pass each node's Selected flag from phase
 * to phase: a node's library runs only while the flag is set, which is cleared before the call and
 * set back when the library answers 1. UNLOADDLLS empties the records under Lock before freeing
 * any library.
 */
#include "setuplib/DllLoader.h"

#include <utility>

#include "app/ErrorText.h"
#include "app/RunState.h"
#include "forms/Agent.h"
#include "forms/MessageBox.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "setuplib/LoaderTexts.h"

namespace niv {
namespace {

using loadertexts::TPair;

// Message box styles, all task-modal: an error icon, a warning icon, or a question icon with Yes
// and No buttons; each hex value is the sum of the Win32 constants.
constexpr uint32_t kErrorFlags = forms::MB_TASKMODAL | forms::MB_ICONERROR;         // 0x2010
constexpr uint32_t kWarningFlags = forms::MB_TASKMODAL | forms::MB_ICONWARNING;     // 0x2030
constexpr uint32_t kQuestionFlags = forms::MB_TASKMODAL | forms::MB_ICONQUESTION |  // 0x2024
                                    forms::MB_YESNO;

// A message in both languages: literal parts (UTF-8, converted here) and names (ANSI already)
// in turn, joined without added blanks.
struct TMessage {
  std::string ru;
  std::string en;
  // Appends the pair's Russian text through Ru and its English text unchanged, so both strings
  // grow in step; returning *this lets Text and Name be chained.
  TMessage& Text(const TPair& pair) {
    ru += Ru(pair);
    en += pair.en;
    return *this;
  }
  // Appends the same name to both languages, so Text(kNotSetUp).Name("X") gives the English
  // "subsystem X".
  TMessage& Name(std::string_view name) {
    ru += name;
    en += name;
    return *this;
  }
};

// Indexed by TLibExport, so the names must stay in the enum's order: kExportNames[exPerform],
// index 12, is "Perform".
const char* const kExportNames[kExportCount] = {"SetLogCallBack",
                                                "SetTreePointer",
                                                "SetExternalParameter",
                                                "SetIUGRegim",
                                                "SetQuestionsLevel",
                                                "SetPath",
                                                "SetClientNumber",
                                                "SetProgressCallBack",
                                                "SetSessionName",
                                                "SetHideProgressCallBack",
                                                "SetShowProgressCallBack",
                                                "AskQuestions",
                                                "Perform",
                                                "UserAbort",
                                                "UserSuspendThread",
                                                "UserResumeThread"};

// The eleven exports resolved when a library is prepared, in the order they are looked up.
constexpr TLibExport kSetters[] = {exSetIUGRegim,
                                   exSetPath,
                                   exSetClientNumber,
                                   exSetExternalParameter,
                                   exSetProgressCallBack,
                                   exSetTreePointer,
                                   exSetQuestionsLevel,
                                   exSetSessionName,
                                   exSetLogCallBack,
                                   exSetHideProgressCallBack,
                                   exSetShowProgressCallBack};

using FlagProc = uint8_t(NIVSETUP_CALL*)();
using VoidProc = void(NIVSETUP_CALL*)();
using TextProc = void(NIVSETUP_CALL*)(const char*);
using TextFlagProc = uint8_t(NIVSETUP_CALL*)(const char*);
using ByteProc = void(NIVSETUP_CALL*)(uint8_t);
using ByteFlagProc = uint8_t(NIVSETUP_CALL*)(uint8_t);
using IntProc = void(NIVSETUP_CALL*)(int32_t);
using PointerFlagProc = uint8_t(NIVSETUP_CALL*)(void*);
using LogSetter = void(NIVSETUP_CALL*)(NivLogCallback);
using ProgressSetter = void(NIVSETUP_CALL*)(NivProgressCallback);
using HideSetter = void(NIVSETUP_CALL*)(NivHideProgressCallback);
using ShowSetter = void(NIVSETUP_CALL*)(NivShowProgressCallback);

// Only the message part of DescribeError; the loader's log lines join it with ErrorClassName's
// class name.
std::string ErrorMessage(const std::exception& error) {
  return DescribeError(error).Message;
}

}  // namespace

// There is no range check, so slot must be below kExportCount.
const char* ExportName(TLibExport slot) {
  return kExportNames[slot];
}

std::string ErrorClassName(const std::exception& error) {
  return DescribeError(error).ClassName;
}

// --- Messages and log ---

void TCustomDLLLoader::LoaderLog(std::string_view text) {
  if (!LogCallback) return;
  // The line lives only until LogCallback returns, and only its c_str() is passed, so a callback
  // that keeps the text must copy it.
  std::string line = " ";
  if (!LogPrefix.empty()) line += LogPrefix + ": ";
  line += text;
  LogCallback(line.c_str());
}

int TCustomDLLLoader::LoaderMessage(std::string_view russian, std::string_view english,
                                    std::string_view caption, uint32_t flags) {
  LoaderLog(english);
  switch (MessageLanguage) {
    case lgRussian:
      return forms::ShowMessageBox(russian, caption, flags);
    case lgEnglish:
      return forms::ShowMessageBox(english, caption, flags);
    // Any other MessageLanguage shows no box and answers IDOK, so a Yes/No question then counts as
    // No and never aborts the run.
    default:
      return forms::IDOK;
  }
}

void TCustomDLLLoader::LoaderError(std::string_view text, std::string_view caption,
                                   uint32_t flags) {
  LoaderLog(text);
  // The box shows the text as given, with no Russian counterpart; MessageLanguage is not looked
  // at.
  forms::ShowMessageBox(text, caption, flags);
}

// Builds "subsystem <ShortName>" plus the regime's suffix: Regime 2 picks the uninstall words, and
// any other value picks the install ones. Callers treat IDYES as the choice to abort.
int TCustomDLLLoader::AskAbortAfter(const THndlRec& record) {
  TMessage question;
  question.Text(loadertexts::kNotSetUp).Name(record.Node->Info.ShortName);
  question.Text(Regime == 2 ? loadertexts::kNotSetUpUninstallSuffix
                            : loadertexts::kNotSetUpInstallSuffix);
  return LoaderMessage(question.ru, question.en, MessageCaption, kQuestionFlags);
}

void* TCustomDLLLoader::Resolve(const THndlRec& record, TLibExport slot) {
  // Looked up afresh on each call instead of read from ExportSlots, so it serves ASKALL,
  // PERFORMALL, ABORT and CallAll outside SETALL's per-library preparation.
  return record.Handle ? plat::FindExport(record.Handle, kExportNames[slot]) : nullptr;
}

// --- Loading ---

bool TCustomDLLLoader::LoadDlls() {
  LoaderLog("IN function LoadDlls");
  bool loaded = true;
  try {
    // With no Tree nothing is loaded, and the result stays true.
    if (Tree) {
      for (const auto& top : Tree->Children()) {
        TSysNode& node = *top;
        const std::string& library = node.Info.LibraryName;
        // A subsystem without a library still gets a record, with a null handle, and is marked
        // Selected at once, so later phases keep it as set up without calling anything.
        if (library.empty()) {
          std::lock_guard guard(Lock());
          HandleRecords.push_back(std::make_unique<THndlRec>(THndlRec{nullptr, &node}));
          node.Info.Selected = true;
          continue;
        }
        // The library's start-up code runs here, outside the lock.
        plat::LibHandle handle = plat::LoadLib(library);
        // The first library that fails to load stops the loop: later nodes get no record, and the
        // records already added stay for UNLOADDLLS to free.
        if (!handle) {
          TMessage message;
          message.Text(loadertexts::kNotLoaded).Name(library);
          message.Text(Regime == 2 ? loadertexts::kNotLoadedUninstallTail
                                   : loadertexts::kNotLoadedInstallTail);
          LoaderMessage(message.ru, message.en, MessageCaption, kErrorFlags);
          loaded = false;
          break;
        }
        {
          // Only the push is under the lock, so SUSPENDALL and RESUMEALL never wait on a library's
          // start-up code.
          std::lock_guard guard(Lock());
          HandleRecords.push_back(std::make_unique<THndlRec>(THndlRec{handle, &node}));
        }
        LoaderLog("library " + library + " loaded successful");
      }
    }
  } catch (const std::exception& error) {
    // An exception is shown in any language, whereas the load failure above shows a box only for
    // Russian or English.
    LoaderError(ErrorClassName(error) + ": " + ErrorMessage(error), MessageCaption, kErrorFlags);
    loaded = false;
  }
  LoaderLog("OUT function LoadDlls");
  return loaded;
}

bool TCustomDLLLoader::GetAddresses(int index) {
  try {
    // at() throws std::out_of_range for a bad index, which the handler below turns into a logged
    // false.
    const THndlRec& record = *HandleRecords.at(index);
    // Every setter slot is overwritten, found or not, so no earlier library's address survives in
    // it; AskQuestions, Perform and the user exports are not stored here.
    for (TLibExport slot : kSetters) ExportSlots[slot] = Resolve(record, slot);
    return true;
  } catch (const std::exception& error) {
    LoaderLog(ErrorClassName(error) + ":" + ErrorMessage(error));
    return false;
  }
}

// --- Preparation ---

bool TCustomDLLLoader::SETPARAMS(int index) {
  LoaderLog("IN function SETPARAMS");
  bool result = false;
  try {
    const THndlRec& record = *HandleRecords.at(index);
    const TSubsystemInfo& info = record.Node->Info;
    const bool uninstall = Regime == 2;
    // A library without SetExternalParameter skips this check; a zero answer fails the whole
    // preparation, and the message names the section.
    if (auto set = Slot<TextFlagProc>(exSetExternalParameter)) {
      LoaderLog("call SETEXTERNALPARAMETER");
      if (!set(info.Parameter.c_str())) {
        TMessage message;
        message.Text(loadertexts::kInvalidParameter).Name(info.SectionName);
        message.Text(uninstall ? loadertexts::kInvalidParameterUninstallTail
                               : loadertexts::kInvalidParameterInstallTail);
        LoaderMessage(message.ru, message.en, MessageCaption, kErrorFlags);
        return false;
      }
    }
    // The regime goes to the library as a byte; a zero answer means the library cannot run in it,
    // shown as a warning rather than an error.
    if (auto set = Slot<ByteFlagProc>(exSetIUGRegim)) {
      LoaderLog("call SETUIGREGIM");
      if (!set(Regime)) {
        TMessage message;
        message.Text(loadertexts::kNoRegime).Name(info.LibraryName);
        message.Text(loadertexts::kNoRegimeMiddle).Name(info.SectionName);
        message.Text(uninstall ? loadertexts::kNoRegimeUninstallTail
                               : loadertexts::kNoRegimeInstallTail);
        LoaderMessage(message.ru, message.en, MessageCaption, kWarningFlags);
        return false;
      }
    }
    // The remaining setters report nothing back; each runs only if the library exports it, in this
    // fixed order.
    CallSetter<ByteProc>(exSetQuestionsLevel, "call SETQUESTIONSLEVEL", QuestionsLevel);
    CallSetter<TextProc>(exSetPath, "call SETPATH", InstallDir.c_str());
    CallSetter<IntProc>(exSetClientNumber, "call SETCLIENTNUMBER", ClientNumber);
    CallSetter<ProgressSetter>(exSetProgressCallBack, "call SETPROGRESSCALLBACK", ProgressCallback);
    CallSetter<TextProc>(exSetSessionName, "call SETSESSIONNAME", SessionName.c_str());
    CallSetter<HideSetter>(exSetHideProgressCallBack, "call SETHIDEPROGRESSCALLBACK",
                           HideProgressCallback);
    CallSetter<ShowSetter>(exSetShowProgressCallBack, "call SETSHOWPROGRESSCALLBACK",
                           ShowProgressCallback);
    result = true;
  } catch (const std::exception&) {
    result = false;
  }
  LoaderLog("OUT function SETPARAMS");
  return result;
}

// Returns 1 when the loop finishes, 2 when the user chose to abort after a failed subsystem, and 0
// on an exception.
uint8_t TDllLoader::SETALL() {
  LoaderLog("IN function SETALL");
  // TreeBlocks is rebuilt from empty, and each pass pushes exactly one entry, so index i stays
  // record i's block.
  TreeBlocks.clear();
  uint8_t result = 1;
  try {
    for (int i = 0; i < static_cast<int>(HandleRecords.size()); ++i) {
      const THndlRec& record = *HandleRecords[i];
      TSysNode& node = *record.Node;
      const std::string& name = node.Info.ShortName;
      if (!record.Handle) {
        TreeBlocks.emplace_back();
        continue;
      }
      LoaderLog("get functions addesses : " + name);
      if (!GetAddresses(i)) {
        TreeBlocks.emplace_back();
        continue;
      }
      LoaderLog("set all : " + name);
      // The log callback is set first, so the library can already log while it takes the tree and
      // its parameters.
      CallSetter<LogSetter>(exSetLogCallBack, "call SETLOGCALLBACK", LogCallback);
      bool outcome = true;
      if (auto set = Slot<PointerFlagProc>(exSetTreePointer)) {
        LoaderLog("call SETTREEPOINTER");
        std::unique_ptr<TTreeBlock> block = TTreeBlock::Make(node);
        // A block that cannot be made is a tree that cannot be handed over.
        void* address = block ? block->Data() : nullptr;
        // The block is stored whatever the library answers, so ReadBackAllMarks finds it at the
        // same index.
        TreeBlocks.push_back(std::move(block));
        // A block that could not be made and a zero answer both count as a refused tree.
        outcome = address && set(address) != 0;
      } else {
        TreeBlocks.emplace_back();
      }
      // SETPARAMS runs only when the tree was accepted or the library has no SetTreePointer; a
      // refused tree gets its own message and skips the parameters.
      if (outcome) {
        outcome = SETPARAMS(i);
      } else {
        LoaderMessage(Ru(loadertexts::kTreeRefused), loadertexts::kTreeRefused.en, MessageCaption,
                      kErrorFlags);
      }
      if (outcome) {
        node.Info.Selected = true;
        continue;
      }
      // Any failure unmarks the node and asks whether to abort the whole run; No moves on to the
      // next record and leaves this node unselected.
      LoaderLog("error sending subsystems params : " + name);
      node.Info.Selected = false;
      const bool uninstall = Regime == 2;
      const TPair& question = uninstall ? loadertexts::kAbortUninstall : loadertexts::kAbortInstall;
      if (LoaderMessage(Ru(question), question.en, MessageCaption, kQuestionFlags) ==
          forms::IDYES) {
        LoaderLog(uninstall ? "user abort uninstalling" : "user abort installing");
        // Returning here leaves later records without a TreeBlocks entry, which ReadBackAllMarks
        // allows for by checking the size.
        return 2;
      }
    }
  } catch (const std::exception& error) {
    LoaderLog(ErrorClassName(error) + " : " + ErrorMessage(error));
    result = 0;
  }
  LoaderLog("OUT function SETALL");
  return result;
}

// --- Questions and work ---

void TDllLoader::ASKALL() {
  LoaderLog("IN procedure ASKALL");
  // AskResult carries the outcome instead of a return value: 1 when all were asked, 2 on an abort,
  // 0 on an exception.
  AskResult = 1;
  try {
    for (const auto& owned : HandleRecords) {
      const THndlRec& record = *owned;
      TSysNode& node = *record.Node;
      // Records without a library, and nodes an earlier phase left unselected, are skipped with
      // their flag unchanged.
      if (!record.Handle || !node.Info.Selected) continue;
      const std::string& name = node.Info.ShortName;
      LoaderLog("before calling AskQuestions :" + name);
      node.Info.Selected = false;
      // The progress window is hidden before each library asks; ASKALL does not show it again
      // itself.
      if (HideProgressCallback) HideProgressCallback();
      auto ask = reinterpret_cast<FlagProc>(Resolve(record, exAskQuestions));
      // A library without AskQuestions leaves its node unselected, since the flag was already
      // cleared.
      if (!ask) continue;
      uint8_t answer = 0;
      {
        // A library may ask at the console: what is typed meanwhile is its.
        forms::TConsoleLoan console;
        answer = ask();
      }
      if (answer == 1) {
        LoaderLog("AskQuestions = TRUE  :" + name);
        node.Info.Selected = true;
      } else if (answer == 2) {
        LoaderLog("abort installation");
        AskResult = 2;
      } else if (answer == 0) {
        LoaderLog("AskQuestions = FALSE  :" + name);
        if (AskAbortAfter(record) == forms::IDYES) {
          LoaderLog("user abort installation");
          AskResult = 2;
          break;
        }
      }
    }
  } catch (const std::exception& error) {
    LoaderLog(ErrorClassName(error) + " : " + ErrorMessage(error));
    AskResult = 0;
  }
  LoaderLog("OUT procedure ASKALL");
}

// Returns 1 when the loop finishes, 2 on an abort, 0 on an exception, and on a cancelled run
// whatever value it held at that moment.
uint8_t TDllLoader::PERFORMALL() {
  LoaderLog("IN procedure PERFORMALL");
  uint8_t result = 1;
  // False once the run has been cancelled; the bar then shows 100 and an empty message.
  auto goesOn = [this] {
    try {
      // Reporting position 100 with an empty message doubles as the cancel check; a callback that
      // throws counts as going on.
      return !ProgressCallback || ProgressCallback(100, "", 0) != 0;
    } catch (...) {
      return true;
    }
  };
  try {
    for (const auto& owned : HandleRecords) {
      const THndlRec& record = *owned;
      TSysNode& node = *record.Node;
      // Unlike ASKALL, this phase marks a record without a library as Selected, so it counts as
      // set up after the work.
      if (!record.Handle) {
        node.Info.Selected = true;
        continue;
      }
      if (!node.Info.Selected) continue;
      const std::string& name = node.Info.ShortName;
      LoaderLog("before calling Perform :" + name);
      node.Info.Selected = false;
      if (auto perform = reinterpret_cast<FlagProc>(Resolve(record, exPerform))) {
        const uint8_t answer = perform();
        // Checked right after Perform returns and before its answer is read, so a cancel during
        // the work drops that answer and leaves the node unselected.
        if (!goesOn()) return result;
        if (answer == 1) {
          LoaderLog("Perform = TRUE  :" + name);
          node.Info.Selected = true;
        } else if (answer == 2) {
          // For answer 2, the node stays selected only when Regime is 1; the result becomes 2, but
          // the loop goes on to the next library.
          if (Regime == 1) node.Info.Selected = true;
          result = 2;
          LoaderLog("abort installation");
        } else if (answer == 0) {
          LoaderLog("Perform = FALSE  :" + name);
          if (AskAbortAfter(record) == forms::IDYES) {
            LoaderLog("user abort installation");
            result = 2;
            break;
          }
        }
      }
      // Checked again after every record, including one without Perform, whose node stays
      // unselected.
      if (!goesOn()) return result;
    }
  } catch (const std::exception&) {
    result = 0;
  }
  LoaderLog("OUT procedure PERFORMALL");
  return result;
}

void TCustomDLLLoader::ABORT() {
  LoaderLog("IN procedure ABORT");
  // Calls UserAbort in each library in record order, resolving it on the spot and without taking
  // the lock.
  for (const auto& record : HandleRecords) {
    if (auto abort = reinterpret_cast<VoidProc>(Resolve(*record, exUserAbort))) abort();
  }
  LoaderLog("OUT procedure ABORT");
}

void TDllLoader::ReadBackAllMarks() {
  // Each record is handled on its own, and an exception for one is swallowed so the next still
  // gets its marks.
  for (size_t i = 0; i < HandleRecords.size(); ++i) {
    try {
      TSysNode& node = *HandleRecords[i]->Node;
      const TTreeBlock* block = i < TreeBlocks.size() ? TreeBlocks[i].get() : nullptr;
      // A missing or null block, as left by a record without a library, a library without
      // SetTreePointer, a block that could not be made, or an early return from SETALL, falls back
      // to TakeTopLevelResult.
      if (block)
        ReadBackMarks(node, block);
      else
        TakeTopLevelResult(node);  // no block to carry the children's results
    } catch (const std::exception&) {
    }
  }
}

// --- Unloading ---

bool TCustomDLLLoader::UNLOADDLLS() {
  LoaderLog("IN function UNLOADDLLS");
  bool result = true;
  // Taken away first, so that no Cancel reaches a library while it is freed.
  std::vector<std::unique_ptr<THndlRec>> records;
  {
    std::lock_guard guard(Lock());
    // The lock is released again before any FreeLib, so a Cancel that arrives during the unloads
    // does not wait for them and finds no records.
    records.swap(HandleRecords);
  }
  for (const auto& record : records) {
    if (!record->Handle) continue;
    try {
      // A failed FreeLib becomes an EOSError only to reach the shared message below; every
      // remaining library is still tried, and the result becomes false.
      if (!plat::FreeLib(record->Handle))
        throw plat::EOSError(plat::LastError(), plat::SysErrorMessage(plat::LastError()));
    } catch (const std::exception&) {
      TMessage message;
      message.Text(loadertexts::kNotUnloaded).Name(record->Node->Info.ShortName);
      LoaderMessage(message.ru, message.en, MessageCaption, kErrorFlags);
      result = false;
    }
  }
  // Destroying the records frees only the records; the nodes they point to belong to the tree.
  records.clear();
  LoaderLog("OUT function UNLOADDLLS");
  return result;
}

void TCustomDLLLoader::CallAll(std::string_view name, std::string_view before, TLibExport slot) {
  // Held for the whole walk, calls into the libraries included, so no record comes or goes while
  // libraries are being suspended or resumed.
  std::lock_guard guard(Lock());
  LoaderLog("IN procedure " + std::string(name));
  try {
    for (const auto& record : HandleRecords) {
      if (!record->Handle) continue;
      LoaderLog(std::string(before) + record->Node->Info.ShortName);
      if (auto call = reinterpret_cast<VoidProc>(Resolve(*record, slot))) call();
    }
  } catch (const std::exception& error) {
    LoaderLog(ErrorClassName(error) + " : " + ErrorMessage(error));
  }
  LoaderLog("OUT procedure " + std::string(name));
}

void TCustomDLLLoader::SUSPENDALL() {
  CallAll("SUSPENDALL", "before calling UserSuspendThread :", exUserSuspendThread);
}

void TCustomDLLLoader::RESUMEALL() {
  CallAll("RESUMEALL", "before calling UserResumeThread :", exUserResumeThread);
}

TDllLoader::~TDllLoader() {
  // Clearing HandleRecords does not free any library; that is UNLOADDLLS's work.
  TreeBlocks.clear();
  HandleRecords.clear();
}

}  // namespace niv
