// nivsim: makes a simulated Windows machine, runs programs in it, moves files in and out, shows
// its registry and what it saw, and boots it. See docs/nivsim.md.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>

#include "Commands.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "platform/System.h"
#include "platform/Text.h"
#include "platform/sim/Machine.h"
#include "platform/sim/MachineConfig.h"
#include "platform/sim/Record.h"
#include "platform/sim/RegistryStore.h"
#include "platform/sim/Restart.h"

namespace fs = std::filesystem;

namespace nivsim {
namespace {

// Printed on stderr for -h, --help, a missing command or any usage error; it lists each command
// that Dispatch knows.
constexpr const char* kUsage =
    "usage:\n"
    "  nivsim new DIR [--family nt|9x] [--drive L:TYPE[:LABEL[:FREE_K]]]... [--map L:HOSTDIR]...\n"
    "             [--share L:\\\\SERVER\\SHARE]...\n"
    "             TYPE: fixed, removable, network, cdrom, none\n"
    "  nivsim run DIR [--cd WINDIR] [--agent script:FILE|console|first] WINPATH [ARGS...]\n"
    "  nivsim put DIR HOSTPATH WINPATH\n"
    "  nivsim get DIR WINPATH HOSTPATH\n"
    "  nivsim ls DIR WINPATH\n"
    "  nivsim cat DIR WINPATH [--utf8]\n"
    "  nivsim lnk DIR WINPATH\n"
    "  nivsim reg DIR export [KEY]\n"
    "  nivsim reg DIR import FILE\n"
    "  nivsim record DIR\n"
    "  nivsim boot DIR [--agent script:FILE|console|first]\n"
    "  nivsim uninstall DIR NAME [--agent script:FILE|console|first]\n";

const std::map<std::string, uint32_t> kDriveTypes = {{"fixed", plat::DRIVE_FIXED},
                                                     {"removable", plat::DRIVE_REMOVABLE},
                                                     {"network", plat::DRIVE_REMOTE},
                                                     {"cdrom", plat::DRIVE_CDROM},
                                                     {"none", plat::DRIVE_NO_ROOT_DIR}};

// Accepts a lone letter or a letter followed by ":". So "d:cdrom" gives 'D', while "dd:" or "1:"
// is refused. The letter is returned upper-case, so options for "d:" and "D:" land on one drive.
char DriveLetter(const std::string& text, const std::string& option) {
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0])) ||
      (text.size() > 1 && text[1] != ':'))
    throw UsageError(option + " needs a drive letter first: " + text);
  return static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
}

// Returns the spec for the letter and appends a fixed drive when there is none yet. The reference
// points into options.drives and holds only until that vector grows, so callers use it at once.
plat::sim::DriveSpec& DriveOf(plat::sim::MachineOptions& options, char letter) {
  for (auto& d : options.drives)
    if (d.letter == letter) return d;
  plat::sim::DriveSpec spec;
  spec.letter = letter;
  spec.type = plat::DRIVE_FIXED;
  options.drives.push_back(spec);
  return options.drives.back();
}

