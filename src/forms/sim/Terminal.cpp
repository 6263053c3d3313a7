// The user at a terminal on the host: standard input, and the agent a program gets when the
// environment names none (the console agent at a terminal, else one that stops at the first
// wait for input).
#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "forms/internal/Agents.h"

namespace forms::internal {

bool StandardInputIsTerminal() {
  return isatty(0) == 1;
}

bool WaitForStandardInput() {
  pollfd input{0, POLLIN, 0};
  for (;;) {
    if (::poll(&input, 1, -1) >= 0) return true;  // readable, or its end or an error to read
    if (errno != EINTR) return false;
  }
}

long ReadStandardInput(char* buffer, size_t size) {
  return static_cast<long>(read(0, buffer, size));
}

void PrepareTerminalOutput() {}  // a host terminal takes UTF-8

std::unique_ptr<UserAgent> MakeDefaultAgent() {
  if (StandardInputIsTerminal()) return MakeConsoleAgent();
  return MakeNoInputAgent();
}

}  // namespace forms::internal
