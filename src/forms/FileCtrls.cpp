/*
 * Wraps the platform's drive table and directory calls in two list controls. The drive combo box
 * turns the logical drive bitmask into one item per drive, and passes a new drive to its linked
 * directory list. The directory list box builds its rows from directory_: the root, then each
 * folder of the path, then the sorted subfolders. treeRows_ marks where the path rows end.
 * SetDirectory changes the process's current directory first, then reads it back and refills the
 * rows.
 */
#include "forms/FileCtrls.h"

#include <algorithm>
#include <cctype>

#include "platform/Files.h"
#include "platform/Text.h"

namespace forms {

namespace {

char Lower(char c) {
  // The cast to unsigned char keeps tolower defined for characters above 127.
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool IsDrive(char letter) {
  // 'C' gives bit 2 of the drive mask. Characters outside a to z fall out of the range check and
  // count as no drive.
  int bit = Lower(letter) - 'a';
  return bit >= 0 && bit < 26 && (plat::LogicalDrives() >> bit) & 1;
}

std::string Root(char letter) {
  // 'c' gives "C:\".
  return std::string(1, static_cast<char>(std::toupper(letter))) + ":\\";
}

}  // namespace

TDriveComboBox::TDriveComboBox(TComponent* owner) : TWinControl(owner) {
  UpdateDrives();
  std::string current = plat::GetCurrentDir();
  // An empty current directory or one starting with a backslash leaves no drive.
  drive_ = current.empty() || current[0] == '\\' ? 0 : Lower(current[0]);
}

void TDriveComboBox::UpdateDrives() {
  Items.Clear();
  uint32_t drives = plat::LogicalDrives();
  // Bit 0 is drive a, bit 25 drive z.
  for (int bit = 0; bit < 26; ++bit) {
    if (!((drives >> bit) & 1)) continue;
    char letter = static_cast<char>('a' + bit);
    std::string item = std::string(1, letter) + ":";
    std::string label;
    uint32_t serial = 0;
    uint32_t type = plat::DriveType(Root(letter));
    // Removable and CD drives are not asked for their label (there may be no disk).
    if (type != plat::DRIVE_REMOVABLE && type != plat::DRIVE_CDROM &&
        plat::VolumeInformation(Root(letter), label, serial) && !label.empty()) {
      // A fixed drive labelled SYSTEM gives "c: [SYSTEM]"; with no label the item is just "c:".
      item += " [" + label + "]";
    }
    Items.Add(item);
  }
}

std::string TDriveComboBox::Text() const {
  if (!drive_) return {};
  for (int i = 0; i < Items.Count(); ++i) {
    // Items start with the lower-case letter, which matches the lower-case drive_.
    if (!Items[i].empty() && Items[i][0] == drive_) return Items[i];
  }
  // When the drive is not among the items, a bare "x:" form is built instead.
  return std::string(1, drive_) + ":";
}

void TDriveComboBox::SetDrive(char letter) {
  letter = Lower(letter);
  // Upper-case letters are folded first, so 'C' and 'c' are the same choice.
  if (letter == drive_ || !IsDrive(letter)) return;
  drive_ = letter;
  // The linked list switches drives before OnChange runs.
  if (DirList) DirList->SetDrive(letter);
  if (OnChange) OnChange(this);
}

TDirectoryListBox::TDirectoryListBox(TComponent* owner) : TWinControl(owner) {
  directory_ = plat::GetCurrentDir();
  Fill();
}

char TDirectoryListBox::Drive() const {
  // A path without a drive letter, such as a network path, gives 0.
  return directory_.size() >= 2 && directory_[1] == ':' ? Lower(directory_[0]) : 0;
}

void TDirectoryListBox::SetDirectory(std::string_view path) {
  // On failure the error code becomes EInOutError's text, and directory_ and the rows stay as they
  // were.
  if (!plat::SetCurrentDir(path)) {
    uint32_t code = plat::LastError();
    throw EInOutError(plat::SysErrorMessage(code));
  }
  std::string now = plat::GetCurrentDir();
  // Only a change in more than ASCII case runs OnChange, but the rows are refilled either way.
  bool changed = !plat::AsciiSameText(now, directory_);
  directory_ = now;
  Fill();
  if (changed && OnChange) OnChange(this);
}

void TDirectoryListBox::SetDrive(char letter) {
  // Staying on the same drive does nothing, even from a subfolder; a new drive goes to its root.
  if (Lower(letter) == Drive()) return;
  if (!IsDrive(letter)) throw EInOutError(plat::SysErrorMessage(plat::ERROR_PATH_NOT_FOUND));
  SetDirectory(Root(letter));
}

void TDirectoryListBox::Fill() {
  Items.Clear();
  std::vector<std::string> parts;
  std::string root;
  // "C:\Work\Src" gives the rows "c:\", "Work" and "Src", so treeRows_ is 3 and itemIndex_ is 2.
  // Empty pieces from doubled backslashes are skipped.
  if (directory_.size() >= 2 && directory_[1] == ':') {
    root = std::string(1, Lower(directory_[0])) + ":\\";
    // Starting at min(3, size) also handles a bare "c:", which leaves nothing after the root.
    std::string rest = directory_.substr(std::min<size_t>(3, directory_.size()));
    size_t start = 0;
    while (start < rest.size()) {
      size_t end = rest.find('\\', start);
      if (end == std::string::npos) end = rest.size();
      if (end > start) parts.push_back(rest.substr(start, end - start));
      start = end + 1;
    }
  } else {
    root = directory_;
  }
  Items.Add(root);
  for (auto& p : parts) Items.Add(p);
  treeRows_ = Items.Count();
  itemIndex_ = treeRows_ - 1;

  std::vector<std::string> subfolders;
  plat::TSearchRec rec;
  std::string mask =
      directory_ + (directory_.empty() || directory_.back() == '\\' ? "" : "\\") + "*.*";
  if (plat::FindFirst(mask, plat::faDirectory | plat::faHidden | plat::faSysFile, rec) == 0) {
    do {
      // Hidden and system folders are searched too; the "." and ".." entries are left out.
      if ((rec.Attr & plat::faDirectory) && rec.Name != "." && rec.Name != "..") {
        subfolders.push_back(rec.Name);
      }
    } while (plat::FindNext(rec) == 0);
    plat::FindClose(rec);
  }
  std::sort(subfolders.begin(), subfolders.end(), [](const std::string& a, const std::string& b) {
    return plat::AnsiCompareText(a, b) < 0;
  });
  for (auto& s : subfolders) Items.Add(s);
}

std::string TDirectoryListBox::GetItemPath(int index) const {
  if (index < 0 || index >= Items.Count()) return {};
  // A path row joins the rows from the root down to it: with the rows above, row 1 gives
  // "c:\Work". Row 0 alone becomes "C:\".
  if (index < treeRows_) {
    std::string path = Items[0];
    for (int i = 1; i <= index; ++i) {
      if (path.back() != '\\') path += '\\';
      path += Items[i];
    }
    if (path.size() == 3 && path[1] == ':') path[0] = static_cast<char>(std::toupper(path[0]));
    return path;
  }
  // A subfolder row is the current directory with the row's name appended.
  std::string path = directory_;
  if (path.back() != '\\') path += '\\';
  return path + Items[index];
}

void TDirectoryListBox::OpenItem(int index) {
  std::string path = GetItemPath(index);
  // An out-of-range index gives an empty path and changes nothing.
  if (!path.empty()) SetDirectory(path);
}

void TDirectoryListBox::Update() {
  directory_ = plat::GetCurrentDir();
  Fill();
}

TDescription TDriveComboBox::Describe() {
  TDescription d = Described(TRole::DriveList);
  d.Summary = "\"" + Text() + "\"";
  d.Marks = TItemMarks::List;
  d.Actions |= acChoose;
  for (int i = 0; i < Items.Count(); ++i) {
    TItemDescription item;
    item.Text = Items[i];
    item.Current = !Items[i].empty() && Items[i][0] == drive_;
    d.Items.push_back(std::move(item));
  }
  return d;
}

bool TDriveComboBox::CheckAction(TAction& action, std::string& why) {
  return action.Kind == acChoose || TWinControl::CheckAction(action, why);
}

void TDriveComboBox::Act(const TAction& action) {
  if (action.Kind == acChoose) {
    // Empty text passes 0, which IsDrive rejects, so nothing changes.
    SetDrive(action.Text.empty() ? 0 : action.Text[0]);
  } else {
    TWinControl::Act(action);
  }
}

TDescription TDirectoryListBox::Describe() {
  TDescription d = Described(TRole::FolderList);
  d.Summary = "\"" + directory_ + "\"";
  d.Value = directory_;
  d.Marks = TItemMarks::List;
  d.Actions |= acChoose;
  for (int i = 0; i < Items.Count(); ++i) {
    TItemDescription item;
    item.Text = Items[i];
    item.Current = i == itemIndex_;
    d.Items.push_back(std::move(item));
  }
  return d;
}

bool TDirectoryListBox::CheckAction(TAction& action, std::string& why) {
  return action.Kind == acChoose || TWinControl::CheckAction(action, why);
}

void TDirectoryListBox::Act(const TAction& action) {
  if (action.Kind != acChoose) {
    TWinControl::Act(action);
  } else if (action.Item >= 0 && action.Item < Items.Count()) {
    OpenItem(action.Item);
  } else {
    SetDirectory(action.Text);
  }
}

}  // namespace forms
