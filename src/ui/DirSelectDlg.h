#pragma once
// The directory dialog: a drive and a folder of the machine. Moving in its folder list changes
// the process's current directory, as the platform's directory list does; its users put the
// current directory back afterwards.
#include "forms/FileCtrls.h"
#include "forms/Forms.h"
#include "forms/StdCtrls.h"

namespace niv {

class TDirSelectDlg : public forms::TForm {
 public:
  // target: the edit that OK fills with the chosen directory (none: the caller reads
  // DirectoryListBox1).
  TDirSelectDlg(forms::TComponent* owner, forms::TEdit* target);
  const char* ClassName() const override { return "TDirSelectDlg"; }

  forms::TDirectoryListBox* DirectoryListBox1;
  forms::TDriveComboBox* DriveComboBox1;
  forms::TButton* Button1;  // OK
  forms::TButton* Button2;  // Cancel

  // A drive chosen in the combo box: the folder list switches to it. A drive that cannot be
  // read gives one message; the list stays where it was, and choosing that drive again does
  // nothing.
  void DriveComboBox1Change();
  void Button1Click();
  void Button2Click();

 private:
  forms::TEdit* target_;
  char rememberedDrive_ = 0;  // none when the dialog is made
};

}  // namespace niv
