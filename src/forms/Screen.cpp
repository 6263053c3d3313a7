/*
 * Renders the screen as indented text: the message box on top with its buttons, then each form
 * and, depth by depth, a one-line description of each showing control, with memo lines and list
 * items on extra lines. ForEachShown walks a form's controls depth first and skips hidden ones
 * together with their children. DescribeControl asks each control for its TDescription and turns
 * it into words. ForPeople folds line breaks into " | " and, when asked, converts CP1251 text to
 * UTF-8. DescribeForm indents each control by its depth, and Screen::Describe indents every form
 * line by two more spaces.
 */
#include <algorithm>

#include "forms/Agent.h"
#include "forms/ComCtrls.h"
#include "forms/ExtCtrls.h"
#include "forms/FileCtrls.h"
#include "forms/Forms.h"
#include "forms/StdCtrls.h"
#include "forms/internal/Walk.h"
#include "platform/Text.h"

namespace forms {

namespace internal {

// Depth 1 is the form's direct children. A control that is not Showing is skipped along with
// everything inside it, because the walk only descends after the visit.
void ForEachShown(TForm& form, const std::function<void(TControl&, int)>& visit) {
  std::function<void(TWinControl&, int)> walk = [&](TWinControl& parent, int depth) {
    for (TControl* c : parent.ControlList()) {
      if (!c->Showing()) continue;
      visit(*c, depth);
      // Only window controls hold children, so the walk recurses only into a TWinControl.
      if (auto* w = dynamic_cast<TWinControl*>(c)) walk(*w, depth + 1);
    }
  };
  walk(form, 1);
}

std::string ForPeople(const std::string& ansi, bool utf8) {
  std::string text = utf8 ? plat::Cp1251ToUtf8(ansi) : ansi;
  // One line: line breaks shown as " | ".
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // CR LF counts as one break: the CR is dropped here and the LF after it gives the single " |
    // ", so "a\r\nb" becomes "a | b".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\r' || text[i] == '\n') {
      out += " | ";
    } else {
      out += text[i];
    }
  }
  return out;
}

namespace {

std::string Flags(const TControl& c, const TDescription& d) {
  std::string flags;
  if (!c.Enabled()) flags += " (disabled)";
  if (d.IsDefault) flags += " (default)";
  return flags;
}

// The rows of a description: memo lines (the first eight), then the items by their marks.
std::string Rows(const TDescription& d, bool utf8) {
  std::string text;
  // A memo of 20 lines shows its first 8 lines, then "... (20 lines)" with the full count.
  const size_t kMemoRows = 8;
  for (size_t i = 0; i < d.Lines.size() && i < kMemoRows; ++i)
    text += "\n    " + ForPeople(d.Lines[i], utf8);
  if (d.Lines.size() > kMemoRows)
    text += "\n    ... (" + std::to_string(d.Lines.size()) + " lines)";
  for (const TItemDescription& item : d.Items) {
    switch (d.Marks) {
      case TItemMarks::Radio:
        text +=
            std::string("\n    ") + (item.Current ? "(o) " : "( ) ") + ForPeople(item.Text, utf8);
        break;
      case TItemMarks::List:
        text += std::string("\n    ") + (item.Current ? "> " : "  ") + ForPeople(item.Text, utf8);
        break;
      case TItemMarks::Tree:
        // Tree items that are not Shown are left out. Each level adds two spaces, and the picture
        // index stands in angle brackets, as in "  <3> Name  <- current".
        if (!item.Shown) break;
        text += "\n    " + std::string(2 * item.Level, ' ') + "<" + std::to_string(item.Picture) +
                "> " + ForPeople(item.Text, utf8) + (item.Current ? "  <- current" : "");
        break;
      case TItemMarks::None:
        break;
    }
  }
  return text;
}

}  // namespace

std::string DescribeControl(TControl& c, bool utf8) {
  const TDescription d = c.Describe();
  if (d.Role == TRole::None) return "";  // panels, pages, bevels: only their contents show
  std::string text = RoleWord(d.Role);
  if (!c.Name.empty()) text += " " + c.Name;
  if (!d.Summary.empty()) text += " " + ForPeople(d.Summary, utf8);
  text += Flags(c, d);
  // Controls that list things (memos, items) show them on lines of their own.
  const bool listing = d.Role == TRole::Memo || d.Marks != TItemMarks::None;
  if (listing) text += ":" + Rows(d, utf8);
  return text;
}

}  // namespace internal

std::string DescribeForm(TForm& form, bool utf8) {
  std::string text =
      "form " + form.Name + " " + internal::ForPeople("\"" + form.Caption() + "\"", utf8);
  if (form.Modal()) text += " (modal)";
  if (!form.Enabled()) text += " (disabled)";
  text += "\n";
  internal::ForEachShown(form, [&](TControl& c, int depth) {
    std::string line = internal::DescribeControl(c, utf8);
    if (line.empty()) return;
    std::string indent(2 * depth, ' ');
    size_t pos = 0;
    while ((pos = line.find('\n', pos)) != std::string::npos) line.insert(++pos, indent);
    text += indent + line + "\n";
  });
  return text;
}

std::string Screen::Describe(bool utf8) const {
  std::string text = "on screen:\n";
  if (Box) {
    text += "  message box \"" + internal::ForPeople(Box->Caption, utf8) + "\": \"" +
            internal::ForPeople(Box->Text, utf8) + "\" buttons";
    // Each button of the box is listed by name, as in "[Yes] [No]".
    for (int b : Box->Buttons()) text += " [" + ButtonName(b) + "]";
    text += "\n";
  }
  if (Forms.empty()) text += "  no visible form\n";
  for (TForm* f : Forms) {
    std::string form = DescribeForm(*f, utf8);
    size_t start = 0;
    // Splits the form text at its newlines and prefixes each line with two spaces. The trailing
    // newline ends the loop, because start then passes the size.
    while (start < form.size()) {
      size_t end = form.find('\n', start);
      if (end == std::string::npos) end = form.size();
      text += "  " + form.substr(start, end - start) + "\n";
      start = end + 1;
    }
  }
  return text;
}

}  // namespace forms
