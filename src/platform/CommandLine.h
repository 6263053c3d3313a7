#pragma once
// Command lines as Windows programs split them (pure string operations).
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// The command line split as the C runtime splits it for argv (backslashes before quotes, ""
// inside quotes).
std::vector<std::string> SplitArgv(std::string_view commandLine);
// The command line split as the window framework gives ParamStr: blank-separated, double quotes
// group and are removed; element 0 is the program token.
std::vector<std::string> SplitParams(std::string_view commandLine);
// The program token of a command line as CreateProcess takes it: up to the closing quote when it
// starts with one, else up to the first blank. rest receives what follows it.
std::string ProgramToken(std::string_view commandLine, std::string* rest = nullptr);

}  // namespace plat
