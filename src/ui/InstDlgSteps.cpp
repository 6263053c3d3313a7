// The wizard's step machine: what Next and Back do on each step, and the summary of step 8.
#include "app/FileServices.h"
#include "app/MessageBoxes.h"
#include "app/RunState.h"
#include "archive/ArchiveSizes.h"
#include "model/Selection.h"
#include "model/TreeCopies.h"
#include "model/TreeLists.h"
#include "model/TreeLoad.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "ui/InstDlg.h"
#include "ui/WizardTexts.h"

namespace niv {

namespace {

// The loader's messages go through the run's message box, which logs them.
void ShowLoaderMessage(const std::string& text, uint32_t flags) {
  PlainMessageBox(text, MessageCaption, flags);
}

bool LoadFullTree(TSysTree& tree) {
  // False means the description did not load into tree; the loader's messages have been shown
  // already.
  return LoadTree(tree, SetupDescription.get(), ShowLoaderMessage);
}

void NoSpaceMessage() {
  LangMessageBox(Ru(texts::kNoSpace), En(texts::kNoSpace), MessageCaption, kErrorBoxFlags);
}

}  // namespace

// Each call makes a fresh tree that CopySelected fills from FullTree, so two calls give two
// separate trees.
std::unique_ptr<TSysTree> TfmInstDlg::SelectedCopy() const {
  auto tree = std::make_unique<TSysTree>();
  CopySelected(*tree, *FullTree);
  return tree;
}

void TfmInstDlg::ClearComponentTree() {
  ComponentTree->Items.Clear();
}

void TfmInstDlg::BtnNextClick() {
  // Step 9 and any unknown step leave Next without effect here.
  switch (WizardStep) {
    case 1:
      NextFromWelcome();
      break;
    case 2:
      NextFromLicence();
      break;
    case 3:
      NextFromInstallType();
      break;
    case 4:
      NextFromSelection();
      break;
    case 5:
      NextFromProgramGroup();
      break;
    case 6:
      NextFromAction();
      break;
    case 7:
      NextFromAddDelete();
      break;
    case 8:
      NextFromSummary();
      break;
    default:
      break;
  }
}

void TfmInstDlg::NextFromWelcome() {
  // A Drive() of 0 shows the network-disk message and closes the wizard.
  if (DriveComboBox1->Drive() == 0) {
    LangMessageBox(Ru(texts::kNetworkDisk), En(texts::kNetworkDisk), MessageCaption,
                   kErrorBoxFlags);
    Close();
    return;
  }
  // Reset so that RequiredK is not reduced by an earlier measure; only the add/delete branch of
  // step 6 sets it again.
  InstalledSizeK = 0;
  // With an installed system found, setup type 1 without an uninstall run installs anew from step
  // 2; otherwise step 6 runs in uninstall or add/delete mode.
  if (UseRegistry && FindInstalledSystem()) {
    LogLine(" " + SystemName + " was installed");
    if (SetupType == 1 && !UninstallRun) {
      GoToStep(2);
      LogLine("  Install new system " + SystemName);
    } else {
      RunMode = UninstallRun ? rmUninstall : rmAddDelete;
      GoToStep(6);
    }
    return;
  }
  LogLine(" " + SystemName + " was not installed");
  GoToStep(2);
}

void TfmInstDlg::NextFromLicence() {
  // The items of the view would point at the nodes that loading frees.
  ClearComponentTree();
  // When loading fails, the wizard stays on the licence step.
  if (!LoadFullTree(*FullTree)) return;
  SelectAll(*FullTree);
  ArchiveSizes = std::make_unique<TArchiveSize>();
  CollectArchiveSizes(*FullTree, *ArchiveSizes);
  // Item 0 shows the size of a full install in megabytes, from RequiredK over the tree that was
  // just selected in full.
  TypeInstRadioGroup->Items.Put(0,
                                FullItemCaption + " (" + plat::IntToStr(KToM(RequiredK())) + "M)");
  GoToStep(3);
}

void TfmInstDlg::NextFromInstallType() {
  LogLine(" process is INSTALL");
  // A directory typed and confirmed with Enter has not left the edit yet.
  if (!TakeTypedDirectory()) return;
  // A missing or rejected directory keeps the wizard on step 3.
  if (!CheckTargetDir(InstallPath)) return;
  // Full takes everything, also after a custom choice that was given up with Back.
  if (FullInstall) SelectAll(*FullTree);
  // The test uses <=, so exactly enough is refused: 5000 K free against 5000 K required shows the
  // no-space message.
  if (FullInstall && FreeK() <= RequiredK()) {
    NoSpaceMessage();
    return;
  }
  if (CheckBox1->Checked()) {
    // 1 is the default level and 2 the detailed one; step 7 always sets 2.
    QuestionLevel = 1;
    LogLine(" level of installation by default");
  } else {
    QuestionLevel = 2;
    LogLine(" level of installation by detail");
  }
  if (FullInstall) {
    LogLine(" the type of installation - full");
    // A full install skips step 4: the pruned selected copy becomes InstallTree, with an empty
    // UninstallTree.
    InstallTree = SelectedCopy();
    PruneReferences(*InstallTree);
    // In the trees of a run, what is not Selected is still to do (and what the summary lists).
    DeselectAll(*InstallTree);
    UninstallTree = std::make_unique<TSysTree>();
    GoToStep(5);
    return;
  }
  LogLine(" the type of installation - custom");
  // A custom install has no UninstallTree until Next on step 4 makes one.
  UninstallTree.reset();
  ClearComponentTree();
  FillView(*FullTree, ComponentTree->Items);
  Label15->SetCaption(RequiredSizeK() + " K");
  Label14->SetCaption(plat::IntToStr(FreeK()) + " K");
  GoToStep(4);
}

void TfmInstDlg::NextFromSelection() {
  // The same <= test as the full install, now over the nodes the user picked.
  if (FreeK() <= RequiredK()) {
    NoSpaceMessage();
    return;
  }
  InstallTree = SelectedCopy();
  PruneReferences(*InstallTree);
  UninstallTree = std::make_unique<TSysTree>();
  DeselectAll(*InstallTree);
  LogLine(" the install tree of subsystems was created");
  GoToStep(5);
}

void TfmInstDlg::NextFromProgramGroup() {
  // Either check failing keeps the wizard on step 5.
  if (!ProgramGroupNameIsSafe()) return;
  if (!ConfirmProgramGroup()) return;
  LogLine(" program group is " + ProgramGroup);
  // Step 8 is the summary; steps 6 and 7 belong only to runs on an installed system.
  GoToStep(8);
}

std::vector<std::string> TfmInstDlg::InstalledNames() const {
  plat::TRegistry reg;
  reg.SetRootKey(plat::HKEY_LOCAL_MACHINE);
  // A key that cannot be opened gives an empty list of names.
  if (!reg.OpenKeyReadOnly("\\Software\\NIVSystems\\SubSystems")) return {};
  return reg.GetValueNames();
}

void TfmInstDlg::NextFromAction() {
  ClearComponentTree();
  // The mode branches below run whether or not the load succeeded.
  if (LoadFullTree(*FullTree)) {
    FillView(*FullTree, ComponentTree->Items);
    DeselectNotInstalled(*FullTree, InstalledNames());
  }
  if (RunMode == rmAddDelete) {
    LogLine(" the process is INSTALL\\UNINSTALL");
    // UninstallTree is the copy edited on step 7; InstalledTree keeps the installed selection for
    // Back from step 8.
    UninstallTree = SelectedCopy();
    InstalledTree = SelectedCopy();
    ArchiveSizes = std::make_unique<TArchiveSize>();
    CollectArchiveSizes(*FullTree, *ArchiveSizes);
    // Measured afresh: a second pass must not subtract the size of the first.
    InstalledSizeK = 0;
    InstalledSizeK = RequiredK();
    Label15->SetCaption("0 K");
    Label14->SetCaption(plat::IntToStr(FreeK()) + " K");
    GoToStep(7);
    return;
  }
  // An uninstall skips the summary and goes straight to step 9.
  if (RunMode == rmUninstall) {
    LogLine(" process is UNINSTALL");
    UninstallTree = SelectedCopy();
    PruneReferences(*UninstallTree);
    DeselectAll(*UninstallTree);
    LogLine(" the uninstall tree of subsystems was created");
    GoToStep(9);
  }
}

void TfmInstDlg::NextFromAddDelete() {
  QuestionLevel = 2;
  InstallTree = SelectedCopy();
  // The second call filters UninstallTree against the InstallTree that the line before has already
  // filtered.
  KeepPresentIn(*InstallTree, UninstallTree.get());
  KeepPresentIn(*UninstallTree, InstallTree.get());
  RemoveFullySelected(*InstallTree);
  RemoveFullySelected(*UninstallTree);
  PruneReferences(*InstallTree);
  PruneReferences(*UninstallTree);
  LogLine(" trees of subsystems are created");
  GoToStep(8);
}

void TfmInstDlg::NextFromSummary() {
  // The archive sizes are no longer needed once the summary is accepted.
  ArchiveSizes.reset();
  if (RunMode == rmAddDelete) InstalledTree.reset();
  if (RunMode == rmInstall) DeselectAll(*InstallTree);
  GoToStep(9);
}

void TfmInstDlg::BtnPrevClick() {
  switch (WizardStep) {
    case 2:
      GoToStep(1);
      break;
    case 3:
      ArchiveSizes.reset();
      GoToStep(2);
      break;
    case 4:
      ClearComponentTree();
      GoToStep(3);
      break;
    case 5:
      // Outside an install run, Back on step 5 does nothing.
      if (RunMode != rmInstall) break;
      InstallTree.reset();
      UninstallTree.reset();
      // Back returns to the step that led here: 3 after a full install, 4 after a custom one.
      GoToStep(FullInstall ? 3 : 4);
      break;
    case 6:
      GoToStep(1);
      break;
    case 7:
      UninstallTree.reset();
      ClearComponentTree();
      ArchiveSizes.reset();
      GoToStep(6);
      break;
    case 8:
      if (RunMode == rmAddDelete) {
        // The installed selection comes back into UninstallTree.
        InstallTree.reset();
        // Cleared before the merge, so that step 7's edits do not stay alongside the installed
        // selection.
        UninstallTree->Clear();
        MergeInto(*InstalledTree, UninstallTree.get());
        SelectAll(*UninstallTree);
        GoToStep(7);
      } else {
        GoToStep(5);
      }
      break;
    default:
      break;
  }
}

void TfmInstDlg::PrepareInstall() {
  LogLine(" IN procedure PREPAREINSTALL");
  forms::TStringList& lines = LastMemo->Lines;
  lines.Clear();
  if (RunMode == rmAddDelete) {
    // A section is written only for a tree that exists and has nodes, so an empty side leaves no
    // heading.
    if (InstallTree && InstallTree->Count() > 0) {
      lines.Add("");
      lines.Add(Lang(texts::kAdded));
      ListDeselectedNames(*InstallTree, lines);
    }
    if (UninstallTree && UninstallTree->Count() > 0) {
      lines.Add("");
      lines.Add(Lang(texts::kDeleted));
      ListDeselectedNames(*UninstallTree, lines);
    }
  } else if (RunMode == rmInstall) {
    lines.Add(Lang(texts::kInstallationType));
    lines.Add(Lang(FullInstall ? texts::kFull : texts::kCustom));
    lines.Add("");
    lines.Add(Lang(texts::kSelected));
    if (InstallTree) ListDeselectedNames(*InstallTree, lines);
    lines.Add("");
    // A memo shows "Directory:\r\n   path" as two lines, and so the log gets both.
    lines.Add(Lang(texts::kDirectory));
    lines.Add("   " + InstallPath);
  }
  LogLine("");
  LogLine(" list of subsystems:");
  // The loop starts at 1, which skips the first memo line: the blank line before "added" in
  // add/delete, or the installation-type heading in an install.
  for (int i = 1; i < lines.Count(); ++i) LogLine("     " + lines[i]);
  LogLine("");
  LogLine(" OUT procedure PREPAREINSTALL");
}

}  // namespace niv
