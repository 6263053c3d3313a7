#pragma once
// TProgressThread: the install thread. Once the wizard has reached its last step, all the work
// of a run happens here, so that the windows stay responsive and the user can cancel: the
// thread makes the progress window, runs the steps of the run mode in their order (each step
// returns a flag, a sequence stops at the first false), and at the end computes the result the
// wizard's final message shows.
//
// Progress. Steps store a position (0 to 100), a message and an extra value under ProgressLock
// (SetProgress); the progress window copies the first two every 200 ms. A report returns false
// once the user has cancelled (the thread's terminated flag); the steps then stop.
//
// Windows. Every window operation runs in the main thread through the synchronised call, which
// blocks the thread until the main thread has run it. Message boxes of the steps are shown from
// the thread, owned by the application's window.
//
// Cancel. While the progress window asks whether to stop, the thread is held at its pause gate:
// at its next report and before its next window operation, never while it holds ProgressLock.
// While the setup libraries run (PROCDLLS), the window also suspends and resumes them through
// Loader, under LoaderLock: the thread takes that lock only for the moment it publishes or
// withdraws the loader or a library record, never while it calls into a library, so a Cancel
// never meets a library that is being unloaded or a loader that is being freed.
//
// Lifetime. The wizard's starter makes the thread suspended, sets the termination handler and
// FreeOnTerminate, and resumes it. The thread reads and changes the wizard's fields and trees
// (the wizard keeps owning them) and sets RunCompleted.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/PauseGate.h"
#include "app/RunProgress.h"
#include "archive/SetupZipReader.h"
#include "forms/Thread.h"
#include "model/ArchiveList.h"
#include "model/SysNode.h"
#include "platform/Exceptions.h"
#include "platform/System.h"
#include "setuplib/DllLoader.h"
#include "ui/InstDlg.h"
#include "ui/InstProc.h"

namespace niv {

// A run-time package that was found but could not be loaded.
NIV_EXCEPTION_CLASS(EPackageError, plat::Exception);

// The two ways the setup libraries take part in a run: setting up subsystems that have just been
// extracted, and undoing them before their removal.
enum TLibraryRegime : int { lrInstall = 1, lrUninstall = 2 };

class TProgressThread : public forms::TThread, public TRunProgress, public TProgressSource {
 public:
  // Made suspended, for the run the wizard has chosen.
  explicit TProgressThread(TfmInstDlg& wizard);
  ~TProgressThread() override;
  const char* ClassName() const override { return "TProgressThread"; }

  // ---- The progress record (TRunProgress) ------------------------------------------------
  bool SetProgress(int32_t position, std::string_view message, uint32_t extra) override;
  int32_t ProgressPosition() const override;
  std::string ProgressMessage() const override;
  uint32_t ProgressExtra() const override;
  bool Cancelled() const override { return Terminated(); }
  void SetProgressPosition(int32_t position) override;
  void SetProgressMessage(std::string_view message) override;
  // ---- What the progress window reads (TProgressSource) ------------------------------------
  void CopyProgress(std::string& message, int32_t& position) override;
  void CancelRun() override { Terminate(); }
  void WithLoader(const std::function<void(TCustomDLLLoader*)>& fn) override;

  // ---- Fields ----------------------------------------------------------------------------
  std::unique_ptr<TfmInstProc> ProgressForm;       // between InitProgress and DoneProgress
  plat::TOSVersionInfo OSVersion;                  // filled by REGISTERCOMPONENTPATH
  bool NeedReboot = false;                         // the run ends in a restart of Windows
  bool RunSucceeded = false;                       // success of the mode's steps
  std::unique_ptr<TSysTree> NotSetTree;            // subsystems whose setup did not complete
  std::unique_ptr<TSysTree> SnapshotTree;          // InstallTree as the setup libraries found it
  std::unique_ptr<TSetupZipReader> ArchiveReader;  // between InitProgress and DoneProgress
  std::unique_ptr<TArchiveList> DeleteArchives;    // archives whose files DELCOMPFILES deletes
  std::string SearchText;                          // the same-named-files window's text
  int SearchResult = 0;                            // and its answer
  plat::LibHandle CorePackage = nullptr;           // the run-time package, when loaded
  // The setup-library loader while PROCDLLS runs; published and withdrawn under LoaderLock.
  std::unique_ptr<TDllLoader> Loader;
  std::recursive_mutex LoaderLock;
  // Takes the loader away from the Cancel (under LoaderLock) and gives it to the caller.
  std::unique_ptr<TDllLoader> WithdrawLoader();

