// setup.exe
#include "app/Startup.h"
#include "engine/ProgressThread.h"
#include "system/DealProgramGroup.h"
#include "ui/RunWindows.h"

int main() {
  // Every shortcut task runs on this thread, also the one of the start-up, before any window.
  niv::TComSession com;
  niv::RegisterProgramGroups();
  niv::RegisterWizard();
  niv::RegisterInstallThread();
  return niv::RunSetup();
}
