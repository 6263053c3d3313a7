// The wait for input of a run without windows of its own: the user agent is asked, and the
// application clock moves (virtual for the scripted agents, real time for a person).
#include <algorithm>
#include <chrono>

#include "forms/Agent.h"
#include "forms/Thread.h"
#include "forms/internal/AppImpl.h"
#include "forms/internal/Loop.h"

namespace forms::internal {

namespace {

class AgentWait : public InputWait {
 public:
  void WaitForInput(TApplication& app) override {
    TApplication::Impl& impl = app.Internals();
    UserAgent& agent = CurrentAgent();
    Screen screen = app.CurrentScreen();
    bool acted = false;
    if (screen.Box) {
      // A code of 0 or below is no answer (the box would never close).
      if (auto answer = agent.AnswerBox(*screen.Box); answer && *answer > 0) {
        impl.modal.back()->answer = *answer;
        acted = true;
      }
    } else {
      try {
        acted = agent.Act(screen);
      } catch (const EAgentStop&) {
        throw;
      } catch (...) {
        acted = true;  // the input happened; its handler failed
        app.HandleException(&app);
      }
    }
    bool virtualClock = agent.UsesVirtualClock();
    FollowRealTime(impl, virtualClock);
    if (acted) {
      impl.lastAction = impl.now;
      return;
    }
    bool threads = TThread::RunningCount() > 0;
    uint64_t patience = threads ? agent.PatienceWithThreadsMs() : agent.PatienceMs();
    uint64_t idleFor = impl.now - impl.lastAction;
    auto stuck = [&] {
      std::string message = agent.Stuck(screen);
      if (screen.Box) RecordBox(*screen.Box, 0);
      StopRun(message);
    };
    if (patience && idleFor >= patience) stuck();
    std::optional<uint64_t> next = NextTimerDue(impl);
    if (virtualClock && !threads) {
      // Nothing else can happen before the next timer: the clock jumps there.
      if (!next && Queue().Size() == 0) stuck();
      if (next) {
        uint64_t limit = patience ? impl.lastAction + patience : *next;
        impl.now = std::max(impl.now, std::min(*next, limit));
      }
      return;
    }
    uint64_t waitMs = 100;
    if (next) waitMs = std::min<uint64_t>(waitMs, *next > impl.now ? *next - impl.now : 0);
    uint64_t seen = Queue().Signals();
    uint64_t before = RealMs();
    Queue().WaitFor(seen, std::chrono::milliseconds(waitMs));
    if (virtualClock) impl.now += RealMs() - before;
    impl.lastReal = RealMs();
    if (!virtualClock) FollowRealTime(impl, false);
  }
};

}  // namespace

std::unique_ptr<InputWait> MakeAgentWait() {
  return std::make_unique<AgentWait>();
}

}  // namespace forms::internal
