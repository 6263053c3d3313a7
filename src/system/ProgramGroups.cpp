#include "system/ProgramGroups.h"

#include "app/LangText.h"
#include "app/MessageBoxes.h"
#include "app/RunState.h"
#include "platform/Exceptions.h"
#include "platform/Registry.h"
#include "system/DealProgramGroup.h"
#include "system/RegistryRecords.h"

namespace niv {

namespace {

constexpr TLangText kCreateFailed{"Ошибка при создании программной группы",
                                  "error at creation of program group"};
constexpr TLangText kDeleteFailed{"Ошибка при удалении программной группы",
                                  "error at deleting of program group"};
constexpr TLangText kRegistryFailed{"Ошибка изменения реестра!", "error of change of the registry"};

// One task for the links of one list (nothing for an empty list, so no folder is made for it).
// A failure is shown with the error's detail as the box's title.
void DealWithLinks(uint8_t task, const std::string& programGroup,
                   const std::vector<std::string>& links, bool onDesktop, const TLangText& failed) {
  if (links.empty()) return;
  std::string error;
  if (!DealProgramGroup(task, programGroup, &links, error, onDesktop))
    LangMessageBox(failed, "", error, kErrorBoxFlags);
}

}  // namespace

void MAKEPRGGRPHOLDER(TRunProgress& run, const std::string& programGroup,
                      const std::vector<std::string>& desktopLinks,
                      const std::vector<std::string>& menuLinks) {
  LogLine(" IN finction MAKEPRGGRPHOLDER");
  run.SetProgressPosition(run.ProgressPosition() + 10);
  // A cancel no longer ends the step: the setup libraries have set the subsystems up, and an
  // install that reports completion has its shortcuts.
  run.ReportAt(20);
  DealWithLinks(pgCreate, programGroup, desktopLinks, true, kCreateFailed);
  run.ReportAt(20);
  DealWithLinks(pgCreate, programGroup, menuLinks, false, kCreateFailed);
  if (run.ReportAt(100)) LogLine(" OUT finction MAKEPRGGRPHOLDER");
}

void DELPRGGRPHOLDER(TRunProgress& run, const std::string& programGroup,
                     const std::vector<std::string>& desktopLinks,
                     const std::vector<std::string>& menuLinks) {
  LogLine(" IN procedure DELPRGGRPHOLDER");
  run.SetProgressPosition(run.ProgressPosition() + 10);
  if (!run.ReportAt(20)) return;
  DealWithLinks(pgDeleteLinks, programGroup, desktopLinks, true, kDeleteFailed);
  if (!run.ReportAt(20)) return;
  DealWithLinks(pgDeleteLinks, programGroup, menuLinks, false, kDeleteFailed);
  if (run.ReportAt(100)) LogLine(" OUT procedure DELPRGGRPHOLDER");
}

void DeleteProgramGroup() {
  LogLine(" deleting program group");
  try {
    std::string group;
    {
      plat::TRegistry reg;
      reg.SetRootKey(plat::HKEY_LOCAL_MACHINE);
      if (!reg.OpenKey(kSystemKey, true))
        throw plat::ERegistryException("Failed to open key '" + std::string(kSystemKey) + "'");
      group = reg.ReadString("Program Group");
    }
    LogLine(" program group is " + group);
    if (group.empty()) return;
    std::string error;
    DealProgramGroup(pgDeleteGroup, group, nullptr, error, true);
    DealProgramGroup(pgDeleteGroup, group, nullptr, error, false);
  } catch (const plat::Exception&) {
    LangMessageBox(kRegistryFailed, "", "", kErrorBoxFlags);
  }
}

}  // namespace niv
