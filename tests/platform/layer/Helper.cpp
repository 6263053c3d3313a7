// The second process of the layer's tests, written against the layer only. Its parameters:
//   open FILE MODE          opens FILE with MODE (decimal): exit 0 when it opened, 1 on a
//                           sharing violation, 2 on another error
//   exit N                  ends with exit code N
//   report FILE [NAME...]   writes its parameters, current directory and the named environment
//                           variables to FILE, one "name=value" a line
//   loadlib NAME            loads the library NAME and ends with what its ProbeAnswer returns;
//                           1 when it is not found, 2 without the export, 3 on another error
#include <cstdlib>
#include <string>

#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Stream.h"
#include "platform/System.h"

namespace {

int Open(const std::string& file, const std::string& mode) {
  try {
    plat::TFileStream f(file, static_cast<uint16_t>(std::atoi(mode.c_str())));
    return 0;
  } catch (const plat::EStreamError&) {
    return plat::LastError() == plat::ERROR_SHARING_VIOLATION ? 1 : 2;
  }
}

int Report() {
  std::string text = "count=" + std::to_string(plat::ParamCount()) + "\n";
  for (int i = 1; i <= plat::ParamCount(); ++i)
    text += "param" + std::to_string(i) + "=" + plat::ParamStr(i) + "\n";
  text += "cwd=" + plat::GetCurrentDir() + "\n";
  for (int i = 3; i <= plat::ParamCount(); ++i) {
    const std::string name = plat::ParamStr(i);
    text += "env:" + name + "=" + (plat::EnvExists(name) ? plat::GetEnv(name) : "<unset>") + "\n";
  }
  plat::TFileStream out(plat::ParamStr(2), plat::fmCreate);
  out.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
  return 0;
}

int LoadProbe(const std::string& name) {
  plat::LibHandle lib = plat::LoadLib(name);
  if (!lib) return plat::LastError() == plat::ERROR_MOD_NOT_FOUND ? 1 : 3;
  auto answer = reinterpret_cast<int (*)()>(plat::FindExport(lib, "ProbeAnswer"));
  int code = 2;
  if (answer) code = answer();
  plat::FreeLib(lib);
  return code;
}

}  // namespace

int main() {
  const std::string verb = plat::ParamStr(1);
  if (verb == "open") return Open(plat::ParamStr(2), plat::ParamStr(3));
  if (verb == "exit") return std::atoi(plat::ParamStr(2).c_str());
  if (verb == "report") return Report();
  if (verb == "loadlib") return LoadProbe(plat::ParamStr(2));
  return 99;
}
