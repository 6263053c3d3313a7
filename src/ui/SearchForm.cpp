/*
 * Builds the warning window with its Russian captions and switches them to English at creation
 * when the run's language is English. Both buttons only set the modal result, which ends the modal
 * showing: continue gives kSearchStopWarning when the box is ticked and kSearchGoOn otherwise, and
 * abort gives kSearchAbort.
 */
#include "ui/SearchForm.h"

#include "app/LangText.h"
#include "app/RunState.h"

namespace niv {

namespace {

// Each text is a Russian and English pair; the constructor uses the Russian one, and FormCreate
// may replace it.
constexpr TLangText kContinue{"Продолжить инсталляцию", "Continue installation"};
constexpr TLangText kAbort{"Прервать инсталляцию", "Abort installation"};
constexpr TLangText kStopWarning{"Больше не выводить это предупреждение",
                                 "To not output are more this warning"};

}  // namespace

// No caption and no title-bar buttons; the memo has no border and the form's colour, so that
// the warning reads as the window's own text.
TSearchForm::TSearchForm(forms::TComponent* owner) : forms::TForm(owner) {
  Name = "SearchForm";
  BorderStyle = forms::bsSingle;
  BorderIcons = 0;
  FormStyle = forms::fsStayOnTop;
  Position = forms::poScreenCenter;
  ClientWidth = 512;
  ClientHeight = 136;
  Memo1 = Make<forms::TMemo>("Memo1");
  Memo1->SetBounds(8, 8, 497, 57);
  Memo1->ReadOnly = true;
  Memo1->ParentColor = true;
  Memo1->TabStop = false;
  Button1 = Make<forms::TButton>("Button1");
  Button1->SetBounds(16, 72, 217, 25);
  Button1->SetCaption(Ru(kContinue));
  Button1->OnClick = [this](forms::TObject*) { Button1Click(); };
  Button2 = Make<forms::TButton>("Button2");
  Button2->SetBounds(264, 72, 233, 25);
  Button2->SetCaption(Ru(kAbort));
  Button2->OnClick = [this](forms::TObject*) { Button2Click(); };
  CheckBox1 = Make<forms::TCheckBox>("CheckBox1");
  CheckBox1->SetBounds(16, 112, 337, 17);
  CheckBox1->SetCaption(Ru(kStopWarning));
  OnCreate = [this](forms::TObject*) { FormCreate(); };
}

void TSearchForm::FormCreate() {
  // Any language other than English keeps the Russian captions from the constructor.
  if (Language != lgEnglish) return;
  Button1->SetCaption(En(kContinue));
  Button2->SetCaption(En(kAbort));
  CheckBox1->SetCaption(En(kStopWarning));
}

void TSearchForm::Button1Click() {
  // With the box ticked, continue returns 1 instead of 6, so the caller can tell "stop warning"
  // from "go on".
  SetModalResult(CheckBox1->Checked() ? kSearchStopWarning : kSearchGoOn);
}

void TSearchForm::Button2Click() {
  SetModalResult(kSearchAbort);
}

}  // namespace niv
