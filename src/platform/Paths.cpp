/*
 * Works on Windows path strings without touching the file system. The Extract functions split at
 * the last backslash or colon. ExpandFileNameIn takes a root ("C:" or \\Server\Share) and a
 * starting component list from either the path or the current directory, then folds in the path's
 * components through AppendComponents. That step drops empty and "." components, resolves "..",
 * and trims trailing dots and blanks. The name checks reject control and reserved characters,
 * device names, and trailing dots or blanks.
 */
#include "platform/Paths.h"

#include <vector>

#include "platform/Text.h"

namespace plat {
namespace {

bool IsDelimiter(char c) {
  // The colon counts as a delimiter, so ExtractFileName("C:x") gives "x". A forward slash is not
  // one.
  return c == '\\' || c == ':';
}

size_t LastDelimiter(std::string_view path) {
  for (size_t i = path.size(); i > 0; --i)
    if (IsDelimiter(path[i - 1])) return i - 1;
  return std::string_view::npos;
}

bool IsDriveLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool HasDrive(std::string_view s) {
  return s.size() >= 2 && s[1] == ':' && IsDriveLetter(s[0]);
}

// Windows drops trailing dots and blanks of a path component ("name. " is "name").
std::string_view StripTrailingDotsAndBlanks(std::string_view c) {
  while (!c.empty() && (c.back() == '.' || c.back() == ' ')) c.remove_suffix(1);
  return c;
}

// Splits "\\Server\Share\rest" into its root ("\\Server\Share") and the rest.
void SplitUnc(std::string_view s, std::string& root, std::string_view& rest) {
  // The search starts at index 2, after the leading pair. With no share part, the whole string
  // becomes the root and rest is empty.
  size_t server = s.find('\\', 2);
  if (server == std::string_view::npos) {
    root = std::string(s);
    rest = {};
    return;
  }
  size_t share = s.find('\\', server + 1);
  if (share == std::string_view::npos) share = s.size();
  root = std::string(s.substr(0, share));
  rest = s.substr(share);
}

// The root ("C:" or "\\Server\Share") and the components of an absolute path.
void SplitAbsolute(std::string_view s, std::string& root, std::string_view& rest) {
  if (IsUncPath(s)) {
    SplitUnc(s, root, rest);
  } else {
    // Any non-UNC path is taken to begin with a drive. Clearing bit 0x20 upper-cases an ASCII
    // drive letter, so "c:" becomes "C:".
    root = std::string(s.substr(0, 2));
    root[0] = static_cast<char>(root[0] & ~0x20);
    rest = s.substr(2);
  }
}

void AppendComponents(std::string_view rest, std::vector<std::string>& parts) {
  size_t pos = 0;
  // The <= test also visits the component after a final backslash. That component is empty and is
  // skipped.
  while (pos <= rest.size()) {
    size_t next = rest.find('\\', pos);
    if (next == std::string_view::npos) next = rest.size();
    std::string_view c = rest.substr(pos, next - pos);
    pos = next + 1;
    if (c.empty() || c == ".") continue;
    if (c == "..") {
      if (!parts.empty()) parts.pop_back();  // never above the root
      continue;
    }
    // A component made only of dots or blanks, such as "...", trims to nothing and is dropped.
    // "name. " becomes "name".
    c = StripTrailingDotsAndBlanks(c);
    if (!c.empty()) parts.emplace_back(c);
  }
}

}  // namespace

bool IsUncPath(std::string_view path) {
  return path.size() >= 2 && (path[0] == '\\' || path[0] == '/') &&
         (path[1] == '\\' || path[1] == '/');
}

std::string ExtractFilePath(std::string_view path) {
  size_t i = LastDelimiter(path);
  // The delimiter is kept: "C:\a\b.txt" gives "C:\a\", and a bare name gives "".
  return i == std::string_view::npos ? "" : std::string(path.substr(0, i + 1));
}

std::string ExtractFileName(std::string_view path) {
  size_t i = LastDelimiter(path);
  return std::string(i == std::string_view::npos ? path : path.substr(i + 1));
}

std::string ExtractFileExt(std::string_view path) {
  for (size_t i = path.size(); i > 0; --i) {
    char c = path[i - 1];
    if (IsDelimiter(c)) break;
    // The search stops at a delimiter, so "a.b\c" has no extension. The dot is included, so "x."
    // gives ".".
    if (c == '.') return std::string(path.substr(i - 1));
  }
  return "";
}

std::string ExtractFileDrive(std::string_view path) {
  if (HasDrive(path)) return std::string(path.substr(0, 2));
  // Unlike IsUncPath, this check accepts only backslashes: //srv/share yields "".
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
    std::string root;
    std::string_view rest;
    SplitUnc(path, root, rest);
    return root;
  }
  return "";
}

