// The window framework's Win32 back end: the main thread's wait for input on the message queue
// (MsgWaitForMultipleObjectsEx), with the forms and controls shown as native windows.
//
// The framework's objects keep the program's state and run its handlers; each form and windowed
// control gets a peer with its window (NativeWindows.h). Before every wait the peers bring their
// windows up to date with the controls (texts, items, checks, pictures, bounds, visibility), and
// a window's messages (clicks, typing, the tree's mouse-down, the close box) reach the same
// handlers as the sim's input does. A posted or synchronised call of another thread wakes the
// wait through a message to a hidden window of the application.
//
// A message box is a real MessageBoxW: while it is open a timer of the application's hidden
// window runs the posted and synchronised calls and the due timers, and asks the agent for the
// answer, which it gives by the box's own WM_COMMAND. An agent set (a script, "first") so acts
// on the real windows through their messages; with none, a person uses them.
//
// Without a desktop (no window can be made, as under Wine without a display) the back end falls
// back to the agent's wait of the sim. NIV_NATIVE_WINDOWS=0 asks for that fallback.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "forms/Agent.h"
#include "forms/ExtCtrls.h"
#include "forms/Forms.h"
#include "forms/Thread.h"
#include "forms/internal/Agents.h"
#include "forms/internal/AppImpl.h"
#include "forms/internal/Loop.h"
#include "forms/win32/NativeWindows.h"
#include "platform/Text.h"

namespace forms::internal {

namespace {

using namespace native;

constexpr UINT kWakeMessage = WM_APP + 1;
constexpr UINT_PTR kBoxTimer = 1;
constexpr wchar_t kAppClass[] = L"NivApplication";

// ---- The wait ---------------------------------------------------------------------------------

class NativeWait;
NativeWait* shown = nullptr;  // the wait whose windows are shown

void WakeNative();

class NativeWait : public InputWait {
 public:
  NativeWait() : fallback_(MakeAgentWait()) {}
  ~NativeWait() override {
    if (shown == this) {
      Queue().wake = nullptr;
      shown = nullptr;
    }
  }

  bool Ready() {
    if (tried_) return appWindow_ != nullptr;
    tried_ = true;
    const char* off = std::getenv("NIV_NATIVE_WINDOWS");
    if (off && std::string(off) == "0") return false;
    INITCOMMONCONTROLSEX controls{sizeof controls,
                                  ICC_TREEVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = kWindowClass;
    wc.hIcon = ::LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    ::RegisterClassExW(&wc);
    WNDCLASSEXW app{};
    app.cbSize = sizeof app;
    app.lpfnWndProc = AppProc;
    app.hInstance = ::GetModuleHandleW(nullptr);
    app.lpszClassName = kAppClass;
    ::RegisterClassExW(&app);
    appWindow_ = ::CreateWindowExW(0, kAppClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                   ::GetModuleHandleW(nullptr), nullptr);
    if (appWindow_) {
      shown = this;
      Queue().wake = WakeNative;
    }
    return appWindow_ != nullptr;
  }

  bool VirtualClock() override {
    if (tried_ ? appWindow_ != nullptr : Ready()) return false;
    return fallback_->VirtualClock();
  }

  void WaitForInput(TApplication& app) override {
    if (!Ready()) {
      fallback_->WaitForInput(app);
      return;
    }
    TApplication::Impl& impl = app.Internals();
    Sync(app);
    UserAgent& agent = CurrentAgent();
    Screen screen = app.CurrentScreen();
    bool acted = false;
    try {
      acted = agent.Act(screen);
    } catch (const EAgentStop&) {
      throw;
    } catch (...) {
      acted = true;
      app.HandleException(&app);
    }
    FollowRealTime(impl, false);
    if (acted) {
      impl.lastAction = impl.now;
      Pump();
      return;
    }
    const bool threads = TThread::RunningCount() > 0;
    const uint64_t patience = threads ? agent.PatienceWithThreadsMs() : agent.PatienceMs();
    std::optional<uint64_t> next = NextTimerDue(impl);
    auto stuck = [&] { StopRun(agent.Stuck(screen)); };
    if (patience && impl.now - impl.lastAction >= patience) stuck();
    // An agent of its own clock has nothing to wait for when nothing else can happen.
    if (agent.UsesVirtualClock() && !threads && !next && Queue().Size() == 0 &&
        !::GetQueueStatus(QS_ALLINPUT))
      stuck();
    uint64_t waitMs = 100;
    if (next) waitMs = std::min<uint64_t>(waitMs, *next > impl.now ? *next - impl.now : 0);
    ::MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(waitMs), QS_ALLINPUT,
                                  MWMO_INPUTAVAILABLE);
    Pump();
    FollowRealTime(impl, false);
  }

