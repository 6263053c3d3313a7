/*
 * Drives the program from a text script. Each line that is neither blank nor starts with # names a
 * verb such as press, type, answer or expect, and the agent performs or checks the next unused
 * line each time it is called. The constructor parses and validates every line up front, so a bad
 * line fails before anything runs. Act handles the forms on screen and AnswerBox handles message
 * boxes; both advance the cursor next_ under mutex_. Apply finds the target form or control and
 * hands it a TAction, and Expect checks a condition. The cursor can be mirrored in a file so that
 * several processes share one script.
 */
#include "forms/ScriptAgent.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "forms/Application.h"
#include "forms/Forms.h"
#include "forms/StringList.h"
#include "forms/internal/Agents.h"
#include "forms/internal/AppImpl.h"
#include "forms/internal/Walk.h"
#include "platform/Exceptions.h"
#include "platform/Text.h"

namespace forms {

// Splits on blanks and tabs. A double-quoted token may contain blanks and is kept even when empty,
// so `type Edit1 "a b"` yields three tokens, the last being `a b`. An unclosed quote throws.
std::vector<std::string> SplitScriptLine(std::string_view line) {
  std::vector<std::string> tokens;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    std::string token;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        // Escapes: \" \\ \n; any other backslash is itself (paths stay readable).
        if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\' || line[i] == 'n')) {
          char e = line[i++];
          token += e == 'n' ? '\n' : e;
        } else {
          token += c;
        }
      }
      if (!closed) throw plat::Exception("a quote is not closed");
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') token += line[i++];
    }
    tokens.push_back(std::move(token));
  }
  return tokens;
}

