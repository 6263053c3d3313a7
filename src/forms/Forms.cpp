/*
 * Runs a form's lifetime with the global Application: registering at construction, once-only
 * create and destroy events, show and hide events, closing, and modal showing. Close and the
 * ShowModal loop run the same sequence: OnCloseQuery, then OnClose, then the close action. Inside
 * a modal loop, Close only sets a result, and the loop's predicate then decides whether the form
 * closes. Release defers destruction through Application->Post. PressDefault and PressCancel
 * search the control tree for a button to press.
 */
#include "forms/Forms.h"

#include "forms/Application.h"
#include "forms/StdCtrls.h"

namespace forms {

TForm::TForm(TComponent* owner) : TWinControl(owner) {
  // Forms start hidden, and Show or ShowModal makes them visible.
  SetVisible(false);
  if (Application) Application->AddForm(this);
}

TForm::~TForm() {
  // The flag in DoDestroy keeps OnDestroy to one run when a subclass destructor has already called
  // it.
  DoDestroy();
  if (Application) Application->RemoveForm(this);
}

void TForm::DoCreate() {
  if (created_) return;
  created_ = true;
  if (OnCreate) OnCreate(this);
}

void TForm::DoDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  if (OnDestroy) OnDestroy(this);
}

void TForm::SetVisible(bool visible) {
  bool was = Visible();
  TWinControl::SetVisible(visible);
  // FormShown runs on every show, even of a visible form; OnShow and OnHide run only on a change.
  if (visible && Application) Application->FormShown(this);
  if (visible == was) return;
  if (visible && OnShow) OnShow(this);
  if (!visible && OnHide) OnHide(this);
}

void TForm::Close() {
  if (Modal()) {
    // The modal loop runs the close handlers (and may refuse) once it sees the result.
    modalResult_ = mrCancel;
    return;
  }
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  if (!canClose) return;
  TCloseAction action = caHide;
  if (OnClose) OnClose(this, action);
  if (action == caNone) return;
  // The main form is hidden and the application ends, whatever action OnClose chose.
  if (Application && Application->MainForm == this) {
    Hide();
    Application->Terminate();
    return;
  }
  Hide();
  // Release destroys only forms the application owns.
  if (action == caFree) Release();
}

int TForm::ShowModal() {
  if (Modal()) throw EInvalidOperation("Cannot make a visible window modal");
  modalResult_ = mrNone;
  Show();
  ++modalLevel_;
  // The guard lowers modalLevel_ even when the loop throws.
  struct Leave {
    TForm* form;
    ~Leave() { --form->modalLevel_; }
  } leave{this};
  // Returning true ends the loop. A terminated application, or a form hidden with no result, ends
  // it with mrCancel.
  Application->ModalLoop(this, [this] {
    if (Application->Terminated()) {
      modalResult_ = mrCancel;
      return true;
    }
    if (!Visible() && modalResult_ == mrNone) modalResult_ = mrCancel;
    if (modalResult_ == mrNone) return false;
    // The result closes the form unless its close handlers refuse.
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(this, canClose);
    TCloseAction action = caHide;
    if (canClose && OnClose) OnClose(this, action);
    // OnClose is skipped when OnCloseQuery refused. A refusal clears the result and keeps the loop
    // running.
    if (!canClose || action == caNone) {
      modalResult_ = mrNone;
      return false;
    }
    return true;
  });
  Hide();
  return modalResult_;
}

void TForm::Release() {
  Hide();
  if (Application && Owner() == Application) {
    TForm* self = this;
    // The form is destroyed later from the loop, not while its own code may still be running.
    Application->Post([self] { Application->DestroyComponent(self); });
  }
}

namespace {
TButton* FindButton(TWinControl& parent, bool wantDefault) {
  // The search goes depth-first in child order and returns the first matching button that takes
  // input.
  for (TControl* c : parent.ControlList()) {
    if (auto* b = dynamic_cast<TButton*>(c)) {
      if ((wantDefault ? b->Default : b->Cancel) && b->TakesInput()) return b;
    }
    if (auto* w = dynamic_cast<TWinControl*>(c)) {
      if (TButton* b = FindButton(*w, wantDefault)) return b;
    }
  }
  return nullptr;
}

// A key of the form presses the button where the focus is not moved.
bool PressKeyButton(TButton* b) {
  if (!b) return false;
  TAction press;
  // Focus is false so the key leaves the focus where it is; DoAction's result is not used.
  press.Focus = false;
  std::string why;
  b->DoAction(press, why);
  return true;
}

}  // namespace

bool TForm::PressDefault() {
  return PressKeyButton(FindButton(*this, true));
}

bool TForm::PressCancel() {
  return PressKeyButton(FindButton(*this, false));
}

TDescription TForm::Describe() {
  TDescription d = Described(TRole::Form);
  d.Summary = "\"" + Caption() + "\"";
  d.Actions |= acClose;
  return d;
}

bool TForm::CheckAction(TAction& action, std::string& why) {
  return action.Kind == acClose || TWinControl::CheckAction(action, why);
}

void TForm::Act(const TAction& action) {
  // acClose goes through Close, with its handlers, in or out of a modal loop.
  if (action.Kind == acClose) {
    Close();
  } else {
    TWinControl::Act(action);
  }
}

}  // namespace forms
