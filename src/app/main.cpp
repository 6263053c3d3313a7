// setup.exe
#include "app/Startup.h"
#include "ui/RunWindows.h"

int main() {
  niv::RegisterWizard();
  return niv::RunSetup();
}
