// The window framework's Win32 back end: forms and controls shown as native windows, and the
// main thread's wait for input on the message queue (MsgWaitForMultipleObjects).
//
// The framework's objects keep the program's state and run its handlers; each windowed control
// gets a peer with its window. Before every wait the peers bring their windows up to date with
// the controls (texts, items, checks, pictures, bounds, visibility), and a window's messages
// (clicks, typing, the tree's mouse-down, the close box) reach the same handlers as the sim's
// input does. Labels, images and bevels have no window of their own: the window of their parent
// paints them, so that a transparent label shows the picture under it.
//
// A message box is a real MessageBoxW: while it is open a timer of the application's hidden
// window runs the posted and synchronised calls and the due timers, and asks the agent for the
// answer, which it gives by the box's own WM_COMMAND. An agent set (a script, "first") so acts
// on the real windows through their messages; with none, a person uses them.
//
// Without a desktop (no window can be made, as under Wine without a display) the back end falls
// back to the agent's wait of the sim. NIV_NATIVE_WINDOWS=0 asks for that fallback.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "forms/Agent.h"
#include "forms/ComCtrls.h"
#include "forms/ExtCtrls.h"
#include "forms/FileCtrls.h"
#include "forms/Forms.h"
#include "forms/StdCtrls.h"
#include "forms/Thread.h"
#include "forms/internal/Agents.h"
#include "forms/internal/AppImpl.h"
#include "forms/internal/Loop.h"
#include "platform/Text.h"
#include "platform/win32/Win32.h"
// after the Windows headers
#include <commctrl.h>

