/*
 * Gives the standard controls their state changes and their part in scripted actions. Edit text,
 * check state and radio index fire their handler only on a real change, so setting the same value
 * again is silent. Each Describe fills a TDescription with a role, a summary, items and the
 * acType, acCheck or acChoose bits the control accepts. CheckAction refuses an action the control
 * cannot take and writes why, and Act then applies the action through the setters, so the change
 * handlers fire. Other action kinds are passed on to TWinControl.
 */
#include "forms/StdCtrls.h"

#include "forms/Forms.h"

namespace forms {

void TButton::Click() {
  TControl::Click();
  // After the normal click, a button with a ModalResult passes that result to its form through
  // SetModalResult.
  if (ModalResult != mrNone) {
    if (TForm* form = ParentForm()) form->SetModalResult(ModalResult);
  }
}

void TEdit::SetText(std::string text) {
  // No OnChange fires when the text is unchanged.
  if (text == text_) return;
  text_ = std::move(text);
  if (OnChange) OnChange(this);
}

TMemo::TMemo(TComponent* owner) : TWinControl(owner) {
  // Any change to Lines is reported as the memo's own OnChange, with the memo as the sender.
  Lines.OnChange = [this](TObject*) {
    if (OnChange) OnChange(this);
  };
}

void TCheckBox::SetChecked(bool checked) {
  SetState(checked ? cbChecked : cbUnchecked);
}

void TCheckBox::SetState(TCheckBoxState state) {
  // OnClick fires only on a real change of state, whether it comes from SetChecked or from Click.
  if (state == state_) return;
  state_ = state;
  if (OnClick) OnClick(this);
}

void TCheckBox::Click() {
  // A click toggles the box through SetChecked, so it fires OnClick.
  SetChecked(!Checked());
}

TRadioGroup::TRadioGroup(TComponent* owner) : TWinControl(owner) {
  Items.OnChange = [this](TObject*) {
    // When the items shrink past the chosen index, the choice is cleared without OnClick: index 4
    // with 3 items left becomes -1.
    if (itemIndex_ >= Items.Count()) itemIndex_ = -1;
    if (Items.Count() == 0) itemIndex_ = -1;
  };
}

void TRadioGroup::SetItemIndex(int index) {
  // Any index outside -1..Count-1 becomes -1, so an out-of-range set clears the choice; OnClick
  // fires only when the index changes.
  if (index < -1 || index >= Items.Count()) index = -1;
  if (index == itemIndex_) return;
  itemIndex_ = index;
  if (OnClick) OnClick(this);
}

TListBox::TListBox(TComponent* owner) : TWinControl(owner) {
  Items.OnChange = [this](TObject*) {
    // Shrinking the items past the choice clears it silently, as in the radio group.
    if (itemIndex_ >= Items.Count()) itemIndex_ = -1;
  };
}

void TListBox::SetItemIndex(int index) {
  if (index < -1 || index >= Items.Count()) index = -1;
  // Unlike ChooseItem, this sets the index with no OnClick.
  itemIndex_ = index;
}

void TListBox::ChooseItem(int index) {
  SetItemIndex(index);
  // OnClick fires even when the index is unchanged.
  if (OnClick) OnClick(this);
}

}  // namespace forms

