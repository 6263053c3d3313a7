// The continuation of a 9x install after the restart of Windows: the continuation file and the
// Startup shortcut, the reboot notice, and the continuation run's reading of the file.
//
// The first run ends after the file copy, the registry records and the PATH change (which the
// 9x family takes from autoexec.bat only after a restart). It leaves "temp.inf" in the target
// directory with what the second half needs, and a shortcut in the Startup folder that starts
// this program again with that file as its command line. The start-up of that run removes the
// shortcut, so it fires once, and loads the file as its description.
#include "app/ErrorText.h"
#include "app/LangText.h"
#include "app/MessageBoxes.h"
#include "app/RunState.h"
#include "app/SystemServices.h"
#include "engine/ProgressThread.h"
#include "forms/Agent.h"
#include "forms/MessageBox.h"
#include "model/TreeLoad.h"
#include "platform/Files.h"
#include "platform/System.h"
#include "platform/Text.h"
#include "system/DealProgramGroup.h"

namespace niv {

namespace {

constexpr const char* kSavedInfoFile = "temp.inf";
constexpr TLangText kRebootNotice{"Для продолжения инсталляции необходима перезагрузка системы",
                                  "For continuation of installation system will be rebooted"};

// The saved information of a run that reaches the restart. "SetupType" follows "Language":
// without it the continuation would register a SetupType-1 system for a new install instead of
// its uninstall.
TIDFTextFile SavedInfo(const TfmInstDlg& wizard) {
  TIDFTextFile saved;
  TIDFSection& params = saved.AddSection("Params");
  params.AddParam("Directory").SetAsString(plat::GetCurrentDir());
  params.AddParam("Sysname").SetAsString(SystemName);
  params.AddParam("Path").SetAsString(wizard.InstallPath);
  params.AddParam("Folder").SetAsString(wizard.ProgramGroup);
  params.AddParam("Level").SetAsInteger(wizard.QuestionLevel);
  params.AddParam("Language").SetAsInteger(Language);
  params.AddParam("SetupType").SetAsInteger(SetupType);
  if (wizard.InstallTree) SaveTree(*wizard.InstallTree, saved);
  return saved;
}

void CreateContinueLink(const std::string& savedInfoFile) {
  // target|arguments|icon|name: the program itself with the file as its command line; the
  // link's working directory is the program's directory.
  const std::vector<std::string> items = {plat::ProgramPath() + "|" + savedInfoFile +
                                          (kContinueLinkLine + 1)};
  std::string error;
  if (!DealProgramGroup(pgCreate, StartupFolderName(), &items, error, false))
    LogLine(" link created error - " + error);
  LogLine(" registry run was filled");
}

// The directory the saved information names cannot be entered.
NIV_EXCEPTION_CLASS(EInOutError, plat::Exception);

void EnterDirectory(const std::string& directory) {
  if (plat::SetCurrentDir(directory)) return;
  throw EInOutError("Cannot enter the directory \"" + directory +
                    "\": " + plat::SysErrorMessage(plat::LastError()));
}

}  // namespace

void TProgressThread::MAKESAVEINT() {
  LogLine(" IN procedure MAKESAVEINT");
  const std::string file = wizard_.InstallPath + "\\" + kSavedInfoFile;
  {
    const TIDFTextFile saved = SavedInfo(wizard_);
    if (plat::FileExists(file)) plat::FileDelete(file);
    // The continuation run says so at its start when the file is missing; the log says it here.
    LogLine(saved.SaveToFile(file) ? " install information saved"
                                   : " install information was not saved");
  }
  try {
    CreateContinueLink(file);
  } catch (const forms::EAgentStop&) {
    throw;  // the user agent ends the whole run
  } catch (const std::exception& error) {
    // Without the shortcut the user starts the continuation by hand; the log says why.
    LogLine(" link created error - " + DescribeError(error).Message);
  }
  LogLine(" OUT procedure MAKESAVEINT");
}

void TProgressThread::AskReboot() {
  LangMessageBox(kRebootNotice, "", MessageCaption,
                 forms::MB_TASKMODAL | forms::MB_ICONWARNING | forms::MB_OK);
}

void TProgressThread::ReadSavedInfo() {
  LogLine(" read saved information");
  TfmInstDlg& wizard = wizard_;
  wizard.RunMode = rmInstall;
  Language = lgRussian;
  const TIDFSection* params = SetupDescription ? SetupDescription->FindSection("Params") : nullptr;
  if (params) {
    if (const TIDFParam* p = params->FindParam("Sysname")) SystemName = p->AsString();
    if (const TIDFParam* p = params->FindParam("Language"))
      Language = static_cast<TLanguage>(p->AsInteger());
    if (const TIDFParam* p = params->FindParam("SetupType")) {
      int32_t type = 0;
      if (plat::TryStrToInt(plat::Trim(p->AsString()), type)) SetupType = type;
    }
    LogLine(" system name is " + SystemName);
    if (const TIDFParam* p = params->FindParam("Directory")) EnterDirectory(p->AsString());
    if (const TIDFParam* p = params->FindParam("Path")) {
      wizard.InstallPath = p->AsString();
      LogLine(" install path is " + wizard.InstallPath);
    }
    if (const TIDFParam* p = params->FindParam("Folder")) {
      wizard.ProgramGroup = p->AsString();
      LogLine(" program group is " + wizard.ProgramGroup);
    }
    if (const TIDFParam* p = params->FindParam("Level")) {
      wizard.QuestionLevel = static_cast<uint8_t>(p->AsInteger());
      LogLine(" question level is " + plat::IntToStr(wizard.QuestionLevel));
    }
  }
  wizard.InstallTree = std::make_unique<TSysTree>();
  LoadTree(*wizard.InstallTree, SetupDescription.get());
  wizard.UninstallTree = std::make_unique<TSysTree>();
}

}  // namespace niv
