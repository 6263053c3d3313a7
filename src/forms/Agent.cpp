/*
 * Answers the questions the forms ask about message boxes (their buttons, default button and
 * button names) and keeps the process-wide choice of user agent. The choice lives in one
 * mutex-guarded AgentState. The innermost ScopedAgent wins; otherwise the agent comes from
 * SetAgent, or is made from NIVSIM_AGENT on the first CurrentAgent call. A run ends through
 * StopRun: it throws EAgentStop under a scope, and otherwise prints the message and exits at once.
 * An atexit hook does the same for a chosen agent's unfinished work. RecordingAgent answers boxes
 * from a queue and records each box it saw.
 */
#include "forms/Agent.h"

#include <cstdio>
#include <cstdlib>

#include "forms/Application.h"
#include "forms/Forms.h"
#include "forms/internal/Agents.h"
#include "platform/Text.h"

namespace forms {

std::vector<int> MessageBoxInfo::Buttons() const {
  // The low four bits of Flags pick the button set; any other value, MB_OK included, gives a lone
  // OK.
  switch (Flags & 0xF) {
    case MB_OKCANCEL:
      return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
      return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
      return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
      return {IDYES, IDNO};
    case MB_RETRYCANCEL:
      return {IDRETRY, IDCANCEL};
    default:
      return {IDOK};
  }
}

int MessageBoxInfo::DefaultButton() const {
  std::vector<int> buttons = Buttons();
  // For example, MB_YESNO | MB_DEFBUTTON3 gives index 2, past the two buttons, so the first button
  // (IDYES) is returned.
  size_t index = (Flags & MB_DEFBUTTON3) ? 2 : (Flags & MB_DEFBUTTON2) ? 1 : 0;
  return index < buttons.size() ? buttons[index] : buttons[0];
}

namespace {
// Indexed by button code; slot 0 is unused so codes 1 to 7 index the names directly.
const char* const kButtonNames[] = {"", "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No"};
}

std::string ButtonName(int code) {
  if (code >= 1 && code <= 7) return kButtonNames[code];
  // Codes outside 1..7 get a generic name, e.g. 10 gives "button 10", which ButtonCode does not
  // parse back.
  return "button " + std::to_string(code);
}

int ButtonCode(std::string_view name) {
  for (int code = 1; code <= 7; ++code) {
    if (plat::AsciiSameText(name, kButtonNames[code])) return code;
  }
  return 0;
}

std::vector<TForm*> Screen::InputForms() const {
  // A box on top takes all input, so no form does; a modal form is the only one; otherwise the
  // enabled visible forms in Screen order.
  if (Box) return {};
  if (ModalForm) return {ModalForm};
  std::vector<TForm*> forms;
  for (TForm* f : Forms) {
    if (f->Enabled()) forms.push_back(f);
  }
  return forms;
}

std::string UserAgent::Stuck(const Screen& screen) {
  return "the program waits for input that no one gives\n" + screen.Describe();
}

namespace {

// scoped is the innermost ScopedAgent's agent, not owned; chosen is owned; fromEnvironmentTried
// makes the environment read and the atexit registration happen once.
struct AgentState {
  std::mutex mutex;
  UserAgent* scoped = nullptr;
  std::unique_ptr<UserAgent> chosen;
  bool fromEnvironmentTried = false;
};

AgentState& State() {
  // Leaked on purpose so static destruction cannot free it before the atexit handler reads it.
  static AgentState* state = new AgentState;  // used until the very end of the process
  return *state;
}

void FinishAtExit() {
  AgentState& state = State();
  UserAgent* agent = nullptr;
  {
    std::lock_guard lock(state.mutex);
    if (state.scoped) return;
    // Unfinished is called after the lock is released, so it may call functions that take this
    // same non-recursive mutex.
    agent = state.chosen.get();
  }
  if (!agent) return;
  std::string unfinished = agent->Unfinished();
  if (unfinished.empty()) return;
  std::fprintf(stderr, "%s\n", unfinished.c_str());
  std::fflush(nullptr);
  internal::RemoveScriptCursor();
  // _Exit skips the remaining atexit handlers and static destructors, so the exit code stays
  // kAgentStopExitCode.
  std::_Exit(kAgentStopExitCode);
}

std::unique_ptr<UserAgent> AgentFromEnvironment() {
  const char* spec = std::getenv("NIVSIM_AGENT");
  // A set but unusable spec ends the process instead of falling back; an unset or empty variable
  // gives the default agent.
  if (spec && *spec) {
    try {
      return MakeAgent(spec);
    } catch (const plat::Exception& e) {
      std::fprintf(stderr, "NIVSIM_AGENT=%s: %s\n", spec, e.Message().c_str());
      std::fflush(nullptr);
      std::_Exit(kAgentStopExitCode);
    }
  }
  return internal::MakeDefaultAgent();
}

}  // namespace

void StopRun(const std::string& message) {
  {
    std::lock_guard lock(State().mutex);
    // The lock guard is released during unwinding, so the test catching EAgentStop can use
    // CurrentAgent again.
    if (State().scoped) throw EAgentStop(message);
  }
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(nullptr);
  internal::RemoveScriptCursor();
  std::_Exit(kAgentStopExitCode);
}

UserAgent& CurrentAgent() {
  AgentState& state = State();
  std::lock_guard lock(state.mutex);
  if (state.scoped) return *state.scoped;
  // Only the first call with nothing chosen reads the environment and registers FinishAtExit.
  if (!state.chosen && !state.fromEnvironmentTried) {
    state.fromEnvironmentTried = true;
    state.chosen = AgentFromEnvironment();
    std::atexit(FinishAtExit);
  }
  return *state.chosen;
}

void SetAgent(std::unique_ptr<UserAgent> agent) {
  AgentState& state = State();
  std::lock_guard lock(state.mutex);
  // A SetAgent before any CurrentAgent marks the environment as tried, so NIVSIM_AGENT is then
  // never read.
  if (!state.fromEnvironmentTried) {
    state.fromEnvironmentTried = true;
    std::atexit(FinishAtExit);
  }
  state.chosen = std::move(agent);
}

std::unique_ptr<UserAgent> MakeAgent(std::string_view spec) {
  // For example "script:run.txt" passes "run.txt" as the file.
  if (spec.substr(0, 7) == "script:") return internal::MakeScriptAgentFromFile(spec.substr(7));
  if (spec == "console") return internal::MakeConsoleAgent();
  if (spec == "first") return internal::MakeFirstAgent();
  throw plat::Exception("unknown user agent \"" + std::string(spec) +
                        "\" (script:FILE, console or first)");
}

void FinishAgent() {
  std::string unfinished = CurrentAgent().Unfinished();
  if (!unfinished.empty()) StopRun(unfinished);
}

ScopedAgent::ScopedAgent(UserAgent& agent) {
  std::lock_guard lock(State().mutex);
  // Scopes nest: each remembers the agent it hid and restores it, so they must end in reverse
  // order of creation.
  previous_ = State().scoped;
  State().scoped = &agent;
}

ScopedAgent::~ScopedAgent() {
  std::lock_guard lock(State().mutex);
  State().scoped = previous_;
}

void RecordingAgent::QueueAnswer(int code) {
  std::lock_guard lock(mutex_);
  answers_.push_back(code);
}

void RecordingAgent::QueueAnswers(std::initializer_list<int> codes) {
  std::lock_guard lock(mutex_);
  answers_.insert(answers_.end(), codes.begin(), codes.end());
}

std::vector<MessageBoxInfo> RecordingAgent::Boxes() const {
  std::lock_guard lock(mutex_);
  return boxes_;
}

size_t RecordingAgent::PendingAnswers() const {
  std::lock_guard lock(mutex_);
  return answers_.size();
}

std::optional<int> RecordingAgent::AnswerBox(const MessageBoxInfo& box) {
  std::function<int(const MessageBoxInfo&)> onBox;
  {
    std::lock_guard lock(mutex_);
    boxes_.push_back(box);
    if (!answers_.empty()) {
      int answer = answers_.front();
      answers_.pop_front();
      return answer;
    }
    onBox = OnBox;
  }
  // OnBox runs without the lock, so it may call QueueAnswer or Boxes itself.
  if (onBox) {
    if (int answer = onBox(box)) return answer;
  }
  // Not answered: the box stays; it is counted once.
  std::lock_guard lock(mutex_);
  boxes_.pop_back();
  return std::nullopt;
}

bool RecordingAgent::Act(const Screen& screen) {
  return OnIdle && OnIdle(screen);
}

std::string RecordingAgent::Stuck(const Screen& screen) {
  if (screen.Box) {
    std::lock_guard lock(mutex_);
    // The unanswered box was removed again at each AnswerBox, so it is recorded here once for
    // Boxes to show.
    boxes_.push_back(*screen.Box);
    return "no answer for the message box \"" + plat::Cp1251ToUtf8(screen.Box->Text) + "\"\n" +
           screen.Describe();
  }
  return UserAgent::Stuck(screen);
}

}  // namespace forms
