// The code pages of the simulated machine: those of machine.ini.
#include "platform/Exceptions.h"
#include "platform/Text.h"
#include "platform/sim/Machine.h"
#include "platform/sim/MachineConfig.h"

namespace plat {

void MachineCodePages(int& oem, int& ansi) {
  oem = 866;
  ansi = 1251;
  if (sim::CurrentMachineDir().empty()) return;
  try {
    const sim::MachineConfig& config = sim::CurrentMachine();
    oem = config.oemCodePage;
    ansi = config.ansiCodePage;
  } catch (const Exception&) {
    // A machine whose configuration cannot be read converts with the defaults.
  }
}

}  // namespace plat
