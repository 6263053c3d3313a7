// The console agent: a person at a terminal sees the forms as text and types the number of what
// to press, tick or choose.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "forms/Agent.h"
#include "forms/ComCtrls.h"
#include "forms/ExtCtrls.h"
#include "forms/FileCtrls.h"
#include "forms/Forms.h"
#include "forms/StdCtrls.h"
#include "forms/internal/Agents.h"
#include "forms/internal/Loop.h"
#include "forms/internal/Walk.h"
#include "platform/Text.h"

namespace forms::internal {

namespace {

// Whether the terminal is lent (TConsoleLoan): the reader below then leaves what is typed.
struct Loans {
  std::mutex mutex;
  std::condition_variable returned;
  int count = 0;
};
Loans& TerminalLoans() {
  static Loans* loans = new Loans;  // used by a detached thread until the process ends
  return *loans;
}

// Lines typed at the terminal, read by a thread of their own so that the loop keeps running
// timers and synchronised calls while the person thinks. It reads only what it may take: once
// something can be read, it waits while the terminal is lent, and then looks again.
class TerminalLines {
 public:
  TerminalLines() {
    std::thread([this] { ReadAll(); }).detach();
  }
  // The next complete line, if one was typed; eof when the terminal closed.
  std::optional<std::string> Next(bool& eof) {
    std::lock_guard lock(mutex_);
    eof = eof_ && lines_.empty();
    if (lines_.empty()) return std::nullopt;
    std::string line = std::move(lines_.front());
    lines_.pop_front();
    return line;
  }

