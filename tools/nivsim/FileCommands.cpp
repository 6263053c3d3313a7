// nivsim put, get, ls and cat: files in and out of a machine, through the platform layer so that
// the machine's rules (case, attributes, sharing) hold.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "Commands.h"
#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Stream.h"
#include "platform/Text.h"
#include "platform/sim/Machine.h"
#include "platform/sim/MachineConfig.h"

namespace fs = std::filesystem;

namespace nivsim {
namespace {

// 64 KiB, the buffer size of every copy and of cat.
constexpr int32_t kChunk = 1 << 16;

// Points every later platform call at the machine in dir.
void OpenMachine(const std::string& dir) {
  plat::sim::UseMachine(dir);
  (void)plat::sim::CurrentMachine();  // a missing or damaged machine.ini is an error here
}

std::string Shown(const std::string& ansi) {
  // Machine names are in code page 1251; host paths and the terminal get UTF-8.
  return plat::Cp1251ToUtf8(ansi);
}

// Creates the folder and the folders above it that are missing.
void EnsureDirectory(const std::string& path) {
  // Stops at an empty path or one that exists, which ends the recursion upward.
  if (path.empty() || plat::DirectoryExists(path)) return;
  // The trailing backslash goes first, so "C:\A\B\" gives its parent "C:\A\" rather than itself.
  const std::string parent = plat::ExtractFilePath(plat::ExcludeTrailingBackslash(path));
  // The parent != path test keeps a path that is its own parent from recursing forever.
  if (!parent.empty() && parent != path) EnsureDirectory(parent);
  // Raises with the system's error text; a folder that cannot be made stops the whole put.
  if (!plat::CreateDir(plat::ExcludeTrailingBackslash(path)))
    throw plat::Exception("Cannot create the folder \"" + Shown(path) +
                          "\": " + plat::SysErrorMessage(plat::LastError()));
}

plat::FileTime ToFileTime(fs::file_time_type time) {
  const auto sys = std::chrono::file_clock::to_sys(time);
  // FILETIME counts 100-ns ticks from 1601; 116444736000000000 is the tick count at the 1970
  // epoch, so the epoch itself maps to that value.
  const auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(sys.time_since_epoch());
  return static_cast<plat::FileTime>(ticks.count() / 100 + 116444736000000000LL);
}

void PutFile(const fs::path& host, const std::string& win) {
  std::ifstream in(host, std::ios::binary);
  if (!in) throw plat::Exception("Cannot read \"" + host.string() + "\"");
  plat::TFileStream out(win, plat::fmCreate);
  std::string buffer(kChunk, '\0');
  // Reads until end of file; the last, short read still copies its gcount bytes.
  while (in) {
    in.read(buffer.data(), kChunk);
    const auto n = static_cast<int32_t>(in.gcount());
    if (n > 0) out.WriteBuffer(buffer.data(), n);
  }
  std::error_code ec;
  const auto time = fs::last_write_time(host, ec);
  // Keeps the host's modification time; if it cannot be read, the file keeps the time of its
  // writing.
  if (!ec) out.SetModTime(ToFileTime(time));
}

// A host name as the machine would name the entry; false when it is no valid Windows name (a
// backslash in it would be taken for a folder separator, for one).
bool MachineName(const fs::path& host, std::string& name) {
  name = plat::Utf8ToCp1251(host.filename().string());
  // The round trip rejects names with characters code page 1251 lacks, which would come back
  // altered.
  return plat::IsValidFileName(name) && plat::Cp1251ToUtf8(name) == host.filename().string();
}

// Every entry of the host folder whose name cannot be a Windows name, found before anything is
// copied, so that a refused put leaves nothing half-done.
void RequireWindowsNames(const fs::path& folder) {
  std::vector<std::string> refused;
  std::string name;
  // Walks the whole tree, the entries of subfolders included.
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator();
       ++it)
    if (!MachineName(it->path(), name)) refused.push_back(it->path().string());
  if (refused.empty()) return;
  std::string text = "These host names are not valid Windows names; nothing was copied:";
  for (const std::string& path : refused) text += "\n  " + path;
  throw plat::Exception(text);
}

void PutTree(const fs::path& host, const std::string& win) {
  EnsureDirectory(win);
  // Sorted so entries are copied in a fixed order.
  std::vector<fs::directory_entry> entries{fs::directory_iterator(host), fs::directory_iterator()};
  std::sort(entries.begin(), entries.end());
  for (const auto& entry : entries) {
    std::string name;
    if (!MachineName(entry.path(), name))  // changed since it was checked
      throw plat::Exception("Not a valid Windows name: " + entry.path().string());
    const std::string target = plat::IncludeTrailingBackslash(win) + name;
    if (entry.is_directory())
      PutTree(entry.path(), target);
    else
      PutFile(entry.path(), target);
  }
}

struct Entry {
  std::string name;
  uint32_t attr;
  int64_t size;
  plat::DosDateTime time;
};

// The entries a search with the mask finds (every attribute), without "." and "..", by name.
std::vector<Entry> Search(const std::string& mask) {
  std::vector<Entry> entries;
  plat::TSearchRec rec;
  // FindFirst returns 0 on success; FindClose is only called after a search that opened.
  if (plat::FindFirst(mask, plat::faAnyFile, rec) == 0) {
    do {
      if (rec.Name != "." && rec.Name != "..")
        entries.push_back({rec.Name, rec.Attr, rec.Size, rec.Time});
    } while (plat::FindNext(rec) == 0);
    plat::FindClose(rec);
  }
  // Ordered by ASCII upper case, so "b.txt" comes before "C.txt" whatever their case.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return plat::AsciiUpper(a.name) < plat::AsciiUpper(b.name);
  });
  return entries;
}

