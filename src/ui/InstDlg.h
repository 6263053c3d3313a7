#pragma once
// The wizard: the window through which the user chooses what the run does. It walks through up
// to seven notebook pages, keeps every choice in its fields, and at the last step hides itself
// and starts the install thread, which reads those fields. When the thread ends the wizard shows
// the final message and closes, and closing it ends the program.
//
// Steps and pages: 1 "pgFirst"; 2 "pgLicense"; 3 "pgTypeInst"; 4 "pgSelComp" (custom install);
// 5 "pgProgGrp"; 6 "pgAction" (an installed system was found); 7 "pgSelComp" (add/delete);
// 8 "pgLast" (the summary); 9 no page: the run starts. A new install goes 1 2 3 (4) 5 8 9, an
// add/delete run 1 6 7 8 9, an uninstall run 1 6 9, a continuation run straight to 9.
//
// All of it runs in the main thread. From step 9 on, the install thread reads and changes the
// fields and trees while the wizard is hidden and untouched.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "forms/ComCtrls.h"
#include "forms/ExtCtrls.h"
#include "forms/FileCtrls.h"
#include "forms/Forms.h"
#include "forms/StdCtrls.h"
#include "forms/Thread.h"
#include "model/ArchiveList.h"
#include "model/SysNode.h"

namespace niv {

// The kind of run the wizard decides on.
enum TRunMode : int { rmInstall = 0, rmAddDelete = 1, rmUninstall = 2 };

class TfmInstDlg : public forms::TForm {
 public:
  // Builds the window and runs its creation (FormCreate) through DoCreate, as MakeForm does.
  explicit TfmInstDlg(forms::TComponent* owner);
  ~TfmInstDlg() override;
  const char* ClassName() const override { return "TfmInstDlg"; }

  // ---- Fields read by the run -----------------------------------------------------------
  uint8_t WizardStep = 1;    // the current step; 9: the run starts
  std::string InstallPath;   // the target directory, always without a trailing backslash
  std::string ProgramGroup;  // the program group (Start-menu folder)
  bool FullInstall = true;   // full install type, else custom
  TRunMode RunMode = rmInstall;
  // 1: default parameters, 2: detailed questions; 0 until a page sets it (an uninstall run).
  uint8_t QuestionLevel = 0;
  bool RunCompleted = false;  // set by the install thread, read by the final message
  bool OnlyNewDir = false;    // the target directory must not exist yet
  // Every subsystem of the description; the Selected flags carry the user's choice.
  std::unique_ptr<TSysTree> FullTree;
  // What to install or add (rmInstall, rmAddDelete), what to uninstall or delete (rmUninstall,
  // rmAddDelete). In both, a node that is not Selected is still to do.
  std::unique_ptr<TSysTree> InstallTree;
  std::unique_ptr<TSysTree> UninstallTree;
  // rmAddDelete: the installed subsystems, to rebuild UninstallTree on Back from the summary.
  std::unique_ptr<TSysTree> InstalledTree;
  std::unique_ptr<TArchiveSize> ArchiveSizes;  // unpacked sizes of the description's archives
  int64_t InstalledSizeK = 0;   // K of the installed selection, subtracted from the required
  std::string FullItemCaption;  // the first install-type item as created ("Полная" or "Full")
  // The running install thread (it frees itself when it ends); none before step 9.
  forms::TThread* ProgressThread = nullptr;