  // ---- Main-thread operations on the progress window ---------------------------------------
  void InitProgress();
  void HideProgress();
  void ShowProgress();
  void DoneProgress();
  // HideProgress and ShowProgress through the synchronised call (the hide and show callbacks
  // of the setup libraries).
  void SyncHideProgress();
  void SyncShowProgress();
  // Runs a window operation in the main thread, after the pause gate.
  void SyncWindow(void (TProgressThread::*operation)());
  void SyncWindow(const std::function<void()>& operation);

  // RunCompleted of the wizard from the mode's result.
  void SetRunResult();
  // "corepack.bpl" found on the search path and loaded as a library before the setup libraries
  // run (raises EPackageError when it is there but cannot be loaded), unloaded in the main
  // thread afterwards.
  void LoadCorePackage();
  void UnloadCorePackage();

  // ---- Steps -------------------------------------------------------------------------------
  // The frame of every run.
  void EXTERNALPERFORM();
  // A new install; its second half, also the continuation run after a 9x restart.
  void INSTALL();
  void INSTALLCONTINUE();
  // The setup libraries of the top-level subsystems of InstallTree (lrInstall) or UninstallTree
  // (lrUninstall): each subsystem whose setup completed becomes Selected.
  bool PROCDLLS(TLibraryRegime regime);
  // Same-named files on the search path (install) and the required files of an add run.
  bool SEARCHFILES();
  bool FINDREQFILES();
  // The warning window about a file SEARCHFILES found (main thread): SearchText in, its answer
  // in SearchResult.
  void ShowSearchForm();
  // The warning about a found file and the user's answer (TSearchForm's results); the answer to
  // go on when the file cannot be read or the warning fails (the failure is said).
  int AskAboutFoundFile(const std::string& path);
  // The 9x continuation: its file and shortcut, the reboot notice, and reading them back.
  void MAKESAVEINT();
  void AskReboot();
  void ReadSavedInfo();
  // Uninstall, add/delete, and the removal of what did not set up.
  void UNINSTALL();
  // Deletes the recorded install directory (not InstallPath); always true.
  bool DeleteDirectories();
  void AddDelete();
  bool ADDCOMP();
  bool DELCOMP();
  void DELNOTSETSYSTEMS();
  // Asks whether to remove the subsystems that depend on a subsystem whose setup did not
  // complete; each one agreed to goes into UninstallTree and leaves InstallTree's selection.
  void AskDependents();
  void RollBack();
  // Takes the links of the subsystems whose setup did not complete off both lists (they left
  // InstallTree, so they are missing from its lists taken after the setup libraries).
  void DropNotSetLinks(std::vector<std::string>& menuLinks,
                       std::vector<std::string>& desktopLinks) const;

  TfmInstDlg& Wizard() { return wizard_; }

 protected:
  void Execute() override;

 private:
  // The uninstall; the roll-back of a new install leaves the program group alone (the run makes
  // its shortcuts only after the setup libraries, so none of them is there yet).
  void RemoveSystem(bool withProgramGroup);
  // Makes the program group and desktop links of the subsystems whose setup completed: those
  // listed before the setup libraries ran that InstallTree still lists and whose setup did not
  // fail, under InstallPath.
  void LinkCompletedSetups(std::vector<std::string> menuLinks,
                           std::vector<std::string> desktopLinks);

  TfmInstDlg& wizard_;
  // The copies in UninstallTree of the dependents that AskDependents was told to remove.
  std::vector<TSysNode*> removedDependents_;
  // A DELCOMP of this run has deleted the files of its subsystems.
  bool filesDeleted_ = false;
  // The links of the subsystems whose setup did not complete, which DELNOTSETSYSTEMS took out of
  // InstallTree: the install and the add run make none of them.
  std::vector<std::string> notSetMenuLinks_, notSetDesktopLinks_;
  std::shared_ptr<TPauseGate> gate_ = std::make_shared<TPauseGate>();
  // Guards the three progress values; held only while they are stored or copied.
  mutable std::mutex ProgressLock;
  int32_t progressPosition_ = 0;
  std::string progressMessage_;
  uint32_t progressExtra_ = 0;
};

// Removes from a, from its last entry to its first, every entry that b holds (exact comparison).
void RemoveListed(std::vector<std::string>& a, const std::vector<std::string>& b);
// Puts installPath + "\" in front of every entry.
void PrefixInstallPath(std::vector<std::string>& list, const std::string& installPath);
// True when the tree exists and has a top-level node.
bool HasTopLevelNode(const std::unique_ptr<TSysTree>& tree);

// Makes TProgressThread the wizard's install thread; main calls it before the run.
void RegisterInstallThread();

}  // namespace niv
