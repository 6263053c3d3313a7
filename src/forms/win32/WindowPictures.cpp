// Pictures of the native windows, rendered rather than taken from the screen: each window
// prints into a bitmap of its own (the system's controls clip their painting to their client
// rectangle in device units, so printing them at an offset of a shared context paints nothing),
// and the frame, caption bar and scroll bars are drawn here (the system prints no non-client
// area, and a virtual display has no window manager to draw frames).
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "forms/win32/NativeWindows.h"

namespace forms::internal::native {

namespace {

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
}  // namespace

bool SaveWindowPicture(HWND target, const std::string& file) {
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
  const bool saved = SaveBitmap(memory, bitmap, w, h, file);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screenDc);
  return saved;
}

}  // namespace forms::internal::native
