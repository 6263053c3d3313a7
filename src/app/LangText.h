#pragma once
// Texts of the program in its two languages. Literals are UTF-8 in the sources; Ru, En and Lang
// give them in the ANSI code page, the one place where they are converted.
#include <cstdint>
#include <string>
#include <string_view>

namespace niv {

struct TLangText {
  const char* ru;  // UTF-8
  const char* en;
};

std::string Ru(const TLangText& text);
std::string En(const TLangText& text);
// The text of the run's Language (Russian unless English).
std::string Lang(const TLangText& text);

// LangMessageBox with the two texts of a pair, each followed by the same tail (a name, a path).
int LangMessageBox(const TLangText& text, std::string_view tail, std::string_view caption,
                   uint32_t flags);

}  // namespace niv