namespace forms {

namespace {

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

// Items of a radio group or list box as a description lists them.
std::vector<TItemDescription> ListItems(const TStringList& items, int chosen) {
  std::vector<TItemDescription> list;
  list.reserve(items.Count());
  for (int i = 0; i < items.Count(); ++i) {
    TItemDescription item;
    item.Text = items[i];
    item.Current = i == chosen;
    list.push_back(std::move(item));
  }
  return list;
}

bool ItemInRange(const TControl& c, const TAction& action, int count, TRole role,
                 std::string& why) {
  // An item FindItem could not resolve arrives as -1 and is refused here, with the message naming
  // the text as it was given.
  if (action.Item >= 0 && action.Item < count) return true;
  why =
      std::string("the ") + RoleNoun(role) + " " + c.Name + " has no item \"" + action.Text + "\"";
  return false;
}

}  // namespace

TDescription TLabel::Describe() {
  TDescription d = Described(TRole::Label);
  d.Summary = Quoted(Caption());
  return d;
}

TDescription TButton::Describe() {
  TDescription d = Described(TRole::Button);
  // The summary is the caption in brackets, as in "[OK]".
  d.Summary = "[" + Caption() + "]";
  d.IsDefault = Default;
  d.IsCancel = Cancel;
  return d;
}

TDescription TEdit::Describe() {
  TDescription d = Described(TRole::Edit);
  d.Summary = Quoted(Text());
  d.ReadOnly = ReadOnly;
  // acType is offered only while the edit is editable.
  if (!ReadOnly) d.Actions |= acType;
  return d;
}

bool TEdit::CheckAction(TAction& action, std::string& why) {
  if (action.Kind != acType) return TWinControl::CheckAction(action, why);
  if (!ReadOnly) return true;
  why = "the edit " + Name + " is read-only";
  return false;
}

void TEdit::Act(const TAction& action) {
  if (action.Kind == acType) {
    SetText(action.Text);
  } else {
    TWinControl::Act(action);
  }
}

TDescription TMemo::Describe() {
  TDescription d = Described(TRole::Memo);
  d.ReadOnly = ReadOnly;
  d.Lines.reserve(Lines.Count());
  // Every line is copied, although the screen text shows only the first eight.
  for (int i = 0; i < Lines.Count(); ++i) d.Lines.push_back(Lines[i]);
  if (!ReadOnly) d.Actions |= acType;
  return d;
}

bool TMemo::CheckAction(TAction& action, std::string& why) {
  if (action.Kind != acType) return TWinControl::CheckAction(action, why);
  if (!ReadOnly) return true;
  why = "the control " + Name + " takes no typing";
  return false;
}

void TMemo::Act(const TAction& action) {
  if (action.Kind == acType) {
    SetText(action.Text);
  } else {
    TWinControl::Act(action);
  }
}

TDescription TCheckBox::Describe() {
  TDescription d = Described(TRole::CheckBox);
  d.Summary = std::string(Checked() ? "[x] " : "[ ] ") + Quoted(Caption());
  d.Checked = Checked();
  d.Actions |= acCheck;
  return d;
}

bool TCheckBox::CheckAction(TAction& action, std::string& why) {
  // Check actions always pass, and other kinds go to TWinControl.
  return action.Kind == acCheck || TWinControl::CheckAction(action, why);
}

void TCheckBox::Act(const TAction& action) {
  // Setting the check is a press when the state differs.
  if (action.Kind == acCheck && Checked() == action.Checked) return;
  // Any other action kind that reaches Act, such as a press, also toggles the box.
  Click();
}

TDescription TGroupBox::Describe() {
  TDescription d = Described(TRole::GroupBox);
  d.Summary = Quoted(Caption());
  return d;
}

TDescription TRadioGroup::Describe() {
  TDescription d = Described(TRole::RadioGroup);
  d.Summary = Quoted(Caption());
  d.Caption = Caption();
  // Value is the chosen item's text, or empty when nothing is chosen.
  d.Value = itemIndex_ >= 0 ? Items[itemIndex_] : std::string();
  d.Marks = TItemMarks::Radio;
  d.Items = ListItems(Items, itemIndex_);
  d.Actions |= acChoose;
  return d;
}

bool TRadioGroup::CheckAction(TAction& action, std::string& why) {
  if (action.Kind != acChoose) return TWinControl::CheckAction(action, why);
  return ItemInRange(*this, action, Items.Count(), TRole::RadioGroup, why);
}

void TRadioGroup::Act(const TAction& action) {
  if (action.Kind == acChoose) {
    // CheckAction has already kept Item in range; SetItemIndex fires OnClick only if the index
    // changes.
    SetItemIndex(action.Item);
  } else {
    TWinControl::Act(action);
  }
}

TDescription TListBox::Describe() {
  TDescription d = Described(TRole::ListBox);
  d.Value = itemIndex_ >= 0 ? Items[itemIndex_] : std::string();
  d.Marks = TItemMarks::List;
  d.Items = ListItems(Items, itemIndex_);
  d.Actions |= acChoose;
  return d;
}

bool TListBox::CheckAction(TAction& action, std::string& why) {
  if (action.Kind != acChoose) return TWinControl::CheckAction(action, why);
  return ItemInRange(*this, action, Items.Count(), TRole::ListBox, why);
}

void TListBox::Act(const TAction& action) {
  if (action.Kind == acChoose) {
    // ChooseItem fires OnClick even when the same item is chosen again.
    ChooseItem(action.Item);
  } else {
    TWinControl::Act(action);
  }
}

}  // namespace forms
