// The code pages of the simulated machine: those of machine.ini, converted with the layer's
// tables.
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

std::string OemToMachineAnsi(std::string_view oem, bool* complete) {
  int o, a;
  MachineCodePages(o, a);
  return ConvertCodePage(oem, o, a, complete);
}

std::string Utf8ToMachineAnsi(std::string_view utf8, bool* complete) {
  int o, a;
  MachineCodePages(o, a);
  return ConvertCodePage(utf8, 65001, a, complete);
}

std::string MachineAnsiToOem(std::string_view ansi) {
  int o, a;
  MachineCodePages(o, a);
  return ConvertCodePage(ansi, a, o);
}

}  // namespace plat
