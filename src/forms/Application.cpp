/*
 * Runs the application on the main thread. Its parts are a process-wide queue that any thread
 * pushes calls to or signals, an application clock that is virtual or follows real time, timers, a
 * forms list and a stack of modal waits. Loop repeatedly runs one queued call, else fires the
 * earliest due timer, else hands the idle wait to the InputWait, which asks the user agent.
 * ModalLoop and BoxLoop push entries that CurrentScreen and the wait read. SynchronizeCall runs a
 * function on the main thread while its caller blocks. Handler exceptions go to OnException or a
 * message box, except EAgentStop, which always propagates.
 */
#include "forms/Application.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include "forms/Agent.h"
#include "forms/ExtCtrls.h"
#include "forms/MessageBox.h"
#include "forms/Thread.h"
#include "forms/internal/AppImpl.h"
#include "forms/internal/Loop.h"
#include "platform/Text.h"

namespace forms {

namespace internal {

MainQueue& Queue() {
  // Never destroyed: threads that end after the application still signal through it.
  static MainQueue* queue = new MainQueue;
  return *queue;
}

void MainQueue::Push(std::function<void()> call) {
  {
    std::lock_guard lock(mutex);
    calls.push_back(std::move(call));
    // signals counts every push and signal; WaitFor compares it with a count read earlier.
    ++signals;
  }
  cv.notify_all();
  // The wake hook is called after the lock is released and the waiters are notified.
  if (auto hook = wake.load()) hook();
}

void MainQueue::Signal() {
  {
    std::lock_guard lock(mutex);
    ++signals;
  }
  cv.notify_all();
  if (auto hook = wake.load()) hook();
}

std::optional<std::function<void()>> MainQueue::Pop() {
  std::lock_guard lock(mutex);
  if (calls.empty()) return std::nullopt;
  auto call = std::move(calls.front());
  calls.pop_front();
  return call;
}

size_t MainQueue::Size() {
  std::lock_guard lock(mutex);
  return calls.size();
}

bool MainQueue::WaitFor(uint64_t seen, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex);
  // If a caller read Signals() as 5 and another thread signals before the wait starts, signals is
  // 6 and the wait returns at once, so no wake is lost.
  return cv.wait_for(lock, timeout, [&] { return signals != seen || !calls.empty(); });
}

uint64_t MainQueue::Signals() {
  std::lock_guard lock(mutex);
  return signals;
}

}  // namespace internal

namespace {

TApplication defaultApplication;

}  // namespace

namespace internal {
uint64_t RealMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
}  // namespace internal
using internal::RealMs;

TApplication* Application = &defaultApplication;

TApplication::TApplication() : TComponent(nullptr), impl_(std::make_unique<Impl>()) {
  impl_->mainThread = std::this_thread::get_id();
  impl_->wait = internal::MakeInputWait();
  // Applications chain: each remembers the global it replaced and restores it on destruction, so
  // they must end in reverse order.
  impl_->previous = Application;
  Application = this;
}

TApplication::~TApplication() {
  // Forms first: their destructors still talk to this application.
  while (ComponentCount() > 0) DestroyComponent(Components(ComponentCount() - 1));
  Application = impl_->previous;
}

bool TApplication::IsMainThread() const {
  return std::this_thread::get_id() == impl_->mainThread;
}

int TApplication::LoopDepth() const {
  return impl_->loopDepth.load();
}

bool TApplication::Terminated() const {
  return impl_->terminated.load();
}

void TApplication::Terminate() {
  impl_->terminated = true;
  Wake();
}

void TApplication::Post(std::function<void()> call) {
  internal::Queue().Push(std::move(call));
}

void TApplication::Wake() {
  internal::Queue().Signal();
}

namespace internal {
std::optional<uint64_t> NextTimerDue(const TApplication::Impl& impl) {
  std::optional<uint64_t> next;
  for (TTimer* t : impl.timers) {
    // Disabled timers and timers with interval 0 are skipped; nullopt when none is left.
    if (t->Enabled() && t->Interval() > 0 && (!next || t->DueAt() < *next)) next = t->DueAt();
  }
  return next;
}
}  // namespace internal

bool TApplication::VirtualClock() const {
  return impl_->wait->VirtualClock();
}