// L:TYPE[:LABEL[:FREE_K]]
void ParseDrive(const std::string& text, plat::sim::MachineOptions& options) {
  const char letter = DriveLetter(text, "--drive");
  std::vector<std::string> parts;
  size_t pos = 2;
  // Splits the text after "L:" at each colon; "<=" keeps a trailing empty part. So
  // "E:cdrom:DISK1:2048" gives cdrom, DISK1 and 2048. "E:" gives one empty type, which the lookup
  // refuses, and "E" alone gives no part.
  while (pos <= text.size()) {
    size_t end = text.find(':', pos);
    if (end == std::string::npos) end = text.size();
    parts.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  if (parts.empty() || parts.size() > 3)
    throw UsageError("--drive L:TYPE[:LABEL[:FREE_K]]: " + text);
  // The type is checked before DriveOf, so a refused option adds no drive.
  const auto type = kDriveTypes.find(parts[0]);
  if (type == kDriveTypes.end()) throw UsageError("unknown drive type: " + parts[0]);
  plat::sim::DriveSpec& d = DriveOf(options, letter);
  d.type = type->second;
  // A later --drive for the same letter overwrites the type, but changes the label and free space
  // only when it gives them.
  if (parts.size() > 1) d.label = FromTerminal(parts[1]);
  if (parts.size() > 2) {
    int32_t freeK = 0;
    if (!plat::TryStrToInt(parts[2], freeK) || freeK < 0)
      throw UsageError("FREE_K must be a number of K: " + parts[2]);
    d.freeK = freeK;
  }
}

void ParseMap(const std::string& text, plat::sim::MachineOptions& options) {
  const char letter = DriveLetter(text, "--map");
  if (text.size() < 3) throw UsageError("--map L:HOSTDIR: " + text);
  std::error_code ec;
  // A relative host folder is made absolute against nivsim's own working directory; on failure the
  // empty path fails the directory test.
  const fs::path dir = fs::absolute(text.substr(2), ec);
  if (!fs::is_directory(dir, ec)) throw UsageError("--map: no such host folder: " + text.substr(2));
  DriveOf(options, letter).hostDir = dir.string();
}

// L:\\SERVER\SHARE: drive L (a network drive unless --drive says otherwise) is also reached by
// that UNC name, so a program can be started from a network path.
void ParseShare(const std::string& text, plat::sim::MachineOptions& options) {
  const char letter = DriveLetter(text, "--share");
  const std::string unc = text.size() > 2 ? text.substr(2) : std::string();
  // The search starts past the two leading backslashes, so slash is the one between server and
  // share: \\SRV\DATA gives 5.
  const size_t slash = unc.find('\\', 2);
  // Refused: fewer than five characters, no leading pair of backslashes, an empty server (slash at
  // 2), an empty share, or a further backslash after the share.
  if (unc.size() < 5 || unc.compare(0, 2, "\\\\") != 0 || slash == std::string::npos ||
      slash == 2 || slash + 1 >= unc.size() || unc.find('\\', slash + 1) != std::string::npos)
    throw UsageError("--share L:\\\\SERVER\\SHARE: " + text);
  // Checked before DriveOf, which would add the letter as fixed. A letter first named here becomes
  // a network drive, one set by an earlier --drive keeps its type, and a later --drive still
  // overrides it.
  const bool known = std::any_of(options.drives.begin(), options.drives.end(),
                                 [&](const plat::sim::DriveSpec& d) { return d.letter == letter; });
  plat::sim::DriveSpec& d = DriveOf(options, letter);
  if (!known) d.type = plat::DRIVE_REMOTE;
  options.shares.push_back({letter, FromTerminal(unc)});
}

// Takes "--name VALUE" at position i of args.
bool TakeOption(const Args& args, size_t& i, const std::string& name, std::string& value) {
  // A non-match leaves i alone so the caller can try the next name; a match consumes both words,
  // which is what moves the caller's loop on.
  if (args[i] != name) return false;
  if (i + 1 >= args.size()) throw UsageError(name + " needs a value");
  value = args[i + 1];
  i += 2;
  return true;
}

// Checks the agent and gives it with an absolute script path: programs run with their drive as
// the host working directory.
std::string CheckAgent(const std::string& agent) {
  if (agent == "first" || agent == "console") return agent;
  // rfind at position 0 is a prefix test; "script:" with nothing after it falls through to the
  // error.
  if (agent.rfind("script:", 0) == 0 && agent.size() > 7) {
    std::error_code ec;
    if (!fs::is_regular_file(agent.substr(7), ec))
      throw UsageError("--agent: no such script file: " + agent.substr(7));
    return "script:" + fs::absolute(agent.substr(7)).string();
  }
  throw UsageError("--agent takes script:FILE, console or first: " + agent);
}

int CmdNew(const Args& args) {
  if (args.empty()) throw UsageError("new needs DIR");
  plat::sim::MachineOptions options;
  // Options start after DIR; a repeated --family keeps its last value.
  for (size_t i = 1; i < args.size();) {
    std::string value;
    if (TakeOption(args, i, "--family", value)) {
      if (value == "9x")
        options.family9x = true;
      else if (value != "nt")
        throw UsageError("--family takes nt or 9x: " + value);
    } else if (TakeOption(args, i, "--drive", value)) {
      ParseDrive(value, options);
    } else if (TakeOption(args, i, "--map", value)) {
      ParseMap(value, options);
    } else if (TakeOption(args, i, "--share", value)) {
      ParseShare(value, options);
    } else {
      throw UsageError("unknown option of new: " + args[i]);
    }
  }
  // Reached only when every option has parsed, so a usage error creates no machine.
  plat::sim::NewMachine(args[0], options);
  return 0;
}

// A Windows command line from separate words: words with blanks or quotes, and empty words, are
// quoted as the C runtime reads them back.
std::string QuoteArg(const std::string& arg) {
  // A word with no blank, tab or quote passes unchanged; anything else, and the empty word, gets
  // quoted.
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string out = "\"";
  size_t backslashes = 0;
  // Backslashes are counted and written once the next character is known. Before a quote they are
  // doubled, plus one more to escape the quote; elsewhere they stay. So a b\"c becomes "a b\\\"c".
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  return out + "\"";
}

int CmdRun(const Args& args) {
  if (args.empty()) throw UsageError("run needs DIR");
  std::string cd, agent;
  size_t i = 1;
  // Options are read only up to the first word without "--", so later words, even ones starting
  // with "--", go to the program.
  while (i < args.size() && args[i].rfind("--", 0) == 0) {
    std::string value;
    if (TakeOption(args, i, "--cd", value))
      cd = FromTerminal(value);
    else if (TakeOption(args, i, "--agent", value))
      agent = value;
    else
      throw UsageError("unknown option of run: " + args[i]);
  }
  if (i >= args.size()) throw UsageError("run needs the program's WINPATH");
  if (!agent.empty()) agent = CheckAgent(agent);
  const std::string program = FromTerminal(args[i]);
  // The program path is only wrapped in quotes when it holds a blank or tab; it is not escaped the
  // way its arguments are.
  std::string commandLine =
      program.find_first_of(" \t") == std::string::npos ? program : "\"" + program + "\"";
  for (++i; i < args.size(); ++i) commandLine += " " + QuoteArg(FromTerminal(args[i]));
  plat::sim::UseMachine(args[0]);
  (void)plat::sim::CurrentMachine();
  // Only the low byte of the program's exit code is returned, so an exit code of 257 ends nivsim
  // with 1.
  return plat::sim::RunInMachine(args[0], cd, commandLine, agent) & 0xFF;
}

int CmdReg(const Args& args) {
  // export takes an optional KEY, passed as an empty string when it is absent; import needs
  // exactly DIR import FILE; anything else is a usage error.
  if (args.size() >= 2 && args[1] == "export" && args.size() <= 3) {
    std::cout << plat::sim::ExportRegistry(args[0], args.size() == 3 ? args[2] : "");
    return 0;
  }
  if (args.size() == 3 && args[1] == "import") {
    plat::sim::ImportRegFile(args[0], args[2]);
    return 0;
  }
  throw UsageError("reg needs DIR export [KEY] or DIR import FILE");
}

// A field's text for a terminal: UTF-8, continuation lines indented under the first.
std::string FieldText(const std::string& ansi) {
  // Converts from code page 1251. A CR LF pair and a lone CR each become one LF, and six blanks
  // follow each break, so "a\r\nb" gives "a\n      b"; a trailing break leaves the blanks at the
  // end.
  std::string text = plat::Cp1251ToUtf8(ansi), out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
    if (text[i] == '\n' || text[i] == '\r') {
      if (text[i] == '\r') out.back() = '\n';
      out += "      ";
    }
  }
  return out;
}

