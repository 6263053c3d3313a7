// The peers of forms and controls on Windows: each keeps its native window in step with the
// framework's control (Sync) and turns the window's messages into the control's input, so that
// they reach the same handlers as the sim's input does. Forms and containers are windows of our
// own class, which paint their windowless children (labels, images, bevels), so that a
// transparent label shows the picture under it; the rest are the system's common controls.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "forms/Application.h"
#include "forms/ExtCtrls.h"
#include "forms/FileCtrls.h"
#include "forms/Forms.h"
#include "forms/MessageBox.h"
#include "forms/StdCtrls.h"
#include "forms/win32/NativeWindows.h"
#include "platform/Text.h"

namespace forms::internal::native {

namespace {
// Shared by every peer and by the radio buttons that SyncRadio creates. Each new child window
// takes the next value, starting at 100, so the identifiers of a parent's children stay distinct.
int nextId = 100;  // the controls' WM_COMMAND identifiers
}  // namespace

// Converts in two steps. Code page 1251 goes to UTF-8 through the platform helpers, then UTF-8
// goes to UTF-16. The first MultiByteToWideChar call measures the length and the second fills a
// string of exactly that size, so no terminator is stored.
std::wstring Wide(const std::string& ansi) {
  const std::string utf8 = plat::Cp1251ToUtf8(ansi);
  // A zero-length input would make the measuring call return 0, so it is answered here.
  if (utf8.empty()) return {};
  const int n =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(n, L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

// The reverse of Wide: UTF-16 to UTF-8 by measuring and then filling, then UTF-8 to code page 1251
// through the platform helper.
std::string Ansi(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
  std::string utf8(n, '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n,
                        nullptr, nullptr);
  return plat::Utf8ToCp1251(utf8);
}

// GetWindowTextLengthW counts no terminator, but GetWindowTextW needs room for one. For a window
// showing "abc", n is 3, the buffer holds 4, and the result is cut back to 3 characters.
std::wstring WindowText(HWND hwnd) {
  const int n = ::GetWindowTextLengthW(hwnd);
  std::wstring text(n + 1, L'\0');
  ::GetWindowTextW(hwnd, text.data(), n + 1);
  text.resize(n);
  return text;
}

// A negative colour names a system colour, whose low byte is passed to GetSysColor as the index.
// Any other value is already a COLORREF.
COLORREF ToColorRef(TColor color) {
  if (color < 0) return ::GetSysColor(color & 0xFF);
  return static_cast<COLORREF>(color);
}

// The map is allocated once and never released, so the handles it holds stay valid for the whole
// run and many windows can share them. The key joins face, height and the three style flags. For
// example, a bold, upright, not underlined Tahoma of height -11 gives "Tahoma/-11/100".
HFONT FontOf(const TFont& font) {
  static std::map<std::string, HFONT>* fonts = new std::map<std::string, HFONT>;
  // The texts are code page 1251: the Cyrillic character set always.
  const std::string face = font.Name == "MS Sans Serif" ? "Tahoma" : font.Name;
  const std::string key = face + "/" + std::to_string(font.Height) + "/" +
                          std::to_string(font.Bold) + std::to_string(font.Italic) +
                          std::to_string(font.Underline);
  auto it = fonts->find(key);
  if (it != fonts->end()) return it->second;
  HFONT handle =
      ::CreateFontW(font.Height, 0, 0, 0, font.Bold ? FW_BOLD : FW_NORMAL, font.Italic,
                    font.Underline, 0, RUSSIAN_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, DEFAULT_PITCH, Wide(face).c_str());
  (*fonts)[key] = handle;
  return handle;
}

// A single slot shared by every peer, holding at most one exception at a time.
std::exception_ptr& Pending() {
  static std::exception_ptr pending;
  return pending;
}

// Application->Guarded gets the handler's exception first; only what escapes it is caught here.
// The first escaped exception is kept, and later ones are dropped until RethrowPending empties the
// slot.
void RunHandler(TObject* sender, const std::function<void()>& fn) {
  try {
    Application->Guarded(sender, fn);
  } catch (...) {
    if (!Pending()) Pending() = std::current_exception();
  }
}

// The slot is emptied before rethrowing, so a later call does not throw the same exception again.
// With nothing pending, the call returns normally.
void RethrowPending() {
  if (!Pending()) return;
  std::exception_ptr e = Pending();
  Pending() = nullptr;
  std::rethrow_exception(e);
}

namespace {

// ---- Bitmaps of the framework's pictures -----------------------------------------------------

const BITMAPINFO* BmpInfo(const std::string& bytes, const void*& bits) {
  // A BMP starts with a 14-byte file header and a 40-byte info header, hence the 54-byte minimum
  // and the "BM" check. Bytes 10 to 13 hold the offset of the pixels; memcpy reads them whatever
  // their alignment.
  if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return nullptr;
  uint32_t offset = 0;
  std::memcpy(&offset, bytes.data() + 10, 4);
  // The pointers returned point into the caller's string, so they are valid only while that string
  // lives. The info header starts at byte 14.
  if (offset >= bytes.size()) return nullptr;
  bits = bytes.data() + offset;
  return reinterpret_cast<const BITMAPINFO*>(bytes.data() + 14);
}

// Draws from the rect's top-left corner. When stretched, the whole w-by-h source fills the rect;
// otherwise it keeps its own size and may fall short of the rect or run past it. COLORONCOLOR
// drops the removed rows and columns instead of blending them.
void DrawPicture(HDC dc, const TBitmap& picture, const RECT& r, bool stretch) {
  const void* bits = nullptr;
  const BITMAPINFO* info = BmpInfo(picture.Bytes(), bits);
  if (!info) return;
  const int w = picture.Width();
  const int h = picture.Height();
  const int dw = stretch ? r.right - r.left : w;
  const int dh = stretch ? r.bottom - r.top : h;
  ::SetStretchBltMode(dc, COLORONCOLOR);
  ::StretchDIBits(dc, r.left, r.top, dw, dh, 0, 0, w, h, bits, info, DIB_RGB_COLORS, SRCCOPY);
}

// Builds a screen-compatible bitmap from the BMP's header and pixels. The caller owns the result
// and must delete it. Bytes that are not a BMP give null.
HBITMAP MakeBitmap(const TBitmap& picture) {
  const void* bits = nullptr;
  const BITMAPINFO* info = BmpInfo(picture.Bytes(), bits);
  if (!info) return nullptr;
  HDC screen = ::GetDC(nullptr);
  HBITMAP bitmap = ::CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT, bits, info, DIB_RGB_COLORS);
  ::ReleaseDC(nullptr, screen);
  return bitmap;
}

}  // namespace

// ---- Peers -----------------------------------------------------------------------------------

WinPeer* PeerOf(HWND hwnd) {
  // Create stores the peer as a window property. Windows without that property, such as a radio
  // group's buttons, give null.
  return hwnd ? static_cast<WinPeer*>(::GetPropW(hwnd, kPeerProp)) : nullptr;
}

// Any control that is not windowed gets no window of its own. Its parent's Paint draws it and its
// ClickAt takes its clicks.
bool IsGraphic(const TControl& c) {
  return dynamic_cast<const TWinControl*>(&c) == nullptr;
}

// Aligned controls ignore Left and Top, and each is placed alone against the whole client area;
// aligned siblings are not stacked. For example, alBottom with a client 300 high and Height 40
// gives top 260 and bottom 300. Without a parent the client is empty, so aligned controls get zero
// width or height.
RECT Bounds(const TControl& c, HWND parent) {
  RECT client{};
  if (parent) ::GetClientRect(parent, &client);
  const int pw = client.right;
  const int ph = client.bottom;
  // A notebook's pages have no bounds of their own: each covers the notebook.
  if (dynamic_cast<const TPage*>(&c)) return RECT{0, 0, pw, ph};
  switch (c.Align) {
    case alClient:
      return RECT{0, 0, pw, ph};
    case alTop:
      return RECT{0, 0, pw, c.Height};
    case alBottom:
      return RECT{0, ph - c.Height, pw, ph};
    case alLeft:
      return RECT{0, 0, c.Width, ph};
    case alRight:
      return RECT{pw - c.Width, 0, pw, ph};
    default:
      return RECT{c.Left, c.Top, c.Left + c.Width, c.Top + c.Height};
  }
}

// The first dynamic_cast that succeeds decides the kind, so order matters where classes derive
// from one another. Anything unmatched becomes a Container of our own window class.
Kind KindOf(TControl& c) {
  if (dynamic_cast<TButton*>(&c)) return Kind::Button;
  if (dynamic_cast<TEdit*>(&c)) return Kind::Edit;
  if (dynamic_cast<TMemo*>(&c)) return Kind::Memo;
  if (dynamic_cast<TCheckBox*>(&c)) return Kind::Check;
  if (dynamic_cast<TRadioGroup*>(&c)) return Kind::Radio;
  if (dynamic_cast<TListBox*>(&c)) return Kind::List;
  if (dynamic_cast<TTreeView*>(&c)) return Kind::Tree;
  if (dynamic_cast<TProgressBar*>(&c)) return Kind::Progress;
  if (dynamic_cast<TDriveComboBox*>(&c)) return Kind::Drives;
  if (dynamic_cast<TDirectoryListBox*>(&c)) return Kind::Folders;
  return Kind::Container;  // panels, pages, notebooks, group boxes
}

// The id becomes the child window's control identifier, which WM_COMMAND and DM_GETDEFID carry.
WinPeer::WinPeer(TControl& control, Kind kind) : control_(control), kind_(kind), id_(nextId++) {}

// Picks the window class and styles from the kind, creates the window, then binds it to this peer
// with the property PeerOf reads. Sync, Paint and Act need a successful Create first. Returns
// false if no window could be made.
bool WinPeer::Create(HWND parent) {
  const std::wstring caption = Wide(control_.Caption());
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
  DWORD exStyle = 0;
  const wchar_t* cls = kWindowClass;
  HWND owner = parent;
  switch (kind_) {
    case Kind::Form: {
      auto& form = static_cast<TForm&>(control_);
      // Forms get no WS_CHILD: they are top-level windows whose owner is parent, which may be
      // null.
      style = WS_CLIPCHILDREN;
      if (form.BorderStyle == bsNone) {
        style |= WS_POPUP;
      } else {
        style |= WS_CAPTION | WS_BORDER;
        if (form.BorderStyle == bsSizeable) style |= WS_THICKFRAME;
        if (form.BorderStyle == bsDialog) exStyle |= WS_EX_DLGMODALFRAME;
      }
      if (form.BorderIcons & biSystemMenu) style |= WS_SYSMENU;
      // A minimize box shows only with a system menu, so it adds WS_SYSMENU as well.
      if (form.BorderIcons & biMinimize) style |= WS_MINIMIZEBOX | WS_SYSMENU;
      if (form.BorderIcons & biMaximize) style |= WS_MAXIMIZEBOX;
      if (form.FormStyle == fsStayOnTop) exStyle |= WS_EX_TOPMOST;
      exStyle |= WS_EX_CONTROLPARENT;
      break;
    }
    case Kind::Container:
    case Kind::Radio:
      style |= WS_CLIPCHILDREN;
      exStyle |= WS_EX_CONTROLPARENT;
      break;
    case Kind::Button:
      cls = L"BUTTON";
      style |= WS_TABSTOP | (static_cast<TButton&>(control_).Default ? BS_DEFPUSHBUTTON : 0);
      break;
    case Kind::Check:
      cls = L"BUTTON";
      style |= WS_TABSTOP | BS_CHECKBOX;
      break;
    case Kind::Edit:
      cls = L"EDIT";
      style |=
          WS_TABSTOP | ES_AUTOHSCROLL | (static_cast<TEdit&>(control_).ReadOnly ? ES_READONLY : 0);
      exStyle |= WS_EX_CLIENTEDGE;
      break;
    case Kind::Memo: {
      auto& memo = static_cast<TMemo&>(control_);
      cls = L"EDIT";
      style |= ES_MULTILINE | ES_AUTOVSCROLL | (memo.ReadOnly ? ES_READONLY : 0) |
               (memo.TabStop ? WS_TABSTOP : 0);
      if (memo.ScrollBars == ssVertical || memo.ScrollBars == ssBoth) style |= WS_VSCROLL;
      if (memo.ScrollBars == ssHorizontal || memo.ScrollBars == ssBoth)
        style |= WS_HSCROLL | ES_AUTOHSCROLL;
      if (!memo.ParentColor) exStyle |= WS_EX_CLIENTEDGE;
      break;
    }
    case Kind::List:
    case Kind::Folders:
      cls = L"LISTBOX";
      style |= WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
      exStyle |= WS_EX_CLIENTEDGE;
      break;
    case Kind::Drives:
      cls = L"COMBOBOX";
      style |= WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
      break;
    case Kind::Tree:
      cls = WC_TREEVIEWW;
      style |= WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;
      exStyle |= WS_EX_CLIENTEDGE;
      break;
    case Kind::Progress:
      cls = PROGRESS_CLASSW;
      if (static_cast<TProgressBar&>(control_).Smooth) style |= PBS_SMOOTH;
      break;
  }
  // Forms start at the default place with a 100-by-100 size. The first Sync after the form becomes
  // visible sets their real size and position.
  if (kind_ == Kind::Form) {
    hwnd_ = ::CreateWindowExW(exStyle, cls, caption.c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                              100, 100, owner, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  } else {
    const RECT r = Bounds(control_, parent);
    // An edit starts empty; Sync then puts the framework's text in and records it in text_.
    hwnd_ = ::CreateWindowExW(exStyle, cls, kind_ == Kind::Edit ? L"" : caption.c_str(), style,
                              r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                              reinterpret_cast<HMENU>(static_cast<intptr_t>(id_)),
                              ::GetModuleHandleW(nullptr), nullptr);
  }
  if (!hwnd_) return false;
  ::SetPropW(hwnd_, kPeerProp, this);
  ::SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(control_.Font)), FALSE);
  // Subclassing lets TreeProc see mouse presses before the tree view handles them.
  if (kind_ == Kind::Tree) {
    ::SetWindowSubclass(hwnd_, TreeProc, 1, 0);
    ::SendMessageW(hwnd_, TVM_SETINDENT, static_cast<TTreeView&>(control_).Indent, 0);
  }
  // The range 0 to 100 lets Sync send Position unchanged.
  if (kind_ == Kind::Progress) ::SendMessageW(hwnd_, PBM_SETRANGE32, 0, 100);
  return true;
}

// Gathers, as one string, everything Paint draws, so Sync can repaint only when it changes. A form
// captioned Main with one visible label "Name" at 8,8, 40 by 13, gives
// "Main|colour|LabelName:1:Name:8,8,40,13". Pictures enter by the address and size of their bytes.
std::string WinPeer::GraphicState() {
  // Everything that the window paints for its windowless children, and its own caption.
  std::string state = control_.Caption() + "|" + std::to_string(control_.Color);
  auto* parent = dynamic_cast<TWinControl*>(&control_);
  if (!parent) return state;
  for (TControl* c : parent->ControlList()) {
    if (!IsGraphic(*c)) continue;
    state += "|" + c->Name + ":" + std::to_string(c->Showing()) + ":" + c->Caption() + ":" +
             std::to_string(c->Left) + "," + std::to_string(c->Top) + "," +
             std::to_string(c->Width) + "," + std::to_string(c->Height);
    if (auto* image = dynamic_cast<TImage*>(c)) {
      state += ":" + std::to_string(reinterpret_cast<uintptr_t>(image->Picture.Bytes().data())) +
               "/" + std::to_string(image->Picture.Bytes().size());
    }
  }
  return state;
}

// Copies the framework's state to the window. Each part is compared with what was last sent
// (bounds_, text_, checked_, position_, graphics_), so unchanged parts send no messages. While
// syncing is set, Command and Notify ignore the notifications these messages raise, so they do not
// come back as user input.
void WinPeer::Sync(HWND parent) {
  syncing = true;
  // The guard clears syncing on every way out, including an exception thrown from the framework's
  // getters.
  struct Done {
    WinPeer* peer;
    ~Done() { peer->syncing = false; }
  } done{this};
  // Bounds.
  if (kind_ == Kind::Form) {
    auto& form = static_cast<TForm&>(control_);
    // Only the first Sync after the form becomes visible places and sizes it. Later changes to the
    // framework's Left, Top or size do not move the window.
    if (!shownOnce_ && form.Visible()) {
      // AdjustWindowRectEx grows the client size by the frame and caption of this style. A client
      // size of 0 falls back to Width or Height, which is then also treated as a client size.
      RECT r{0, 0, form.ClientWidth > 0 ? form.ClientWidth : form.Width,
             form.ClientHeight > 0 ? form.ClientHeight : form.Height};
      ::AdjustWindowRectEx(&r, static_cast<DWORD>(::GetWindowLongPtrW(hwnd_, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(::GetWindowLongPtrW(hwnd_, GWL_EXSTYLE)));
      const int w = r.right - r.left;
      const int h = r.bottom - r.top;
      int x = form.Left;
      int y = form.Top;
      // Both centred positions use the primary screen. A window 400 wide on a screen 1920 wide
      // gets x = 760.
      if (form.Position == poScreenCenter || form.Position == poDesktopCenter) {
        x = (::GetSystemMetrics(SM_CXSCREEN) - w) / 2;
        y = (::GetSystemMetrics(SM_CYSCREEN) - h) / 2;
      }
      ::SetWindowPos(hwnd_, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
      shownOnce_ = true;  // from now on the person may move it
    }
  } else {
    const RECT r = Bounds(control_, parent);
    // bounds_ starts at all -1, so the first Sync always places the window.
    if (!EqualRect(&r, &bounds_)) {
      bounds_ = r;
      ::MoveWindow(hwnd_, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    }
  }
  // Texts and state.
  switch (kind_) {
    case Kind::Form:
    case Kind::Button:
    case Kind::Check:
      if (control_.Caption() != text_) {
        text_ = control_.Caption();
        ::SetWindowTextW(hwnd_, Wide(text_).c_str());
      }
      if (kind_ == Kind::Check) {
        // checked_ starts at -2, so the first Sync always sets the check.
        const int checked = static_cast<TCheckBox&>(control_).Checked() ? 1 : 0;
        if (checked != checked_) {
          checked_ = checked;
          ::SendMessageW(hwnd_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
        }
      }
      if (kind_ == Kind::Button) {
        // Sent on every Sync, with FALSE so the message itself does not redraw the button.
        const bool isDefault = static_cast<TButton&>(control_).Default;
        ::SendMessageW(hwnd_, BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, FALSE);
      }
      break;
    case Kind::Edit:
    case Kind::Memo: {
      // text_ is the last text both sides agreed on. Command sets it from typed input, so the
      // person's edits are not written back. Reading the window first leaves it untouched when it
      // already shows the text.
      const std::string text = control_.Text();
      if (text != text_) {
        text_ = text;
        if (Ansi(WindowText(hwnd_)) != text) ::SetWindowTextW(hwnd_, Wide(text).c_str());
      }
      break;
    }
    case Kind::Radio:
      SyncRadio();
      break;
    case Kind::List: {
      auto& list = static_cast<TListBox&>(control_);
      SyncListBox(list.Items, list.ItemIndex());
      break;
    }
    case Kind::Folders: {
      auto& folders = static_cast<TDirectoryListBox&>(control_);
      SyncListBox(folders.Items, folders.ItemIndex());
      break;
    }
    case Kind::Drives: {
      auto& drives = static_cast<TDriveComboBox&>(control_);
      std::vector<std::string> items;
      int current = -1;
      for (int i = 0; i < drives.Items.Count(); ++i) {
        items.push_back(drives.Items[i]);
        // The current item is the one whose first character equals Drive() exactly, and the last
        // such item wins. With no match, current stays -1 and the combo box is left with no
        // selection.
        if (!drives.Items[i].empty() && drives.Items[i][0] == drives.Drive()) current = i;
      }
      // SyncItems sets checked_ to -2 after a refill, so the selection that CB_RESETCONTENT
      // cleared is sent again.
      SyncItems(items, CB_RESETCONTENT, CB_ADDSTRING);
      if (current != checked_) {
        checked_ = current;
        ::SendMessageW(hwnd_, CB_SETCURSEL, current, 0);
      }
      break;
    }
    case Kind::Tree:
      SyncTree();
      break;
    case Kind::Progress: {
      const int position = static_cast<TProgressBar&>(control_).Position();
      if (position != position_) {
        position_ = position;
        ::SendMessageW(hwnd_, PBM_SETPOS, position, 0);
      }
      break;
    }
    case Kind::Container:
      break;
  }
  // Only windows of our own class paint windowless children. A change to what they show
  // invalidates and erases the whole client area.
  if (kind_ == Kind::Form || kind_ == Kind::Container || kind_ == Kind::Radio) {
    const std::string graphics = GraphicState();
    if (graphics != graphics_) {
      graphics_ = graphics;
      ::InvalidateRect(hwnd_, nullptr, TRUE);
    }
  }
}

// Refills the whole list only when some item differs; reset and add are the list box or combo box
// messages to use. The -2 makes the caller send its selection again.
void WinPeer::SyncItems(const std::vector<std::string>& items, UINT reset, UINT add) {
  if (items == items_text_) return;
  items_text_ = items;
  ::SendMessageW(hwnd_, reset, 0, 0);
  for (const std::string& item : items)
    ::SendMessageW(hwnd_, add, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
  checked_ = -2;
}

// An index of -1 is sent as it stands, which leaves the list box with no selection.
void WinPeer::SyncListBox(const TStringList& list, int index) {
  std::vector<std::string> items;
  for (int i = 0; i < list.Count(); ++i) items.push_back(list[i]);
  SyncItems(items, LB_RESETCONTENT, LB_ADDSTRING);
  if (index != checked_) {
    checked_ = index;
    ::SendMessageW(hwnd_, LB_SETCURSEL, checked_, 0);
  }
}

// A radio group has no single system control. Each item is a BUTTON child of the group's window,
// tagged with kItemProp holding its index plus one, so an untagged window reads as 0. Any change
// to the items destroys every button and creates them again.
void WinPeer::SyncRadio() {
  auto& group = static_cast<TRadioGroup&>(control_);
  std::vector<std::string> items;
  for (int i = 0; i < group.Items.Count(); ++i) items.push_back(group.Items[i]);
  if (items != items_text_) {
    items_text_ = items;
    for (HWND radio : radios_) ::DestroyWindow(radio);
    radios_.clear();
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    // rows is at least 1, so an empty group divides by 1. Buttons start 16 pixels down and spread
    // over the rest of the height less 4, never closer than 17 apart. A client 120 high with 4
    // items gives step 25 and tops at 16, 41, 66 and 91.
    const int rows = std::max(1, static_cast<int>(items.size()));
    const int top = 16;
    const int step = std::max<int>(17, (client.bottom - top - 4) / rows);
    for (size_t i = 0; i < items.size(); ++i) {
      // Each button takes a fresh identifier. Its parent is the group's window, and WindowProc
      // routes its clicks to that window's peer.
      HWND radio = ::CreateWindowExW(0, L"BUTTON", Wide(items[i]).c_str(),
                                     WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_RADIOBUTTON, 8,
                                     top + static_cast<int>(i) * step, client.right - 16, 17, hwnd_,
                                     reinterpret_cast<HMENU>(static_cast<intptr_t>(nextId++)),
                                     ::GetModuleHandleW(nullptr), nullptr);
      ::SetPropW(radio, kItemProp, reinterpret_cast<HANDLE>(static_cast<intptr_t>(i + 1)));
      ::SendMessageW(radio, WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(control_.Font)), FALSE);
      radios_.push_back(radio);
    }
    checked_ = -2;
  }
  // An ItemIndex of -1, or one past the end, leaves every button unchecked.
  if (group.ItemIndex() != checked_) {
    checked_ = group.ItemIndex();
    for (size_t i = 0; i < radios_.size(); ++i) {
      ::SendMessageW(radios_[i], BM_SETCHECK,
                     static_cast<int>(i) == checked_ ? BST_CHECKED : BST_UNCHECKED, 0);
    }
  }
}

// Runs three passes. The image list is rebuilt when the tree points to another image list object.
// The items are rebuilt when any node's text or parent changes. Then each node's picture and the
// selection are brought up to date.
void WinPeer::SyncTree() {
  auto& tree = static_cast<TTreeView&>(control_);
  if (tree.Images != imagesOf_) {
    imagesOf_ = tree.Images;
    if (imageList_) ::ImageList_Destroy(imageList_);
    imageList_ = nullptr;
    if (tree.Images) {
      imageList_ = ::ImageList_Create(tree.Images->Width, tree.Images->Height,
                                      ILC_COLOR24 | ILC_MASK, tree.Images->Count(), 1);
      for (int i = 0; i < tree.Images->Count(); ++i) {
        HBITMAP bitmap = MakeBitmap(tree.Images->Image(i));
        // A picture that is not a BMP gets a blank bitmap, so the view's image indices still match
        // the framework's.
        if (!bitmap)
          bitmap = ::CreateBitmap(tree.Images->Width, tree.Images->Height, 1, 32, nullptr);
        // The bottom-left pixel is the transparent colour, as the framework's image lists take it.
        HDC dc = ::CreateCompatibleDC(nullptr);
        HGDIOBJ old = ::SelectObject(dc, bitmap);
        // GetPixel uses top-down coordinates, so row Height-1 is the bottom row.
        const COLORREF mask = ::GetPixel(dc, 0, tree.Images->Height - 1);
        ::SelectObject(dc, old);
        ::DeleteDC(dc);
        ::ImageList_AddMasked(imageList_, bitmap, mask);
        ::DeleteObject(bitmap);
      }
    }
    ::SendMessageW(hwnd_, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(imageList_));
  }
  // The items: built again when their structure or texts changed.
  std::vector<std::pair<const TTreeNode*, std::string>> structure;
  // Nodes are recorded in GetNext order. The insert loop below needs each parent's item to exist
  // before its children are inserted, which that order provides.
  for (TTreeNode* n = tree.Items.GetFirstNode(); n; n = n->GetNext()) {
    structure.emplace_back(
        n, n->Text + "\x01" + std::to_string(reinterpret_cast<uintptr_t>(n->Parent())));
  }
  // Any difference rebuilds every item. Deleting TVI_ROOT removes them all, and both node maps are
  // emptied with it.
  if (structure != structure_) {
    structure_ = structure;
    ::SendMessageW(hwnd_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    items_.clear();
    pictures_.clear();
    for (TTreeNode* n = tree.Items.GetFirstNode(); n; n = n->GetNext()) {
      std::wstring text = Wide(n->Text);
      TVINSERTSTRUCTW insert{};
      insert.hParent = n->Parent() ? items_[n->Parent()] : TVI_ROOT;
      insert.hInsertAfter = TVI_LAST;
      insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
      insert.item.pszText = text.data();
      // The node's address travels in lParam; HitTest and Notify read it back.
      insert.item.lParam = reinterpret_cast<LPARAM>(n);
      insert.item.iImage = insert.item.iSelectedImage = 0;
      items_[n] = reinterpret_cast<HTREEITEM>(
          ::SendMessageW(hwnd_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    }
    // Expanding runs after every item exists, so each parent already has its children when it
    // opens. Nodes that are not Expanded stay closed.
    for (TTreeNode* n = tree.Items.GetFirstNode(); n; n = n->GetNext()) {
      if (n->Expanded && n->HasChildren())
        ::SendMessageW(hwnd_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(items_[n]));
    }
  }
  // The pictures, as a repaint asks the program for them.
  for (TTreeNode* n = tree.Items.GetFirstNode(); n; n = n->GetNext()) {
    // ShownImageIndex runs the program's code. An exception from it is swallowed and leaves -1,
    // which is shown as I_IMAGENONE.
    int picture = -1;
    try {
      picture = tree.ShownImageIndex(n);
    } catch (...) {
    }
    auto it = pictures_.find(n);
    if (it != pictures_.end() && it->second == picture) continue;
    pictures_[n] = picture;
    TVITEMW item{};
    item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
    item.hItem = items_[n];
    item.iImage = item.iSelectedImage = picture < 0 ? I_IMAGENONE : picture;
    ::SendMessageW(hwnd_, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
  // A framework with no selection sends a null item. The selection is sent only when the view's
  // caret item differs.
  HTREEITEM selected = tree.Selected() ? items_[tree.Selected()] : nullptr;
  if (reinterpret_cast<HTREEITEM>(::SendMessageW(hwnd_, TVM_GETNEXTITEM, TVGN_CARET, 0)) !=
      selected) {
    ::SendMessageW(hwnd_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(selected));
  }
}

// Maps the view's hit flags to the framework's, one by one; the icon, label and state-icon flags
// also add htOnItem. The node is the address SyncTree stored in the item's lParam.
uint32_t WinPeer::HitTest(int x, int y, TTreeNode*& node) {
  TVHITTESTINFO info{};
  info.pt = POINT{x, y};
  ::SendMessageW(hwnd_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
  node = nullptr;
  if (info.hItem) {
    TVITEMW item{};
    item.mask = TVIF_PARAM | TVIF_HANDLE;
    item.hItem = info.hItem;
    ::SendMessageW(hwnd_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    node = reinterpret_cast<TTreeNode*>(item.lParam);
  }
  uint32_t hit = 0;
  const UINT f = info.flags;
  if (f & TVHT_NOWHERE) hit |= htNowhere;
  if (f & TVHT_ONITEMICON) hit |= htOnItem | htOnIcon;
  if (f & TVHT_ONITEMLABEL) hit |= htOnItem | htOnLabel;
  if (f & TVHT_ONITEMINDENT) hit |= htOnIndent;
  if (f & TVHT_ONITEMBUTTON) hit |= htOnButton;
  if (f & TVHT_ONITEMRIGHT) hit |= htOnRight;
  if (f & TVHT_ONITEMSTATEICON) hit |= htOnItem | htOnStateIcon;
  if (f & TVHT_ABOVE) hit |= htAbove;
  if (f & TVHT_BELOW) hit |= htBelow;
  if (f & TVHT_TORIGHT) hit |= htToRight;
  if (f & TVHT_TOLEFT) hit |= htToLeft;
  return hit;
}

// Finds a client point on a node's text, or on its picture, for scripted clicks. Returns false
// when the node has no item or is not within the client area's height.
bool WinPeer::ItemPoint(const TTreeNode* node, bool picture, int& x, int& y) {
  auto it = items_.find(node);
  if (it == items_.end()) return false;
  RECT r{};
  static_assert(sizeof(HTREEITEM) <= sizeof(RECT));
  // TVM_GETITEMRECT reads the item from the start of the rect and overwrites it with the result;
  // TRUE asks for the text's rect only.
  std::memcpy(&r, &it->second, sizeof(HTREEITEM));  // the message takes the item in the rect
  if (!::SendMessageW(hwnd_, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r))) return false;
  RECT client{};
  ::GetClientRect(hwnd_, &client);
  if (r.top < 0 || r.bottom > client.bottom) return false;
  y = (r.top + r.bottom) / 2;
  if (!picture) {
    x = r.left + 2;
    return true;
  }
  // The picture lies left of the text: the first point there that the view calls the icon.
  for (int px = r.left - 1; px >= std::max(0, static_cast<int>(r.left) - 40); --px) {
    TTreeNode* hit = nullptr;
    if ((HitTest(px, y, hit) & htOnIcon) && hit == node) {
      x = px - 4;
      TTreeNode* again = nullptr;
      if (!((HitTest(x, y, again) & htOnIcon) && again == node)) x = px;
      return true;
    }
  }
  return false;
}

// Turns a child's notification into the framework's input; each handler runs through RunHandler.
// While syncing, this returns at once.
void WinPeer::Command(WORD code, HWND from) {
  if (syncing) return;
  TControl* c = &control_;
  switch (kind_) {
    case Kind::Button:
      if (code == BN_CLICKED) RunHandler(c, [c] { c->Click(); });
      break;
    case Kind::Check:
      if (code == BN_CLICKED) RunHandler(c, [c] { c->Click(); });
      break;
    case Kind::Radio: {
      // The item's index is its property minus one; a window without the property gives -1 and is
      // ignored.
      const int index =
          static_cast<int>(reinterpret_cast<intptr_t>(::GetPropW(from, kItemProp))) - 1;
      auto* group = static_cast<TRadioGroup*>(c);
      if (code == BN_CLICKED && index >= 0) {
        RunHandler(c, [group, index] {
          if (group->CanFocus() && !group->Focused()) group->SetFocus();
          // The index is set only if the group got focus or cannot take it, so a focus change that
          // fails leaves the choice unmade.
          if (group->Focused() || !group->CanFocus()) group->SetItemIndex(index);
        });
      }
      break;
    }
    case Kind::Edit:
    case Kind::Memo:
      if (code == EN_CHANGE) {
        // text_ takes the window's text before the handler runs, so the next Sync does not write
        // it back. SetText is called only when the framework's text differs.
        const std::string text = Ansi(WindowText(hwnd_));
        text_ = text;
        RunHandler(c, [c, text] {
          if (c->Text() != text) c->SetText(text);
        });
      }
      break;
    case Kind::List:
      if (code == LBN_SELCHANGE) {
        const int index = static_cast<int>(::SendMessageW(hwnd_, LB_GETCURSEL, 0, 0));
        // Recording the window's own choice keeps Sync from sending it back.
        checked_ = index;
        auto* list = static_cast<TListBox*>(c);
        RunHandler(c, [list, index] { list->ChooseItem(index); });
      }
      break;
    case Kind::Folders:
      if (code == LBN_DBLCLK) {
        const int index = static_cast<int>(::SendMessageW(hwnd_, LB_GETCURSEL, 0, 0));
        auto* folders = static_cast<TDirectoryListBox*>(c);
        RunHandler(c, [folders, index] { folders->OpenItem(index); });
      }
      break;
    case Kind::Drives:
      if (code == CBN_SELCHANGE) {
        const int index = static_cast<int>(::SendMessageW(hwnd_, CB_GETCURSEL, 0, 0));
        auto* drives = static_cast<TDriveComboBox*>(c);
        // The -2 makes the next Sync send the framework's drive again, whatever the handler did
        // with the choice.
        checked_ = -2;
        RunHandler(c, [drives, index] {
          if (index >= 0 && index < drives->Items.Count() && !drives->Items[index].empty())
            drives->SetDrive(drives->Items[index][0]);
        });
      }
      break;
    default:
      break;
  }
}

LRESULT WinPeer::Notify(NMHDR* header) {
  // Only tree views use notifications here. A selection change hands the framework the node stored
  // in the new item's lParam.
  if (syncing || kind_ != Kind::Tree) return 0;
  if (header->code == TVN_SELCHANGEDW || header->code == TVN_SELCHANGEDA) {
    auto* info = reinterpret_cast<NMTREEVIEWW*>(header);
    auto* node = reinterpret_cast<TTreeNode*>(info->itemNew.lParam);
    auto* tree = static_cast<TTreeView*>(&control_);
    RunHandler(tree, [tree, node] { tree->SetSelected(node); });
  }
  return 0;
}

// A press on an item's button returns false, so the view opens or closes that item itself. Any
// other press goes to the framework, and TreeProc skips the view's own handling. The window gets
// focus first, then the framework control, then MouseDown runs with client coordinates.
bool WinPeer::TreeMouseDown(UINT message, WPARAM wParam, LPARAM lParam) {
  // The coordinates are signed 16-bit halves of lParam; the casts keep negative values negative.
  const int x = static_cast<short>(LOWORD(lParam));
  const int y = static_cast<short>(HIWORD(lParam));
  TTreeNode* node = nullptr;
  if (HitTest(x, y, node) & htOnButton) return false;  // the view opens or closes the item
  const TMouseButton button = message == WM_RBUTTONDOWN ? mbRight : mbLeft;
  TShiftState shift = button == mbLeft ? ssLeft : ssRight;
  if (wParam & MK_SHIFT) shift |= ssShift;
  if (wParam & MK_CONTROL) shift |= ssCtrl;
  auto* tree = static_cast<TTreeView*>(&control_);
  ::SetFocus(hwnd_);
  RunHandler(tree, [tree, button, shift, x, y] {
    if (tree->CanFocus() && !tree->Focused()) tree->SetFocus();
    tree->MouseDown(button, shift, x, y);
  });
  return true;
}

// Fills the background, draws a frame for group boxes and radio groups, then draws each visible
// windowless child in list order, so later children cover earlier ones.
void WinPeer::Paint(HDC dc) {
  RECT client{};
  ::GetClientRect(hwnd_, &client);
  HBRUSH background = ::CreateSolidBrush(ToColorRef(control_.Color));
  ::FillRect(dc, &client, background);
  ::DeleteObject(background);
  ::SetBkMode(dc, TRANSPARENT);
  if (dynamic_cast<TGroupBox*>(&control_) || kind_ == Kind::Radio) {
    RECT frame = client;
    // The frame starts 7 pixels down so it runs through the caption line. Filling the label box
    // breaks the frame under the text.
    frame.top += 7;
    ::DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    HGDIOBJ old = ::SelectObject(dc, FontOf(control_.Font));
    const std::wstring caption = Wide(control_.Caption());
    SIZE size{};
    ::GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
    RECT label{8, 0, 8 + size.cx + 4, size.cy};
    HBRUSH face = ::CreateSolidBrush(ToColorRef(control_.Color));
    ::FillRect(dc, &label, face);
    ::DeleteObject(face);
    ::SetTextColor(dc, ToColorRef(control_.Font.Color));
    ::TextOutW(dc, 10, 0, caption.c_str(), static_cast<int>(caption.size()));
    ::SelectObject(dc, old);
  }
  auto* parent = dynamic_cast<TWinControl*>(&control_);
  if (!parent) return;
  for (TControl* c : parent->ControlList()) {
    if (!IsGraphic(*c) || !c->Visible()) continue;
    const RECT r = Bounds(*c, hwnd_);
    if (auto* image = dynamic_cast<TImage*>(c)) {
      DrawPicture(dc, image->Picture, r, image->Stretch || image->Align == alClient);
    } else if (auto* label = dynamic_cast<TLabel*>(c)) {
      // A transparent label fills nothing, so what was painted before it shows through. A label
      // with ParentColor takes the container's colour.
      if (!label->Transparent) {
        HBRUSH brush =
            ::CreateSolidBrush(ToColorRef(label->ParentColor ? control_.Color : label->Color));
        ::FillRect(dc, &r, brush);
        ::DeleteObject(brush);
      }
      HGDIOBJ old = ::SelectObject(dc, FontOf(label->Font));
      ::SetTextColor(dc, ToColorRef(label->Font.Color));
      RECT box = r;
      UINT format = DT_NOPREFIX;
      if (label->Alignment == taCenter) format |= DT_CENTER;
      if (label->Alignment == taRightJustify) format |= DT_RIGHT;
      // A caption with a line break, or with WordWrap set, wraps inside the label's rect. A single
      // line on an AutoSize label may run on to the client's right edge.
      if (label->WordWrap || label->Caption().find('\n') != std::string::npos) {
        format |= DT_WORDBREAK;
      } else {
        format |= DT_SINGLELINE;
        if (label->AutoSize) box.right = client.right;
      }
      const std::wstring text = Wide(label->Caption());
      ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, format);
      ::SelectObject(dc, old);
    } else if (auto* bevel = dynamic_cast<TBevel*>(c)) {
      RECT edge = r;
      ::DrawEdge(dc, &edge, EDGE_ETCHED, bevel->Shape == bsTopLine ? BF_TOP : BF_RECT);
    }
  }
}

// Called on a left-button release. The topmost windowless control under the point that is showing
// and enabled takes the click. If it has no OnClick, the click stops there anyway.
void WinPeer::ClickAt(int x, int y) {
  auto* parent = dynamic_cast<TWinControl*>(&control_);
  if (!parent) return;
  // The topmost windowless control under the point takes the click (the last painted).
  const auto& children = parent->ControlList();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    TControl* c = *it;
    if (!IsGraphic(*c) || !c->Showing() || !c->Enabled()) continue;
    const RECT r = Bounds(*c, hwnd_);
    const POINT p{x, y};
    if (!::PtInRect(&r, p)) continue;
    if (c->OnClick) RunHandler(c, [c] { c->Click(); });
    return;
  }
}

// Performs a scripted action through the messages a person would cause, so Command, Notify and
// TreeProc treat it as input. Returns false when the action does not fit this kind. After the
// action, any exception a handler left in Pending is thrown here.
bool WinPeer::Act(const TAction& action) {
  switch (action.Kind) {
    case acPress:
      if (kind_ != Kind::Button && kind_ != Kind::Check) return false;
      // BN_CLICKED goes to the parent as WM_COMMAND, and WindowProc routes it back to Command.
      SendCommand(BN_CLICKED, hwnd_, id_);
      break;
    case acCheck:
      if (kind_ != Kind::Check) return false;
      // A click is sent only when the check differs from the wanted state.
      if ((::SendMessageW(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED) != action.Checked)
        SendCommand(BN_CLICKED, hwnd_, id_);
      break;
    case acType:
      if (kind_ != Kind::Edit && kind_ != Kind::Memo) return false;
      ::SetWindowTextW(hwnd_, Wide(action.Text).c_str());
      // A multi-line edit tells no change of a text set this way: read it back.
      Command(EN_CHANGE, hwnd_);
      break;
    case acChoose:
      if (kind_ == Kind::Radio && action.Item >= 0 &&
          action.Item < static_cast<int>(radios_.size())) {
        HWND radio = radios_[action.Item];
        SendCommand(BN_CLICKED, radio, ::GetDlgCtrlID(radio));
      } else if (kind_ == Kind::List && action.Item >= 0) {
        ::SendMessageW(hwnd_, LB_SETCURSEL, action.Item, 0);
        SendCommand(LBN_SELCHANGE, hwnd_, id_);
      } else if (kind_ == Kind::Folders && action.Item >= 0) {
        ::SendMessageW(hwnd_, LB_SETCURSEL, action.Item, 0);
        SendCommand(LBN_DBLCLK, hwnd_, id_);
      } else if (kind_ == Kind::Drives && !action.Text.empty()) {
        // Matches the lowercased first letter exactly against the items last sent; the last match
        // wins.
        const char letter =
            static_cast<char>(std::tolower(static_cast<unsigned char>(action.Text[0])));
        int index = -1;
        for (size_t i = 0; i < items_text_.size(); ++i) {
          if (!items_text_[i].empty() && items_text_[i][0] == letter) index = static_cast<int>(i);
        }
        if (index < 0) return false;
        ::SendMessageW(hwnd_, CB_SETCURSEL, index, 0);
        SendCommand(CBN_SELCHANGE, hwnd_, id_);
      } else {
        return false;
      }
      break;
    case acTick:
    case acClickItem: {
      if (kind_ != Kind::Tree) return false;
      // Only acTick can use the right button. A down and an up are sent at the same point.
      const bool right = action.Kind == acTick && action.Button == mbRight;
      const LPARAM point = MAKELPARAM(action.X, action.Y);
      ::SendMessageW(hwnd_, right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN,
                     right ? MK_RBUTTON : MK_LBUTTON, point);
      ::SendMessageW(hwnd_, right ? WM_RBUTTONUP : WM_LBUTTONUP, 0, point);
      break;
    }
    // WM_CLOSE reaches WindowProc, which runs the form's Close through RunHandler.
    case acClose:
      if (kind_ != Kind::Form) return false;
      ::SendMessageW(hwnd_, WM_CLOSE, 0, 0);
      break;
    default:
      return false;
  }
  RethrowPending();
  return true;
}

// Returns 0 for presses the peer took. Everything else, including presses on item buttons, goes on
// to the tree view.
LRESULT CALLBACK TreeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                          DWORD_PTR) {
  if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN) {
    if (WinPeer* peer = PeerOf(hwnd); peer && peer->TreeMouseDown(message, wParam, lParam))
      return 0;
  }
  return ::DefSubclassProc(hwnd, message, wParam, lParam);
}

// Serves forms and containers. It routes children's commands and notifications to their peers,
// sends OK and cancel commands to the form's default and cancel actions, and hands painting to the
// peer.
LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WinPeer* peer = PeerOf(hwnd);
  switch (message) {
    case WM_COMMAND:
      if (lParam) {
        HWND from = reinterpret_cast<HWND>(lParam);
        WinPeer* target = PeerOf(from);
        // Radio buttons have no peer. A child tagged with kItemProp is an item of the group whose
        // window receives this message.
        if (!target && ::GetPropW(from, kItemProp)) target = peer;  // a radio group's item
        if (target) target->Command(HIWORD(wParam), from);
        return 0;
      }
      if (peer && LOWORD(wParam) == IDOK) {
        // Enter in a form: its default button.
        if (auto* form = dynamic_cast<TForm*>(&peer->Control())) form->PressDefault();
        RethrowPending();
        return 0;
      }
      if (peer && LOWORD(wParam) == IDCANCEL) {
        if (auto* form = dynamic_cast<TForm*>(&peer->Control())) form->PressCancel();
        RethrowPending();
        return 0;
      }
      break;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      if (WinPeer* target = PeerOf(header->hwndFrom)) return target->Notify(header);
      break;
    }
    // Returns 1 without erasing, because Paint fills the whole client area itself.
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(hwnd, &ps);
      if (peer) peer->Paint(dc);
      ::EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_PRINTCLIENT:
      if (peer) peer->Paint(reinterpret_cast<HDC>(wParam));
      return 0;
    // The returned brush must outlive the message. One brush per colour is kept for the whole run.
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      if (peer) {
        HDC dc = reinterpret_cast<HDC>(wParam);
        ::SetBkColor(dc, ToColorRef(peer->Control().Color));
        static std::map<COLORREF, HBRUSH>* brushes = new std::map<COLORREF, HBRUSH>;
        const COLORREF color = ToColorRef(peer->Control().Color);
        HBRUSH& brush = (*brushes)[color];
        if (!brush) brush = ::CreateSolidBrush(color);
        return reinterpret_cast<LRESULT>(brush);
      }
      break;
    // Only the release acts, at the release's coordinates.
    case WM_LBUTTONUP:
      if (peer)
        peer->ClickAt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      return 0;
    // The framework's Close decides what happens. The window is not destroyed here, because
    // DefWindowProcW never sees WM_CLOSE.
    case WM_CLOSE:
      if (peer) {
        TControl* form = &peer->Control();
        RunHandler(form, [form] { static_cast<TForm*>(form)->Close(); });
      }
      return 0;
    // Searches the form's controls depth first for a default button that takes input, and reports
    // its identifier to the dialog manager. With none found it returns 0.
    case DM_GETDEFID:
      if (peer) {
        if (auto* form = dynamic_cast<TForm*>(&peer->Control())) {
          std::function<TButton*(TWinControl&)> find = [&](TWinControl& w) -> TButton* {
            for (TControl* c : w.ControlList()) {
              if (auto* b = dynamic_cast<TButton*>(c); b && b->Default && b->TakesInput()) return b;
              if (auto* inner = dynamic_cast<TWinControl*>(c))
                if (TButton* b = find(*inner)) return b;
            }
            return nullptr;
          };
          if (TButton* b = find(*form)) {
            if (auto* p = static_cast<WinPeer*>(b->Peer()))
              return MAKELRESULT(p->Id(), DC_HASDEFID);
          }
        }
      }
      return 0;
    default:
      break;
  }
  return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace forms::internal::native
