// The steps that remove: the uninstall of the whole system, the add/delete run, the removal of
// subsystems whose setup did not complete (with the dependents the user agrees to give up), and
// the roll-back of a failed new install.
//
// In the trees of a run a node that is not Selected is still to do. UninstallTree holds the
// subsystems to remove (not Selected) together with the ancestors that stay (Selected, kept only
// to place them); every removal here takes the nodes that are not Selected and nothing else, so
// that a parent whose child goes keeps its files, its registry value and its shortcuts.
//
// Two gaps are kept as they are: a cancel during the setup libraries of a new install is not
// rolled back (the run ends interrupted with what was extracted and recorded so far), and an
// uninstall whose setup libraries fail stops before it removes anything (the system stays
// installed and can be uninstalled again).
#include <algorithm>
#include <utility>

#include "app/FileServices.h"
#include "app/LangText.h"
#include "app/MessageBoxes.h"
#include "app/RunState.h"
#include "app/Strings.h"
#include "archive/FileCopyStage.h"
#include "engine/ProgressThread.h"
#include "model/NumberList.h"
#include "model/Selection.h"
#include "model/TreeCopies.h"
#include "model/TreeLists.h"
#include "platform/System.h"
#include "platform/Text.h"
#include "system/ProgramGroups.h"
#include "system/RegistryRecords.h"
#include "system/SystemPath.h"

