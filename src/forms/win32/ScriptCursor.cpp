// Where the scripted agent keeps its place in the script, shared with the program's child
// processes through an environment variable they inherit; the file is in the temporary folder.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "forms/internal/Agents.h"
#include "platform/win32/Win32.h"

namespace forms::internal {

namespace {
constexpr const char* kCursorVariable = "NIV_SCRIPT_CURSOR";

std::string& OwnedFile() {
  static std::string* file = new std::string;
  return *file;
}
void RemoveOwnedFile() {
  if (!OwnedFile().empty()) ::DeleteFileA(OwnedFile().c_str());
}
}  // namespace

void RemoveScriptCursor() {
  RemoveOwnedFile();
}

std::string ScriptCursorFile(bool& owner) {
  char inherited[MAX_PATH + 1];
  const DWORD n = ::GetEnvironmentVariableA(kCursorVariable, inherited, sizeof inherited);
  if (n > 0 && n < sizeof inherited) {
    owner = false;
    return inherited;
  }
  owner = true;
  char temp[MAX_PATH + 1];
  const DWORD t = ::GetTempPathA(sizeof temp, temp);
  std::string dir = t > 0 && t < sizeof temp ? std::string(temp, t) : std::string(".\\");
  std::string path = dir + "niv-script-" + std::to_string(::GetCurrentProcessId()) + "-" +
                     std::to_string(::GetTickCount64()) + ".cursor";
  std::ofstream(path) << 0 << "\n";
  ::SetEnvironmentVariableA(kCursorVariable, path.c_str());
  OwnedFile() = path;
  std::atexit(RemoveOwnedFile);
  return path;
}

}  // namespace forms::internal