void GetFile(const std::string& win, const fs::path& host) {
  // Opens without denying others any access, so a file another program has open can be read when
  // its own sharing allows.
  plat::TFileStream in(win, plat::fmOpenRead | plat::fmShareDenyNone);
  std::ofstream out(host, std::ios::binary | std::ios::trunc);
  if (!out) throw plat::Exception("Cannot write \"" + host.string() + "\"");
  std::string buffer(kChunk, '\0');
  // Read returns 0 at the end of the file, which ends the loop.
  int32_t n;
  while ((n = in.Read(buffer.data(), kChunk)) > 0) out.write(buffer.data(), n);
  // Checked after the loop, so a failed write anywhere is caught once.
  if (!out) throw plat::Exception("Cannot write \"" + host.string() + "\"");
}

// Copies what it can; an entry that cannot be read (a link that leads out of the machine's
// drives, a file another program denies reading) is named on standard error and counted in
// skipped, and the copy goes on.
void GetTree(const std::string& win, const fs::path& host, int& skipped) {
  // Made first, so an empty machine folder still gets its host folder.
  fs::create_directories(host);
  for (const auto& e : Search(plat::IncludeTrailingBackslash(win) + "*")) {
    const std::string source = plat::IncludeTrailingBackslash(win) + e.name;
    const fs::path target = host / Shown(e.name);
    // Folders recurse; only EFOpenError counts as skipped, and other errors end the whole get.
    if (e.attr & plat::faDirectory) {
      GetTree(source, target, skipped);
      continue;
    }
    try {
      GetFile(source, target);
    } catch (const plat::EFOpenError& error) {
      std::cerr << "nivsim: skipped: " << Shown(error.Message()) << "\n";
      ++skipped;
    }
  }
}

std::string AttributeText(uint32_t attr) {
  // One column each for R, H, S, A and D, a dash where unset: a read-only archive file gives
  // "R--A-".
  std::string text = "-----";
  if (attr & plat::faReadOnly) text[0] = 'R';
  if (attr & plat::faHidden) text[1] = 'H';
  if (attr & plat::faSysFile) text[2] = 'S';
  if (attr & plat::faArchive) text[3] = 'A';
  if (attr & plat::faDirectory) text[4] = 'D';
  return text;
}

std::string TimeText(plat::DosDateTime t) {
  // DOS format: date in the high word (years from 1980 in bits 9-15, month 5-8, day 0-4), time in
  // the low word (hours 11-15, minutes 5-10, halved seconds 0-4).
  const unsigned date = t >> 16, time = t & 0xFFFF;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04u-%02u-%02u %02u:%02u:%02u", (date >> 9) + 1980,
                (date >> 5) & 15, date & 31, time >> 11, (time >> 5) & 63, (time & 31) * 2);
  return buf;
}

std::string WindowsArg(const std::string& typed) {
  // Converted to 1251, then made absolute by ExpandFileName.
  return plat::ExpandFileName(FromTerminal(typed));
}

}  // namespace

