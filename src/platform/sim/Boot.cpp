// The restart request of a machine and its boot.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Record.h"
#include "platform/Registry.h"
#include "platform/ShellLink.h"
#include "platform/System.h"
#include "platform/Text.h"
#include "platform/sim/Machine.h"
#include "platform/sim/Process.h"
#include "platform/sim/Restart.h"

namespace plat::sim {
namespace {

// RequestRestart, PendingRestart and ClearPendingRestart all use this one file in the host
// directory.
std::string RequestFile(const std::string& hostDir) {
  return (std::filesystem::path(hostDir) / "pending-restart").string();
}

constexpr const char* kShellFolders =
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

std::string ShellFolder(HKEY root, const char* name) {
  TRegistry reg;
  reg.SetRootKey(root);
  // Gives "" when the key cannot be opened read-only.
  if (!reg.OpenKeyReadOnly(kShellFolders)) return "";
  return reg.ReadString(name);
}

// The names of a folder's entries of one kind, sorted without regard to case.
std::vector<std::string> EntriesWithExtension(const std::string& folder, const char* ext) {
  std::vector<std::string> names;
  TSearchRec rec;
  const std::string mask = IncludeTrailingBackslash(folder) + "*" + ext;
  // The attribute mask leaves out directories and volume labels.
  if (FindFirst(mask, faAnyFile & ~faDirectory & ~faVolumeID, rec) == 0) {
    do {
      // Checked again so only names whose extension is exactly ext, ignoring ASCII case, are kept.
      if (!(rec.Attr & faDirectory) && AsciiSameText(ExtractFileExt(rec.Name), ext))
        names.push_back(rec.Name);
    } while (FindNext(rec) == 0);
    FindClose(rec);
  }
  // Order ignores ASCII case only.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return AsciiUpper(a) < AsciiUpper(b);
  });
  return names;
}

}  // namespace

std::string RestartActionName(uint32_t flags) {
  // Reboot is tested before shutdown, so flags holding both give "reboot"; flags with neither give
  // "logoff".
  if (flags & EWX_REBOOT) return "reboot";
  if (flags & EWX_SHUTDOWN) return "shutdown";
  return "logoff";
}

void RequestRestart(const std::string& hostDir, uint32_t flags) {
  const std::string file = RequestFile(hostDir);
  const std::string temp = file + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << "action=" << RestartActionName(flags) << "\nflags=" << flags << "\n";
    if (!out) throw Exception("Cannot write \"" + temp + "\"");
  }
  std::error_code ec;
  std::filesystem::rename(temp, file, ec);
  if (ec) throw Exception("Cannot write \"" + file + "\": " + ec.message());
}

std::optional<uint32_t> PendingRestart(const std::string& hostDir) {
  std::ifstream in(RequestFile(hostDir), std::ios::binary);
  if (!in) return std::nullopt;
  std::string line;
  // A file without a valid flags line still means reboot, e.g. "flags=abc" or "flags=-1"; when
  // several lines are valid the last one wins, and the action line is never read.
  uint32_t flags = EWX_REBOOT;
  while (std::getline(in, line)) {
    int32_t value = 0;
    if (line.rfind("flags=", 0) == 0 && TryStrToInt(Trim(line.substr(6)), value) && value >= 0)
      flags = static_cast<uint32_t>(value);
  }
  return flags;
}

void ClearPendingRestart(const std::string& hostDir) {
  std::error_code ec;
  // The error is ignored, so a missing file is not a failure.
  std::filesystem::remove(RequestFile(hostDir), ec);
}

std::vector<std::string> StartupFolders() {
  std::vector<std::string> folders;
  // The per-user folder comes before the common one; a folder is skipped when its value is empty,
  // it does not exist, or it names a listed folder ignoring ASCII case.
  for (const auto& [root, name] :
       {std::pair{HKEY_CURRENT_USER, "Startup"}, std::pair{HKEY_LOCAL_MACHINE, "Common Startup"}}) {
    const std::string folder = ShellFolder(root, name);
    if (!folder.empty() && DirectoryExists(folder) &&
        std::none_of(folders.begin(), folders.end(),
                     [&](const std::string& f) { return AsciiSameText(f, folder); }))
      folders.push_back(folder);
  }
  return folders;
}

// As the shell starts a link: its target, quoted, with the link's arguments, in the link's
// working directory.
std::optional<StartupProgram> ReadStartupLink(const std::string& linkPath) {
  TShellLinkData link;
  std::string error;
  if (!ReadShellLink(linkPath, link, error)) return std::nullopt;
  const std::string target = link.TargetPath();
  // A link without LinkInfo has an empty target and is left out.
  if (target.empty()) return std::nullopt;
  std::string commandLine = "\"" + target + "\"";
  if (!link.Arguments.empty()) commandLine += " " + link.Arguments;
  return StartupProgram{linkPath, commandLine, link.WorkingDirectory};
}

std::vector<StartupProgram> StartupPrograms() {
  std::vector<StartupProgram> programs;
  for (const auto& folder : StartupFolders()) {
    const std::string dir = IncludeTrailingBackslash(folder);
    // In each folder executables come before links, each group sorted; an executable runs quoted,
    // without arguments, in its own folder.
    for (const auto& name : EntriesWithExtension(folder, ".exe"))
      programs.push_back({dir + name, "\"" + dir + name + "\"", ExcludeTrailingBackslash(dir)});
    for (const auto& name : EntriesWithExtension(folder, ".lnk"))
      if (auto program = ReadStartupLink(dir + name)) programs.push_back(*program);
  }
  return programs;
}

bool BootMachine(const std::string& hostDir, const std::string& agent, std::ostream& out) {
  ChooseMachine(hostDir);
  // The request is read and recorded, then deleted before any program starts, so a restart that a
  // startup program requests survives to the next boot.
  const std::optional<uint32_t> request = PendingRestart(hostDir);
  AppendRecord({"boot", {{"restart", request ? RestartActionName(*request) : "none"}}});
  ClearPendingRestart(hostDir);
  out << (request ? "restart performed (" + RestartActionName(*request) + ")"
                  : std::string("no restart was requested; booting"))
      << "\n";
  bool allStarted = true;
  for (const auto& program : StartupPrograms()) {
    // An empty working directory falls back to the folder that holds the executable or link.
    const std::string dir =
        program.workingDir.empty() ? ExtractFilePath(program.source) : program.workingDir;
    // Texts are in code page 1251; they are converted to UTF-8 only for the output stream.
    out << "starting " << Cp1251ToUtf8(program.commandLine) << "\n";
    try {
      // Only a thrown Exception counts as a failure; a nonzero exit code is just printed, and the
      // remaining programs still start.
      const int code = RunInMachine(hostDir, dir, program.commandLine, agent);
      out << "  exit code " << code << "\n";
    } catch (const Exception& e) {
      out << "  " << Cp1251ToUtf8(e.Message()) << "\n";
      allStarted = false;
    }
  }
  return allStarted;
}

}  // namespace plat::sim
