// Starting programs of the simulated machine: a Windows program path names a host executable in
// the machine's drives, started with the environment that tells it its machine and identity.
#include "platform/sim/Process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/CommandLine.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Record.h"
#include "platform/System.h"
#include "platform/Text.h"
#include "platform/sim/Machine.h"
#include "platform/sim/ProcessState.h"
#include "platform/sim/ShareLocks.h"

// The parent's host environment, which ChildHostEnvironment copies into each child it starts.
extern char** environ;

namespace plat::sim {
namespace {

constexpr uint32_t ERROR_DIRECTORY = 267;
constexpr uint32_t ERROR_BAD_EXE_FORMAT = 193;

// True only when a dot follows the last separator: for "tools.d\prog" the dot lies before the
// backslash, so ResolveProgram appends ".exe".
bool HasExtension(std::string_view name) {
  const size_t slash = name.find_last_of("\\/:");
  const size_t dot = name.rfind('.');
  return dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
}

// Bare names hold no separator and no drive colon; ResolveProgram searches only these through
// StandardSearchDirs.
bool IsBareName(std::string_view name) {
  return name.find_first_of("\\/:") == std::string::npos;
}

// An absolute Windows path for a name relative to currentDir.
std::string AbsoluteFrom(std::string_view name, std::string_view currentDir) {
  std::string path(name);
  for (char& c : path)
    if (c == '/') c = '\\';
  // UNC paths and "X:\..." are already absolute and are only expanded.
  const bool hasDrive = path.size() >= 2 && path[1] == ':';
  if (path.rfind("\\\\", 0) == 0 || (hasDrive && path.size() >= 3 && path[2] == '\\'))
    return ExpandFileName(path);
  // A drive-relative "D:tool" becomes "D:\tool", taken from that drive's root and not from a
  // current folder on it.
  if (hasDrive) return ExpandFileName(path.substr(0, 2) + "\\" + path.substr(2));
  // A leading backslash keeps the current directory's drive, e.g. "\bin\a.exe" with "C:\work"
  // gives "C:\bin\a.exe".
  if (!path.empty() && path[0] == '\\') return ExpandFileName(ExtractFileDrive(currentDir) + path);
  return ExpandFileName(IncludeTrailingBackslash(currentDir) + path);
}

// The first name matching without regard to ASCII case wins; a missing variable and an empty one
// both give "".
std::string EnvValue(const Environment& env, std::string_view name) {
  for (const auto& [n, v] : env)
    if (AsciiSameText(n, name)) return v;
  return "";
}

// Windows programs have no execute bit: give the host file one so that it can be started.
bool MakeExecutable(const std::string& host) {
  // A file that stat cannot read gives false, which StartProcess reports as ERROR_ACCESS_DENIED;
  // otherwise all three execute bits are added and the other mode bits are kept.
  if (::access(host.c_str(), X_OK) == 0) return true;
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0) return false;
  const mode_t want = S_IXUSR | S_IXGRP | S_IXOTH;
  if ((st.st_mode & want) == want) return true;
  return ::chmod(host.c_str(), st.st_mode | want) == 0;
}

// A label for the run record only; show values other than the three listed are recorded as
// "other".
const char* ShowName(int show) {
  switch (show) {
    case SW_HIDE:
      return "hide";
    case SW_SHOWNORMAL:
      return "normal";
    case SW_SHOWMINIMIZED:
      return "minimized";
    default:
      return "other";
  }
}

// The host environment of the child: the parent's host variables without those of the machine,
// then the machine's.
std::vector<std::string> ChildHostEnvironment(const ProcessStart& start, const std::string& program,
                                              const std::string& currentDir) {
  std::vector<std::string> env;
  // Every NIVSIM_ variable except NIVSIM_TOOLS_DIR is dropped, so the parent's machine settings
  // cannot sit beside the child's, which are appended below.
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, "NIVSIM_", 7) != 0 || std::strncmp(*e, "NIVSIM_TOOLS_DIR=", 17) == 0)
      env.emplace_back(*e);
  std::error_code ec;
  // The child is started in another host folder, so a relative machine folder would no longer
  // point to the machine.
  const std::string machine = std::filesystem::absolute(CurrentMachineDir(), ec).string();
  env.push_back("NIVSIM_MACHINE=" + machine);
  env.push_back("NIVSIM_PROGRAM=" + program);
  env.push_back("NIVSIM_CMDLINE=" + start.commandLine);
  env.push_back("NIVSIM_CWD=" + currentDir);
  env.push_back("NIVSIM_SHOW=" + std::to_string(start.showCommand));
  env.push_back("NIVSIM_ENV=" + EncodeEnvironment(start.environment));
  if (!start.agent.empty()) env.push_back("NIVSIM_AGENT=" + start.agent);
  return env;
}