namespace forms::internal {

namespace {

constexpr UINT kWakeMessage = WM_APP + 1;
constexpr int kHide = 0;  // SW_HIDE (the layer names its own show commands)
constexpr UINT_PTR kBoxTimer = 1;
constexpr wchar_t kWindowClass[] = L"NivWindow";
constexpr wchar_t kAppClass[] = L"NivApplication";
constexpr wchar_t kPeerProp[] = L"NivPeer";
constexpr wchar_t kItemProp[] = L"NivItem";

// ---- Texts: the program's code page 1251 to UTF-16 and back, whatever the system's is ------

std::wstring Wide(const std::string& ansi) {
  const std::string utf8 = plat::Cp1251ToUtf8(ansi);
  if (utf8.empty()) return {};
  const int n =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(n, L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

std::string Ansi(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
  std::string utf8(n, '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n,
                        nullptr, nullptr);
  return plat::Utf8ToCp1251(utf8);
}

std::wstring WindowText(HWND hwnd) {
  const int n = ::GetWindowTextLengthW(hwnd);
  std::wstring text(n + 1, L'\0');
  ::GetWindowTextW(hwnd, text.data(), n + 1);
  text.resize(n);
  return text;
}

COLORREF ToColorRef(TColor color) {
  if (color < 0) return ::GetSysColor(color & 0xFF);
  return static_cast<COLORREF>(color);
}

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

// Exceptions of handlers that a window procedure runs wait here until the procedure has
// returned: none crosses the system's frames.
std::exception_ptr& Pending() {
  static std::exception_ptr pending;
  return pending;
}

void RunHandler(TObject* sender, const std::function<void()>& fn) {
  try {
    Application->Guarded(sender, fn);
  } catch (...) {
    if (!Pending()) Pending() = std::current_exception();
  }
}

void RethrowPending() {
  if (!Pending()) return;
  std::exception_ptr e = Pending();
  Pending() = nullptr;
  std::rethrow_exception(e);
}

// ---- Bitmaps of the framework's pictures -----------------------------------------------------

const BITMAPINFO* BmpInfo(const std::string& bytes, const void*& bits) {
  if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return nullptr;
  uint32_t offset = 0;
  std::memcpy(&offset, bytes.data() + 10, 4);
  if (offset >= bytes.size()) return nullptr;
  bits = bytes.data() + offset;
  return reinterpret_cast<const BITMAPINFO*>(bytes.data() + 14);
}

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

HBITMAP MakeBitmap(const TBitmap& picture) {
  const void* bits = nullptr;
  const BITMAPINFO* info = BmpInfo(picture.Bytes(), bits);
  if (!info) return nullptr;
  HDC screen = ::GetDC(nullptr);
  HBITMAP bitmap = ::CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT, bits, info, DIB_RGB_COLORS);
  ::ReleaseDC(nullptr, screen);
  return bitmap;
}

// ---- Peers -----------------------------------------------------------------------------------

enum class Kind {
  Form,
  Container,
  Button,
  Edit,
  Memo,
  Check,
  Radio,
  List,
  Tree,
  Progress,
  Drives,
  Folders
};

class WinPeer;
WinPeer* PeerOf(HWND hwnd) {
  return hwnd ? static_cast<WinPeer*>(::GetPropW(hwnd, kPeerProp)) : nullptr;
}

bool IsGraphic(const TControl& c) {
  return dynamic_cast<const TWinControl*>(&c) == nullptr;
}

// The bounds of a control in its parent's client area, with its alignment.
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

int nextId = 100;

class WinPeer : public TNativePeer, public TTreeViewPeer {
 public:
  WinPeer(TControl& control, Kind kind) : control_(control), kind_(kind), id_(nextId++) {}
  ~WinPeer() override {
    if (imageList_) ::ImageList_Destroy(imageList_);
    if (hwnd_ && ::IsWindow(hwnd_)) {
      ::RemovePropW(hwnd_, kPeerProp);
      ::DestroyWindow(hwnd_);
    }
  }

  HWND Handle() const { return hwnd_; }
  TControl& Control() const { return control_; }
  Kind GetKind() const { return kind_; }
  int Id() const { return id_; }

  bool Create(HWND parent);
  void Sync(HWND parent);
  void Command(WORD code, HWND from);
  LRESULT Notify(NMHDR* header);
  void Paint(HDC dc);
  void ClickAt(int x, int y);
  bool TreeMouseDown(UINT message, WPARAM wParam, LPARAM lParam);

  // TNativePeer
  bool Act(const TAction& action) override;
  void Focused() override {
    if (hwnd_ && ::IsWindowVisible(hwnd_) && ::GetFocus() != hwnd_) ::SetFocus(hwnd_);
  }
  TTreeViewPeer* AsTreeView() override { return kind_ == Kind::Tree ? this : nullptr; }

  // TTreeViewPeer
  uint32_t HitTest(int x, int y, TTreeNode*& node) override;
  bool ItemPoint(const TTreeNode* node, bool picture, int& x, int& y) override;
  void MakeVisible(TTreeNode* node) override {
    if (auto it = items_.find(node); it != items_.end())
      ::SendMessageW(hwnd_, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(it->second));
  }

  bool syncing = false;

 private:
  HWND Parent() const { return ::GetParent(hwnd_); }
  void SendCommand(WORD code, HWND from, int id) {
    ::SendMessageW(::GetParent(from), WM_COMMAND, MAKEWPARAM(id, code),
                   reinterpret_cast<LPARAM>(from));
  }
  void SyncItems(const std::vector<std::string>& items, UINT reset, UINT add);
  void SyncRadio();
  void SyncTree();
  std::string GraphicState();

  TControl& control_;
  Kind kind_;
  int id_;
  HWND hwnd_ = nullptr;
  bool shownOnce_ = false;
  std::string text_;  // what the window shows (ANSI)
  std::vector<std::string> items_text_;
  std::vector<HWND> radios_;
  int checked_ = -2;
  int position_ = -1;
  std::string graphics_;
  RECT bounds_{-1, -1, -1, -1};
  int visible_ = -1;
  int enabled_ = -1;
  // Tree items.
  std::map<const TTreeNode*, HTREEITEM> items_;
  std::map<const TTreeNode*, int> pictures_;
  std::vector<std::pair<const TTreeNode*, std::string>> structure_;
  HIMAGELIST imageList_ = nullptr;
  const TImageList* imagesOf_ = nullptr;
};

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK TreeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                          DWORD_PTR);

bool WinPeer::Create(HWND parent) {
  const std::wstring caption = Wide(control_.Caption());
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
  DWORD exStyle = 0;
  const wchar_t* cls = kWindowClass;
  HWND owner = parent;
  switch (kind_) {
    case Kind::Form: {
      auto& form = static_cast<TForm&>(control_);
      style = WS_CLIPCHILDREN;
      if (form.BorderStyle == bsNone) {
        style |= WS_POPUP;
      } else {
        style |= WS_CAPTION | WS_BORDER;
        if (form.BorderStyle == bsSizeable) style |= WS_THICKFRAME;
        if (form.BorderStyle == bsDialog) exStyle |= WS_EX_DLGMODALFRAME;
      }
      if (form.BorderIcons & biSystemMenu) style |= WS_SYSMENU;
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
  if (kind_ == Kind::Form) {
    hwnd_ = ::CreateWindowExW(exStyle, cls, caption.c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                              100, 100, owner, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  } else {
    const RECT r = Bounds(control_, parent);
    hwnd_ = ::CreateWindowExW(exStyle, cls, kind_ == Kind::Edit ? L"" : caption.c_str(), style,
                              r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                              reinterpret_cast<HMENU>(static_cast<intptr_t>(id_)),
                              ::GetModuleHandleW(nullptr), nullptr);
  }
  if (!hwnd_) return false;
  ::SetPropW(hwnd_, kPeerProp, this);
  ::SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(FontOf(control_.Font)), FALSE);
  if (kind_ == Kind::Tree) {
    ::SetWindowSubclass(hwnd_, TreeProc, 1, 0);
    ::SendMessageW(hwnd_, TVM_SETINDENT, static_cast<TTreeView&>(control_).Indent, 0);
  }
  if (kind_ == Kind::Progress) ::SendMessageW(hwnd_, PBM_SETRANGE32, 0, 100);
  return true;
}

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

void WinPeer::Sync(HWND parent) {
  syncing = true;
  struct Done {
    WinPeer* peer;
    ~Done() { peer->syncing = false; }
  } done{this};
  // Bounds.
  if (kind_ == Kind::Form) {
    auto& form = static_cast<TForm&>(control_);
    if (!shownOnce_ && form.Visible()) {
      RECT r{0, 0, form.ClientWidth > 0 ? form.ClientWidth : form.Width,
             form.ClientHeight > 0 ? form.ClientHeight : form.Height};
      ::AdjustWindowRectEx(&r, static_cast<DWORD>(::GetWindowLongPtrW(hwnd_, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(::GetWindowLongPtrW(hwnd_, GWL_EXSTYLE)));
      const int w = r.right - r.left;
      const int h = r.bottom - r.top;
      int x = form.Left;
      int y = form.Top;
      if (form.Position == poScreenCenter || form.Position == poDesktopCenter) {
        x = (::GetSystemMetrics(SM_CXSCREEN) - w) / 2;
        y = (::GetSystemMetrics(SM_CYSCREEN) - h) / 2;
      }
      ::SetWindowPos(hwnd_, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
      shownOnce_ = true;  // from now on the person may move it
    }
  } else {
    const RECT r = Bounds(control_, parent);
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
        const int checked = static_cast<TCheckBox&>(control_).Checked() ? 1 : 0;
        if (checked != checked_) {
          checked_ = checked;
          ::SendMessageW(hwnd_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
        }
      }
      if (kind_ == Kind::Button) {
        const bool isDefault = static_cast<TButton&>(control_).Default;
        ::SendMessageW(hwnd_, BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, FALSE);
      }
      break;
    case Kind::Edit:
    case Kind::Memo: {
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
      std::vector<std::string> items;
      for (int i = 0; i < list.Items.Count(); ++i) items.push_back(list.Items[i]);
      SyncItems(items, LB_RESETCONTENT, LB_ADDSTRING);
      if (list.ItemIndex() != checked_) {
        checked_ = list.ItemIndex();
        ::SendMessageW(hwnd_, LB_SETCURSEL, checked_, 0);
      }
      break;
    }
    case Kind::Folders: {
      auto& folders = static_cast<TDirectoryListBox&>(control_);
      std::vector<std::string> items;
      for (int i = 0; i < folders.Items.Count(); ++i) items.push_back(folders.Items[i]);
      SyncItems(items, LB_RESETCONTENT, LB_ADDSTRING);
      if (folders.ItemIndex() != checked_) {
        checked_ = folders.ItemIndex();
        ::SendMessageW(hwnd_, LB_SETCURSEL, checked_, 0);
      }
      break;
    }
    case Kind::Drives: {
      auto& drives = static_cast<TDriveComboBox&>(control_);
      std::vector<std::string> items;
      int current = -1;
      for (int i = 0; i < drives.Items.Count(); ++i) {
        items.push_back(drives.Items[i]);
        if (!drives.Items[i].empty() && drives.Items[i][0] == drives.Drive()) current = i;
      }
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
  if (kind_ == Kind::Form || kind_ == Kind::Container || kind_ == Kind::Radio) {
    const std::string graphics = GraphicState();
    if (graphics != graphics_) {
      graphics_ = graphics;
      ::InvalidateRect(hwnd_, nullptr, TRUE);
    }
  }
}

void WinPeer::SyncItems(const std::vector<std::string>& items, UINT reset, UINT add) {
  if (items == items_text_) return;
  items_text_ = items;
  ::SendMessageW(hwnd_, reset, 0, 0);
  for (const std::string& item : items)
    ::SendMessageW(hwnd_, add, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
  checked_ = -2;
}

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
    const int rows = std::max(1, static_cast<int>(items.size()));
    const int top = 16;
    const int step = std::max<int>(17, (client.bottom - top - 4) / rows);
    for (size_t i = 0; i < items.size(); ++i) {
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
  if (group.ItemIndex() != checked_) {
    checked_ = group.ItemIndex();
    for (size_t i = 0; i < radios_.size(); ++i) {
      ::SendMessageW(radios_[i], BM_SETCHECK,
                     static_cast<int>(i) == checked_ ? BST_CHECKED : BST_UNCHECKED, 0);
    }
  }
}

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
        if (!bitmap)
          bitmap = ::CreateBitmap(tree.Images->Width, tree.Images->Height, 1, 32, nullptr);
        // The bottom-left pixel is the transparent colour, as the framework's image lists take it.
        HDC dc = ::CreateCompatibleDC(nullptr);
        HGDIOBJ old = ::SelectObject(dc, bitmap);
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
  for (TTreeNode* n = tree.Items.GetFirstNode(); n; n = n->GetNext()) {
    structure.emplace_back(
        n, n->Text + "\x01" + std::to_string(reinterpret_cast<uintptr_t>(n->Parent())));
  }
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
      insert.item.lParam = reinterpret_cast<LPARAM>(n);
      insert.item.iImage = insert.item.iSelectedImage = 0;
      items_[n] = reinterpret_cast<HTREEITEM>(
          ::SendMessageW(hwnd_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    }
    for (TTreeNode* n = tree.Items.GetFirstNode(); n; n = n->GetNext()) {
      if (n->Expanded && n->HasChildren())
        ::SendMessageW(hwnd_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(items_[n]));
    }
  }
  // The pictures, as a repaint asks the program for them.
  for (TTreeNode* n = tree.Items.GetFirstNode(); n; n = n->GetNext()) {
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
  HTREEITEM selected = tree.Selected() ? items_[tree.Selected()] : nullptr;
  if (reinterpret_cast<HTREEITEM>(::SendMessageW(hwnd_, TVM_GETNEXTITEM, TVGN_CARET, 0)) !=
      selected) {
    ::SendMessageW(hwnd_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(selected));
  }
}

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

bool WinPeer::ItemPoint(const TTreeNode* node, bool picture, int& x, int& y) {
  auto it = items_.find(node);
  if (it == items_.end()) return false;
  RECT r{};
  static_assert(sizeof(HTREEITEM) <= sizeof(RECT));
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
      const int index =
          static_cast<int>(reinterpret_cast<intptr_t>(::GetPropW(from, kItemProp))) - 1;
      auto* group = static_cast<TRadioGroup*>(c);
      if (code == BN_CLICKED && index >= 0) {
        RunHandler(c, [group, index] {
          if (group->CanFocus() && !group->Focused()) group->SetFocus();
          if (group->Focused() || !group->CanFocus()) group->SetItemIndex(index);
        });
      }
      break;
    }
    case Kind::Edit:
    case Kind::Memo:
      if (code == EN_CHANGE) {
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
  if (syncing || kind_ != Kind::Tree) return 0;
  if (header->code == TVN_SELCHANGEDW || header->code == TVN_SELCHANGEDA) {
    auto* info = reinterpret_cast<NMTREEVIEWW*>(header);
    auto* node = reinterpret_cast<TTreeNode*>(info->itemNew.lParam);
    auto* tree = static_cast<TTreeView*>(&control_);
    RunHandler(tree, [tree, node] { tree->SetSelected(node); });
  }
  return 0;
}

bool WinPeer::TreeMouseDown(UINT message, WPARAM wParam, LPARAM lParam) {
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

void WinPeer::Paint(HDC dc) {
  RECT client{};
  ::GetClientRect(hwnd_, &client);
  HBRUSH background = ::CreateSolidBrush(ToColorRef(control_.Color));
  ::FillRect(dc, &client, background);
  ::DeleteObject(background);
  ::SetBkMode(dc, TRANSPARENT);
  if (dynamic_cast<TGroupBox*>(&control_) || kind_ == Kind::Radio) {
    RECT frame = client;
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

bool WinPeer::Act(const TAction& action) {
  switch (action.Kind) {
    case acPress:
      if (kind_ != Kind::Button && kind_ != Kind::Check) return false;
      SendCommand(BN_CLICKED, hwnd_, id_);
      break;
    case acCheck:
      if (kind_ != Kind::Check) return false;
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
      const bool right = action.Kind == acTick && action.Button == mbRight;
      const LPARAM point = MAKELPARAM(action.X, action.Y);
      ::SendMessageW(hwnd_, right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN,
                     right ? MK_RBUTTON : MK_LBUTTON, point);
      ::SendMessageW(hwnd_, right ? WM_RBUTTONUP : WM_LBUTTONUP, 0, point);
      break;
    }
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

LRESULT CALLBACK TreeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                          DWORD_PTR) {
  if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN) {
    if (WinPeer* peer = PeerOf(hwnd); peer && peer->TreeMouseDown(message, wParam, lParam))
      return 0;
  }
  return ::DefSubclassProc(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  WinPeer* peer = PeerOf(hwnd);
  switch (message) {
    case WM_COMMAND:
      if (lParam) {
        HWND from = reinterpret_cast<HWND>(lParam);
        WinPeer* target = PeerOf(from);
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
    case WM_LBUTTONUP:
      if (peer)
        peer->ClickAt(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      return 0;
    case WM_CLOSE:
      if (peer) {
        TControl* form = &peer->Control();
        RunHandler(form, [form] { static_cast<TForm*>(form)->Close(); });
      }
      return 0;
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

// ---- The wait ---------------------------------------------------------------------------------

class NativeWait;
NativeWait* native = nullptr;

void WakeNative();

class NativeWait : public InputWait {
 public:
  NativeWait() : fallback_(MakeAgentWait()) {}
  ~NativeWait() override {
    if (native == this) {
      Queue().wake = nullptr;
      native = nullptr;
    }
  }

  bool Ready() {
    if (tried_) return appWindow_ != nullptr;
    tried_ = true;
    const char* off = std::getenv("NIV_NATIVE_WINDOWS");
    if (off && std::string(off) == "0") return false;
    INITCOMMONCONTROLSEX controls{sizeof controls,
                                  ICC_TREEVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&controls);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = kWindowClass;
    wc.hIcon = ::LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    ::RegisterClassExW(&wc);
    WNDCLASSEXW app{};
    app.cbSize = sizeof app;
    app.lpfnWndProc = AppProc;
    app.hInstance = ::GetModuleHandleW(nullptr);
    app.lpszClassName = kAppClass;
    ::RegisterClassExW(&app);
    appWindow_ = ::CreateWindowExW(0, kAppClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                   ::GetModuleHandleW(nullptr), nullptr);
    if (appWindow_) {
      native = this;
      Queue().wake = WakeNative;
    }
    return appWindow_ != nullptr;
  }

  bool VirtualClock() override {
    if (tried_ ? appWindow_ != nullptr : Ready()) return false;
    return fallback_->VirtualClock();
  }

  void WaitForInput(TApplication& app) override {
    if (!Ready()) {
      fallback_->WaitForInput(app);
      return;
    }
    TApplication::Impl& impl = app.Internals();
    Sync(app);
    UserAgent& agent = CurrentAgent();
    Screen screen = app.CurrentScreen();
    bool acted = false;
    try {
      acted = agent.Act(screen);
    } catch (const EAgentStop&) {
      throw;
    } catch (...) {
      acted = true;
      app.HandleException(&app);
    }
    FollowRealTime(impl, false);
    if (acted) {
      impl.lastAction = impl.now;
      Pump();
      return;
    }
    const bool threads = TThread::RunningCount() > 0;
    const uint64_t patience = threads ? agent.PatienceWithThreadsMs() : agent.PatienceMs();
    std::optional<uint64_t> next = NextTimerDue(impl);
    auto stuck = [&] { StopRun(agent.Stuck(screen)); };
    if (patience && impl.now - impl.lastAction >= patience) stuck();
    // An agent of its own clock has nothing to wait for when nothing else can happen.
    if (agent.UsesVirtualClock() && !threads && !next && Queue().Size() == 0 &&
        !::GetQueueStatus(QS_ALLINPUT))
      stuck();
    uint64_t waitMs = 100;
    if (next) waitMs = std::min<uint64_t>(waitMs, *next > impl.now ? *next - impl.now : 0);
    ::MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(waitMs), QS_ALLINPUT,
                                  MWMO_INPUTAVAILABLE);
    Pump();
    FollowRealTime(impl, false);
  }

  std::optional<int> ShowBox(TApplication& app, const MessageBoxInfo& box) override {
    if (!Ready()) return std::nullopt;
    Sync(app);
    HWND owner = nullptr;
    for (TForm* f : app.CurrentScreen().Forms) {
      if (auto* p = static_cast<WinPeer*>(f->Peer()); p && f->Enabled()) {
        owner = p->Handle();
        break;
      }
    }
    const MessageBoxInfo* outer = box_;
    box_ = &box;
    boxAsked_ = app.Internals().now;
    ::SetTimer(appWindow_, kBoxTimer, 20, nullptr);
    const std::wstring text = Wide(box.Text);
    const std::wstring caption = Wide(box.Caption);
    const int answer = ::MessageBoxW(owner, text.c_str(), caption.c_str(), box.Flags);
    box_ = outer;
    if (!box_) ::KillTimer(appWindow_, kBoxTimer);
    RethrowPending();
    if (answer <= 0) return std::nullopt;
    return answer;
  }

  void Snap(TApplication& app, const std::string& file, const std::string& form) override;

 private:
  static LRESULT CALLBACK AppProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && wParam == kBoxTimer && native) {
      native->BoxTick();
      return 0;
    }
    if (message == kWakeMessage) {
      native && native->box_ ? native->BoxTick() : void();
      return 0;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
  }

  // While a box is open: what the loop would run, then the agent's answer.
  void BoxTick() {
    if (inTick_ || !box_) return;
    inTick_ = true;
    struct Leave {
      bool& flag;
      ~Leave() { flag = false; }
    } leave{inTick_};
    TApplication& app = *Application;
    FollowRealTime(app.Internals(), false);
    RunHandler(&app, [&app] { app.ProcessMessages(); });
    Sync(app);
    if (Pending()) {
      EndBox(IDCANCEL);
      return;
    }
    HWND dialog = BoxWindow();
    if (!dialog) return;
    UserAgent& agent = CurrentAgent();
    std::optional<int> answer;
    try {
      answer = agent.AnswerBox(*box_);
    } catch (...) {
      if (!Pending()) Pending() = std::current_exception();
      EndBox(IDCANCEL);
      return;
    }
    if (answer && *answer > 0) {
      ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(*answer, BN_CLICKED),
                     reinterpret_cast<LPARAM>(::GetDlgItem(dialog, *answer)));
      return;
    }
    const uint64_t patience =
        TThread::RunningCount() > 0 ? agent.PatienceWithThreadsMs() : agent.PatienceMs();
    if (patience && app.Internals().now - boxAsked_ >= patience) {
      Screen screen;
      screen.Box = box_;
      try {
        const std::string message = agent.Stuck(screen);
        RecordBox(*box_, 0);
        StopRun(message);
      } catch (...) {
        if (!Pending()) Pending() = std::current_exception();
        EndBox(IDCANCEL);
      }
    }
  }

  void EndBox(int code) {
    if (HWND dialog = BoxWindow())
      ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(code, BN_CLICKED), 0);
  }

  static BOOL CALLBACK FindDialog(HWND hwnd, LPARAM result) {
    wchar_t cls[16] = {};
    ::GetClassNameW(hwnd, cls, 16);
    if (std::wstring(cls) == L"#32770" && ::IsWindowVisible(hwnd)) {
      *reinterpret_cast<HWND*>(result) = hwnd;
      return FALSE;
    }
    return TRUE;
  }
  static HWND BoxWindow() {
    HWND found = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), FindDialog, reinterpret_cast<LPARAM>(&found));
    return found;
  }

  void Pump() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      HWND top = msg.hwnd ? ::GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
      const bool dialogKey =
          top && PeerOf(top) && msg.message == WM_KEYDOWN && ::IsDialogMessageW(top, &msg);
      if (!dialogKey) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
      }
      RethrowPending();
      TrackFocus();
    }
  }

  // A person moved the focus: the framework's focus follows, with its exit and enter events.
  void TrackFocus() {
    WinPeer* peer = PeerOf(::GetFocus());
    if (!peer) return;
    auto* control = dynamic_cast<TWinControl*>(&peer->Control());
    if (!control || control->Focused() || !control->CanFocus()) return;
    RunHandler(control, [control] { control->SetFocus(); });
    RethrowPending();
  }

  // Every form and control gets its window, and every window shows its control as it is now.
  void Sync(TApplication& app) {
    TApplication::Impl& impl = app.Internals();
    const Screen screen = app.CurrentScreen();
    const std::vector<TForm*> input = screen.InputForms();
    for (TForm* form : impl.forms) {
      auto* peer = static_cast<WinPeer*>(form->Peer());
      if (!peer) {
        if (!form->Visible()) continue;
        auto made = std::make_unique<WinPeer>(*form, Kind::Form);
        if (!made->Create(nullptr)) continue;
        peer = made.get();
        form->SetPeer(std::move(made));
      }
      peer->Sync(nullptr);
      SyncChildren(*form, peer->Handle());
      const bool takesInput = std::find(input.begin(), input.end(), form) != input.end() ||
                              (!screen.Box && !screen.ModalForm && form->Enabled());
      HWND hwnd = peer->Handle();
      if (static_cast<bool>(::IsWindowEnabled(hwnd)) != takesInput)
        ::EnableWindow(hwnd, takesInput);
      const bool visible = form->Visible();
      if (static_cast<bool>(::IsWindowVisible(hwnd)) != visible) {
        if (visible) {
          ::ShowWindow(hwnd, form->WindowState == wsMaximized ? SW_SHOWMAXIMIZED : SW_SHOW);
          if (form->Enabled()) ::SetForegroundWindow(hwnd);
          ::UpdateWindow(hwnd);
        } else {
          ::ShowWindow(hwnd, kHide);
        }
      }
    }
  }

  void SyncChildren(TWinControl& parent, HWND parentHwnd) {
    for (TControl* c : parent.ControlList()) {
      if (IsGraphic(*c)) continue;
      auto* peer = static_cast<WinPeer*>(c->Peer());
      if (!peer) {
        auto made = std::make_unique<WinPeer>(*c, KindOf(*c));
        if (!made->Create(parentHwnd)) continue;
        peer = made.get();
        c->SetPeer(std::move(made));
      }
      HWND hwnd = peer->Handle();
      peer->Sync(parentHwnd);
      if (auto* w = dynamic_cast<TWinControl*>(c)) SyncChildren(*w, hwnd);
      bool visible = c->Visible();
      if (auto* page = dynamic_cast<TPage*>(c)) {
        auto* book = dynamic_cast<TNotebook*>(&parent);
        visible = visible && book && book->ActivePage() == page->Name;
      }
      if (static_cast<bool>(::GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_VISIBLE) != visible)
        ::ShowWindow(hwnd, visible ? SW_SHOWNA : kHide);
      const bool enabled = c->Enabled();
      if (static_cast<bool>(!(::GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_DISABLED)) != enabled)
        ::EnableWindow(hwnd, enabled);
    }
  }

  static Kind KindOf(TControl& c) {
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

  friend void WakeNative();
  std::unique_ptr<InputWait> fallback_;
  bool tried_ = false;
  HWND appWindow_ = nullptr;
  const MessageBoxInfo* box_ = nullptr;
  uint64_t boxAsked_ = 0;
  bool inTick_ = false;
};

void WakeNative() {
  if (NativeWait* wait = native; wait && wait->appWindow_)
    ::PostMessageW(wait->appWindow_, kWakeMessage, 0, 0);
}

// ---- Pictures of windows -----------------------------------------------------------------------

// A box without an icon keeps the icon's control, which would paint over the text's start.
bool EmptyIcon(HWND hwnd) {
  wchar_t cls[16] = {};
  ::GetClassNameW(hwnd, cls, 16);
  return ::lstrcmpiW(cls, L"Static") == 0 &&
         (::GetWindowLongPtrW(hwnd, GWL_STYLE) & SS_TYPEMASK) == SS_ICON &&
         !::SendMessageW(hwnd, STM_GETICON, 0, 0);
}

// One scroll bar of a window (SB_VERT or SB_HORZ) in the rectangle beside its client area: the
// arrows, the track and the thumb where the window's scroll position puts it.
void RenderScrollBar(HWND hwnd, HDC into, int bar, RECT r) {
  ::FillRect(into, &r, ::GetSysColorBrush(COLOR_SCROLLBAR));
  const bool vertical = bar == SB_VERT;
  const int length = static_cast<int>(vertical ? r.bottom - r.top : r.right - r.left);
  const int arrow = std::min<int>(vertical ? r.right - r.left : r.bottom - r.top, length / 2);
  RECT first = r;
  RECT last = r;
  if (vertical) {
    first.bottom = r.top + arrow;
    last.top = r.bottom - arrow;
  } else {
    first.right = r.left + arrow;
    last.left = r.right - arrow;
  }
  ::DrawFrameControl(into, &first, DFC_SCROLL, vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT);
  ::DrawFrameControl(into, &last, DFC_SCROLL, vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT);
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_ALL;
  const int track = length - 2 * arrow;
  if (!::GetScrollInfo(hwnd, bar, &info) || info.nMax <= info.nMin || track <= 8) return;
  const int range = info.nMax - info.nMin + 1;
  const int page = info.nPage > 0 ? static_cast<int>(info.nPage) : 1;
  if (page >= range) return;  // everything shown: no thumb
  const int thumb = std::max(8, track * page / range);
  const int offset = (track - thumb) * (info.nPos - info.nMin) / std::max(1, range - page);
  RECT box = r;
  if (vertical) {
    box.top = r.top + arrow + offset;
    box.bottom = box.top + thumb;
  } else {
    box.left = r.left + arrow + offset;
    box.right = box.left + thumb;
  }
  ::DrawEdge(into, &box, EDGE_RAISED, BF_RECT | BF_MIDDLE);
}

// The scroll bars of a window lie outside its client area (at `client` in the picture).
void RenderScrollBars(HWND hwnd, HDC into, POINT client) {
  const LONG_PTR style = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
  RECT area{};
  ::GetClientRect(hwnd, &area);
  const int cx = ::GetSystemMetrics(SM_CXVSCROLL);
  const int cy = ::GetSystemMetrics(SM_CYHSCROLL);
  const int right = client.x + area.right;
  const int bottom = client.y + area.bottom;
  if (style & WS_VSCROLL)
    RenderScrollBar(hwnd, into, SB_VERT, RECT{right, client.y, right + cx, bottom});
  if (style & WS_HSCROLL)
    RenderScrollBar(hwnd, into, SB_HORZ, RECT{client.x, bottom, right, bottom + cy});
  if ((style & WS_VSCROLL) && (style & WS_HSCROLL)) {
    RECT corner{right, bottom, right + cx, bottom + cy};
    ::FillRect(into, &corner, ::GetSysColorBrush(COLOR_BTNFACE));
  }
}

// A window's client area in a device context of its own, painted by the window (our peers paint
// themselves; the system's controls print on WM_PRINTCLIENT). Each window gets a bitmap whose
// origin is its own: the system's controls clip their painting to their client rectangle in
// device units, so printing them at an offset of a shared context paints nothing.
void RenderClient(HWND hwnd, HDC into, POINT at) {
  RECT client{};
  ::GetClientRect(hwnd, &client);
  if (client.right <= 0 || client.bottom <= 0) return;
  HDC dc = ::CreateCompatibleDC(into);
  HBITMAP bitmap = ::CreateCompatibleBitmap(into, client.right, client.bottom);
  HGDIOBJ old = ::SelectObject(dc, bitmap);
  // What lies under the window shows where it paints nothing (a box's empty icon).
  ::BitBlt(dc, 0, 0, client.right, client.bottom, into, at.x, at.y, SRCCOPY);
  if (WinPeer* peer = PeerOf(hwnd);
      peer && (peer->GetKind() == Kind::Form || peer->GetKind() == Kind::Container ||
               peer->GetKind() == Kind::Radio)) {
    peer->Paint(dc);
  } else {
    wchar_t cls[16] = {};
    ::GetClassNameW(hwnd, cls, 16);
    if (::lstrcmpiW(cls, L"Static") != 0)
      ::SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    ::SendMessageW(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  }
  ::BitBlt(into, at.x, at.y, client.right, client.bottom, dc, 0, 0, SRCCOPY);
  ::SelectObject(dc, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(dc);
  // The children from the bottom of the z-order up, so that the top ones paint last.
  std::vector<HWND> children;
  for (HWND child = ::GetWindow(hwnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    children.push_back(child);
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (!::IsWindowVisible(*it) || EmptyIcon(*it)) continue;
    RECT window{};
    ::GetWindowRect(*it, &window);
    POINT corner{window.left, window.top};
    POINT inner{0, 0};
    ::ScreenToClient(hwnd, &corner);
    ::ClientToScreen(*it, &inner);
    ::ScreenToClient(hwnd, &inner);
    const POINT outer{at.x + corner.x, at.y + corner.y};
    if (::GetWindowLongPtrW(*it, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) {
      RECT edge{outer.x, outer.y, outer.x + window.right - window.left,
                outer.y + window.bottom - window.top};
      ::DrawEdge(into, &edge, EDGE_SUNKEN, BF_RECT);
    }
    const POINT client{at.x + inner.x, at.y + inner.y};
    RenderScrollBars(*it, into, client);
    RenderClient(*it, into, client);
  }
}

// A top-level window as the desktop shows it: its frame and caption bar, then its client area.
void RenderWindow(HWND hwnd, HDC into) {
  RECT window{};
  ::GetWindowRect(hwnd, &window);
  const int w = window.right - window.left;
  const int h = window.bottom - window.top;
  RECT all{0, 0, w, h};
  ::FillRect(into, &all, ::GetSysColorBrush(COLOR_BTNFACE));
  const LONG_PTR style = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
  if (style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME))
    ::DrawEdge(into, &all, EDGE_RAISED, BF_RECT);
  POINT inner{0, 0};
  ::ClientToScreen(hwnd, &inner);
  const POINT at{inner.x - window.left, inner.y - window.top};
  if ((style & WS_CAPTION) == WS_CAPTION) {
    const int frame = at.x;
    RECT bar{frame, frame, w - frame, at.y - 1};
    ::DrawCaption(hwnd, into, &bar, DC_ACTIVE | DC_TEXT | DC_GRADIENT | DC_SMALLCAP);
  }
  RenderClient(hwnd, into, at);
}

bool SaveBitmap(HDC dc, HBITMAP bitmap, int w, int h, const std::string& file) {
  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = w;
  info.biHeight = h;
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  const int stride = (w * 3 + 3) & ~3;
  std::string bits(static_cast<size_t>(stride) * h, '\0');
  if (!::GetDIBits(dc, bitmap, 0, h, bits.data(), reinterpret_cast<BITMAPINFO*>(&info),
                   DIB_RGB_COLORS))
    return false;
  BITMAPFILEHEADER head{};
  head.bfType = 0x4D42;
  head.bfOffBits = sizeof head + sizeof info;
  head.bfSize = static_cast<DWORD>(head.bfOffBits + bits.size());
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(&head), sizeof head);
  out.write(reinterpret_cast<const char*>(&info), sizeof info);
  out.write(bits.data(), static_cast<std::streamsize>(bits.size()));
  return static_cast<bool>(out);
}

void NativeWait::Snap(TApplication& app, const std::string& file, const std::string& form) {
  if (!Ready()) {
    InputWait::Snap(app, file, form);
    return;
  }
  // No messages are taken here: a script's snap may run while the agent answers a box.
  Sync(app);
  HWND target = nullptr;
  const Screen screen = app.CurrentScreen();
  for (TForm* f : screen.Forms) {
    if (!form.empty() && plat::AsciiSameText(f->Name, form) && f->Peer())
      target = static_cast<WinPeer*>(f->Peer())->Handle();
  }
  if (!target && form.empty() && box_) target = BoxWindow();
  if (!target && form.empty()) {
    for (TForm* f : screen.InputForms()) {
      if (f->Peer()) {
        target = static_cast<WinPeer*>(f->Peer())->Handle();
        break;
      }
    }
  }
  if (!target) {
    InputWait::Snap(app, file, form);
    return;
  }
  RECT r{};
  ::GetWindowRect(target, &r);
  const int w = r.right - r.left;
  const int h = r.bottom - r.top;
  HDC screenDc = ::GetDC(nullptr);
  HDC memory = ::CreateCompatibleDC(screenDc);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screenDc, w, h);
  HGDIOBJ old = ::SelectObject(memory, bitmap);
  RenderWindow(target, memory);
  ::SelectObject(memory, old);
  SaveBitmap(memory, bitmap, w, h, file + ".bmp");
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screenDc);
}

}  // namespace

std::unique_ptr<InputWait> MakeInputWait() {
  return std::make_unique<NativeWait>();
}

bool NativeWindowsShown() {
  return native != nullptr;
}

}  // namespace forms::internal