namespace internal {
bool InputWait::VirtualClock() {
  return CurrentAgent().UsesVirtualClock();
}

void InputWait::Snap(TApplication& app, const std::string& file, const std::string& form) {
  // No pictures without windows: the screen as text.
  Screen screen = app.CurrentScreen();
  std::string text = screen.Describe();
  for (TForm* f : screen.Forms) {
    // A visible form whose Name matches (ASCII case ignored) replaces the whole screen; with
    // several matches the last one wins.
    if (plat::AsciiSameText(f->Name, form)) text = DescribeForm(*f);
  }
  std::ofstream(file + ".txt", std::ios::binary) << text;
}
}  // namespace internal

uint64_t TApplication::Now() const {
  return impl_->now;
}

namespace internal {
void FollowRealTime(TApplication::Impl& impl, bool virtualClock) {
  uint64_t real = RealMs();
  // Under a virtual clock only lastReal moves, so a later switch to real time does not add the
  // virtual stretch. Example: lastReal 1000, real 1250, real clock: now grows by 250.
  if (!virtualClock && real > impl.lastReal) impl.now += real - impl.lastReal;
  impl.lastReal = real;
}
}  // namespace internal
using internal::FollowRealTime;

void TApplication::AddTimer(TTimer* timer) {
  impl_->timers.push_back(timer);
}

void TApplication::RemoveTimer(TTimer* timer) {
  auto& t = impl_->timers;
  t.erase(std::remove(t.begin(), t.end(), timer), t.end());
}

void TApplication::AddForm(TForm* form) {
  impl_->forms.push_back(form);
}

void TApplication::RemoveForm(TForm* form) {
  auto& f = impl_->forms;
  f.erase(std::remove(f.begin(), f.end(), form), f.end());
  if (MainForm == form) MainForm = nullptr;
}

void TApplication::FormShown(TForm* form) {
  auto& f = impl_->forms;
  auto it = std::find(f.begin(), f.end(), form);
  if (it == f.end()) return;
  f.erase(it);
  // The form moves to the end of the list, which CurrentScreen reads in reverse, so it becomes
  // topmost.
  f.push_back(form);
}

Screen TApplication::CurrentScreen() const {
  Screen screen;
  for (auto it = impl_->forms.rbegin(); it != impl_->forms.rend(); ++it) {
    if ((*it)->Visible()) screen.Forms.push_back(*it);
  }
  // Stay-on-top forms come before the others.
  std::stable_partition(screen.Forms.begin(), screen.Forms.end(),
                        [](TForm* f) { return f->FormStyle == fsStayOnTop; });
  // From the innermost wait outward, the first entry holding a box or a form decides; entries with
  // neither are passed over.
  for (auto it = impl_->modal.rbegin(); it != impl_->modal.rend(); ++it) {
    if ((*it)->box) {
      screen.Box = (*it)->box;
      break;
    }
    if ((*it)->form) {
      screen.ModalForm = (*it)->form;
      break;
    }
  }
  return screen;
}

void TApplication::Guarded(TObject* sender, const std::function<void()>& fn) {
  try {
    fn();
  } catch (const EAgentStop&) {
    throw;
  } catch (...) {
    HandleException(sender);
  }
}

void TApplication::HandleException(TObject* sender) {
  auto report = [&](const plat::Exception& e) {
    if (!OnException) {
      ShowException(e);
      return;
    }
    try {
      OnException(sender, e);
    } catch (const EAgentStop&) {
      throw;
    } catch (...) {
      // An OnException that fails itself falls back to showing the original exception.
      ShowException(e);
    }
  };
  try {
    // Rethrows the exception in flight, so it must be called from inside a catch handler.
    throw;
  } catch (const EAgentStop&) {
    throw;
  } catch (const plat::Exception& e) {
    report(e);
  } catch (const std::exception& e) {
    report(plat::Exception(e.what()));
  } catch (...) {
    report(plat::Exception("Unknown exception"));
  }
}

void TApplication::ShowException(const plat::Exception& e) {
  ShowMessageBox(e.Message(), Title, MB_OK | MB_ICONERROR);
}

bool TApplication::RunOnePending() {
  auto call = internal::Queue().Pop();
  if (!call) return false;
  Guarded(this, *call);
  return true;
}

bool TApplication::FireDueTimer() {
  TTimer* due = nullptr;
  for (TTimer* t : impl_->timers) {
    // The earliest due time wins; on a tie the timer registered first is kept.
    if (t->Enabled() && t->Interval() > 0 && t->DueAt() <= impl_->now &&
        (!due || t->DueAt() < due->DueAt())) {
      due = t;
    }
  }
  if (!due) return false;
  due->Fire();
  return true;
}

