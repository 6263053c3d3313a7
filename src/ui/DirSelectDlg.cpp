/*
 * A modal dialog for choosing a drive and a folder. The constructor builds the folder list, the
 * drive combo box and the OK and Cancel buttons, and wires their handlers. A drive chosen in the
 * combo box is passed on to the folder list by hand, so that a failure can be reported. OK copies
 * the folder list's Directory into the target edit, when there is one, and ends the dialog with
 * mrOk. Cancel ends it with mrCancel.
 */
#include "ui/DirSelectDlg.h"

#include "app/MessageBoxes.h"
#include "app/RunState.h"
#include "platform/Text.h"
#include "ui/WizardTexts.h"

namespace niv {

TDirSelectDlg::TDirSelectDlg(forms::TComponent* owner, forms::TEdit* target)
    : forms::TForm(owner), target_(target) {
  Name = "DirSelectDlg";
  SetCaption(plat::Utf8ToCp1251(texts::kDirSelectCaption));
  FormStyle = forms::fsStayOnTop;
  // The title bar has no buttons. Because Button1 is Default and Button2 is Cancel, Enter and
  // Escape reach the two click handlers.
  BorderIcons = 0;
  BorderStyle = forms::bsDialog;
  Position = forms::poScreenCenter;
  ClientWidth = 225;
  ClientHeight = 244;
  DirectoryListBox1 = Make<forms::TDirectoryListBox>("DirectoryListBox1");
  DirectoryListBox1->SetBounds(8, 8, 210, 154);
  DriveComboBox1 = Make<forms::TDriveComboBox>("DriveComboBox1");
  DriveComboBox1->SetBounds(8, 170, 210, 19);
  // Not linked to the folder list: the dialog switches drives itself, to report a failure.
  DriveComboBox1->OnChange = [this](forms::TObject*) { DriveComboBox1Change(); };
  Button1 = Make<forms::TButton>("Button1");
  Button1->SetBounds(24, 206, 81, 27);
  Button1->SetCaption("OK");
  Button1->Default = true;
  Button1->OnClick = [this](forms::TObject*) { Button1Click(); };
  Button2 = Make<forms::TButton>("Button2");
  Button2->SetBounds(120, 206, 81, 27);
  Button2->SetCaption(plat::Utf8ToCp1251(texts::kCancel));
  Button2->Cancel = true;
  Button2->OnClick = [this](forms::TObject*) { Button2Click(); };
}

void TDirSelectDlg::DriveComboBox1Change() {
  const char drive = DriveComboBox1->Drive();
  if (drive == rememberedDrive_) return;
  // This is stored before the attempt, so a drive whose switch throws is remembered as well.
  rememberedDrive_ = drive;
  try {
    DirectoryListBox1->SetDrive(drive);
  } catch (const plat::Exception&) {
    const std::string letter(1, drive);
    // The drive letter fills the message in both languages, and LangMessageBox picks which one to
    // show.
    LangMessageBox(Format(Ru(texts::kDriveError), letter), Format(En(texts::kDriveError), letter),
                   MessageCaption, 0);
  }
}

void TDirSelectDlg::Button1Click() {
  if (target_) target_->SetText(DirectoryListBox1->Directory());
  SetModalResult(forms::mrOk);
}

void TDirSelectDlg::Button2Click() {
  SetModalResult(forms::mrCancel);
}

}  // namespace niv