  std::optional<int> ShowBox(TApplication& app, const MessageBoxInfo& box) override {
    if (!Ready()) return std::nullopt;
    Sync(app);
    HWND owner = nullptr;
    for (TForm* f : app.CurrentScreen().Forms) {
      if (auto* p = static_cast<WinPeer*>(f->Peer()); p && f->Enabled()) {
        owner = p->Handle();
        break;
      }
    }
    const MessageBoxInfo* outer = box_;
    box_ = &box;
    boxAsked_ = app.Internals().now;
    ::SetTimer(appWindow_, kBoxTimer, 20, nullptr);
    const std::wstring text = Wide(box.Text);
    const std::wstring caption = Wide(box.Caption);
    const int answer = ::MessageBoxW(owner, text.c_str(), caption.c_str(), box.Flags);
    box_ = outer;
    if (!box_) ::KillTimer(appWindow_, kBoxTimer);
    RethrowPending();
    if (answer <= 0) return std::nullopt;
    return answer;
  }

  void Snap(TApplication& app, const std::string& file, const std::string& form) override;

 private:
  static LRESULT CALLBACK AppProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && wParam == kBoxTimer && shown) {
      shown->BoxTick();
      return 0;
    }
    if (message == kWakeMessage) {
      shown && shown->box_ ? shown->BoxTick() : void();
      return 0;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
  }

  // While a box is open: what the loop would run, then the agent's answer.
  void BoxTick() {
    if (inTick_ || !box_) return;
    inTick_ = true;
    struct Leave {
      bool& flag;
      ~Leave() { flag = false; }
    } leave{inTick_};
    TApplication& app = *Application;
    FollowRealTime(app.Internals(), false);
    RunHandler(&app, [&app] { app.ProcessMessages(); });
    Sync(app);
    if (Pending()) {
      EndBox(IDCANCEL);
      return;
    }
    HWND dialog = BoxWindow();
    if (!dialog) return;
    UserAgent& agent = CurrentAgent();
    std::optional<int> answer;
    try {
      answer = agent.AnswerBox(*box_);
    } catch (...) {
      if (!Pending()) Pending() = std::current_exception();
      EndBox(IDCANCEL);
      return;
    }
    if (answer && *answer > 0) {
      ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(*answer, BN_CLICKED),
                     reinterpret_cast<LPARAM>(::GetDlgItem(dialog, *answer)));
      return;
    }
    const uint64_t patience =
        TThread::RunningCount() > 0 ? agent.PatienceWithThreadsMs() : agent.PatienceMs();
    if (patience && app.Internals().now - boxAsked_ >= patience) {
      Screen screen;
      screen.Box = box_;
      try {
        const std::string message = agent.Stuck(screen);
        RecordBox(*box_, 0);
        StopRun(message);
      } catch (...) {
        if (!Pending()) Pending() = std::current_exception();
        EndBox(IDCANCEL);
      }
    }
  }

