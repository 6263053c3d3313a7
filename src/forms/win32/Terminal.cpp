// The user on Windows: the console for the console agent, and the agent a program gets when the
// environment names none: a person, who uses the native windows (InputWait.cpp). Without a
// desktop for them, boxes are shown with MessageBoxA and a wait for input in a form ends the run.
#include <io.h>

#include "forms/Agent.h"
#include "forms/internal/Agents.h"
#include "platform/win32/Win32.h"

namespace forms::internal {
namespace {

class NativeBoxAgent : public UserAgent {
 public:
  std::optional<int> AnswerBox(const MessageBoxInfo& box) override {
    if (NativeWindowsShown()) return std::nullopt;  // the person answers the real box
    const int answer = ::MessageBoxA(nullptr, box.Text.c_str(), box.Caption.c_str(), box.Flags);
    if (answer == 0) return std::nullopt;  // no box could be shown
    return answer;
  }
  std::string Stuck(const Screen& screen) override {
    return "the program waits for input in a form, and no window can be shown (no desktop, or "
           "NIV_NATIVE_WINDOWS=0; NIVSIM_AGENT: script:FILE, console or first); run ended\n" +
           screen.Describe();
  }
  bool UsesVirtualClock() const override { return false; }
  uint64_t PatienceMs() const override { return 0; }
  uint64_t PatienceWithThreadsMs() const override { return 0; }
};

}  // namespace

bool StandardInputIsTerminal() {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

void PrepareTerminalOutput() {
  ::SetConsoleOutputCP(CP_UTF8);  // the console agent writes UTF-8
}

// The console's input handle also signals events that are no typed line; the read decides.
bool WaitForStandardInput() {
  return true;
}

long ReadStandardInput(char* buffer, size_t size) {
  return _read(0, buffer, static_cast<unsigned>(size));
}

std::unique_ptr<UserAgent> MakeDefaultAgent() {
  return std::make_unique<NativeBoxAgent>();
}

}  // namespace forms::internal
