// Code pages of Windows: the system's OEM and ANSI code pages and its conversions between them.
// The conversions go through UTF-16 without best-fit mapping, so that a character the target
// code page cannot hold becomes '?' and is reported, as in the simulated machine (OemToCharBuff
// would map it to a look-alike without saying so).
#include <vector>

#include "platform/Text.h"
#include "platform/win32/Win32.h"

namespace plat {
namespace {

std::string Convert(std::string_view text, UINT from, UINT to, bool* complete) {
  if (complete) *complete = true;
  if (text.empty()) return "";
  const int size = static_cast<int>(text.size());
  const int wide = ::MultiByteToWideChar(from, 0, text.data(), size, nullptr, 0);
  std::vector<wchar_t> utf16(static_cast<size_t>(wide));
  ::MultiByteToWideChar(from, 0, text.data(), size, utf16.data(), wide);
  BOOL usedDefault = FALSE;
  const int n = ::WideCharToMultiByte(to, WC_NO_BEST_FIT_CHARS, utf16.data(), wide, nullptr, 0, "?",
                                      &usedDefault);
  std::string out(static_cast<size_t>(n), '\0');
  ::WideCharToMultiByte(to, WC_NO_BEST_FIT_CHARS, utf16.data(), wide, out.data(), n, "?",
                        &usedDefault);
  if (complete && usedDefault) *complete = false;
  return out;
}

}  // namespace

void MachineCodePages(int& oem, int& ansi) {
  oem = static_cast<int>(::GetOEMCP());
  ansi = static_cast<int>(::GetACP());
}

std::string OemToMachineAnsi(std::string_view oem, bool* complete) {
  return Convert(oem, CP_OEMCP, CP_ACP, complete);
}

std::string MachineAnsiToOem(std::string_view ansi) {
  return Convert(ansi, CP_ACP, CP_OEMCP, nullptr);
}

std::string Utf8ToMachineAnsi(std::string_view utf8, bool* complete) {
  return Convert(utf8, CP_UTF8, CP_ACP, complete);
}

}  // namespace plat