int CmdRecord(const Args& args) {
  if (args.size() != 1) throw UsageError("record needs DIR");
  plat::sim::UseMachine(args[0]);
  (void)plat::sim::CurrentMachine();
  // Each event prints its kind, then one indented "name: value" line per field, in the order the
  // event holds them.
  for (const auto& event : plat::sim::ReadRecord(args[0])) {
    std::cout << event.kind << "\n";
    for (const auto& [name, value] : event.fields)
      std::cout << "  " << name << ": " << FieldText(value) << "\n";
  }
  return 0;
}

int CmdBoot(const Args& args) {
  if (args.empty()) throw UsageError("boot needs DIR");
  std::string agent;
  // Only --agent is accepted, and when it is given twice the last value wins.
  for (size_t i = 1; i < args.size();) {
    if (!TakeOption(args, i, "--agent", agent))
      throw UsageError("unknown option of boot: " + args[i]);
  }
  if (!agent.empty()) agent = CheckAgent(agent);
  plat::sim::UseMachine(args[0]);
  (void)plat::sim::CurrentMachine();
  return plat::sim::BootMachine(args[0], agent, std::cout) ? 0 : 1;
}

// As the control panel removes an installed program: runs the "UnInstallString" of its entry in
// the list of installed software, in the system directory, and ends with its exit code.
int CmdUninstall(const Args& args) {
  if (args.size() < 2) throw UsageError("uninstall needs DIR and NAME");
  std::string agent;
  for (size_t i = 2; i < args.size();) {
    if (!TakeOption(args, i, "--agent", agent))
      throw UsageError("unknown option of uninstall: " + args[i]);
  }
  if (!agent.empty()) agent = CheckAgent(agent);
  plat::sim::UseMachine(args[0]);
  (void)plat::sim::CurrentMachine();
  const std::string name = FromTerminal(args[1]);
  std::string commandLine;
  {
    plat::TRegistry reg;
    reg.SetRootKey(plat::HKEY_LOCAL_MACHINE);
    // An empty NAME is not looked up. A missing entry or value leaves the command line empty,
    // which ends in the error below.
    if (!name.empty() &&
        reg.OpenKeyReadOnly("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + name))
      commandLine = reg.ReadString("UnInstallString");
  }
  if (commandLine.empty())
    throw plat::Exception("no program \"" + name + "\" with an uninstall string is installed");
  std::cout << "running " << plat::Cp1251ToUtf8(commandLine) << "\n";
  // The uninstall string runs with the system directory as its working directory; as with run,
  // only the low byte of its exit code is returned.
  return plat::sim::RunInMachine(args[0], plat::SystemDirectory(), commandLine, agent) & 0xFF;
}

int Dispatch(const std::string& command, const Args& args) {
  // Built once, on the first call. The command name must match exactly, and args holds only the
  // words after it.
  static const std::map<std::string, int (*)(const Args&)> commands = {{"new", CmdNew},
                                                                       {"run", CmdRun},
                                                                       {"put", CmdPut},
                                                                       {"get", CmdGet},
                                                                       {"ls", CmdLs},
                                                                       {"cat", CmdCat},
                                                                       {"lnk", CmdLnk},
                                                                       {"reg", CmdReg},
                                                                       {"record", CmdRecord},
                                                                       {"boot", CmdBoot},
                                                                       {"uninstall", CmdUninstall}};
  const auto it = commands.find(command);
  if (it == commands.end()) throw UsageError("unknown command: " + command);
  return it->second(args);
}

}  // namespace
}  // namespace nivsim

int main(int argc, char** argv) {
  // No command at all is an error (exit 2); -h or --help asks for the text and exits 0.
  if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
    std::cerr << nivsim::kUsage;
    return argc < 2 ? 2 : 0;
  }
  try {
    return nivsim::Dispatch(argv[1], nivsim::Args(argv + 2, argv + argc));
  } catch (const nivsim::UsageError& e) {
    std::cerr << "nivsim: " << e.what() << "\n" << nivsim::kUsage;
    return 2;
  } catch (const plat::Exception& e) {
    std::cerr << "nivsim: " << plat::Cp1251ToUtf8(e.Message()) << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "nivsim: " << e.what() << "\n";
    return 1;
  }
}
