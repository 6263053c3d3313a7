#pragma once
// The application's state that its loop and the back end's wait for input share.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "forms/Application.h"

namespace forms::internal {

// The main thread's wait for input when its loop has nothing left to run, and what wakes it:
// the back end's. The sim waits on the user agent and the virtual clock (AgentWait); Windows
// on the message queue of its windows. Every rule of Application.h holds for both: posted and
// synchronised calls and due timers run before the wait, and one wait returns after input, a
// wake or when a timer is due.
class InputWait {
 public:
  virtual ~InputWait() = default;
  virtual void WaitForInput(TApplication& app) = 0;
  // A message box of the main thread: the answer, or nothing to let the loop wait for it (the
  // agent answers while the box is the innermost modal wait).
  virtual std::optional<int> ShowBox(TApplication& app, const MessageBoxInfo& box) {
    return std::nullopt;
  }
  // Whether the application clock is virtual (the agent's choice) or real time (windows).
  virtual bool VirtualClock();
  // Saves a picture of the screen (the form of that name, else the box or form on top) into
  // the file without its extension; the back end adds the extension of what it writes.
  virtual void Snap(TApplication& app, const std::string& file, const std::string& form);
};
// The back end's wait; the agent's wait below when the back end has nothing of its own.
std::unique_ptr<InputWait> MakeInputWait();
std::unique_ptr<InputWait> MakeAgentWait();

uint64_t RealMs();

}  // namespace forms::internal

namespace forms {

struct ModalEntry {
  TForm* form = nullptr;
  const MessageBoxInfo* box = nullptr;
  int answer = 0;
};

struct TApplication::Impl {
  TApplication* previous = nullptr;
  std::thread::id mainThread;
  std::atomic<bool> terminated{false};
  std::atomic<int> loopDepth{0};
  std::vector<TTimer*> timers;
  std::vector<TForm*> forms;  // z-order: the topmost last
  std::vector<ModalEntry*> modal;
  uint64_t now = 0;  // the application clock
  uint64_t lastReal = internal::RealMs();
  uint64_t lastAction = 0;
  std::unique_ptr<internal::InputWait> wait;
};

namespace internal {
// When the next enabled timer is due (application clock), if any.
std::optional<uint64_t> NextTimerDue(const TApplication::Impl& impl);
// Real time moves the clock only when no virtual clock is in use.
void FollowRealTime(TApplication::Impl& impl, bool virtualClock);
}  // namespace internal

}  // namespace forms
