#pragma once
// The log lines of the setup-library step when none of the subsystems to set up has a library:
// nothing is loaded or called, and no subsystem is taken out.
#include <string>
#include <vector>

namespace niv::testing {

inline std::vector<std::string> LibraryStepWithoutLibraries() {
  return {" IN function PROCDLLS",
          " set loader params",
          " setup: IN function LoadDlls",
          " setup: OUT function LoadDlls",
          " setup: IN function SETALL",
          " setup: OUT function SETALL",
          " set params successful",
          " hide progress",
          " setup: IN procedure ASKALL",
          " setup: OUT procedure ASKALL",
          " show progress",
          " ask params successful",
          " setup: IN procedure PERFORMALL",
          " setup: OUT procedure PERFORMALL",
          " setup: IN function UNLOADDLLS",
          " setup: OUT function UNLOADDLLS",
          " IN procedure DELNOTSETSYSTEMS",
          " got not set systems",
          " got not set systems",
          " OUT procedure DELNOTSETSYSTEMS",
          " OUT function PROCDLLS"};
}

}  // namespace niv::testing