void TApplication::ProcessMessages() {
  FollowRealTime(*impl_, VirtualClock());
  // The count is taken first so calls pushed by the running calls wait for the next round instead
  // of looping without end.
  for (size_t n = internal::Queue().Size(); n > 0 && RunOnePending(); --n) {
  }
  // Iterates a copy because Fire may add or remove timers; a timer removed meanwhile is skipped.
  std::vector<TTimer*> timers = impl_->timers;
  for (TTimer* t : timers) {
    auto& live = impl_->timers;
    if (std::find(live.begin(), live.end(), t) == live.end()) continue;
    if (t->Enabled() && t->Interval() > 0 && t->DueAt() <= impl_->now) t->Fire();
  }
}

namespace {
struct DepthGuard {
  std::atomic<int>& depth;
  explicit DepthGuard(std::atomic<int>& d) : depth(d) { ++depth; }
  ~DepthGuard() { --depth; }
};
}  // namespace

void TApplication::Loop(const std::function<bool()>& done, bool forInput) {
  DepthGuard depth(impl_->loopDepth);
  while (!done()) {
    FollowRealTime(*impl_, VirtualClock());
    // The order matters: queued calls first, then timers, then the input wait.
    if (RunOnePending()) continue;
    if (!forInput) {
      // A wait for a thread: only its calls matter, and its end.
      uint64_t seen = internal::Queue().Signals();
      // done is checked after reading the count: an end signaled earlier is seen here, a later one
      // changes the count and ends the wait.
      if (done()) break;
      internal::Queue().WaitFor(seen, std::chrono::milliseconds(100));
      continue;
    }
    if (FireDueTimer()) continue;
    Idle();
  }
}

void TApplication::Idle() {
  impl_->wait->WaitForInput(*this);
}

void TApplication::Run() {
  if (ShowMainForm && MainForm) MainForm->Show();
  Loop([this] { return Terminated(); }, true);
  // After the loop ends, an agent with unfinished work still stops the run.
  FinishAgent();
}

void TApplication::ModalLoop(TForm* form, const std::function<bool()>& done) {
  ModalEntry entry;
  entry.form = form;
  impl_->modal.push_back(&entry);
  struct Pop {
    std::vector<ModalEntry*>& modal;
    // Pops the entry even when Loop throws, so the modal stack never keeps a dangling entry.
    ~Pop() { modal.pop_back(); }
  } pop{impl_->modal};
  // Patience is counted from the start of this wait.
  impl_->lastAction = impl_->now;
  Loop(done, true);
}

int TApplication::BoxLoop(const MessageBoxInfo& box) {
  ModalEntry entry;
  entry.box = &box;
  impl_->modal.push_back(&entry);
  struct Pop {
    std::vector<ModalEntry*>& modal;
    ~Pop() { modal.pop_back(); }
  } pop{impl_->modal};
  impl_->lastAction = impl_->now;
  // The wait may answer the box itself; otherwise the loop runs until the input wait stores a
  // positive answer in the entry.
  if (std::optional<int> shown = impl_->wait->ShowBox(*this, box)) return *shown;
  Loop([&] { return entry.answer != 0; }, true);
  return entry.answer;
}

void TApplication::ThreadWaitLoop(const std::function<bool()>& done) {
  Loop(done, false);
}

void TApplication::SynchronizeCall(const std::function<void()>& fn) {
  struct Call {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
    std::exception_ptr error;
  };
  auto call = std::make_shared<Call>();
  // fn is captured by reference; the caller blocks until done, so fn lives long enough. The shared
  // Call lets either side finish last.
  internal::Queue().Push([call, &fn] {
    // After `done` the calling thread owns the error; a stop of the run ends the main thread's
    // loops too, with an exception of its own.
    std::string stop;
    bool stopped = false;
    try {
      fn();
    } catch (const EAgentStop& e) {
      stop = e.what();
      stopped = true;
      call->error = std::current_exception();
    } catch (...) {
      call->error = std::current_exception();
    }
    {
      std::lock_guard lock(call->mutex);
      call->done = true;
    }
    call->cv.notify_all();
    // The main thread gets its own EAgentStop so its loops end, while the caller rethrows the
    // stored one.
    if (stopped) throw EAgentStop(stop);
  });
  std::unique_lock lock(call->mutex);
  call->cv.wait(lock, [&] { return call->done; });
  // Taken over here: the main thread may drop its reference to the call at any time.
  std::exception_ptr error = std::move(call->error);
  lock.unlock();
  if (error) std::rethrow_exception(error);
}

}  // namespace forms
