// The second process of the layer's tests, written against the layer only. Its parameters:
//   open FILE MODE          opens FILE with MODE (decimal): exit 0 when it opened, 1 on a
//                           sharing violation, 2 on another error
//   exit N                  ends with exit code N
//   report FILE [NAME...]   writes its parameters, current directory and the named environment
//                           variables to FILE, one "name=value" a line
//   loadlib NAME            loads the library NAME and ends with what its ProbeAnswer returns;
//                           1 when it is not found, 2 without the export, 3 on another error
//   spawn DIR WORDS...      runs the command line WORDS (joined by blanks) in the current
//                           directory DIR, waits and ends with its exit code (100: not started)
//   refused FILE PARENT PARENTDIR SPARE
//                           while its parent PARENT runs in PARENTDIR, tries to delete, replace
//                           and remove its own and its parent's image and current directory,
//                           and writes "case=error code" a line (0 where it worked) to FILE;
//                           SPARE is a file beside FILE to copy from
#include <cstdlib>
#include <string>
#include <utility>

#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Paths.h"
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

int Spawn() {
  std::string commandLine;
  for (int i = 3; i <= plat::ParamCount(); ++i)
    commandLine += (commandLine.empty() ? "" : " ") + plat::ParamStr(i);
  uint32_t code = 0;
  if (!plat::RunProcess(commandLine, plat::ParamStr(2), plat::SW_HIDE, true, &code)) return 100;
  return static_cast<int>(code);
}

uint32_t ErrorOf(bool done) {
  return done ? 0 : plat::LastError();
}

uint32_t OpenError(const std::string& file, uint16_t mode) {
  try {
    plat::TFileStream f(file, mode);
    return 0;
  } catch (const plat::EStreamError&) {
    return plat::LastError();
  }
}

int Refused() {
  const std::string parent = plat::ParamStr(3), parentDir = plat::ParamStr(4);
  const std::string spare = plat::ParamStr(5);
  const std::string place = plat::ExtractFilePath(spare);
  const std::string ownDir = plat::GetCurrentDir();
  const std::pair<const char*, uint32_t> cases[] = {
      {"delete own image", ErrorOf(plat::FileDelete(plat::ProgramPath()))},
      {"delete parent image", ErrorOf(plat::FileDelete(parent))},
      {"copy over parent image", ErrorOf(plat::FileCopy(spare, parent, false))},
      {"create over parent image", OpenError(parent, plat::fmCreate)},
      {"open parent image to write",
       OpenError(parent, plat::fmOpenReadWrite | plat::fmShareDenyNone)},
      {"open parent image to read", OpenError(parent, plat::fmOpenRead | plat::fmShareDenyNone)},
      {"copy parent image", ErrorOf(plat::FileCopy(parent, place + "copy.exe", true))},
      {"remove own directory", ErrorOf(plat::RemoveDir(ownDir))},
      {"remove parent directory", ErrorOf(plat::RemoveDir(parentDir))},
      {"rename parent directory", ErrorOf(plat::FileRename(parentDir, parentDir + "2"))},
      {"remove own directory once left",
       ErrorOf(plat::SetCurrentDir(place) && plat::RemoveDir(ownDir))},
  };
  std::string text;
  for (const auto& [name, error] : cases)
    text += std::string(name) + "=" + std::to_string(error) + "\n";
  plat::TFileStream out(plat::ParamStr(2), plat::fmCreate);
  out.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
  return 0;
}

}  // namespace

int main() {
  const std::string verb = plat::ParamStr(1);
  if (verb == "open") return Open(plat::ParamStr(2), plat::ParamStr(3));
  if (verb == "exit") return std::atoi(plat::ParamStr(2).c_str());
  if (verb == "report") return Report();
  if (verb == "loadlib") return LoadProbe(plat::ParamStr(2));
  if (verb == "spawn") return Spawn();
  if (verb == "refused") return Refused();
  return 99;
}