// The pointers refer to the strings' own buffers: the vector must stay alive and unchanged until
// posix_spawn has run, and the trailing nullptr ends the array.
std::vector<char*> CStrings(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// A hold of ShareLocks.h handed to a child at the descriptor target (or, without one, the
// target closed in the child, so that it does not keep what its parent holds there).
struct HandedHold {
  int fd;
  // Spawn file actions run in order, so a hold sitting at one of the two targets would be
  // overwritten by the other hold's dup2; it is moved above both targets first, and if that move
  // fails the target is closed instead.
  HandedHold(int hold, int target, posix_spawn_file_actions_t& actions) : fd(hold) {
    if (fd == kChildImageHoldFd || fd == kChildDirectoryHoldFd) {
      // Out of the way of the other hold's target.
      fd = ::fcntl(hold, F_DUPFD_CLOEXEC, kChildDirectoryHoldFd + 1);
      ::close(hold);
    }
    // dup2 leaves the target open across exec, so the child keeps the hold; a negative hold, from
    // a failed hold or no folder, closes the target in the child.
    if (fd >= 0)
      posix_spawn_file_actions_adddup2(&actions, fd, target);
    else
      posix_spawn_file_actions_addclose(&actions, target);
  }
  // Runs when StartProcess's spawn block ends, so the parent drops its copy right after
  // posix_spawn.
  ~HandedHold() {
    if (fd >= 0) ::close(fd);
  }
  HandedHold(const HandedHold&) = delete;
  HandedHold& operator=(const HandedHold&) = delete;
};

// Waiting is retried after EINTR; a child killed by a signal gives 128 plus the signal, e.g. 137
// for signal 9; any other failure gives 0xFFFFFFFF.
uint32_t WaitForExit(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 0xFFFFFFFFu;
  }
  if (WIFEXITED(status)) return static_cast<uint32_t>(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return 128u + static_cast<uint32_t>(WTERMSIG(status));
  return 0xFFFFFFFFu;
}

}  // namespace

// The order is the program's folder, the current folder, the system folder, SYSTEM under the
// Windows folder on NT only, the Windows folder, then each Path entry.
std::vector<std::string> StandardSearchDirs(std::string_view currentDir, std::string_view pathVar) {
  std::vector<std::string> dirs;
  const std::string program = ProgramPath();
  if (!program.empty()) dirs.push_back(ExtractFilePath(program));
  dirs.emplace_back(currentDir);
  dirs.push_back(SystemDirectory());
  if (GetOSVersion().PlatformId == VER_PLATFORM_WIN32_NT)
    dirs.push_back(IncludeTrailingBackslash(WindowsDirectory()) + "SYSTEM");
  dirs.push_back(WindowsDirectory());
  size_t pos = 0;
  // Splitting on ';' with pos <= size also reads the last segment: "a; \"b c\" ;;" gives "a" and
  // "b c", because entries are trimmed, unquoted, and dropped when empty.
  while (pos <= pathVar.size()) {
    size_t end = pathVar.find(';', pos);
    if (end == std::string_view::npos) end = pathVar.size();
    std::string dir = Trim(pathVar.substr(pos, end - pos));
    if (dir.size() >= 2 && dir.front() == '"' && dir.back() == '"')
      dir = dir.substr(1, dir.size() - 2);
    if (!dir.empty()) dirs.push_back(std::move(dir));
    pos = end + 1;
  }
  return dirs;
}

// A name with a separator is checked at that one place; a bare name takes the first search folder
// that holds it; "" when none does.
std::string ResolveProgram(std::string_view programToken, std::string_view currentDir,
                           std::string_view pathVar) {
  if (programToken.empty()) return "";
  std::string name(programToken);
  if (!HasExtension(name)) name += ".exe";
  if (!IsBareName(name)) {
    std::string path = AbsoluteFrom(name, currentDir);
    return FileExists(path) ? path : "";
  }
  for (const auto& dir : StandardSearchDirs(currentDir, pathVar)) {
    std::string path = AbsoluteFrom(IncludeTrailingBackslash(dir) + name, currentDir);
    if (FileExists(path)) return path;
  }
  return "";
}

