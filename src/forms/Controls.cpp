/*
 * Keeps each control's parent link and its parent's child list in step, answers whether a control
 * is shown and takes input by walking up the parent chain, and runs a user's action. SetParent is
 * the only code here that edits a parent's controls_ list. It also clears a form's ActiveControl
 * when that control leaves. An action goes through CheckAction, then TakeFocus, then the native
 * peer or the control's own Act. Focus changes record the new ActiveControl first and then run
 * OnExit and OnEnter.
 */
#include "forms/Controls.h"

#include <algorithm>

#include "forms/ExtCtrls.h"
#include "forms/Forms.h"

namespace forms {

TControl::~TControl() {
  // Detaching here takes the control out of its parent's child list and clears the form's focus if
  // it pointed here.
  SetParent(nullptr);
}

void TControl::SetParent(TWinControl* parent) {
  // Without this check, setting the same parent again would push a second copy into its child
  // list.
  if (parent == parent_) return;
  if (parent_) {
    auto& list = parent_->controls_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // The form is found through the old parent, before parent_ changes, so the focus it records
    // never names a control that has left it.
    if (TForm* form = parent_->ParentForm(); form && form->ActiveControl == this) {
      form->ActiveControl = nullptr;
    }
  }
  parent_ = parent;
  // Children are appended, so ControlList keeps the order in which they were attached.
  if (parent_) parent_->controls_.push_back(this);
}

TForm* TControl::ParentForm() const {
  const TControl* c = this;
  while (c) {
    // The walk starts at the control itself, so a form finds itself.
    if (auto* form = dynamic_cast<const TForm*>(c)) return const_cast<TForm*>(form);
    c = c->parent_;
  }
  return nullptr;
}

void TControl::SetBounds(int left, int top, int width, int height) {
  Left = left;
  Top = top;
  Width = width;
  Height = height;
}

// A control on page "Two" of a notebook whose active page is "One" is not showing, even when every
// flag up to the form is visible. A chain that ends without reaching a form also gives false.
bool TControl::Showing() const {
  const TControl* c = this;
  while (c) {
    if (!c->visible_) return false;
    if (dynamic_cast<const TForm*>(c)) return true;
    const TWinControl* parent = c->parent_;
    // Only a page whose parent is a notebook is checked; its name must equal ActivePage exactly.
    if (auto* page = dynamic_cast<const TPage*>(c)) {
      auto* book = dynamic_cast<const TNotebook*>(parent);
      if (book && book->ActivePage() != page->Name) return false;
    }
    c = parent;
  }
  return false;  // not on a form
}

bool TControl::TakesInput() const {
  if (!Showing()) return false;
  // Every control up the chain, the form included, must be enabled; Showing has already checked
  // visibility.
  for (const TControl* c = this; c; c = c->parent_) {
    if (!c->enabled_) return false;
  }
  return true;
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
}

TDescription TControl::Described(TRole role) const {
  TDescription d;
  d.Role = role;
  d.Value = Text();
  return d;
}

TDescription TControl::Describe() {
  return Described(TRole::None);
}

bool TControl::CheckAction(TAction& action, std::string& why) {
  if (action.Kind == acPress) return true;
  // Only acPress is accepted at this level; subclasses accept their own kinds and fall back here.
  why = "the control " + Name + " does not take that action";
  return false;
}

void TControl::Act(const TAction& action) {
  if (action.Kind == acPress) Click();
}

bool TControl::DoAction(const TAction& action, std::string& why) {
  // CheckAction gets a copy, because it may fill in fields that acting needs.
  TAction checked = action;
  if (!CheckAction(checked, why)) return false;
  // When the focus does not stay, the action is dropped but reported as done, so why stays empty.
  if (checked.Focus && !TakeFocus()) return true;
  // A peer that returns true has handled the action; otherwise the control's own Act runs.
  if (peer_ && peer_->Act(checked)) return true;
  Act(checked);
  return true;
}

namespace {
struct RoleNames {
  TRole role;
  const char* word;
  const char* noun;
};
constexpr RoleNames kRoleNames[] = {
    {TRole::None, "", "control"},
    {TRole::Label, "label", "label"},
    {TRole::Button, "button", "button"},
    {TRole::Edit, "edit", "edit"},
    {TRole::Memo, "memo", "memo"},
    {TRole::CheckBox, "check", "check box"},
    {TRole::RadioGroup, "radio", "radio group"},
    {TRole::ListBox, "list", "list"},
    {TRole::TreeView, "tree", "tree"},
    {TRole::ProgressBar, "progress", "progress bar"},
    {TRole::DriveList, "drives", "drive list"},
    {TRole::FolderList, "folders", "folder list"},
    {TRole::GroupBox, "group", "group box"},
    {TRole::Notebook, "notebook", "notebook"},
    {TRole::Image, "image", "image"},
    {TRole::Form, "form", "form"},
};
}  // namespace

// A role missing from the table gets the same word as None.
const char* RoleWord(TRole role) {
  for (const RoleNames& r : kRoleNames) {
    if (r.role == role) return r.word;
  }
  return "";
}

const char* RoleNoun(TRole role) {
  for (const RoleNames& r : kRoleNames) {
    if (r.role == role) return r.noun;
  }
  return "control";
}

TWinControl::~TWinControl() {
  // Children that outlive their parent (owned elsewhere) lose it.
  auto children = controls_;
  // The loop runs over a copy, because each SetParent call erases that child from controls_.
  for (TControl* child : children) child->SetParent(nullptr);
}

bool TWinControl::TakeFocus() {
  // A control that cannot take the focus lets the action go ahead without moving it.
  if (!CanFocus()) return true;
  SetFocus();
  return Focused();
}

// ActiveControl is set before OnExit runs, so the exit handler already sees the new control as
// focused.
void TWinControl::SetFocus() {
  if (!CanFocus()) {
    throw EInvalidOperation("Cannot focus a disabled or invisible window");
  }
  TForm* form = ParentForm();
  // Without a form there is nowhere to record the focus. A control that already has it gets no
  // events.
  if (!form || form->ActiveControl == this) return;
  TWinControl* previous = form->ActiveControl;
  form->ActiveControl = this;
  // The peer is told of the focus; the value it returns is not used.
  if (Peer()) Peer()->Focused();
  if (previous && previous->OnExit) previous->OnExit(previous);
  // An exit handler may have moved the focus elsewhere (back to itself, say).
  if (form->ActiveControl != this) return;
  if (OnEnter) OnEnter(this);
}

bool TWinControl::Focused() const {
  TForm* form = ParentForm();
  return form && form->ActiveControl == this;
}

}  // namespace forms
