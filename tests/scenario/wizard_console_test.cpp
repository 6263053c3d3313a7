// A person at a terminal walks the wizard with the console agent: the welcome page, the licence,
// the install type, the selection page with its required space, then closes the wizard.
#include "../forms/Terminal.h"
#include "WizardScenario.h"

namespace wizardtest {
namespace {

using Console = WizardScenario;

// The number the console shows before the last line that holds text ("" when there is none).
std::string NumberOf(const std::string& screen, const std::string& text) {
  size_t at = screen.rfind(text);
  if (at == std::string::npos) return "";
  const size_t line = screen.rfind('\n', at) + 1;
  const size_t open = screen.find('[', line);
  const size_t close = screen.find(']', open);
  if (open == std::string::npos || close == std::string::npos || close > at) return "";
  return screen.substr(open + 1, close - open - 1);
}

TEST_F(Console, APersonWalksThePagesTicksASubsystemAndSeesTheRequiredSpace) {
  EnsureMachine();
  const std::string machine = machine_;
  formstest::Terminal t(
      [machine] { return plat::sim::RunInMachine(machine, "D:\\", "D:\\setup.exe", "console"); });
  ASSERT_TRUE(t.Shows("==== Установка системы NIV Test")) << t.Screen();
  ASSERT_TRUE(t.Shows("button Далее > (Enter)")) << t.Screen();
  t.Type("\n");  // Enter presses the default button
  ASSERT_TRUE(t.Shows("==== Лицензионное соглашение")) << t.Screen();
  ASSERT_TRUE(t.Shows("Лицензия\n")) << t.Screen();
  ASSERT_TRUE(t.Shows("Вторая строка\n")) << t.Screen();
  ASSERT_TRUE(t.Shows("button Согласен (Enter)")) << t.Screen();
  t.Type("\n");
  ASSERT_TRUE(t.Shows("==== Выбор типа установки")) << t.Screen();
  ASSERT_TRUE(t.Shows("(o) Полная (3M)")) << t.Screen();
  ASSERT_TRUE(t.Shows("( ) Выборочная")) << t.Screen();
  const std::string custom = NumberOf(t.Screen(), "( ) Выборочная");
  ASSERT_FALSE(custom.empty()) << t.Screen();
  t.Type(custom + "\n");
  ASSERT_TRUE(t.Shows("(o) Выборочная")) << t.Screen();
  t.Type("\n");
  ASSERT_TRUE(t.Shows("==== Выбор устанавливаемых подсистем")) << t.Screen();
  ASSERT_TRUE(t.Shows("[x] Editor")) << t.Screen();
  ASSERT_TRUE(t.Shows("label Label15 \"3062 K\"")) << t.Screen();
  const std::string editor = NumberOf(t.Screen(), "[x] Editor");
  ASSERT_FALSE(editor.empty()) << t.Screen();
  t.Type(editor + "\n");
  ASSERT_TRUE(t.Shows("[+] Tools")) << t.Screen();
  ASSERT_TRUE(t.Shows("[ ] Editor")) << t.Screen();
  ASSERT_TRUE(t.Shows("label Label15 \"2954 K\"")) << t.Screen();
  t.Type("q\n");  // no cancel button: the wizard is closed
  EXPECT_EQ(t.ExitCode(), 0) << t.Screen();
  EXPECT_EQ(Log().back(), "[T]: closing if dialog window of installation");
}

}  // namespace
}  // namespace wizardtest
