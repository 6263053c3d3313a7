/*
 * The gate uses one mutex and one condition variable shared by both threads. Pass sets holding_
 * and notifies, which wakes WaitUntilHolding, then waits until Open clears closed_ and notifies.
 */
#include "app/PauseGate.h"

namespace niv {

void TPauseGate::Bind() {
  std::lock_guard lock(mutex_);
  thread_ = std::this_thread::get_id();
}

void TPauseGate::Pass() {
  std::unique_lock lock(mutex_);
  // Before Bind, thread_ matches no thread, so Pass returns at once.
  if (std::this_thread::get_id() != thread_ || !closed_) return;
  holding_ = true;
  changed_.notify_all();
  changed_.wait(lock, [this] { return !closed_; });
  holding_ = false;
}

void TPauseGate::Close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
}

void TPauseGate::Open() {
  {
    std::lock_guard lock(mutex_);
    closed_ = false;
  }
  // The notification is sent after the lock is released, so the woken thread can take the lock at
  // once.
  changed_.notify_all();
}

bool TPauseGate::Closed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

bool TPauseGate::WaitUntilHolding(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [this] { return holding_; });
}

}  // namespace niv
