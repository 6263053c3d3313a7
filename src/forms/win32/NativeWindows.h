#pragma once
// The Win32 back end's windows: a peer per form and windowed control, which keeps a native window
// in step with the control and turns the window's messages into the control's input
// (WinPeer.cpp), and pictures of those windows (WindowPictures.cpp). The wait for input that
// drives them is InputWait.cpp.
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "forms/ComCtrls.h"
#include "forms/Controls.h"
#include "forms/Native.h"
#include "forms/StringList.h"
#include "platform/win32/Win32.h"
// after the Windows headers
#include <commctrl.h>

namespace forms::internal::native {

constexpr int kHide = 0;  // SW_HIDE (the layer names its own show commands)
constexpr wchar_t kWindowClass[] = L"NivWindow";
constexpr wchar_t kPeerProp[] = L"NivPeer";
constexpr wchar_t kItemProp[] = L"NivItem";

// Texts: the program's code page 1251 to UTF-16 and back, whatever the system's is.
std::wstring Wide(const std::string& ansi);
std::string Ansi(const std::wstring& wide);
std::wstring WindowText(HWND hwnd);
COLORREF ToColorRef(TColor color);
// One font object per face, height and style, with the Cyrillic character set.
HFONT FontOf(const TFont& font);

// Exceptions of handlers that a window procedure runs wait in Pending() until the procedure has
// returned: none crosses the system's frames. RethrowPending throws the first of them.
std::exception_ptr& Pending();
void RunHandler(TObject* sender, const std::function<void()>& fn);
void RethrowPending();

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

// Which peer a control gets.
Kind KindOf(TControl& c);
// Labels, images and bevels: painted by their parent's window.
bool IsGraphic(const TControl& c);
// The bounds of a control in its parent's client area, with its alignment.
RECT Bounds(const TControl& c, HWND parent);

class WinPeer : public TNativePeer, public TTreeViewPeer {
 public:
  WinPeer(TControl& control, Kind kind);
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
  void SendCommand(WORD code, HWND from, int id) {
    ::SendMessageW(::GetParent(from), WM_COMMAND, MAKEWPARAM(id, code),
                   reinterpret_cast<LPARAM>(from));
  }
  void SyncItems(const std::vector<std::string>& items, UINT reset, UINT add);
  void SyncListBox(const TStringList& list, int index);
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
  // Tree items.
  std::map<const TTreeNode*, HTREEITEM> items_;
  std::map<const TTreeNode*, int> pictures_;
  std::vector<std::pair<const TTreeNode*, std::string>> structure_;
  HIMAGELIST imageList_ = nullptr;
  const TImageList* imagesOf_ = nullptr;
};

WinPeer* PeerOf(HWND hwnd);
// The window class of forms and containers, and the tree view's subclass.
LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK TreeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                          DWORD_PTR);

// A top-level window as the desktop shows it (frame, caption bar, client area with every child),
// saved as a 24-bit BMP file.
bool SaveWindowPicture(HWND window, const std::string& file);

}  // namespace forms::internal::native
