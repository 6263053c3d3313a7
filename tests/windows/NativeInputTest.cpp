// A person at the native windows: the system's own mouse and keyboard input (SendInput), not an
// agent's messages, reaches the framework's handlers. Runs under Wine on a virtual display.
#include <gtest/gtest.h>

#include <string>

#include "forms/Application.h"
#include "forms/ExtCtrls.h"
#include "forms/Forms.h"
#include "forms/StdCtrls.h"
#include "platform/win32/Win32.h"

namespace forms {
namespace {

void Send(INPUT input) {
  ::SendInput(1, &input, sizeof input);
}

// A left click at the centre of a control of the form (its bounds are in the form's client area).
void Click(HWND form, const TControl& control) {
  POINT p{control.Left + control.Width / 2, control.Top + control.Height / 2};
  ::ClientToScreen(form, &p);
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = p.x * 65536 / ::GetSystemMetrics(SM_CXSCREEN) + 1;
  input.mi.dy = p.y * 65536 / ::GetSystemMetrics(SM_CYSCREEN) + 1;
  input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  Send(input);
  input.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  Send(input);
  input.mi.dwFlags = MOUSEEVENTF_LEFTUP;
  Send(input);
}

// Keys by virtual-key code: digits and Enter mean the same in every keyboard layout.
void Key(WORD vk) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = vk;
  Send(input);
  input.ki.dwFlags = KEYEVENTF_KEYUP;
  Send(input);
}

TEST(NativeInput, ClicksAndTypingOfAPersonReachTheHandlers) {
  struct Case {
    const char* digits;
    bool enter;  // Enter presses the default button; else a click on it
  } const cases[] = {{"12", false}, {"345", true}};
  for (const Case& c : cases) {
    TApplication app;
    auto form = MakeForm<TForm>();
    form->Name = "fmInput";
    form->SetCaption("Native input");
    form->ClientWidth = 240;
    form->ClientHeight = 100;
    form->Position = poScreenCenter;
    TEdit* edit = form->Make<TEdit>("Edit");
    edit->SetBounds(10, 10, 200, 21);
    TButton* ok = form->Make<TButton>("Ok");
    ok->SetBounds(10, 60, 75, 25);
    ok->SetCaption("OK");
    ok->Default = true;
    std::string typed;
    ok->OnClick = [&](TObject*) {
      typed = edit->Text();
      form->SetModalResult(mrOk);
    };
    // Once the window is shown, the first tick gives the input; the loop then takes it.
    TTimer* start = form->Make<TTimer>("Start");
    start->SetInterval(50);
    start->OnTimer = [&](TObject*) {
      start->SetEnabled(false);
      HWND window = ::FindWindowW(nullptr, L"Native input");
      ASSERT_NE(window, nullptr);
      Click(window, *edit);
      for (const char* d = c.digits; *d; ++d) Key(static_cast<WORD>(*d));
      if (c.enter) {
        Key(VK_RETURN);
      } else {
        Click(window, *ok);
      }
    };
    // Input that never arrives ends the wait instead of the test's time.
    TTimer* watchdog = form->Make<TTimer>("Watchdog");
    watchdog->SetInterval(20000);
    watchdog->OnTimer = [&](TObject*) { form->SetModalResult(mrCancel); };
    EXPECT_EQ(form->ShowModal(), mrOk) << c.digits;
    EXPECT_EQ(typed, c.digits);
  }
}

}  // namespace
}  // namespace forms