std::string ChangeFileExt(std::string_view path, std::string_view ext) {
  std::string old = ExtractFileExt(path);
  // For example, "a.txt" with ".bak" gives "a.bak", and "a" with ".bak" gives "a.bak".
  return std::string(path.substr(0, path.size() - old.size())) + std::string(ext);
}

std::string IncludeTrailingBackslash(std::string_view path) {
  std::string s(path);
  if (s.empty() || s.back() != '\\') s += '\\';
  return s;
}

std::string ExcludeTrailingBackslash(std::string_view path) {
  std::string s(path);
  if (!s.empty() && s.back() == '\\') s.pop_back();
  return s;
}

std::string ExpandFileNameIn(std::string_view path, std::string_view currentDir) {
  std::string s(path);
  for (char& c : s)
    if (c == '/') c = '\\';
  const std::string cwd(currentDir);
  if (s.empty()) return cwd;
  // A trailing backslash on the input is kept on the result. The result also always ends in one
  // when no components remain, so "C:\a\.." gives "C:\".
  bool trailing = s.back() == '\\';

  std::string root;
  std::vector<std::string> parts;
  std::string_view rest;
  auto startFrom = [&](const std::string& base) {
    std::string_view baseRest;
    SplitAbsolute(base, root, baseRest);
    AppendComponents(baseRest, parts);
  };
  if (IsUncPath(s) || (HasDrive(s) && s.size() > 2 && s[2] == '\\')) {
    SplitAbsolute(s, root, rest);
  } else if (HasDrive(s)) {  // "C:name": against the current directory when it is on C:
    // Drive letters are compared with case folded. With cwd "C:\a", "c:b" gives "C:\a\b", and
    // "D:b" gives "D:\b".
    if (HasDrive(cwd) && (cwd[0] & ~0x20) == (s[0] & ~0x20))
      startFrom(cwd);
    else
      startFrom(std::string(1, s[0]) + ":\\");
    rest = std::string_view(s).substr(2);
  } else if (s[0] == '\\') {  // "\name": the root of the current drive
    std::string_view ignored;
    // Only the root of the current directory is used, which may be a \\Server\Share root.
    SplitAbsolute(cwd, root, ignored);
    rest = s;
  } else {
    // For example, cwd "C:\a\b" with "..\c\" starts from [a, b], pops b, adds c, and yields
    // "C:\a\c\".
    startFrom(cwd);
    rest = s;
  }
  AppendComponents(rest, parts);

  std::string out = root;
  for (const std::string& p : parts) out += "\\" + p;
  if (parts.empty() || trailing) out += '\\';
  return out;
}

bool HasInvalidNameChar(std::string_view name) {
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20) return true;
    switch (c) {
      case '<':
      case '>':
      case ':':
      case '"':
      case '/':
      case '\\':
      case '|':
      case '?':
      case '*':
        return true;
      default:
        break;
    }
  }
  return false;
}

bool IsDeviceName(std::string_view name) {
  // Only the part before the first dot counts, upper-cased and stripped of trailing blanks, so
  // "con.txt" and "Nul " are device names.
  std::string base = AsciiUpper(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  static constexpr const char* kDevices[] = {"CON",    "PRN",    "AUX",    "NUL",
                                             "CLOCK$", "CONIN$", "CONOUT$"};
  for (const char* d : kDevices)
    if (base == d) return true;
  // COM and LPT need exactly one digit from 1 to 9. "COM0" and "COM10" are not devices.
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

bool IsValidFileName(std::string_view name) {
  // The final test rejects names that end in a dot or a blank, such as "a." or "a ".
  return !name.empty() && name != "." && name != ".." && !HasInvalidNameChar(name) &&
         !IsDeviceName(name) && StripTrailingDotsAndBlanks(name).size() == name.size();
}

}  // namespace plat
