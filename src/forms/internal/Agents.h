#pragma once
// The agents the environment can choose, made by their own files.
#include <memory>
#include <string>
#include <string_view>

#include "forms/Agent.h"

namespace forms::internal {

std::unique_ptr<UserAgent> MakeScriptAgentFromFile(std::string_view hostPath);
std::unique_ptr<UserAgent> MakeConsoleAgent();
std::unique_ptr<UserAgent> MakeFirstAgent();
std::unique_ptr<UserAgent> MakeNoInputAgent();
// The agent of a program that the environment gives none (the back end's choice).
std::unique_ptr<UserAgent> MakeDefaultAgent();

// The console agent's terminal (the back end's): whether standard input is one, a wait until
// something typed can be read without blocking (false when the wait itself fails; a back end
// that cannot wait returns true at once), a blocking read of what is typed (0 at its end,
// negative on an error), and making the output take UTF-8.
bool StandardInputIsTerminal();
bool WaitForStandardInput();
long ReadStandardInput(char* buffer, size_t size);
void PrepareTerminalOutput();
// The file that holds the scripted agent's place for this run and its child processes; owner:
// this process made it (the first process of the run).
std::string ScriptCursorFile(bool& owner);
// Removes the file when this process made it (before the process ends without exit handlers).
void RemoveScriptCursor();
// Windows: whether the forms are shown as native windows (a person answers their boxes).
bool NativeWindowsShown();

}  // namespace forms::internal
