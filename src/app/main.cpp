// setup.exe
#include "app/Startup.h"
#include "engine/ProgressThread.h"
#include "ui/RunWindows.h"

int main() {
  niv::RegisterWizard();
  niv::RegisterInstallThread();
  return niv::RunSetup();
}