 private:
  void ReadAll() {
    std::string partial;
    char buffer[256];
    for (;;) {
      if (!WaitForStandardInput()) break;
      {
        Loans& loans = TerminalLoans();
        std::unique_lock lock(loans.mutex);
        if (loans.count > 0) {
          loans.returned.wait(lock, [&] { return loans.count == 0; });
          continue;  // the borrower may have read what was there
        }
      }
      const long n = ReadStandardInput(buffer, sizeof buffer);
      if (n <= 0) break;
      for (long i = 0; i < n; ++i) {
        char c = buffer[i];
        if (c == '\r') continue;
        if (c != '\n') {
          partial += c;
          continue;
        }
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(partial));
        partial.clear();
      }
      Queue().Signal();
    }
    std::lock_guard lock(mutex_);
    eof_ = true;
    Queue().Signal();
  }
  std::mutex mutex_;
  std::deque<std::string> lines_;
  bool eof_ = false;
};

// One numbered choice on screen: an action on a control.
struct Choice {
  std::string text;  // as shown (UTF-8)
  TControl* control = nullptr;
  TAction action;
  bool asksText = false;  // an edit: the next line is its text
};

void Out(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

class ConsoleAgent : public UserAgent {
 public:
  std::optional<int> AnswerBox(const MessageBoxInfo& box) override {
    std::vector<int> buttons = box.Buttons();
    if (box.Id != shownBox_) {
      shownBox_ = box.Id;
      std::string text = "\n---- message box";
      if (!box.Caption.empty()) text += ": " + plat::Cp1251ToUtf8(box.Caption);
      text += "\n" + plat::Cp1251ToUtf8(box.Text) + "\n";
      for (size_t i = 0; i < buttons.size(); ++i) {
        text += "  " + std::to_string(i + 1) + ") " + ButtonName(buttons[i]);
      }
      text += "\nanswer (number or button name): ";
      Out(text);
    }
    auto line = NextLine();
    if (!line) return std::nullopt;
    std::string answer = plat::Trim(*line);
    int32_t number = 0;
    if (plat::TryStrToInt(answer, number) && number >= 1 &&
        number <= static_cast<int>(buttons.size())) {
      return buttons[number - 1];
    }
    if (int code = ButtonCode(answer)) {
      for (int b : buttons) {
        if (b == code) return code;
      }
    }
    if (answer.empty()) return box.DefaultButton();
    Out("no such button; answer (number or button name): ");
    return std::nullopt;
  }

  bool Act(const Screen& screen) override {
    shownBox_ = 0;
    std::vector<Choice> choices;
    std::string picture = Picture(screen, choices);
    auto now = std::chrono::steady_clock::now();
    bool structureChanged = Structure(choices) != shownStructure_;
    if (structureChanged ||
        (picture != shownPicture_ && now - shownAt_ > std::chrono::seconds(1))) {
      Out("\n" + picture + Prompt(choices, screen));
      shownPicture_ = picture;
      shownStructure_ = Structure(choices);
      shownAt_ = now;
    }
    if (pendingEdit_) {
      auto line = NextLine();
      if (!line) return false;
      Choice edit = std::move(*pendingEdit_);
      pendingEdit_.reset();
      shownStructure_.clear();
      // The edit is typed into only while it is still on screen and takes input.
      if (!StillShown(screen, edit.control)) return true;
      edit.action.Text = plat::Utf8ToCp1251(*line);
      Perform(edit);
      return true;
    }
    auto line = NextLine();
    if (!line) return false;
    shownStructure_.clear();  // show the screen again after any answer
    std::string input = plat::Trim(*line);
    std::vector<TForm*> forms = screen.InputForms();
    if (input.empty()) {
      if (!forms.empty()) forms[0]->PressDefault();
      return true;
    }
    if (input == "q" || input == "esc") {
      if (!forms.empty() && !forms[0]->PressCancel()) forms[0]->Close();
      return true;
    }
    int32_t number = 0;
    if (!plat::TryStrToInt(input, number) || number < 1 ||
        number > static_cast<int>(choices.size())) {
      Out("no such choice: " + input + "\n");
      return true;
    }
    Choice& choice = choices[number - 1];
    if (choice.asksText) {
      Out("new text: ");
      pendingEdit_ = std::make_unique<Choice>(choice);
      return true;
    }
    if (choice.action.Kind != acType) Perform(choice);
    return true;
  }

  std::string Stuck(const Screen& screen) override {
    return "console: the terminal closed while the program waited for input\n" + screen.Describe();
  }
  bool UsesVirtualClock() const override { return false; }
  uint64_t PatienceMs() const override { return 0; }
  uint64_t PatienceWithThreadsMs() const override { return 0; }

 private:
  std::optional<std::string> NextLine() {
    bool eof = false;
    auto line = lines_.Next(eof);
    if (eof) StopRun(Stuck(Screen{}));
    return line;
  }

  // Carries out a choice; a tree item without a picture is pressed on its text.
  static void Perform(const Choice& choice) {
    std::string why;
    if (choice.control->DoAction(choice.action, why) || choice.action.Kind != acTick) return;
    TAction onText = choice.action;
    onText.Kind = acClickItem;
    choice.control->DoAction(onText, why);
  }

  static bool StillShown(const Screen& screen, TControl* control) {
    bool found = false;
    for (TForm* form : screen.InputForms()) {
      ForEachShown(*form, [&](TControl& c, int) { found = found || &c == control; });
    }
    return found && control->TakesInput();
  }

  static std::string Structure(const std::vector<Choice>& choices) {
    std::string s;
    for (const Choice& c : choices) s += c.text + "\n";
    return s;
  }

  static std::string Prompt(const std::vector<Choice>& choices, const Screen& screen) {
    if (screen.InputForms().empty()) return "";
    return "choose a number (Enter: the default button, q: cancel): ";
  }

  // The screen with a number before each thing the person can press, tick or choose.
  std::string Picture(const Screen& screen, std::vector<Choice>& choices) {
    std::vector<TForm*> input = screen.InputForms();
    std::string text;
    for (TForm* form : screen.Forms) {
      bool takesInput = std::find(input.begin(), input.end(), form) != input.end();
      text +=
          "==== " + ForPeople(form->Caption(), true) + (takesInput ? "" : "  (inactive)") + "\n";
      ForEachShown(*form, [&](TControl& c, int depth) {
        const std::string indent(2 * depth, ' ');
        const bool live = takesInput && c.TakesInput();
        const TDescription d = c.Describe();
        auto add = [&](const std::string& shown, TAction action) {
          if (!live) {
            text += indent + "    " + shown + "\n";
            return;
          }
          choices.push_back(Choice{shown, &c, std::move(action)});
          text += indent + "[" + std::to_string(choices.size()) + "] " + shown + "\n";
        };
        auto item = [](TActions kind, int index, const std::string& itemText) {
          TAction action;
          action.Kind = kind;
          action.Item = index;
          action.Text = itemText;
          return action;
        };
        if (d.Marks != TItemMarks::None) {
          // Items: a radio group's heading, then each item to choose or (tree items) to press
          // on its picture.
          if (d.Marks == TItemMarks::Radio) text += indent + ForPeople(d.Caption, true) + "\n";
          for (size_t i = 0; i < d.Items.size(); ++i) {
            const TItemDescription& it = d.Items[i];
            const int index = static_cast<int>(i);
            switch (d.Marks) {
              case TItemMarks::Radio:
                add(std::string(it.Current ? "(o) " : "( ) ") + ForPeople(it.Text, true),
                    item(acChoose, index, it.Text));
                break;
              case TItemMarks::List:
                add(std::string(it.Current ? "> " : "  ") + ForPeople(it.Text, true),
                    item(acChoose, index, it.Text));
                break;
              default:
                if (!it.Shown) break;
                // The person scrolls the tree to the item, then presses its picture (its text
                // when it has none).
                add(std::string(2 * it.Level, ' ') + PictureText(it.Picture) + " " +
                        ForPeople(it.Text, true),
                    item(acTick, index, it.Text));
                break;
            }
          }
        } else if (d.Role == TRole::Button) {
          add("button " + ForPeople(c.Caption(), true) + (d.IsDefault ? " (Enter)" : ""),
              TAction{});
        } else if (d.Role == TRole::Edit) {
          TAction type;
          type.Kind = acType;
          add("edit: " + ForPeople(d.Value, true), type);
          if (live) choices.back().asksText = (d.Actions & acType) != 0;
        } else if (d.Role == TRole::CheckBox) {
          add(std::string(d.Checked ? "[x] " : "[ ] ") + ForPeople(c.Caption(), true), TAction{});
        } else if (d.Role == TRole::Memo) {
          // All of a memo: a person reads a licence by scrolling the terminal.
          text += indent + "memo" + (c.Name.empty() ? "" : " " + c.Name) + ":\n";
          for (const std::string& line : d.Lines)
            text += indent + "    " + ForPeople(line, true) + "\n";
        } else {
          std::string line = DescribeControl(c, true);
          if (line.empty()) return;
          size_t pos = 0;
          while ((pos = line.find('\n', pos)) != std::string::npos) line.insert(++pos, indent);
          text += indent + line + "\n";
        }
      });
    }
    if (screen.Forms.empty()) text += "(no window is shown)\n";
    return text;
  }

  // The usual pictures of check trees: 0 checked, 1 partly checked, 2 unchecked.
  static std::string PictureText(int index) {
    switch (index) {
      case 0:
        return "[x]";
      case 1:
        return "[+]";
      case 2:
        return "[ ]";
      default:
        return "<" + std::to_string(index) + ">";
    }
  }

  TerminalLines lines_;
  uint64_t shownBox_ = 0;
  std::string shownPicture_;
  std::string shownStructure_;
  std::chrono::steady_clock::time_point shownAt_{};
  std::unique_ptr<Choice> pendingEdit_;
};

}  // namespace

std::unique_ptr<UserAgent> MakeConsoleAgent() {
  PrepareTerminalOutput();
  return std::make_unique<ConsoleAgent>();
}

}  // namespace forms::internal

namespace forms {

TConsoleLoan::TConsoleLoan() {
  internal::Loans& loans = internal::TerminalLoans();
  std::lock_guard lock(loans.mutex);
  ++loans.count;
}

TConsoleLoan::~TConsoleLoan() {
  internal::Loans& loans = internal::TerminalLoans();
  {
    std::lock_guard lock(loans.mutex);
    --loans.count;
  }
  loans.returned.notify_all();
}

}  // namespace forms
