// Command lines as Windows programs split them.
#include "platform/CommandLine.h"

namespace plat {
namespace {

// Only space and tab separate tokens here, whereas SplitParams treats every character up to ' ' as
// a blank, control characters included.
bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

// Leading blanks are skipped, and no backslash rule applies. For "C:\a b\x.exe" -p the token is
// C:\a b\x.exe and rest is " -p", with its leading blank kept.
std::string ProgramToken(std::string_view commandLine, std::string* rest) {
  size_t pos = 0;
  while (pos < commandLine.size() && IsBlank(commandLine[pos])) ++pos;
  std::string token;
  size_t end;
  if (pos < commandLine.size() && commandLine[pos] == '"') {
    end = commandLine.find('"', pos + 1);
    if (end == std::string_view::npos) end = commandLine.size();
    token = commandLine.substr(pos + 1, end - pos - 1);
    // This steps past the closing quote. When no quote closes the token, end stays at the size and
    // rest is empty.
    if (end < commandLine.size()) ++end;
  } else {
    end = pos;
    while (end < commandLine.size() && !IsBlank(commandLine[end])) ++end;
    token = commandLine.substr(pos, end - pos);
  }
  if (rest) *rest = std::string(commandLine.substr(end));
  return token;
}

std::vector<std::string> SplitArgv(std::string_view commandLine) {
  std::string rest;
  std::vector<std::string> args{ProgramToken(commandLine, &rest)};
  size_t i = 0;
  while (true) {
    while (i < rest.size() && IsBlank(rest[i])) ++i;
    if (i >= rest.size()) break;
    std::string arg;
    bool quoted = false;
    while (i < rest.size() && (quoted || !IsBlank(rest[i]))) {
      if (rest[i] == '\\') {
        size_t n = 0;
        while (i < rest.size() && rest[i] == '\\') ++n, ++i;
        // Backslashes matter only before a quote. n of them give n/2 backslashes, and an odd n
        // also makes the quote literal; with an even n the quote is left for the next pass, which
        // toggles quoting. For example, a\\\"b gives a\"b.
        if (i < rest.size() && rest[i] == '"') {
          arg.append(n / 2, '\\');
          if (n % 2 == 1) {
            arg += '"';
            ++i;
          }
        } else {
          arg.append(n, '\\');
        }
      } else if (rest[i] == '"') {
        // Inside quotes a doubled quote adds one quote and keeps the argument quoted, so "a""b"
        // gives a"b.
        if (quoted && i + 1 < rest.size() && rest[i + 1] == '"') {
          arg += '"';  // "" inside quotes is a quote
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        arg += rest[i++];
      }
    }
    args.push_back(std::move(arg));
  }
  return args;
}

std::vector<std::string> SplitParams(std::string_view commandLine) {
  std::vector<std::string> params;
  size_t i = 0;
  const auto blank = [&](size_t k) { return static_cast<unsigned char>(commandLine[k]) <= ' '; };
  while (true) {
    // Blanks and empty quoted pairs between parameters are skipped.
    while (true) {
      while (i < commandLine.size() && blank(i)) ++i;
      // A "" pair before a parameter starts is skipped, so an empty quoted parameter produces no
      // element.
      if (i + 1 < commandLine.size() && commandLine[i] == '"' && commandLine[i + 1] == '"')
        i += 2;
      else
        break;
    }
    if (i >= commandLine.size()) break;
    std::string param;
    while (i < commandLine.size() && !blank(i)) {
      // Quotes are removed, and the blanks inside them stay in the parameter: x"a b"y gives xa by.
      // An unclosed quote runs to the end of the line.
      if (commandLine[i] == '"') {
        ++i;
        while (i < commandLine.size() && commandLine[i] != '"') param += commandLine[i++];
        if (i < commandLine.size()) ++i;
      } else {
        param += commandLine[i++];
      }
    }
    params.push_back(std::move(param));
  }
  return params;
}

}  // namespace plat