  void EndBox(int code) {
    if (HWND dialog = BoxWindow())
      ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(code, BN_CLICKED), 0);
  }

  static BOOL CALLBACK FindDialog(HWND hwnd, LPARAM result) {
    wchar_t cls[16] = {};
    ::GetClassNameW(hwnd, cls, 16);
    if (std::wstring(cls) == L"#32770" && ::IsWindowVisible(hwnd)) {
      *reinterpret_cast<HWND*>(result) = hwnd;
      return FALSE;
    }
    return TRUE;
  }
  static HWND BoxWindow() {
    HWND found = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&found));
    return found;
  }

  void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      HWND top = msg.hwnd ? ::GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
      const bool dialogKey =
          top && PeerOf(top) && msg.message == WM_KEYDOWN && ::IsDialogMessageW(top, &msg);
      if (!dialogKey) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
      }
      RethrowPending();
      TrackFocus();
    }
  }

  // A person moved the focus: the framework's focus follows, with its exit and enter events.
  void TrackFocus() {
    WinPeer* peer = PeerOf(::GetFocus());
    if (!peer) return;
    auto* control = dynamic_cast<TWinControl*>(&peer->Control());
    if (!control || control->Focused() || !control->CanFocus()) return;
    RunHandler(control, [control] { control->SetFocus(); });
    RethrowPending();
  }

  // Every form and control gets its window, and every window shows its control as it is now.
  void Sync(TApplication& app) {
    TApplication::Impl& impl = app.Internals();
    const Screen screen = app.CurrentScreen();
    const std::vector<TForm*> input = screen.InputForms();
    for (TForm* form : impl.forms) {
      auto* peer = static_cast<WinPeer*>(form->Peer());
      if (!peer) {
        if (!form->Visible()) continue;
        auto made = std::make_unique<WinPeer>(*form, Kind::Form);
        if (!made->Create(nullptr)) continue;
        peer = made.get();
        form->SetPeer(std::move(made));
      }
      peer->Sync(nullptr);
      SyncChildren(*form, peer->Handle());
      const bool takesInput = std::find(input.begin(), input.end(), form) != input.end() ||
                              (!screen.Box && !screen.ModalForm && form->Enabled());
      HWND hwnd = peer->Handle();
      if (static_cast<bool>(::IsWindowEnabled(hwnd)) != takesInput)
        ::EnableWindow(hwnd, takesInput);
      const bool visible = form->Visible();
      if (static_cast<bool>(::IsWindowVisible(hwnd)) != visible) {
        if (visible) {
          ::ShowWindow(hwnd, form->WindowState == wsMaximized ? SW_SHOWMAXIMIZED : SW_SHOW);
          if (form->Enabled()) ::SetForegroundWindow(hwnd);
          ::UpdateWindow(hwnd);
        } else {
          ::ShowWindow(hwnd, kHide);
        }
      }
    }
  }

  void SyncChildren(TWinControl& parent, HWND parentHwnd) {
    for (TControl* c : parent.ControlList()) {
      if (IsGraphic(*c)) continue;
      auto* peer = static_cast<WinPeer*>(c->Peer());
      if (!peer) {
        auto made = std::make_unique<WinPeer>(*c, KindOf(*c));
        if (!made->Create(parentHwnd)) continue;
        peer = made.get();
        c->SetPeer(std::move(made));
      }
      HWND hwnd = peer->Handle();
      peer->Sync(parentHwnd);
      if (auto* w = dynamic_cast<TWinControl*>(c)) SyncChildren(*w, hwnd);
      bool visible = c->Visible();
      if (auto* page = dynamic_cast<TPage*>(c)) {
        auto* book = dynamic_cast<TNotebook*>(&parent);
        visible = visible && book && book->ActivePage() == page->Name;
      }
      if (static_cast<bool>(::GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_VISIBLE) != visible)
        ::ShowWindow(hwnd, visible ? SW_SHOWNA : kHide);
      const bool enabled = c->Enabled();
      if (static_cast<bool>(!(::GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_DISABLED)) != enabled)
        ::EnableWindow(hwnd, enabled);
    }
  }

  friend void WakeNative();
  std::unique_ptr<InputWait> fallback_;
  bool tried_ = false;
  HWND appWindow_ = nullptr;
  const MessageBoxInfo* box_ = nullptr;
  uint64_t boxAsked_ = 0;
  bool inTick_ = false;
};

void WakeNative() {
  if (NativeWait* wait = shown; wait && wait->appWindow_)
    ::PostMessageW(wait->appWindow_, kWakeMessage, 0, 0);
}

void NativeWait::Snap(TApplication& app, const std::string& file, const std::string& form) {
  if (!Ready()) {
    InputWait::Snap(app, file, form);
    return;
  }
  // No messages are taken here: a script's snap may run while the agent answers a box.
  Sync(app);
  HWND target = nullptr;
  const Screen screen = app.CurrentScreen();
  for (TForm* f : screen.Forms) {
    if (!form.empty() && plat::AsciiSameText(f->Name, form) && f->Peer())
      target = static_cast<WinPeer*>(f->Peer())->Handle();
  }
  if (!target && form.empty() && box_) target = BoxWindow();
  if (!target && form.empty()) {
    for (TForm* f : screen.InputForms()) {
      if (f->Peer()) {
        target = static_cast<WinPeer*>(f->Peer())->Handle();
        break;
      }
    }
  }
  if (!target) {
    InputWait::Snap(app, file, form);
    return;
  }
  SaveWindowPicture(target, file + ".bmp");
}

}  // namespace

std::unique_ptr<InputWait> MakeInputWait() {
  return std::make_unique<NativeWait>();
}

bool NativeWindowsShown() {
  return shown != nullptr;
}

}  // namespace forms::internal