std::string FromTerminal(const std::string& utf8) {
  return plat::Utf8ToCp1251(utf8);
}

int CmdPut(const Args& args) {
  if (args.size() != 3) throw UsageError("put needs DIR HOSTPATH WINPATH");
  OpenMachine(args[0]);
  const fs::path host = args[1];
  std::string win = WindowsArg(args[2]);
  std::error_code ec;
  // A folder is checked whole before anything is copied, then copied into win.
  if (fs::is_directory(host, ec)) {
    RequireWindowsNames(host);
    PutTree(host, win);
  } else if (fs::exists(host, ec)) {
    // A file put onto an existing machine folder lands inside it under its own name.
    if (plat::DirectoryExists(win)) {
      std::string name;
      if (!MachineName(host, name))
        throw plat::Exception("The host name is not a valid Windows name: " + host.string());
      win = plat::IncludeTrailingBackslash(win) + name;
    }
    // Missing folders above the target are made first.
    EnsureDirectory(plat::ExtractFilePath(win));
    PutFile(host, win);
  } else {
    throw plat::Exception("No such host file or folder: " + host.string());
  }
  return 0;
}

int CmdGet(const Args& args) {
  if (args.size() != 3) throw UsageError("get needs DIR WINPATH HOSTPATH");
  OpenMachine(args[0]);
  const std::string win = WindowsArg(args[1]);
  fs::path host = args[2];
  std::error_code ec;
  if (plat::DirectoryExists(win)) {
    int skipped = 0;
    GetTree(win, host, skipped);
    // The copy finishes first; skipped entries then turn the command into an error with their
    // count.
    if (skipped > 0)
      throw plat::Exception(std::to_string(skipped) + " of the entries could not be copied");
  } else if (plat::FileExists(win)) {
    // A file got into an existing host folder takes its machine name, shown in UTF-8.
    if (fs::is_directory(host, ec)) host /= Shown(plat::ExtractFileName(win));
    GetFile(win, host);
  } else {
    throw plat::Exception("No such file or folder in the machine: " + Shown(win));
  }
  return 0;
}

int CmdLs(const Args& args) {
  if (args.size() != 2) throw UsageError("ls needs DIR WINPATH");
  OpenMachine(args[0]);
  const std::string win = WindowsArg(args[1]);
  // A folder is listed by its contents; anything else is used as the search mask, wildcards
  // included.
  const std::string mask =
      plat::DirectoryExists(win) ? plat::IncludeTrailingBackslash(win) + "*" : win;
  const std::vector<Entry> entries = Search(mask);
  // An empty folder lists nothing without error; a mask that matches nothing is an error.
  if (entries.empty() && !plat::DirectoryExists(win))
    throw plat::Exception("File not found: " + Shown(win));
  for (const auto& e : entries) {
    char size[32];
    // Folders show <DIR> in the 12-wide size column.
    if (e.attr & plat::faDirectory)
      std::snprintf(size, sizeof size, "%12s", "<DIR>");
    else
      std::snprintf(size, sizeof size, "%12lld", static_cast<long long>(e.size));
    std::cout << AttributeText(e.attr) << " " << size << "  " << TimeText(e.time) << "  "
              << Shown(e.name) << "\n";
  }
  return 0;
}

int CmdCat(const Args& args) {
  bool utf8 = false;
  Args rest;
  for (const auto& a : args) {
    // --utf8 is taken from any position among the arguments.
    if (a == "--utf8")
      utf8 = true;
    else
      rest.push_back(a);
  }
  if (rest.size() != 2) throw UsageError("cat needs DIR WINPATH");
  OpenMachine(rest[0]);
  const std::string win = WindowsArg(rest[1]);
  plat::TFileStream in(win, plat::fmOpenRead | plat::fmShareDenyNone);
  std::string buffer(kChunk, '\0');
  int32_t n;
  while ((n = in.Read(buffer.data(), kChunk)) > 0) {
    const std::string_view chunk(buffer.data(), static_cast<size_t>(n));
    // 1251 is a single-byte code page: chunks convert independently.
    if (utf8)
      std::cout << plat::Cp1251ToUtf8(chunk);
    else
      std::cout.write(chunk.data(), n);
  }
  // Flushed so all output is written before the exit code returns.
  std::cout.flush();
  return 0;
}

}  // namespace nivsim
