// A new install: INSTALL, and its second half INSTALLCONTINUE (directly after it on the NT
// family and without registry use, in the continuation run after a restart on the 9x family).
#include <utility>

#include "app/RunState.h"
#include "app/Strings.h"
#include "app/UninstallRegistration.h"
#include "archive/FileCopyStage.h"
#include "engine/ProgressThread.h"
#include "model/TreeLists.h"
#include "system/ProgramGroups.h"
#include "system/RegistryRecords.h"
#include "system/SystemPath.h"

namespace niv {

void TProgressThread::INSTALL() {
  LogLine(" IN procedure INSTALL");
  // RunSucceeded is set only by INSTALLCONTINUE. A run that stops at the search, the copy, the
  // registry steps or the 9x restart keeps it false.
  RunSucceeded = false;
  // SEARCHFILES returns false on an abort from the found-file warning; this returns before the
  // closing log line.
  if (!SEARCHFILES()) return;
  TfmInstDlg& wizard = wizard_;
  // Short-circuits: the tree is checked and the files are extracted only after the directory
  // structure is made.
  const bool filesInPlace =
      MAKEDIRSTRUCT(*this, wizard.InstallPath) && wizard.InstallTree &&
      EXTRACTCOMPONENTSFILES(*this, *ArchiveReader, wizard.InstallPath, *wizard.InstallTree);
  if (filesInPlace) {
    // Without the registry, the install path is added to this process's path and the second half
    // runs at once.
    if (!UseRegistry) {
      AddProcessPath(wizard.InstallPath);
      INSTALLCONTINUE();
    } else if (WRITEREG(*this, wizard.InstallPath, wizard.ProgramGroup) &&
               REGISTERCOMPONENTPATH(*this, StripTrailingBackslash(wizard.InstallPath),
                                     OSVersion)) {
      if (OSVersion.PlatformId == plat::VER_PLATFORM_WIN32_NT) {
        LogLine(" OS platform is Windows NT");
        INSTALLCONTINUE();
      } else {
        LogLine(" OS platform is Windows 9x");
        MAKESAVEINT();
        AskReboot();
        NeedReboot = true;
        RebootPending = true;
        LogLine(" reboot windows");
      }
    }
  }
  LogLine(" OUT procedure INSTALL");
}

void TProgressThread::INSTALLCONTINUE() {
  LogLine(" IN procedure INSTALLCONTINUE");
  // Set before any step, so a later false from PROCDLLS does not clear it.
  RunSucceeded = true;
  TfmInstDlg& wizard = wizard_;
  // The link lists are taken before the DLL step and are moved into LinkCompletedSetups.
  std::vector<std::string> menuLinks, desktopLinks;
  if (wizard.InstallTree) {
    ListLinks(*wizard.InstallTree, menuLinks, lkMenu);
    ListLinks(*wizard.InstallTree, desktopLinks, lkDesktop);
  }
  LogLine(" created lists of links");
  if (PROCDLLS(lrInstall) && HasTopLevelNode(wizard.InstallTree)) {
    if (UseRegistry) REGISTERCOMP(*this, *wizard.InstallTree);
    LinkCompletedSetups(std::move(menuLinks), std::move(desktopLinks));
    // The uninstall copy is made only when the registry is in use, after the links.
    if (UseRegistry) UNINSTALLCOPY(wizard.InstallPath);
  }
  LogLine(" OUT procedure INSTALLCONTINUE");
}

}  // namespace niv