namespace {

// The argument counts each verb accepts, checked when the script is loaded; kVerbs is searched
// with the lowercased verb.
struct VerbShape {
  const char* verb;
  size_t minArgs;
  size_t maxArgs;
};
const VerbShape kVerbs[] = {
    {"press", 1, 1}, {"type", 2, 2},    {"choose", 2, 2}, {"tick", 2, 3},   {"click", 2, 2},
    {"check", 1, 1}, {"uncheck", 1, 1}, {"answer", 2, 2}, {"cancel", 1, 1}, {"close", 1, 1},
    {"key", 1, 1},   {"expect", 2, 4},  {"snap", 1, 2},
};

// "snap NAME [FORM|box]": with NIV_SNAP_DIR set, a picture of the screen goes into that folder
// (the back end's: a bitmap of a real window, else the screen as text); without it nothing
// happens. FORM names the form to take; "box" waits for a message box and takes it; without
// either, the box on top or else the first form that takes input.
bool SnapsBox(const ScriptAgent::Line& line) {
  return line.args.size() > 1 && plat::AsciiSameText(line.args[1], "box");
}

void TakeSnap(const ScriptAgent::Line& line) {
  const char* dir = std::getenv("NIV_SNAP_DIR");
  // A snap happens only on the main thread, with an Application and a non-empty NIV_SNAP_DIR;
  // otherwise the line is used without effect.
  if (!dir || !*dir || !Application || !Application->IsMainThread()) return;
  std::string folder = dir;
  // The folder's own separator is reused: any backslash in it picks '\\', else '/'. One is
  // appended when it is missing, so "out" becomes "out/" and the file is out/NAME.
  const char separator = folder.find('\\') != std::string::npos ? '\\' : '/';
  if (folder.back() != separator) folder += separator;
  // An empty form name lets the back end pick the box on top or the first form that takes input.
  const std::string form = line.args.size() > 1 && !SnapsBox(line) ? line.args[1] : "";
  Application->Internals().wait->Snap(*Application, folder + line.args[0], form);
}

// Line breaks of any kind become "\n", so that a pattern's \n matches CR LF too.
std::string Normal(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool Contains(std::string_view text, std::string_view pattern) {
  // A lone "*" matches any text, even empty text. Otherwise the normalised pattern is searched as
  // a substring, so "Save" matches "Save changes?".
  return pattern == "*" || Normal(text).find(Normal(pattern)) != std::string::npos;
}

// A caption compares without its accelerator marks and surrounding blanks, case ignored.
bool SameCaption(std::string_view caption, std::string_view wanted) {
  std::string plain;
  for (char c : caption) {
    // '&' marks accelerators, so "&Open" compares as "Open".
    if (c != '&') plain += c;
  }
  return plat::AnsiSameText(plat::Trim(plain), plat::Trim(wanted));
}

std::string People(const std::string& ansi) {
  return plat::Cp1251ToUtf8(ansi);
}

// Names win over captions: the whole list is searched by name before any caption is tried.
TForm* FindForm(const std::vector<TForm*>& forms, std::string_view name) {
  for (TForm* f : forms) {
    if (plat::AsciiSameText(f->Name, name)) return f;
  }
  for (TForm* f : forms) {
    if (SameCaption(f->Caption(), name)) return f;
  }
  return nullptr;
}

// A control shown on one of the forms, by name first, then by caption.
TControl* FindControl(const std::vector<TForm*>& forms, std::string_view name) {
  // A name match is looked for form by form. A caption match is remembered across all forms and
  // used only when no form has a control of that name; the first caption found wins.
  TControl* byCaption = nullptr;
  for (TForm* f : forms) {
    TControl* byName = nullptr;
    internal::ForEachShown(*f, [&](TControl& c, int) {
      if (!byName && plat::AsciiSameText(c.Name, name)) byName = &c;
      if (!byCaption && !c.Caption().empty() && SameCaption(c.Caption(), name)) byCaption = &c;
    });
    if (byName) return byName;
  }
  return byCaption;
}

// An item of a description by its text (accelerators, blanks and case ignored) or as "#N", its
// index from 0; -1 when there is none.
int FindItem(const TDescription& d, std::string_view item) {
  const int count = static_cast<int>(d.Items.size());
  // "#N" needs at least one character after '#'. "#2" picks the third item when there are at least
  // three. An out-of-range or non-numeric value falls back to a text match.
  if (item.size() > 1 && item[0] == '#') {
    int32_t index = 0;
    if (plat::TryStrToInt(item.substr(1), index) && index >= 0 && index < count) return index;
  }
  for (int i = 0; i < count; ++i) {
    if (SameCaption(d.Items[i].Text, item)) return i;
  }
  return -1;
}

}  // namespace

ScriptAgent::ScriptAgent(std::string_view script, std::string name) : name_(std::move(name)) {
  int number = 0;
  for (const std::string& raw : SplitLines(script)) {
    ++number;
    std::string text = raw;
    if (number == 1 && text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);  // a UTF-8 mark
    std::string trimmed = plat::Trim(text);
    // Blank lines and # lines are skipped, but number still counts them, so messages cite the
    // file's own line numbers.
    if (trimmed.empty() || trimmed[0] == '#') continue;
    Line line;
    line.number = number;
    line.source = trimmed;
    std::vector<std::string> tokens;
    // A split error is rethrown with the script name and line number in front.
    try {
      tokens = SplitScriptLine(trimmed);
    } catch (const plat::Exception& e) {
      throw plat::Exception(name_ + " line " + std::to_string(number) + ": " + e.Message());
    }
    // The verb is compared in lower case, so PRESS and Press both match the table.
    line.verb = plat::AsciiUpper(tokens[0]);
    for (auto& c : line.verb) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Arguments are converted from UTF-8 to CP1251 so they compare directly with captions and
    // items. People converts them back for messages.
    for (size_t i = 1; i < tokens.size(); ++i) line.args.push_back(plat::Utf8ToCp1251(tokens[i]));
    const VerbShape* shape = nullptr;
    for (const VerbShape& v : kVerbs) {
      if (line.verb == v.verb) shape = &v;
    }
    if (!shape) {
      throw plat::Exception(name_ + " line " + std::to_string(number) + ": unknown action \"" +
                            tokens[0] + "\"");
    }
    // For example, "tick" with one argument fails with "takes 2 to 3 arguments".
    if (line.args.size() < shape->minArgs || line.args.size() > shape->maxArgs) {
      throw plat::Exception(name_ + " line " + std::to_string(number) + ": \"" + line.verb +
                            "\" takes " + std::to_string(shape->minArgs) +
                            (shape->maxArgs > shape->minArgs
                                 ? " to " + std::to_string(shape->maxArgs)
                                 : std::string()) +
                            " arguments");
    }
    // The button name of answer is checked at load time; a ButtonCode of 0 means there is no such
    // button.
    if (line.verb == "answer" && ButtonCode(line.args[1]) == 0) {
      throw plat::Exception(name_ + " line " + std::to_string(number) + ": no button \"" +
                            tokens[2] + "\"");
    }
    lines_.push_back(std::move(line));
  }
  // NIVSIM_AGENT_PATIENCE is given in whole seconds, so 30 sets 30000 ms. Zero, negative or
  // non-numeric values keep the default.
  if (const char* p = std::getenv("NIVSIM_AGENT_PATIENCE")) {
    int32_t seconds = 0;
    if (plat::TryStrToInt(p, seconds) && seconds > 0) {
      patienceWithThreadsMs_ = static_cast<uint64_t>(seconds) * 1000;
    }
  }
}

std::unique_ptr<ScriptAgent> ScriptAgent::FromFile(std::string_view hostPath) {
  // The file is read in binary so that CR LF line ends reach SplitLines unchanged. The path also
  // serves as the script's name in messages.
  std::ifstream in{std::string(hostPath), std::ios::binary};
  if (!in) throw plat::Exception("cannot read the script " + std::string(hostPath));
  std::stringstream text;
  text << in.rdbuf();
  return std::make_unique<ScriptAgent>(text.str(), std::string(hostPath));
}

size_t ScriptAgent::LinesUsed() const {
  std::lock_guard lock(mutex_);
  // Lines are used in order, so next_ is the count of lines used.
  return next_;
}

std::string ScriptAgent::Where(const Line& line) const {
  return name_ + " line " + std::to_string(line.number) + " (" + line.source + ")";
}

void ScriptAgent::ShareCursor(std::string file, bool owner) {
  std::lock_guard lock(mutex_);
  cursorFile_ = std::move(file);
  ownsCursor_ = owner;
  // Loading at once lets an agent joining a shared cursor start where the other process left off.
  LoadCursor();
}

void ScriptAgent::LoadCursor() {
  if (cursorFile_.empty()) return;
  std::ifstream in(cursorFile_);
  size_t at = 0;
  // The file only moves the cursor forward and within the script; a smaller or unreadable value
  // leaves next_ as it is. With 10 lines and next_ at 3, a file holding 5 gives 5, and a file
  // holding 2 keeps 3.
  if (in >> at && at > next_ && at <= lines_.size()) next_ = at;
}

void ScriptAgent::SaveCursor() {
  if (cursorFile_.empty()) return;
  // Overwrites the file with the count on one line, the form LoadCursor reads.
  std::ofstream(cursorFile_, std::ios::trunc) << next_ << "\n";
}

// Returns the button code for the box on top, or nullopt with lastWhy_ set when the next line does
// not fit. Snap lines and expectations that already hold are used on the way, so a script may
// check or snap before it answers.
std::optional<int> ScriptAgent::AnswerBox(const MessageBoxInfo& box) {
  std::lock_guard lock(mutex_);
  LoadCursor();
  // Each box is recorded once by its Id for later "expect box" lines, however often AnswerBox is
  // asked about it.
  if (boxIds_.insert(box.Id).second) boxesSeen_.push_back(box);
  while (next_ < lines_.size()) {
    const Line& line = lines_[next_];
    if (line.verb == "snap") {
      TakeSnap(line);
      ++next_;
      SaveCursor();
      continue;
    }
    // An expectation about the forms under the box holds or waits as it would without the box
    // (the main thread's boxes only: another thread's box is answered where no form is read).
    const bool underBox = line.verb == "expect" && !plat::AsciiSameText(line.args[0], "box") &&
                          Application && Application->IsMainThread();
    if (line.verb == "expect" && (underBox || plat::AsciiSameText(line.args[0], "box"))) {
      std::string why;
      // An "expect box" line gets an empty Screen, because only boxesSeen_ matters for it.
      if (Expect(line, underBox ? Application->CurrentScreen() : Screen{}, why) == Outcome::Done) {
        ++next_;
        SaveCursor();
        continue;
      }
      lastWhy_ = why;
      return std::nullopt;
    }
    if (line.verb != "answer") {
      lastWhy_ = "a message box is on top, the line does not answer it";
      return std::nullopt;
    }
    // For example, `answer Delete Yes` needs "Delete" in the box text and a Yes button on the box.
    if (!Contains(box.Text, line.args[0])) {
      lastWhy_ = "the message box on top does not contain \"" + People(line.args[0]) + "\"";
      return std::nullopt;
    }
    int code = ButtonCode(line.args[1]);
    std::vector<int> buttons = box.Buttons();
    if (std::find(buttons.begin(), buttons.end(), code) == buttons.end()) {
      lastWhy_ = "the message box has no button " + line.args[1];
      return std::nullopt;
    }
    ++next_;
    SaveCursor();
    lastWhy_.clear();
    return code;
  }
  lastWhy_ = "the script has no line left";
  return std::nullopt;
}

// Takes one step for the forms on screen. An expectation is checked under the lock, and any other
// line is applied with the lock released. Returns true when the line was used.
bool ScriptAgent::Act(const Screen& screen) {
  std::unique_lock lock(mutex_);
  LoadCursor();
  if (next_ >= lines_.size()) {
    lastWhy_ = "the script has no line left";
    return false;
  }
  const Line line = lines_[next_];
  // Answer lines are used only by AnswerBox; here they stall.
  if (line.verb == "answer") {
    lastWhy_ = "no message box is shown";
    return false;
  }
  std::string why;
  if (line.verb == "expect") {
    // Expectations only read the screen and the boxes seen; they stay under the lock.
    if (Expect(line, screen, why) == Outcome::NotYet) {
      lastWhy_ = why;
      return false;
    }
    ++next_;
    SaveCursor();
    lastWhy_.clear();
    return true;
  }
  // Handlers run by the action may show boxes of their own, which come back to this agent; a
  // child process started by it goes on from the next line. An exception of a handler leaves
  // the line used: the action happened.
  ++next_;
  SaveCursor();
  // The lock is released while handlers run, because a box they show calls AnswerBox on this
  // agent, which takes mutex_ again.
  lock.unlock();
  Outcome outcome = Apply(line, screen, why);
  lock.lock();
  // The cursor is reloaded because another process sharing the file may have moved it while Apply
  // ran.
  LoadCursor();
  if (outcome == Outcome::Done) {
    lastWhy_.clear();
    return true;
  }
  --next_;  // nothing ran: no box and no child process moved on
  SaveCursor();
  lastWhy_ = why;
  return false;
}

ScriptAgent::Outcome ScriptAgent::Apply(const Line& line, const Screen& screen, std::string& why) {
  // Only forms that take input are targets here, while Expect reads screen.Forms.
  std::vector<TForm*> forms = screen.InputForms();
  const std::string& verb = line.verb;
  if (verb == "snap") {
    // A snap of "box" cannot be taken while no box is shown, so the line waits for AnswerBox to
    // take it.
    if (SnapsBox(line)) {
      why = "no message box is shown";
      return Outcome::NotYet;
    }
    TakeSnap(line);
    return Outcome::Done;
  }
  if (verb == "cancel" || verb == "close") {
    TForm* form = FindForm(forms, line.args[0]);
    if (!form) {
      why = "no form \"" + People(line.args[0]) + "\" takes input";
      return Outcome::NotYet;
    }
    TAction close;
    close.Kind = acClose;
    if (verb == "close") {
      // The line counts as used whatever DoAction reports.
      form->DoAction(close, why);
      return Outcome::Done;
    }
    TControl* cancel = nullptr;
    // Cancel presses the first enabled button that is marked Cancel or is named or captioned as a
    // cancel button. Without such a button, the form gets the same close action as close.
    internal::ForEachShown(*form, [&](TControl& c, int) {
      if (cancel || !c.TakesInput()) return;
      const TDescription d = c.Describe();
      if (d.Role == TRole::Button &&
          (d.IsCancel || plat::AsciiSameText(c.Name, "BtnCancel") ||
           SameCaption(c.Caption(), "Cancel") || SameCaption(c.Caption(), plat::A("Отмена")))) {
        cancel = &c;
      }
    });
    if (cancel) {
      cancel->DoAction(TAction{}, why);
    } else {
      form->DoAction(close, why);
    }
    return Outcome::Done;
  }
  if (verb == "key") {
    if (forms.empty()) {
      why = "no form takes input";
      return Outcome::NotYet;
    }
    // Only ENTER and ESCAPE are known, and they act on the first input form. Any other key name,
    // or a form with no button for the key, leaves the line waiting.
    std::string key = plat::AsciiUpper(line.args[0]);
    bool pressed = key == "ENTER"    ? forms[0]->PressDefault()
                   : key == "ESCAPE" ? forms[0]->PressCancel()
                                     : false;
    if (!pressed) {
      why = "the key has no button to press on " + forms[0]->Name;
      return Outcome::NotYet;
    }
    return Outcome::Done;
  }
  // Every remaining verb targets one control, found by name and then by caption on the input
  // forms.
  TControl* control = FindControl(forms, line.args[0]);
  if (!control) {
    why = "no control \"" + People(line.args[0]) + "\" is shown on a form that takes input";
    return Outcome::NotYet;
  }
  if (!control->TakesInput()) {
    why = "the control " + control->Name + " is disabled";
    return Outcome::NotYet;
  }
  TAction action;
  if (verb == "press") {
    action.Kind = acPress;
  } else if (verb == "type") {
    action.Kind = acType;
    action.Text = line.args[1];
  } else if (verb == "check" || verb == "uncheck") {
    action.Kind = acCheck;
    action.Checked = verb == "check";
  } else if (verb == "choose") {
    action.Kind = acChoose;
  } else if (verb == "tick" || verb == "click") {
    action.Kind = verb == "tick" ? acTick : acClickItem;
    // The optional third argument picks the mouse button: "right" sets mbRight, "left" keeps the
    // default, and anything else stalls the line.
    if (line.args.size() > 2) {
      if (plat::AsciiSameText(line.args[2], "right")) {
        action.Button = mbRight;
      } else if (!plat::AsciiSameText(line.args[2], "left")) {
        why = "the button must be left or right";
        return Outcome::NotYet;
      }
    }
  }
  const TDescription d = control->Describe();
  // d.Actions is a bitmask of the action kinds the control accepts. A kind missing from it gives a
  // message chosen by kind, and tick and click take the default message.
  if (!(d.Actions & action.Kind)) {
    switch (action.Kind) {
      case acType:
        why = "the control " + control->Name + " takes no typing";
        if (d.Role == TRole::Edit) why = "the edit " + control->Name + " is read-only";
        break;
      case acCheck:
        why = "the control " + control->Name + " is no check box";
        break;
      case acChoose:
        why = "the control " + control->Name + " has no items to choose";
        break;
      default:
        why = "the control " + control->Name + " is no tree view";
        break;
    }
    return Outcome::NotYet;
  }
  // Item actions carry both the raw text and its index. FindItem's -1 for an unknown item is left
  // to the control's CheckAction to refuse, as ItemInRange does for lists.
  if (action.Kind & (acChoose | acTick | acClickItem)) {
    action.Text = line.args[1];
    action.Item = FindItem(d, line.args[1]);
  }
  // When DoAction refuses, it fills why, and the line stays unused.
  return control->DoAction(action, why) ? Outcome::Done : Outcome::NotYet;
}

// Checks one expectation; NotYet with why set means it does not hold yet. The verb table allows 2
// to 4 arguments for every kind, so the exact count is checked here, and a wrong count or an
// unknown kind throws with the line named.
ScriptAgent::Outcome ScriptAgent::Expect(const Line& line, const Screen& screen, std::string& why) {
  std::string what = plat::AsciiUpper(line.args[0]);
  const std::vector<std::string>& a = line.args;
  auto need = [&](size_t n) {
    if (a.size() != n) throw plat::Exception(Where(line) + ": wrong number of arguments");
  };
  if (what == "BOX") {
    need(2);
    // boxesSeen_ holds every box shown so far, so "expect box" also matches a box that was already
    // answered.
    for (const MessageBoxInfo& b : boxesSeen_) {
      if (Contains(b.Text, a[1])) return Outcome::Done;
    }
    why = "no message box with \"" + People(a[1]) + "\" has been shown";
    return Outcome::NotYet;
  }
  if (what == "VISIBLE" || what == "HIDDEN") {
    need(2);
    // A name counts as shown when it is a form, the Value of a shown notebook, or a shown control,
    // checked in that order.
    bool shown = FindForm(screen.Forms, a[1]) != nullptr;
    if (!shown) {
      for (TForm* f : screen.Forms) {
        internal::ForEachShown(*f, [&](TControl& c, int) {
          if (shown) return;
          const TDescription d = c.Describe();
          if (d.Role == TRole::Notebook && plat::AsciiSameText(d.Value, a[1])) shown = true;
        });
      }
    }
    if (!shown) shown = FindControl(screen.Forms, a[1]) != nullptr;
    // For example, `expect hidden Form2` holds once Form2 is none of the three.
    if (shown == (what == "VISIBLE")) return Outcome::Done;
    why = "\"" + People(a[1]) + "\" is " + (shown ? "shown" : "not shown");
    return Outcome::NotYet;
  }
  if (what == "CAPTION") {
    need(3);
    TForm* form = FindForm(screen.Forms, a[1]);
    if (!form) {
      why = "no form \"" + People(a[1]) + "\" is shown";
      return Outcome::NotYet;
    }
    if (Contains(form->Caption(), a[2])) return Outcome::Done;
    why = form->Name + " has the caption \"" + internal::ForPeople(form->Caption(), true) + "\"";
    return Outcome::NotYet;
  }
  TControl* control = FindControl(screen.Forms, a[1]);
  if (!control && what == "TEXT") {
    // The text of a form is its caption.
    if (TForm* form = FindForm(screen.Forms, a[1])) control = form;
  }
  if (!control) {
    why = "no control \"" + People(a[1]) + "\" is shown";
    return Outcome::NotYet;
  }
  const TDescription d = control->Describe();
  if (what == "ITEM" || what == "NOITEM") {
    need(3);
    if (d.Marks == TItemMarks::None) {
      why = "the control " + control->Name + " has no items";
      return Outcome::NotYet;
    }
    const bool has = FindItem(d, a[2]) >= 0;
    if (has == (what == "ITEM")) return Outcome::Done;
    why = control->Name + (has ? " has" : " has no") + " item \"" + People(a[2]) + "\"";
    return Outcome::NotYet;
  }
  if (what == "TEXT") {
    need(3);
    if (Contains(d.Value, a[2])) return Outcome::Done;
    why = control->Name + " shows \"" + internal::ForPeople(d.Value, true) + "\"";
    return Outcome::NotYet;
  }
  if (what == "ENABLED" || what == "DISABLED") {
    need(2);
    if (control->TakesInput() == (what == "ENABLED")) return Outcome::Done;
    why = control->Name + (control->TakesInput() ? " is enabled" : " is disabled");
    return Outcome::NotYet;
  }
  if (what == "CHECKED" || what == "UNCHECKED") {
    need(2);
    const bool box = d.Role == TRole::CheckBox;
    if (box && d.Checked == (what == "CHECKED")) return Outcome::Done;
    why = control->Name +
          (box ? (d.Checked ? " is checked" : " is not checked") : " is no check box");
    return Outcome::NotYet;
  }
  if (what == "IMAGE") {
    need(4);
    // Only tree views give a picture, and the item must be Shown.
    const int index = d.Marks == TItemMarks::Tree ? FindItem(d, a[2]) : -1;
    if (index < 0 || !d.Items[index].Shown) {
      why = control->Name + " shows no item \"" + People(a[2]) + "\"";
      return Outcome::NotYet;
    }
    const int shown = d.Items[index].Picture;
    // The value -2 stays when a[3] is not a number.
    int32_t wanted = -2;
    plat::TryStrToInt(a[3], wanted);
    if (shown == wanted) return Outcome::Done;
    why = "the item shows picture " + std::to_string(shown);
    return Outcome::NotYet;
  }
  throw plat::Exception(Where(line) + ": unknown expectation \"" + a[0] + "\"");
}

// Builds the failure report: the next line and the last reason it could not be used, followed by
// the whole screen as text.
std::string ScriptAgent::Stuck(const Screen& screen) {
  std::lock_guard lock(mutex_);
  LoadCursor();
  std::string head;
  if (next_ < lines_.size()) {
    const Line& line = lines_[next_];
    head = "script " + Where(line) + ": " +
           (line.verb == "expect" ? "expectation failed: " : "cannot apply: ") + lastWhy_;
  } else {
    head = "script " + name_ + ": the program waits for input and the script has no line left";
  }
  return head + "\n" + screen.Describe();
}

std::string ScriptAgent::Unfinished() {
  std::lock_guard lock(mutex_);
  LoadCursor();
  if (!ownsCursor_ || next_ >= lines_.size()) return {};  // a child leaves the rest to its parent
  std::string text = "script " + name_ + ": the run ended before these lines were used:";
  for (size_t i = next_; i < lines_.size(); ++i) {
    text += "\n  line " + std::to_string(lines_[i].number) + ": " + lines_[i].source;
  }
  return text;
}

namespace internal {

std::unique_ptr<UserAgent> MakeScriptAgentFromFile(std::string_view hostPath) {
  std::unique_ptr<ScriptAgent> agent = ScriptAgent::FromFile(hostPath);
  bool owner = true;
  // The cursor file and the ownership come from ScriptCursorFile, and only an owning agent reports
  // unused lines in Unfinished.
  std::string cursor = ScriptCursorFile(owner);
  agent->ShareCursor(std::move(cursor), owner);
  return agent;
}

}  // namespace internal

}  // namespace forms
