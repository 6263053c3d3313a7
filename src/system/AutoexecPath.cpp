// The PATH of the 9x family: the PATH lines of drive C's start-up batch file.
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Files.h"
#include "platform/Stream.h"
#include "platform/Text.h"
#include "system/PathChanges.h"

namespace niv {

namespace {

// Always drive C, whatever the Windows directory's drive is.
const std::string kAutoexec = std::string("c:") + "\\autoexec.bat";
const std::string kBackup = std::string("c:") + "\\autoexec.niv";
// The new text is written here first, and the old file waits here until the new one is in place.
const std::string kFresh = std::string("c:") + "\\autoexec.$$$";
const std::string kOld = std::string("c:") + "\\autoexec.~$$";

[[noreturn]] void Fail(const std::string& what, const std::string& file) {
  const uint32_t code = plat::LastError();
  throw plat::EOSError(code, what + " \"" + file + "\": " + plat::SysErrorMessage(code));
}

std::string ReadWhole(const std::string& file) {
  plat::TFileStream in(file, plat::fmOpenRead | plat::fmShareDenyWrite);
  std::string bytes(static_cast<size_t>(in.Size()), '\0');
  in.ReadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  return bytes;
}

// Lines end at CR LF, LF or CR; a last line without an end counts.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

// To append a line: the empty text becomes the line, else CR LF and the line are added.
void Append(std::string& text, const std::string& line) {
  if (!text.empty()) text += "\r\n";
  text += line;
}

bool StartsWithText(const std::string& s, const char* prefix) {
  const std::string p(prefix);
  return s.size() >= p.size() && plat::AnsiSameText(s.substr(0, p.size()), p);
}

// The prefix of a PATH line as written ("PATH ", "SET PATH " or "SET PATH="), or "".
std::string PathPrefix(const std::string& line) {
  for (const char* prefix : {"PATH ", "SET PATH ", "SET PATH="})
    if (StartsWithText(line, prefix)) return line.substr(0, std::string(prefix).size());
  return "";
}

void DeleteIfThere(const std::string& file) {
  const uint32_t attributes = plat::FileGetAttr(file);
  if (attributes == plat::kInvalidAttributes) return;
  plat::FileSetAttr(file, attributes & ~plat::faReadOnly);
  if (!plat::FileDelete(file)) Fail("Cannot delete", file);
}

// Puts text in place of the file without a moment in which a failure could leave neither the old
// nor the new text under the file's name.
void ReplaceWithText(const std::string& file, const std::string& text) {
  DeleteIfThere(kFresh);
  try {
    plat::TFileStream out(kFresh, plat::fmCreate);
    out.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
  } catch (const plat::Exception&) {
    const uint32_t code = plat::LastError();
    plat::FileDelete(kFresh);
    plat::SetLastError(code);
    throw;
  }
  const bool hadFile = plat::FileExists(file);
  if (hadFile) {
    DeleteIfThere(kOld);
    if (!plat::FileRename(file, kOld)) {
      const uint32_t code = plat::LastError();
      plat::FileDelete(kFresh);
      plat::SetLastError(code);
      Fail("Cannot rename", file);
    }
  }
  if (!plat::FileRename(kFresh, file)) {
    const uint32_t code = plat::LastError();
    if (hadFile) plat::FileRename(kOld, file);
    plat::FileDelete(kFresh);
    plat::SetLastError(code);
    Fail("Cannot rename", kFresh);
  }
  if (hadFile) plat::FileDelete(kOld);
}

}  // namespace

void ChangeAutoexecPath(const std::string& directory, bool add, bool makeBackup) {
  const std::string shortForm = ShortPathOf(directory);
  auto matches = [&](const std::string& item) {
    return plat::AnsiSameText(item, directory) || plat::AnsiSameText(item, shortForm);
  };
  if (!plat::FileExists(kAutoexec)) {
    if (add) ReplaceWithText(kAutoexec, "SET PATH=%PATH%;" + directory);
    return;
  }
  std::string output;
  for (const std::string& raw : SplitLines(ReadWhole(kAutoexec))) {
    const std::string line = plat::Trim(raw);
    const std::string prefix = PathPrefix(line);
    if (StartsWithText(line, "REM") || prefix.empty()) {
      Append(output, line);
      continue;
    }
    std::string kept = prefix;
    const std::string rest = plat::Trim(line.substr(prefix.size()));
    size_t start = 0;
    while (start <= rest.size()) {
      size_t end = rest.find(';', start);
      if (end == std::string::npos) end = rest.size();
      const std::string item = plat::Trim(rest.substr(start, end - start));
      start = end + 1;
      if (item.empty()) continue;
      if (matches(item)) {
        if (add) return;  // already on the PATH: nothing is written, no backup taken
        continue;
      }
      kept += item + ";";
    }
    if (!kept.empty() && kept.back() == ';') kept.pop_back();
    const std::string bare = plat::Trim(kept);
    if (plat::AnsiSameText(bare, "PATH") || plat::AnsiSameText(bare, "SET PATH=") ||
        plat::AnsiSameText(bare, "SET PATH=%PATH%"))
      continue;
    Append(output, kept);
  }
  if (add) Append(output, "SET PATH=" + directory + ";%PATH%");
  if (makeBackup) {
    if (plat::FileExists(kBackup)) {
      plat::FileSetAttr(kBackup, plat::FileGetAttr(kBackup) & ~plat::faReadOnly);
      plat::FileDelete(kBackup);
    }
    if (add && !plat::FileCopy(kAutoexec, kBackup, false)) Fail("Cannot copy", kAutoexec);
  }
  plat::FileSetAttr(kAutoexec, plat::FileGetAttr(kAutoexec) & ~plat::faReadOnly);
  ReplaceWithText(kAutoexec, output);
}

}  // namespace niv
