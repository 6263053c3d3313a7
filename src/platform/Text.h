#pragma once
// 8-bit texts. Two code page rules hold, and the names say which:
// - The program's own texts (its literals, the log, the descriptions it reads) are in code page
//   1251 on every machine. Utf8ToCp1251, Cp1251ToUtf8, A() and the Ansi case functions below
//   use 1251 whatever the machine's code pages are.
// - Names that come from outside in the OEM code page (archive members) are converted with the
//   code pages of the machine the program runs on, as Windows converts them: OemToMachineAnsi
//   and MachineAnsiToOem (866 and 1251 on a default simulated machine).
// Conversions to UTF-8 happen only at the edges (the console agent, tools that print for people).
#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// UTF-8 <-> code page 1251, for the program's Russian literals and for people at terminals.
// Characters without a 1251 form become '?'.
std::string Utf8ToCp1251(std::string_view utf8);
std::string Cp1251ToUtf8(std::string_view text);
// Literal in UTF-8 source, converted once to code page 1251.
inline std::string A(std::string_view utf8) {
  return Utf8ToCp1251(utf8);
}

// The OEM and ANSI code pages of the machine the program runs on (machine.ini in the simulated
// machine, the system's on Windows).
void MachineCodePages(int& oem, int& ansi);
// OEM <-> ANSI of the machine the program runs on. Where complete is given it tells whether
// every character had a form in the target code page ('?' stands for those that had none).
std::string OemToMachineAnsi(std::string_view oem, bool* complete = nullptr);
std::string MachineAnsiToOem(std::string_view ansi);
// UTF-8 -> the ANSI code page of the machine (names that archives store in UTF-8).
std::string Utf8ToMachineAnsi(std::string_view utf8, bool* complete = nullptr);
// Same conversions between explicit code pages (866, 1251, 437, 1252 are known; 65001 is UTF-8).
std::string ConvertCodePage(std::string_view text, int fromCodePage, int toCodePage,
                            bool* complete = nullptr);

// Case mapping and comparison of the program's texts, in code page 1251 (Latin and Cyrillic
// letters) on every machine.
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);
int AnsiCompareText(std::string_view a, std::string_view b);  // <0, 0, >0, ignoring case
inline bool AnsiSameText(std::string_view a, std::string_view b) {
  return AnsiCompareText(a, b) == 0;
}
// ASCII-only case folding, as the Win32 file system and the registry compare names.
std::string AsciiUpper(std::string_view s);
bool AsciiSameText(std::string_view a, std::string_view b);

std::string Trim(std::string_view s);  // removes characters up to and including the blank
std::string IntToStr(int64_t value);
// Decimal integer of 32 bits; anything else raises EConvertError
// "'<text>' is not a valid integer value".
int32_t StrToInt(std::string_view s);
bool TryStrToInt(std::string_view s, int32_t& value);

}  // namespace plat
