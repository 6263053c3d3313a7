#pragma once
// What a control shows and what a user can do with it, told by the control itself, as
// accessibility interfaces let controls describe themselves and name their actions. The agents
// read these descriptions and act through these actions; a control with a native window lets
// its peer carry the action out through the window's own messages.
#include <cstdint>
#include <string>
#include <vector>

#include "forms/Classes.h"

namespace forms {

// What kind of thing a control is for the user.
enum class TRole {
  None,  // shows nothing of its own (panels, pages, bevels): only its contents show
  Label,
  Button,
  Edit,
  Memo,
  CheckBox,
  RadioGroup,
  ListBox,
  TreeView,
  ProgressBar,
  DriveList,
  FolderList,
  GroupBox,
  Notebook,
  Image,
  Form,
};
// The word that descriptions of the screen use ("button", "radio"), and the noun of messages
// ("radio group").
const char* RoleWord(TRole role);
const char* RoleNoun(TRole role);

// What a user can do with a control (bits).
using TActions = uint32_t;
constexpr TActions acPress = 0x01;      // press (click) it; every control takes a press
constexpr TActions acType = 0x02;       // replace its text
constexpr TActions acCheck = 0x04;      // set its check (pressing it when the state differs)
constexpr TActions acChoose = 0x08;     // choose one of its items
constexpr TActions acTick = 0x10;       // press a mouse button on an item's picture
constexpr TActions acClickItem = 0x20;  // press the left mouse button on an item's text
constexpr TActions acClose = 0x40;      // close it with its close box (forms)

// How the items of a control are shown: a radio button each, a list row each, a tree of items
// with their pictures.
enum class TItemMarks { None, Radio, List, Tree };

// One item a user can choose, tick or read. Texts are in the ANSI code page.
struct TItemDescription {
  std::string Text;
  int Level = 0;         // the depth in a tree, 0 for a root
  int Picture = -1;      // the picture shown for the item (tree items in view), -1 for none
  bool Current = false;  // the chosen item, the current row, the tree's selected item
  bool Shown = true;     // false for an item under a collapsed tree item
};

// A control as it describes itself. Texts are in the ANSI code page.
struct TDescription {
  TRole Role = TRole::None;
  // What the control shows on one line after its name: "[Next >]" for a button, the quoted
  // text of a label or edit, "[x] \"caption\"" for a check box, "157x260" for an image.
  std::string Summary;
  // What the control shows as its value: its caption or text; a radio group's or list's
  // chosen item; a progress bar's position; a folder list's directory; a notebook's active
  // page; an image's size.
  std::string Value;
  std::string Caption;             // a heading of its own (a radio group's caption)
  std::vector<std::string> Lines;  // a memo's lines
  TItemMarks Marks = TItemMarks::None;
  std::vector<TItemDescription> Items;  // every item, in order (trees: depth first)
  bool Checked = false;
  bool ReadOnly = false;
  bool IsDefault = false;  // the button that Enter presses
  bool IsCancel = false;   // the button that Escape presses
  TActions Actions = acPress;
};

// One action of a user on a control.
struct TAction {
  TActions Kind = acPress;
  int Item = -1;         // acChoose, acTick, acClickItem: the index into the description's Items
  std::string Text;      // acType: the new text; acChoose: the item as the user names it
  bool Checked = false;  // acCheck: the state wanted
  TMouseButton Button = mbLeft;  // acTick
  // The focus moves to the control first (the control that had it gets its exit event); a key
  // of the form that presses its default or cancel button leaves the focus where it is.
  bool Focus = true;
  // Filled in by the control while it checks the action: the point of an item in the
  // control's own coordinates (acTick, acClickItem).
  int X = 0;
  int Y = 0;
};

}  // namespace forms