bool StartProcess(const ProcessStart& start, bool wait, uint32_t* exitCode) {
  const std::string currentDir =
      start.currentDir.empty() ? GetCurrentDir() : AbsoluteFrom(start.currentDir, GetCurrentDir());
  if (!DirectoryExists(currentDir)) {
    SetLastError(ERROR_DIRECTORY);
    return false;
  }
  const std::string program = ResolveProgram(ProgramToken(start.commandLine), currentDir,
                                             EnvValue(start.environment, "Path"));
  const std::string host = program.empty() ? "" : HostPathOf(program);
  if (host.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  if (!MakeExecutable(host)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }

  std::vector<std::string> argv = SplitArgv(start.commandLine);
  // The child sees its host executable as argv[0]; the Windows command line reaches it through
  // NIVSIM_CMDLINE.
  argv[0] = host;
  std::vector<std::string> envp = ChildHostEnvironment(start, program, currentDir);
  std::vector<char*> cArgv = CStrings(argv);

  // The record is written before the spawn, so a start that then fails is recorded too.
  AppendRecord({"run",
                {{"program", program},
                 {"cmdline", start.commandLine},
                 {"cwd", currentDir},
                 {"show", ShowName(start.showCommand)}}});
  pid_t pid = 0;
  int rc = 0;
  {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string hostDir = HostPathOf(currentDir);
    // Without a host folder the child stays in this process's host folder.
    if (!hostDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, hostDir.c_str());
    // The child holds its image and its current directory for as long as it runs: the holds are
    // handed to it at fixed descriptors, and this process closes its own copies once it has
    // started the child.
    const HandedHold image(HoldImage(host), kChildImageHoldFd, actions);
    const HandedHold directory(hostDir.empty() ? -1 : HoldDirectory(hostDir), kChildDirectoryHoldFd,
                               actions);
    // This is pushed before cEnvp is built, because a later push could reallocate the strings that
    // cEnvp points into.
    if (directory.fd >= 0) envp.push_back("NIVSIM_CWD_FD=" + std::to_string(kChildDirectoryHoldFd));
    std::vector<char*> cEnvp = CStrings(envp);
    rc = posix_spawn(&pid, host.c_str(), &actions, nullptr, cArgv.data(), cEnvp.data());
    posix_spawn_file_actions_destroy(&actions);
  }
  if (rc != 0) {
    SetLastError(rc == ENOEXEC  ? ERROR_BAD_EXE_FORMAT
                 : rc == EACCES ? ERROR_ACCESS_DENIED
                                : ERROR_FILE_NOT_FOUND);
    return false;
  }
  if (!wait) {
    // The detached thread reaps the child so that it does not linger as a zombie; the caller is
    // given 0 as the exit code.
    std::thread([pid] { WaitForExit(pid); }).detach();
    if (exitCode) *exitCode = 0;
    return true;
  }
  const uint32_t code = WaitForExit(pid);
  if (exitCode) *exitCode = code;
  return true;
}

}  // namespace plat::sim

namespace plat {

bool RunProcess(std::string_view commandLine, std::string_view currentDir, int showCommand,
                bool wait, uint32_t* exitCode) {
  sim::ProcessStart start;
  start.commandLine = std::string(commandLine);
  start.currentDir = std::string(currentDir);
  start.showCommand = showCommand;
  start.environment = sim::ProcessEnvironment();
  // The current process's environment and agent pass to the child unchanged.
  if (const char* agent = std::getenv("NIVSIM_AGENT")) start.agent = agent;
  return sim::StartProcess(start, wait, exitCode);
}

}  // namespace plat

namespace plat::sim {

namespace {

// A script agent's file is a host path: the child runs in another host directory.
std::string AbsoluteAgent(const std::string& agent) {
  // "script:run.js" becomes "script:" plus the absolute host path; other agents are returned as
  // they are.
  const std::string prefix = "script:";
  if (agent.rfind(prefix, 0) != 0) return agent;
  std::error_code ec;
  return prefix + std::filesystem::absolute(agent.substr(prefix.size()), ec).string();
}

}  // namespace

void ChooseMachine(const std::string& hostDir) {
  std::error_code ec;
  const std::string current = CurrentMachineDir();
  // A comparison that fails, which sets ec, is treated as a different machine and switches
  // machines anyway.
  if (!current.empty() && std::filesystem::equivalent(current, hostDir, ec) && !ec) return;
  UseMachine(hostDir);
}

int RunInMachine(const std::string& hostDir, const std::string& currentDir,
                 const std::string& commandLine, const std::string& agent) {
  // The machine in use beforehand is restored after the child ends, even when the start fails.
  const std::string previous = CurrentMachineDir();
  ChooseMachine(hostDir);
  ProcessStart start;
  start.commandLine = commandLine;
  start.currentDir = currentDir.empty() ? "C:\\" : currentDir;
  start.showCommand = SW_SHOWNORMAL;
  // The child gets a fresh logon environment, not the caller's Windows environment.
  start.environment = FreshLogonEnvironment();
  start.agent = AbsoluteAgent(agent);
  uint32_t code = 0;
  const bool started = StartProcess(start, true, &code);
  // Read before switching back, since choosing the previous machine could overwrite the error.
  const uint32_t error = LastError();
  if (!previous.empty()) ChooseMachine(previous);
  if (!started) {
    throw EOSError(error, "Cannot start \"" + ProgramToken(commandLine) + "\" in \"" +
                              start.currentDir + "\": " + SysErrorMessage(error));
  }
  return static_cast<int>(code);
}

}  // namespace plat::sim
