#pragma once
// The warning window of the search for same-named files: the text of a file found on the search
// path, and the user's choice to go on searching, to stop warning and go on with the
// installation, or to abort it. Shown modally; its result says which.
#include "forms/Forms.h"
#include "forms/StdCtrls.h"

namespace niv {

// The window's results.
constexpr int kSearchStopWarning = 1;  // "Continue installation" with the box ticked
constexpr int kSearchAbort = 2;        // "Abort installation"
constexpr int kSearchGoOn = 6;         // "Continue installation" with the box not ticked

class TSearchForm : public forms::TForm {
 public:
  explicit TSearchForm(forms::TComponent* owner);
  const char* ClassName() const override { return "TSearchForm"; }

  forms::TMemo* Memo1;  // the warning text
  forms::TButton* Button1;
  forms::TButton* Button2;
  forms::TCheckBox* CheckBox1;

  void FormCreate();  // the English texts when the run's language is English
  void Button1Click();
  void Button2Click();
};

}  // namespace niv
