#pragma once
// Holds the install thread still while the main thread asks the user whether to cancel the run.
// The framework has no suspend: the thread passes the gate at its next progress report and
// before each of its synchronised window operations, and waits there while the gate is closed.
// The gate is closed and opened by the main thread, outside every lock of the run, and the
// thread never waits at it while it holds one, so the main thread can show the question and
// repaint meanwhile.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace niv {

class TPauseGate {
 public:
  // The thread that the gate holds from now on: the one calling.
  void Bind();
  // In the bound thread: returns once the gate is open. In any other thread: at once (the main
  // thread must never wait here).
  void Pass();
  void Close();
  void Open();
  bool Closed() const;
  // Waits until the bound thread waits at the closed gate, at most `limit`; false when it did not
  // come (for tests, which must not sleep to synchronise).
  bool WaitUntilHolding(std::chrono::milliseconds limit);

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::thread::id thread_;
  bool closed_ = false;
  bool holding_ = false;
};

}  // namespace niv