namespace niv {
namespace {

constexpr TLangText kDeletingDirectories{"Удаление каталогов", "deleting of the directories"};
constexpr TLangText kDeletingNotSet{"Удаление неустановившихся систем",
                                    "Deleting of the unstready subsystems"};
constexpr TLangText kRemoveDependent{"\r\n возможно не будет работать.\r\nУдалить подсистему?",
                                     "\r\n will not be possible to work.\r\nTo remove subsystem?"};

// The numbers of the node's ancestors from the top, and its own last.
std::vector<int32_t> PlaceOf(const TSysNode& node) {
  std::vector<int32_t> place;
  for (const TSysNode* at = &node; at != nullptr;) {
    place.push_back(at->Info.Number);
    TCustomSysNode* parent = at->ParentNode();
    at = parent ? parent->AsNode() : nullptr;
  }
  std::reverse(place.begin(), place.end());
  return place;
}

// The node at that place: at each level the first child with the number, as a merge finds it.
TSysNode* AtPlace(const TCustomSysNode& root, const std::vector<int32_t>& place) {
  const TCustomSysNode* container = &root;
  TSysNode* found = nullptr;
  for (int32_t number : place) {
    found = nullptr;
    for (const std::unique_ptr<TSysNode>& child : container->Children()) {
      if (child->Info.Number == number) {
        found = child.get();
        break;
      }
    }
    if (!found) return nullptr;
    container = found;
  }
  return found;
}

// The node and everything below it become still to do.
void DeselectSubtree(TSysNode& node) {
  node.Info.Selected = false;
  node.Info.FullySelected = false;
  DeselectAll(node);
}

// Whether a recorded install directory may be deleted whole: a full path below a drive root
// whose parts are plain names, and which holds neither the Windows directory nor the temporary
// directory (where the log is). A damaged or crafted record must not empty a drive.
bool MayDeleteInstallDirectory(const std::string& path) {
  const std::string dir = StripTrailingBackslash(path);
  if (dir.size() < 4 || dir[1] != ':' || dir[2] != '\\') return false;
  if (!LiesBelow(dir, dir.substr(0, 2))) return false;
  const std::string lowered = plat::AnsiLowerCase(dir) + "\\";
  for (const std::string& kept : {plat::WindowsDirectory(), plat::TempDirectory()}) {
    const std::string keptDir = plat::AnsiLowerCase(StripTrailingBackslash(kept)) + "\\";
    if (keptDir.compare(0, lowered.size(), lowered) == 0) return false;
  }
  return true;
}

}  // namespace

void TProgressThread::UNINSTALL() {
  RemoveSystem(true);
}

void TProgressThread::RemoveSystem(bool withProgramGroup) {
  if (!UseRegistry) {
    RunSucceeded = true;
    return;
  }
  LogLine(" IN procedure UNINSTALL");
  RunSucceeded = false;
  LogLine(" uninstalling systems");
  if (PROCDLLS(lrUninstall)) {
    DeleteDirectories();
    if (DELPATH(*this, ReadInstalledPath())) {
      if (withProgramGroup) DeleteProgramGroup();
      ClearSystemKey(*this);
      RunSucceeded = true;
    }
  }
  LogLine(" OUT procedure UNINSTALL");
}

bool TProgressThread::DeleteDirectories() {
  SetProgressMessage(Lang(kDeletingDirectories));
  if (!ReportAt(0)) return true;
  const std::string path = ReadInstalledPath();
  LogLine(" deleting directory " + path);
  if (!ReportAt(20)) return true;
  if (MayDeleteInstallDirectory(path)) {
    DeleteTree(path, false);
  } else {
    LogLine(" directory " + path + " is not an install directory and stays");
  }
  ReportAt(100);
  return true;
}

void TProgressThread::AddDelete() {
  RunSucceeded = false;
  filesDeleted_ = false;
  if (!ADDCOMP()) return;
  // The deletions may have been done inside ADDCOMP already (after the libraries of the added
  // subsystems); counting their archives down again would take files from installed subsystems.
  if (!filesDeleted_ && !DELCOMP()) return;
  RunSucceeded = true;
}

bool TProgressThread::ADDCOMP() {
  LogLine(" IN function ADDCOMP");
  TfmInstDlg& wizard = wizard_;
  if (!HasTopLevelNode(wizard.InstallTree)) {
    LogLine(" OUT function ADDCOMP");
    return true;
  }
  if (!FINDREQFILES()) return false;
  KeepSelection(*wizard.InstallTree);
  if (!EXTRACTCOMPONENTSFILES(*this, *ArchiveReader, wizard.InstallPath, *wizard.InstallTree)) {
    LogLine(" OUT function ADDCOMP");
    return false;
  }
  std::vector<std::string> menuLinks, desktopLinks;
  ListLinks(*wizard.InstallTree, menuLinks, lkMenu);
  ListLinks(*wizard.InstallTree, desktopLinks, lkDesktop);
  LogLine(" adding components");
  // After the first failure nothing more is registered or linked.
  const bool result =
      PROCDLLS(lrInstall) && ADDDELREGCOMP(*this, ivWriteInstalled, *wizard.InstallTree);
  if (result) LinkCompletedSetups(std::move(menuLinks), std::move(desktopLinks));
  LogLine(" OUT function ADDCOMP");
  return result;
}

bool TProgressThread::DELCOMP() {
  LogLine(" IN function DELCOMP");
  TfmInstDlg& wizard = wizard_;
  if (!HasTopLevelNode(wizard.UninstallTree)) {
    LogLine(" OUT function DELCOMP");
    return true;
  }
  TSysTree& tree = *wizard.UninstallTree;
  KeepSelection(tree);
  std::vector<std::string> menuLinks, desktopLinks;
  ListLinks(tree, menuLinks, lkMenu);
  ListLinks(tree, desktopLinks, lkDesktop);
  DeleteArchives = std::make_unique<TArchiveList>();
  AddArchivesOf(tree, *DeleteArchives, false);
  LogLine("");
  LogLine(" deleting not set components");
  bool result = false;
  if (PROCDLLS(lrUninstall)) {
    DELCOMPFILES(*this, *DeleteArchives);
    filesDeleted_ = true;
    ADDDELREGCOMP(*this, ivDeleteRemoved, tree);
    PrefixInstallPath(menuLinks, wizard.InstallPath);
    PrefixInstallPath(desktopLinks, wizard.InstallPath);
    DELPRGGRPHOLDER(*this, wizard.ProgramGroup, desktopLinks, menuLinks);
    LogLine(" deleting not set components successful");
    result = true;
  }
  DeleteArchives.reset();
  LogLine(" OUT function DELCOMP");
  return result;
}

void TProgressThread::DELNOTSETSYSTEMS() {
  LogLine(" IN procedure DELNOTSETSYSTEMS");
  NotSetTree = std::make_unique<TSysTree>();
  LogLine(" got not set systems");
  removedDependents_.clear();
  notSetMenuLinks_.clear();
  notSetDesktopLinks_.clear();
  AskDependents();
  if (Cancelled()) {
    NotSetTree.reset();
    return;
  }
  if (NotSetTree->Count() > 0) {
    SetProgressMessage(Lang(kDeletingNotSet));
    DeselectAll(*NotSetTree);
    // They have left InstallTree, so its lists of links after the libraries lack theirs.
    ListLinks(*NotSetTree, notSetMenuLinks_, lkMenu);
    ListLinks(*NotSetTree, notSetDesktopLinks_, lkDesktop);
    DeleteArchives = std::make_unique<TArchiveList>();
    AddArchivesOf(*NotSetTree, *DeleteArchives, false);
    // What the copy stage extracted for them.
    DELCOMPFILES(*this, *DeleteArchives);
    DeleteArchives.reset();
  }
  NotSetTree.reset();
  if (Cancelled()) return;
  LogLine(" got not set systems");
  if (HasTopLevelNode(wizard_.UninstallTree)) {
    // Only the dependents given up become still to do; the ancestors copied to place them stay,
    // and so do the ancestors of the user's own deletions in an add/delete run.
    for (TSysNode* node : removedDependents_) DeselectSubtree(*node);
    removedDependents_.clear();
    DELCOMP();
    if (Cancelled()) return;
  }
  LogLine(" OUT procedure DELNOTSETSYSTEMS");
}

void TProgressThread::AskDependents() {
  TfmInstDlg& wizard = wizard_;
  if (!Report()) return;
  if (!HasTopLevelNode(wizard.InstallTree)) return;
  TSysTree& installTree = *wizard.InstallTree;
  CopyDeselectedBranches(installTree, *NotSetTree);
  if (NotSetTree->Count() == 0) return;
  RemoveDeselected(installTree, false);
  std::string list = ListDependentsOf(*NotSetTree);
  if (list.empty()) return;
  if (!wizard.UninstallTree) wizard.UninstallTree = std::make_unique<TSysTree>();
  TSysTree temporary;
  // The list grows while it is read: the dependents of a removed subsystem are asked about too.
  for (int n = 1;; ++n) {
    const int32_t number = NthNumber(list, n);
    if (number == -1 || Cancelled()) break;
    TSysNode* node = FindDescendant(installTree, number);
    if (node == nullptr || !node->Info.Selected) continue;
    const std::string& name = node->Info.ShortName;
    const int answer =
        LangMessageBox(plat::A("Подсистема ") + name + Ru(kRemoveDependent),
                       "Subsystem " + name + En(kRemoveDependent), "",
                       forms::MB_TASKMODAL | forms::MB_ICONQUESTION | forms::MB_YESNO);
    if (answer != forms::IDYES) continue;
    temporary.Clear();
    CopyWithAncestors(*node, temporary);
    MergeInto(temporary, wizard.UninstallTree.get());
    if (TSysNode* placed = AtPlace(*wizard.UninstallTree, PlaceOf(*node)))
      removedDependents_.push_back(placed);
    // Its files go: it must not be registered or linked as installed.
    DeselectSubtree(*node);
    AddDependentsOf(*node, list);
  }
}

void TProgressThread::DropNotSetLinks(std::vector<std::string>& menuLinks,
                                      std::vector<std::string>& desktopLinks) const {
  RemoveListed(menuLinks, notSetMenuLinks_);
  RemoveListed(desktopLinks, notSetDesktopLinks_);
}

void TProgressThread::LinkCompletedSetups(std::vector<std::string> menuLinks,
                                          std::vector<std::string> desktopLinks) {
  TfmInstDlg& wizard = wizard_;
  std::vector<std::string> menuLinksAfter, desktopLinksAfter;
  ListLinks(*wizard.InstallTree, menuLinksAfter, lkMenu);
  ListLinks(*wizard.InstallTree, desktopLinksAfter, lkDesktop);
  // What stays are the links of the subsystems whose setup completed.
  RemoveListed(menuLinks, menuLinksAfter);
  RemoveListed(desktopLinks, desktopLinksAfter);
  DropNotSetLinks(menuLinks, desktopLinks);
  PrefixInstallPath(menuLinks, wizard.InstallPath);
  PrefixInstallPath(desktopLinks, wizard.InstallPath);
  MAKEPRGGRPHOLDER(*this, wizard.ProgramGroup, desktopLinks, menuLinks);
}

void TProgressThread::RollBack() {
  TfmInstDlg& wizard = wizard_;
  if (!wizard.UninstallTree) wizard.UninstallTree = std::make_unique<TSysTree>();
  wizard.UninstallTree->Clear();
  if (wizard.InstallTree && SnapshotTree) {
    RemoveDeselected(*SnapshotTree, true);
    RemoveDeselected(*wizard.InstallTree, true);
    KeepPresentIn(*wizard.InstallTree, SnapshotTree.get());
    MergeInto(*wizard.InstallTree, wizard.UninstallTree.get());
  }
  RemoveSystem(false);
  RunSucceeded = false;
}

}  // namespace niv
