// The wizard's window: its controls, creation with the reading of "Params", the captions of the
// steps, closing and the address label.
#include "ui/InstDlg.h"

#include "app/RunState.h"
#include "app/Strings.h"
#include "forms/Application.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/System.h"
#include "platform/Text.h"
#include "ui/BackGrnd.h"
#include "ui/Pictures.h"
#include "ui/WizardTexts.h"

namespace niv {

namespace {

// FormCreate uses this only when ReadParams left InstallPath empty; like every InstallPath, it has
// no trailing backslash.
constexpr const char* kDefaultInstallPath = "C:\\NIVSystems";
constexpr const char* kDefaultProgramGroup = "NIVSystems";
// The pages in notebook order. BuildControls takes the pages back by index 0..6, so adding a name
// here shifts every page variable after it.
constexpr const char* kPages[] = {"pgFirst",   "pgLicense", "pgTypeInst", "pgSelComp",
                                  "pgProgGrp", "pgAction",  "pgLast"};

// The page of each step 1..8.
const char* PageOfStep(int step) {
  // Index 0 is a filler so that the step number indexes the array directly. Steps 4 and 7 share
  // "pgSelComp". Example: step 7 gives "pgSelComp", and step 9 or 0 gives "", though GoToStep
  // returns before asking for step 9.
  static constexpr const char* pages[] = {"",           "pgFirst",   "pgLicense",
                                          "pgTypeInst", "pgSelComp", "pgProgGrp",
                                          "pgAction",   "pgSelComp", "pgLast"};
  return step >= 1 && step <= 8 ? pages[step] : "";
}

// Both labels of a shadowed pair get the same text, so the white copy, one pixel off, stays
// exactly under the blue one.
void SetPair(forms::TLabel* top, forms::TLabel* shadow, const std::string& text) {
  top->SetCaption(text);
  shadow->SetCaption(text);
}

// This replaces the items and selects the first one, so each call, including the language switch,
// also resets the choice to item 0.
void SetItems(forms::TRadioGroup* group, std::initializer_list<std::string> items) {
  group->Items.Clear();
  for (const std::string& item : items) group->Items.Add(item);
  group->SetItemIndex(0);
}

}  // namespace

// The handlers are assigned after BuildControls because they refer to the controls it creates.
TfmInstDlg::TfmInstDlg(forms::TComponent* owner) : forms::TForm(owner) {
  Name = "fmInstDlg";
  BuildControls();
  OnCreate = [this](forms::TObject*) { FormCreate(); };
  OnClose = [this](forms::TObject*, forms::TCloseAction& action) { FormClose(action); };
}

TfmInstDlg::~TfmInstDlg() {
  DoDestroy();
  // The items of the tree view point into FullTree: they go first.
  ComponentTree->Items.Clear();
}

// Creates every control in a fixed layout with the Russian texts; ApplyEnglishCaptions later
// overwrites those that have English texts. Label1, Label8 and the window caption are set per
// step, and Label14 and Label15 get no text here.
void TfmInstDlg::BuildControls() {
  BorderStyle = forms::bsSingle;
  BorderIcons = forms::biSystemMenu;
  Position = forms::poScreenCenter;
  ClientWidth = 490;
  ClientHeight = 311;
  SetBounds(0, 0, 496, 340);

  imgPanel = Make<forms::TPanel>("imgPanel");
  imgPanel->SetBounds(8, 8, 157, 260);
  imgPanel->BevelOuter = forms::bvNone;
  Image = Make<forms::TImage>("Image", imgPanel);
  Image->Align = forms::alClient;
  Image->SetBounds(0, 0, 157, 260);
  // The shadow label is created first, so the blue label created after it lies on top. The shadow
  // sits one pixel right and one pixel down: x 9 against 8, and y+1.
  auto shadowed = [this](const char* top, const char* shadow, int y, forms::TLabel*& topLabel,
                         forms::TLabel*& shadowLabel) {
    shadowLabel = Make<forms::TLabel>(shadow, imgPanel);
    shadowLabel->SetBounds(9, y + 1, 145, 13);
    shadowLabel->Font.Color = forms::clWhite;
    shadowLabel->Transparent = true;
    topLabel = Make<forms::TLabel>(top, imgPanel);
    topLabel->SetBounds(8, y, 145, 13);
    topLabel->Font.Color = forms::clBlue;
    topLabel->Transparent = true;
  };
  shadowed("Label9", "Label10", 220, Label9, Label10);
  shadowed("Label12", "Label11", 238, Label12, Label11);
  Label12->Cursor = -21;  // the hand: the label opens the address
  Label12->OnClick = [this](forms::TObject*) { Label12Click(); };

  nbScreens = Make<forms::TNotebook>("nbScreens");
  nbScreens->SetBounds(167, 8, 323, 260);
  std::vector<forms::TPage*> pages;
  for (const char* name : kPages) pages.push_back(nbScreens->AddPage(name));
  forms::TPage* first = pages[0];
  forms::TPage* license = pages[1];
  forms::TPage* typeInst = pages[2];
  forms::TPage* selComp = pages[3];
  forms::TPage* progGrp = pages[4];
  forms::TPage* action = pages[5];
  forms::TPage* last = pages[6];

  Label1 = Make<forms::TLabel>("Label1", first);
  Label1->SetBounds(8, 16, 305, 48);
  Label1->Alignment = forms::taCenter;
  Label1->SetCaption(Ru(texts::kLabel1));
  Label2 = Make<forms::TLabel>("Label2", first);
  Label2->SetBounds(8, 120, 305, 16);
  Label2->Font.Bold = true;
  Label2->SetCaption(Ru(texts::kLabel2));
  Label3 = Make<forms::TLabel>("Label3", first);
  Label3->SetBounds(8, 140, 305, 100);
  Label3->WordWrap = true;
  Label3->SetCaption(Ru(texts::kLabel3));

  LicenseMemo = Make<forms::TMemo>("LicenseMemo", license);
  LicenseMemo->SetBounds(0, 0, 323, 260);
  LicenseMemo->ReadOnly = true;
  LicenseMemo->ScrollBars = forms::ssBoth;
  LicenseMemo->Font.Name = "Arial";
  LicenseMemo->Font.Charset = forms::RUSSIAN_CHARSET;

  TypeInstRadioGroup = Make<forms::TRadioGroup>("TypeInstRadioGroup", typeInst);
  TypeInstRadioGroup->SetBounds(8, 4, 305, 64);
  TypeInstRadioGroup->SetCaption(Ru(texts::kTypeInstRadioGroup));
  SetItems(TypeInstRadioGroup, {Ru(texts::kTypeFull), Ru(texts::kTypeCustom)});
  TypeInstRadioGroup->OnClick = [this](forms::TObject*) { TypeInstRadioGroupClick(); };
  CheckBox1 = Make<forms::TCheckBox>("CheckBox1", typeInst);
  CheckBox1->SetBounds(8, 76, 305, 17);
  CheckBox1->SetCaption(Ru(texts::kCheckBox1));
  CheckBox1->SetChecked(true);
  GroupBox1 = Make<forms::TGroupBox>("GroupBox1", typeInst);
  GroupBox1->SetBounds(8, 104, 305, 148);
  GroupBox1->SetCaption(Ru(texts::kGroupBox1));
  Memo1 = Make<forms::TMemo>("Memo1", GroupBox1);
  Memo1->SetBounds(8, 16, 289, 64);
  Memo1->ReadOnly = true;
  Memo1->TabStop = false;
  // Each Russian line is converted from UTF-8 to CP1251 for the memo; the English text replaces
  // all of them at once in ApplyEnglishCaptions.
  for (const char* line : texts::kMemo1Ru) Memo1->Lines.Add(plat::Utf8ToCp1251(line));
  EditSelDir = Make<forms::TEdit>("EditSelDir", GroupBox1);
  EditSelDir->SetBounds(8, 92, 209, 21);
  EditSelDir->OnExit = [this](forms::TObject*) { EditSelDirExit(); };
  BtnSelDir = Make<forms::TButton>("BtnSelDir", GroupBox1);
  BtnSelDir->SetBounds(224, 90, 73, 25);
  BtnSelDir->SetCaption(Ru(texts::kBtnSelDir));
  BtnSelDir->OnClick = [this](forms::TObject*) { BtnSelDirClick(); };

  Label5 = Make<forms::TLabel>("Label5", selComp);
  Label5->SetBounds(8, 2, 305, 13);
  Label5->SetCaption(Ru(texts::kLabel5));
  ComponentTree = Make<forms::TTreeView>("ComponentTree", selComp);
  ComponentTree->SetBounds(8, 18, 180, 192);
  ComponentTree->ReadOnly = true;
  ComponentTree->Indent = 19;
  ComponentTree->RightClickSelect = true;
  // The image list belongs to the form, not to a page; LoadTreePictures fills it before the tree
  // view is given it.
  ImageList = Make<forms::TImageList>("ImageList");
  LoadTreePictures(*ImageList);
  ComponentTree->Images = ImageList;
  ComponentTree->OnGetImageIndex = [this](forms::TObject*, forms::TTreeNode* node) {
    ComponentTreeGetImageIndex(node);
  };
  ComponentTree->OnGetSelectedIndex = [this](forms::TObject*, forms::TTreeNode* node) {
    ComponentTreeGetSelectedIndex(node);
  };
  ComponentTree->OnMouseDown = [this](forms::TObject*, forms::TMouseButton button,
                                      forms::TShiftState, int x,
                                      int y) { ComponentTreeMouseDown(button, x, y); };
  ComponentTree->OnChange = [this](forms::TObject*, forms::TTreeNode* node) {
    ComponentTreeChange(node);
  };
  Label4 = Make<forms::TLabel>("Label4", selComp);
  Label4->SetBounds(8, 218, 100, 13);
  Label4->SetCaption(Ru(texts::kLabel4));
  Label14 = Make<forms::TLabel>("Label14", selComp);
  Label14->SetBounds(112, 218, 76, 13);
  Label13 = Make<forms::TLabel>("Label13", selComp);
  Label13->SetBounds(8, 236, 100, 13);
  Label13->SetCaption(Ru(texts::kLabel13));
  Label15 = Make<forms::TLabel>("Label15", selComp);
  Label15->SetBounds(112, 236, 76, 13);
  GroupBox2 = Make<forms::TGroupBox>("GroupBox2", selComp);
  GroupBox2->SetBounds(196, 14, 119, 238);
  GroupBox2->SetCaption(Ru(texts::kGroupBox2));
  DescrMemo = Make<forms::TMemo>("DescrMemo", GroupBox2);
  DescrMemo->SetBounds(6, 16, 107, 214);
  DescrMemo->ReadOnly = true;
  DescrMemo->ParentColor = true;
  DescrMemo->ScrollBars = forms::ssVertical;
  DescrMemo->TabStop = false;

  Label6 = Make<forms::TLabel>("Label6", progGrp);
  Label6->SetBounds(8, 8, 305, 13);
  Label6->SetCaption(Ru(texts::kLabel6));
  edFolder = Make<forms::TEdit>("edFolder", progGrp);
  edFolder->SetBounds(8, 24, 305, 21);
  edFolder->OnChange = [this](forms::TObject*) { edFolderChange(); };
  Label7 = Make<forms::TLabel>("Label7", progGrp);
  Label7->SetBounds(8, 52, 305, 13);
  Label7->SetCaption(Ru(texts::kLabel7));
  FoldersListBox = Make<forms::TListBox>("FoldersListBox", progGrp);
  FoldersListBox->SetBounds(8, 68, 305, 184);
  // The folders are kept sorted whatever order FillProgramFolders adds them in.
  FoldersListBox->SetSorted(true);
  FoldersListBox->OnClick = [this](forms::TObject*) { FoldersListBoxClick(); };

  ActRadioGroup = Make<forms::TRadioGroup>("ActRadioGroup", action);
  ActRadioGroup->SetBounds(8, 8, 305, 72);
  SetItems(ActRadioGroup, {Ru(texts::kActAddDelete), Ru(texts::kActUninstall)});
  ActRadioGroup->OnClick = [this](forms::TObject*) { ActRadioGroupClick(); };
  UninstallLabel = Make<forms::TLabel>("UninstallLabel", action);
  UninstallLabel->SetBounds(8, 96, 305, 13);
  UninstallLabel->SetCaption(Ru(texts::kUninstallLabel));
  // This stays hidden until DecideRunMode chooses an uninstall run.
  UninstallLabel->Hide();

  Label8 = Make<forms::TLabel>("Label8", last);
  Label8->SetBounds(8, 8, 305, 48);
  Label8->Alignment = forms::taCenter;
  LastMemo = Make<forms::TMemo>("LastMemo", last);
  LastMemo->SetBounds(8, 64, 305, 188);
  LastMemo->ReadOnly = true;
  LastMemo->ScrollBars = forms::ssVertical;

  BtnPanel = Make<forms::TPanel>("BtnPanel");
  BtnPanel->SetBounds(0, 270, 490, 41);
  BtnPanel->Align = forms::alBottom;
  BtnPanel->BevelOuter = forms::bvNone;
  Bevel1 = Make<forms::TBevel>("Bevel1", BtnPanel);
  Bevel1->SetBounds(8, 0, 474, 2);
  Bevel1->Shape = forms::bsTopLine;
  BtnPrev = Make<forms::TButton>("BtnPrev", BtnPanel);
  BtnPrev->SetBounds(248, 10, 75, 25);
  BtnPrev->SetCaption(Ru(texts::kBtnPrev));
  BtnPrev->OnClick = [this](forms::TObject*) { BtnPrevClick(); };
  // Back is hidden on the first steps; SetStepCaptions shows it from step 3 on and hides it again
  // at steps 2 and 6.
  BtnPrev->Hide();
  BtnNext = Make<forms::TButton>("BtnNext", BtnPanel);
  BtnNext->SetBounds(324, 10, 75, 25);
  BtnNext->SetCaption(Ru(texts::kBtnNext));
  BtnNext->Default = true;
  BtnNext->OnClick = [this](forms::TObject*) { BtnNextClick(); };
  BtnExit = Make<forms::TButton>("BtnExit", BtnPanel);
  BtnExit->SetBounds(408, 10, 75, 25);
  BtnExit->SetCaption(Ru(texts::kBtnExit));
  BtnExit->OnClick = [this](forms::TObject*) { BtnExitClick(); };
  DriveComboBox1 = Make<forms::TDriveComboBox>("DriveComboBox1", BtnPanel);
  DriveComboBox1->SetBounds(8, 12, 145, 19);
  DriveComboBox1->Hide();
}

// Called only from FormCreate, and only for English runs. Texts that SetStepCaptions sets through
// Lang on each step are not repeated here.
void TfmInstDlg::ApplyEnglishCaptions() {
  BtnPrev->SetCaption(En(texts::kBtnPrev));
  BtnNext->SetCaption(En(texts::kBtnNext));
  BtnExit->SetCaption(En(texts::kBtnExit));
  Label2->SetCaption(En(texts::kLabel2));
  Label3->SetCaption(En(texts::kLabel3));
  TypeInstRadioGroup->SetCaption(En(texts::kTypeInstRadioGroup));
  // Setting the items again also puts the selection back to item 0, and this happens before
  // FormCreate stores FullItemCaption, so that field holds the English text.
  SetItems(TypeInstRadioGroup, {En(texts::kTypeFull), En(texts::kTypeCustom)});
  CheckBox1->SetCaption(En(texts::kCheckBox1));
  GroupBox1->SetCaption(En(texts::kGroupBox1));
  Memo1->SetText(texts::kMemo1En);
  BtnSelDir->SetCaption(En(texts::kBtnSelDir));
  Label5->SetCaption(En(texts::kLabel5));
  GroupBox2->SetCaption(En(texts::kGroupBox2));
  Label6->SetCaption(En(texts::kLabel6));
  Label7->SetCaption(En(texts::kLabel7));
  SetItems(ActRadioGroup, {En(texts::kActAddDelete), En(texts::kActUninstall)});
  Label4->SetCaption(En(texts::kLabel4));
  Label13->SetCaption(En(texts::kLabel13));
  UninstallLabel->SetCaption(En(texts::kUninstallLabel));
}

// The order matters. The defaults for the labels and OnlyNewDir come first so that ReadParams can
// override them, the language comes before FullItemCaption is taken, and the fallbacks for path
// and group come after ReadParams.
void TfmInstDlg::FormCreate() {
  // This is the built-in picture; ReadParams replaces it when a logo file from Params exists.
  LoadBitmapResource(*this, "Image", kLeftLogo);
  SetPair(Label12, Label11, std::string(texts::kUrlPrefix) + texts::kAddress);
  SetPair(Label9, Label10, texts::kCompany);
  OnlyNewDir = false;
  if (Language == lgEnglish) ApplyEnglishCaptions();
  // Taken after the language switch, so this is the first install-type item as the user sees it.
  FullItemCaption = TypeInstRadioGroup->Items[0];
  LogLine(" creation of a dialog window of installation");
  InstallPath.clear();
  InstallTree.reset();
  UninstallTree.reset();
  ReadParams();
  // Example: Params without a "System path" key leave InstallPath empty, so it becomes
  // "C:\NIVSystems".
  if (InstallPath.empty()) InstallPath = kDefaultInstallPath;
  if (ProgramGroup.empty()) ProgramGroup = kDefaultProgramGroup;
  // The background window may not exist; its system name is shown only after ReadParams has set
  // SystemName.
  if (fmBackGrnd) fmBackGrnd->ShowSystemName();
  FullInstall = true;
  RunMode = rmInstall;
  // The tree exists before the first step: a continuation run starts the thread from here.
  FullTree = std::make_unique<TSysTree>();
  // A continuation run shows no page: step 9 goes straight to StartRun.
  GoToStep(ContinueRun ? 9 : 1);
}

// Without a description or a "Params" section nothing changes. Each key is optional, and a missing
// key leaves its field as FormCreate set it.
void TfmInstDlg::ReadParams() {
  const TIDFSection* params = SetupDescription ? SetupDescription->FindSection("Params") : nullptr;
  if (!params) return;
  auto value = [params](const char* key) -> const TIDFParam* { return params->FindParam(key); };
  LogLine(" reading of the name of the system");
  if (const TIDFParam* p = value("System name")) SystemName = p->AsString();
  LogLine(" system name is " + SystemName);
  LogLine(" reading of path of installation");
  if (const TIDFParam* p = value("System path"))
    InstallPath = StripTrailingBackslash(p->AsString());
  if (const TIDFParam* p = value("Program Group"))
    ProgramGroup = StripTrailingBackslash(p->AsString());
  LogLine(" install path is " + InstallPath);
  if (const TIDFParam* p = value("Company URL")) {
    std::string url = StripTrailingBackslash(p->AsString());
    // An empty value stays empty, but the label pair is hidden for it only when a logo file is
    // loaded below.
    if (!url.empty()) url = texts::kUrlPrefix + url;
    SetPair(Label12, Label11, url);
  }
  if (const TIDFParam* p = value("Company Name"))
    SetPair(Label9, Label10, StripTrailingBackslash(p->AsString()));
  // An exception anywhere in this block, from the logo or from the install type, skips the rest of
  // the block, so UseRegistry then keeps its previous value.
  try {
    if (const TIDFParam* p = value("Logo file")) {
      // The logo file is looked up beside the program itself, not in the current directory.
      const std::string file = plat::ExtractFilePath(plat::ProgramPath()) + p->AsString();
      if (plat::FileExists(file)) {
        Image->Picture.LoadFromFile(file);
        // The captions can only be empty here when Params gave an empty "Company Name" or "Company
        // URL".
        if (Label9->Caption().empty()) {
          Label9->Hide();
          Label10->Hide();
        }
        if (Label12->Caption().empty()) {
          Label12->Hide();
          Label11->Hide();
        }
      }
    }
    if (const TIDFParam* p = value("Install type"))
      UseRegistry = plat::Trim(StripTrailingBackslash(p->AsString())) != "0";
  } catch (const plat::Exception&) {
    // A logo that cannot be loaded leaves the built-in picture.
  }
  if (const TIDFParam* p = value("OnlyNewDir"))
    OnlyNewDir = plat::Trim(StripTrailingBackslash(p->AsString())) == "1";
  // SetupType is read only for a registry install. A value that is not an integer, such as "x",
  // leaves SetupType unchanged, while " 2\" gives 2.
  if (UseRegistry) {
    if (const TIDFParam* p = value("SetupType")) {
      int32_t type = 0;
      if (plat::TryStrToInt(plat::Trim(StripTrailingBackslash(p->AsString())), type))
        SetupType = type;
    }
  }
}

// The captions are applied before the page is shown, so a page never appears with the texts of the
// previous step.
void TfmInstDlg::GoToStep(int step) {
  // The step is stored first because the install thread and the Next handler read WizardStep.
  WizardStep = static_cast<uint8_t>(step);
  SetStepCaptions(step);
  if (step == 9) {
    StartRun();
    return;
  }
  nbScreens->SetActivePage(PageOfStep(step));
}

// Besides the captions, some steps show or hide Back, change the Next caption, or load data: the
// licence, the program folders, the run mode and the summary. Steps outside 1..8 change nothing.
void TfmInstDlg::SetStepCaptions(int step) {
  const std::string& name = SystemName;
  switch (step) {
    case 1:
      SetCaption(Lang(texts::kStep1) + name);
      // Built from the design text every time, so that returning to the page does not add
      // the name again.
      Label1->SetCaption(Lang(texts::kLabel1) + "\r\n" + name + " !");
      break;
    case 2:
      SetCaption(Lang(texts::kStep2));
      BtnPrev->Hide();
      // Without a readable licence, Next keeps the caption it already had.
      if (LoadLicence()) BtnNext->SetCaption(Lang(texts::kAgree));
      break;
    case 3:
      SetCaption(Lang(texts::kStep3));
      // Each entry to step 3 puts InstallPath back into the edit, replacing any text the user
      // typed that was not yet taken.
      EditSelDir->SetText(InstallPath);
      BtnPrev->Show();
      BtnNext->SetCaption(Lang(texts::kNext));
      break;
    case 4:
      SetCaption(Lang(texts::kStep4));
      BtnNext->SetCaption(Lang(texts::kNext));
      break;
    case 5:
      SetCaption(Lang(texts::kStep5));
      BtnNext->SetCaption(Lang(texts::kNext));
      edFolder->SetText(ProgramGroup);
      // The folder list is filled only the first time; coming back to step 5 keeps the list as it
      // is.
      if (FoldersListBox->Items.Count() == 0) FillProgramFolders();
      break;
    case 6:
      SetCaption(Lang(texts::kStep6));
      DecideRunMode();
      BtnPrev->Hide();
      break;
    case 7:
      SetCaption(Lang(texts::kStep7));
      BtnPrev->Show();
      BtnNext->SetCaption(Lang(texts::kNext));
      break;
    case 8: {
      const bool install = RunMode == rmInstall;
      SetCaption(Lang(install ? texts::kStep8Install : texts::kStep8AddDelete) + name);
      PrepareInstall();
      Label8->SetCaption(Lang(texts::kLabel8Head) + name + "\r\n" +
                         Lang(install ? texts::kLabel8Install : texts::kLabel8AddDelete));
      BtnNext->SetCaption(Lang(install ? texts::kInstall : texts::kAddDel));
      break;
    }
    default:
      break;
  }
}

// This reads the file again on every entry to step 2, replacing what the memo held.
bool TfmInstDlg::LoadLicence() {
  if (!plat::FileExists(LicenceFileName)) return false;
  try {
    LicenseMemo->Lines.LoadFromFile(LicenceFileName);
    return true;
  } catch (const plat::Exception&) {
    // A licence that cannot be read counts as missing: the page stays empty.
    LicenseMemo->Clear();
    return false;
  }
}

void TfmInstDlg::DecideRunMode() {
  // The choice starts at its first item each time; its click handler runs before the decision.
  ActRadioGroup->SetItemIndex(0);
  // Uninstall is forced only when SetupType is 1 and the program runs as an uninstall. Otherwise
  // the user chooses between add/delete and uninstall.
  if (SetupType == 1 && UninstallRun) {
    RunMode = rmUninstall;
    ActRadioGroup->Hide();
    UninstallLabel->Show();
  } else {
    RunMode = rmAddDelete;
    ActRadioGroup->Show();
    UninstallLabel->Hide();
  }
}

// Opens the machine key read-only. A missing key returns false with the fields untouched, and a
// missing value keeps its field.
bool TfmInstDlg::FindInstalledSystem() {
  LogLine(" search of settings NIV in the registry");
  plat::TRegistry reg;
  reg.SetRootKey(plat::HKEY_LOCAL_MACHINE);
  if (!reg.OpenKeyReadOnly("\\Software\\NIVSystems")) return false;
  LogLine(" read of settings from the registry");
  // Only the path is stripped, which keeps the InstallPath rule; the program group and DestDir are
  // stored as read.
  if (reg.ValueExists("Path")) InstallPath = StripTrailingBackslash(reg.ReadString("Path"));
  if (reg.ValueExists("Program Group")) ProgramGroup = reg.ReadString("Program Group");
  if (reg.ValueExists("DestDir")) DestDir = reg.ReadString("DestDir");
  // The values above may already have been taken even when this returns false.
  return reg.KeyExists("\\Software\\NIVSystems\\SubSystems");
}

void TfmInstDlg::TypeInstRadioGroupClick() {
  // Item 0 is the full install; any other index means custom.
  FullInstall = TypeInstRadioGroup->ItemIndex() == 0;
}

void TfmInstDlg::ActRadioGroupClick() {
  // Item 1 means uninstall; any other index, including none, means add/delete.
  RunMode = ActRadioGroup->ItemIndex() == 1 ? rmUninstall : rmAddDelete;
}

void TfmInstDlg::BtnExitClick() {
  LogLine(" the process is aborted by user");
  // Close runs FormClose, which also closes the background and so ends the program.
  Close();
}

void TfmInstDlg::FormClose(forms::TCloseAction&) {
  // The program ends with its main window, the background.
  LogLine(" closing if dialog window of installation");
  if (fmBackGrnd) fmBackGrnd->Close();
}

void TfmInstDlg::Label12Click() {
  std::string target = Label12->Caption();
  if (target.empty()) return;
  // The prefix test ignores case, so "url:" is removed as well. Example: "URL:  host/x" becomes
  // "host/x".
  if (plat::AsciiUpper(target.substr(0, 4)) == "URL:") target = plat::Trim(target.substr(4));
  const std::string scheme = plat::AsciiUpper(target.substr(0, 8));
  if (scheme.rfind("HTTP://", 0) != 0 && scheme.rfind("HTTPS://", 0) != 0)
    target = "http://" + target;
  plat::ShellOpen(target);
}

}  // namespace niv
