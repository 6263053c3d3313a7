/*
 * Writes and clears the registry records of an installed system under HKEY_LOCAL_MACHINE, with a
 * MachineRegistry opened per step. A cancel seen by SetProgress or ReportAt ends WRITEREG,
 * ADDDELREGCOMP and ClearSystemKey early, still with true. A key that cannot be opened or deleted
 * gives false after a message. Subsystem values are written or deleted by WriteInstalledValues,
 * which REGISTERCOMP and ADDDELREGCOMP call with the subsystems key open.
 */
#include "system/RegistryRecords.h"

#include "app/LangText.h"
#include "app/MessageBoxes.h"
#include "app/RunState.h"
#include "app/SystemServices.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "platform/System.h"

namespace niv {

namespace {

constexpr TLangText kChangeRegistry{"Изменение реестра", "Change registry"};
constexpr TLangText kChangeOfRegistry{"Изменение реестра", "Change of the registry"};
constexpr TLangText kClearRegistry{"Изменение реестра", "change of the registry"};
constexpr TLangText kCannotChange{"Не могу изменить реестр! Возможно вы не имеете достаточных прав",
                                  "error of change of the registry"};
constexpr TLangText kCannotClear{"Ошибка удаления данных из реестра",
                                 "error of deleting of the data from registry"};

// The registry tool and the file it applies, from the distribution directory.
constexpr const char* kRegProgram = "reg";
constexpr const char* kRegImport = "IMPORT OID_QEN_3.reg";

// The registry access of a step: HKEY_LOCAL_MACHINE, closed when it goes.
struct MachineRegistry : plat::TRegistry {
  MachineRegistry() { SetRootKey(plat::HKEY_LOCAL_MACHINE); }
};

}  // namespace

bool WRITEREG(TRunProgress& run, const std::string& installPath, const std::string& programGroup) {
  LogLine(" IN function WRITEREG");
  bool result = true;
  // A cancel before the first write is not an error: the step returns true with nothing written.
  if (!run.SetProgress(0, Lang(kChangeRegistry), run.ProgressExtra())) return true;
  MachineRegistry reg;
  // SetupType 1 starts from an empty key: DeleteKey removes the old values and the SubSystems key
  // below them.
  if (SetupType == 1 && reg.KeyExists(kSystemKey)) reg.DeleteKey(kSystemKey);
  if (!reg.OpenKey(kSystemKey, true)) {
    LangMessageBox(kCannotChange, "", MessageCaption, kErrorBoxFlags);
    result = false;
  } else {
    // Path is written before the progress check, so a cancel at 20 leaves a key that holds only
    // Path.
    reg.WriteString("Path", installPath);
    if (run.ReportAt(20)) {
      reg.WriteString("Program Group", programGroup);
      reg.WriteString("DestDir", plat::GetCurrentDir());
      reg.CloseKey();
      run.ReportAt(40);
    }
  }
  reg.CloseKey();
  LogLine(" OUT function WRITEREG");
  return result;
}

bool REGISTERCOMP(TRunProgress& run, const TCustomSysNode& installTree) {
  LogLine(" IN function REGISTERCOMP");
  {
    MachineRegistry reg;
    // The key is opened with creation, so a missing subsystems key is made. If even that fails,
    // the values are skipped but the import below still runs.
    if (reg.OpenKey(kSubSystemsKey, true)) {
      // A cancel no longer stops the step here: once the setup libraries have set the
      // subsystems up, a system without its subsystem values could be neither used nor changed.
      run.ReportAt(40);
      WriteInstalledValues(installTree, reg, ivWriteInstalled);
      if (!run.Cancelled()) run.ReportAt(100);
      reg.CloseKey();
    }
  }
  // The registry object went out of scope above, so the key is closed before the external tool
  // runs.
  RunAndWait(kRegProgram, kRegImport, plat::SW_HIDE);
  LogLine(" OUT function REGISTERCOMP");
  return true;
}

bool ADDDELREGCOMP(TRunProgress& run, TInstalledValues kind, const TCustomSysNode& tree) {
  LogLine(" IN function ADDDELREGCOMP");
  if (!run.SetProgress(0, Lang(kChangeOfRegistry), run.ProgressExtra())) return true;
  MachineRegistry reg;
  if (kind == ivWriteInstalled) {
    if (reg.OpenKey(kSubSystemsKey, true)) {
      LogLine(" registering components in registry");
      WriteInstalledValues(tree, reg, ivWriteInstalled);
      LogLine(" registering components in registry successful");
      if (!run.ReportAt(40)) return true;
    }
  } else if (reg.OpenKey(kSubSystemsKey, false)) {
    LogLine(" unregistering components from registry");
    WriteInstalledValues(tree, reg, ivDeleteRemoved);
    LogLine(" unregistering components from registry successful");
    if (!run.ReportAt(80)) return true;
  }
  if (!run.Cancelled()) run.ReportAt(100);
  reg.CloseKey();
  LogLine(" OUT function ADDDELREGCOMP");
  return true;
}

std::string ReadInstalledPath() {
  MachineRegistry reg;
  // The key is opened with creation, so a missing system key is created here rather than reported.
  if (!reg.OpenKey(kSystemKey, true)) {
    LogLine(" NIV path not found");
    return {};
  }
  return reg.ReadString("Path");
}

bool ClearSystemKey(TRunProgress& run) {
  if (!run.SetProgress(0, Lang(kClearRegistry), run.ProgressExtra())) return true;
  MachineRegistry reg;
  // A missing key is not an error: the step returns true without a progress report.
  if (!reg.KeyExists(kSystemKey)) return true;
  if (!reg.DeleteKey(kSystemKey)) {
    LangMessageBox(kCannotClear, "", MessageCaption, kErrorBoxFlags);
    return false;
  }
  if (!run.ReportAt(100)) return true;
  LogLine(" registry cleared successful");
  return true;
}

}  // namespace niv