  // ---- Controls -----------------------------------------------------------------------------
  forms::TPanel* imgPanel;
  forms::TImage* Image;
  forms::TLabel* Label9;  // company line (blue) over Label10 (white shadow)
  forms::TLabel* Label10;
  forms::TLabel* Label12;  // web address (blue, clickable) over Label11 (white shadow)
  forms::TLabel* Label11;
  forms::TNotebook* nbScreens;
  // "pgFirst"
  forms::TLabel* Label1;
  forms::TLabel* Label2;
  forms::TLabel* Label3;
  // "pgLicense"
  forms::TMemo* LicenseMemo;
  // "pgTypeInst"
  forms::TRadioGroup* TypeInstRadioGroup;
  forms::TCheckBox* CheckBox1;
  forms::TGroupBox* GroupBox1;
  forms::TMemo* Memo1;
  forms::TEdit* EditSelDir;
  forms::TButton* BtnSelDir;
  // "pgSelComp"
  forms::TLabel* Label5;
  forms::TTreeView* ComponentTree;
  forms::TLabel* Label4;
  forms::TLabel* Label14;
  forms::TLabel* Label13;
  forms::TLabel* Label15;
  forms::TGroupBox* GroupBox2;
  forms::TMemo* DescrMemo;
  // "pgProgGrp"
  forms::TLabel* Label6;
  forms::TEdit* edFolder;
  forms::TLabel* Label7;
  forms::TListBox* FoldersListBox;
  // "pgAction"
  forms::TRadioGroup* ActRadioGroup;
  forms::TLabel* UninstallLabel;
  // "pgLast"
  forms::TLabel* Label8;
  forms::TMemo* LastMemo;
  // Bottom panel.
  forms::TPanel* BtnPanel;
  forms::TBevel* Bevel1;
  forms::TButton* BtnPrev;
  forms::TButton* BtnNext;
  forms::TButton* BtnExit;
  // Never shown: its only use is the network check of step 1 (no drive when the program was
  // started from a network path).
  forms::TDriveComboBox* DriveComboBox1;
  forms::TImageList* ImageList;  // the four check pictures of ComponentTree

  // ---- Operations ---------------------------------------------------------------------------
  // Stores the step, applies its captions, then shows its page; step 9 starts the run instead.
  void GoToStep(int step);
  // The registry's record of an installed system: takes "Path", "Program Group" and "DestDir"
  // when present; true when the subsystems key exists.
  bool FindInstalledSystem();
  // The disk space the current selection of FullTree needs, in K, less InstalledSizeK; never
  // below 0. As text, and as a number for comparisons.
  std::string RequiredSizeK();
  int64_t RequiredK();
  // Free space of the drive of InstallPath, in K.
  int64_t FreeK() const;
  // True when the wizard may go on with that target directory (asks about an existing one).
  bool CheckTargetDir(const std::string& path);
  void FillProgramFolders();
  void ListFolders(forms::TListBox& list, const std::string& folder);
  // The summary of step 8.
  void PrepareInstall();
  void StartRun();
  void OnRunTerminated();
  void ShowFinalMessage();

  // ---- Handlers -----------------------------------------------------------------------------
  void FormCreate();
  void FormClose(forms::TCloseAction& action);
  void BtnNextClick();
  void BtnPrevClick();
  void BtnExitClick();
  void TypeInstRadioGroupClick();
  void ActRadioGroupClick();
  void Label12Click();
  void ComponentTreeGetImageIndex(forms::TTreeNode* node);
  void ComponentTreeGetSelectedIndex(forms::TTreeNode* node);
  void ComponentTreeMouseDown(forms::TMouseButton button, int x, int y);
  void ComponentTreeChange(forms::TTreeNode* node);
  void EditSelDirExit();
  void BtnSelDirClick();
  void FoldersListBoxClick();
  void edFolderChange();

 private:
  void BuildControls();
  void ApplyEnglishCaptions();
  void ReadParams();
  void SetStepCaptions(int step);
  void DecideRunMode();
  bool LoadLicence();
  // The Next of each step.
  void NextFromWelcome();
  void NextFromLicence();
  void NextFromInstallType();
  void NextFromSelection();
  void NextFromProgramGroup();
  void NextFromAction();
  void NextFromAddDelete();
  void NextFromSummary();
  // The typed directory as EditSelDirExit takes it; false (after the message) when empty.
  bool TakeTypedDirectory();
  bool ProgramGroupNameIsSafe();
  bool ConfirmProgramGroup();
  // A new tree with the selected copy of FullTree.
  std::unique_ptr<TSysTree> SelectedCopy() const;
  std::vector<std::string> InstalledNames() const;
  // Removes the items of ComponentTree, which point into FullTree.
  void ClearComponentTree();
};

}  // namespace niv
