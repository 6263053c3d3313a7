#include "forms/Thread.h"

#include <set>

#include "forms/Application.h"
#include "forms/internal/Loop.h"

namespace forms {

namespace {

std::atomic<int> running{0};

// Threads that exist, so that a start posted for a thread made running finds it still there.
struct LiveThreads {
  std::mutex mutex;
  std::set<TThread*> threads;
};
LiveThreads& Live() {
  static LiveThreads* live = new LiveThreads;
  return *live;
}

thread_local bool inProgramThread = false;

}  // namespace

namespace internal {
bool InProgramThread() {
  return inProgramThread;
}
void SetInProgramThread() {
  inProgramThread = true;
}
}  // namespace internal

int TThread::RunningCount() {
  return running.load();
}

TThread::TThread(bool createSuspended) {
  {
    std::lock_guard lock(Live().mutex);
    Live().threads.insert(this);
  }
  if (!createSuspended) {
    // The subclass is not complete yet: the thread starts once the main loop runs posted calls.
    startPosted_ = true;
    TThread* self = this;
    Application->Post([self] {
      std::lock_guard lock(Live().mutex);
      if (Live().threads.count(self) && !self->started_) self->Resume();
    });
  }
}

TThread::~TThread() {
  {
    std::lock_guard lock(Live().mutex);
    Live().threads.erase(this);
  }
  if (thread_.joinable()) {
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();
    } else {
      Terminate();
      if (!finished_) WaitFor();
      thread_.join();
    }
  }
}

void TThread::Resume() {
  std::lock_guard lock(mutex_);
  if (started_) {
    suspended_ = false;
    return;
  }
  started_ = true;
  suspended_ = false;
  ++running;
  thread_ = std::thread([this] { ThreadMain(); });
}

void TThread::ThreadMain() {
  internal::SetInProgramThread();
  try {
    Execute();
  } catch (...) {
    FatalException = std::current_exception();
  }
  try {
    Synchronize([this] { DoTerminate(); });
  } catch (...) {
    // A stop of the run while the termination waited: nothing left to do here.
  }
  // A thread that frees itself leaves that to its waiters when it has some: they are still
  // inside WaitFor and read its state.
  bool freeNow = false;
  {
    std::lock_guard live(Live().mutex);
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
      doneCv_.notify_all();
    }
    if (FreeOnTerminate) {
      thread_.detach();
      if (waiters_ == 0) {
        Live().threads.erase(this);
        freeNow = true;
      } else {
        freeByWaiter_ = true;
      }
    }
  }
  // From here on this object belongs to whoever frees it.
  if (freeNow) delete this;
  --running;
  internal::Queue().Signal();
}

void TThread::DoTerminate() {
  if (OnTerminate) Application->Guarded(this, [this] { OnTerminate(this); });
}

int TThread::WaitFor(TThread* thread) {
  {
    std::lock_guard live(Live().mutex);
    if (Live().threads.count(thread) == 0) return 0;  // ended and freed itself already
    if (thread->thread_.joinable() && thread->thread_.get_id() == std::this_thread::get_id())
      throw EThread("Thread cannot wait for itself");
    if (!thread->started_ && !thread->startPosted_)
      throw EThread("Cannot wait for a thread that was never started");
    ++thread->waiters_;
  }
  bool freeIt = false;
  int result = 0;
  auto leave = [&] {
    std::lock_guard live(Live().mutex);
    result = thread->ReturnValue;
    freeIt = --thread->waiters_ == 0 && thread->freeByWaiter_;
    if (freeIt) Live().threads.erase(thread);
  };
  try {
    if (Application->IsMainThread()) {
      Application->ThreadWaitLoop([thread] { return thread->finished_.load(); });
    } else {
      std::unique_lock lock(thread->mutex_);
      thread->doneCv_.wait(lock, [thread] { return thread->finished_.load(); });
    }
  } catch (...) {
    leave();
    if (freeIt) delete thread;
    throw;
  }
  leave();
  if (freeIt) delete thread;
  return result;
}

void TThread::Synchronize(const std::function<void()>& fn) {
  if (Application->IsMainThread()) {
    fn();
    return;
  }
  Application->SynchronizeCall(fn);
}

void TThread::Synchronize(TThread* thread, const std::function<void()>& fn) {
  if (thread) {
    thread->Synchronize(fn);
  } else if (Application->IsMainThread()) {
    fn();
  } else {
    Application->SynchronizeCall(fn);
  }
}

}  // namespace forms
