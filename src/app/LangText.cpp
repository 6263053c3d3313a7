/*
 * Picks one text of a Russian and English pair. The Russian text is converted from UTF-8 to code
 * page 1251, while the English one is returned as stored. The box overload appends the same tail
 * to both texts.
 */
#include "app/LangText.h"

#include "app/MessageBoxes.h"
#include "app/RunState.h"
#include "platform/Text.h"

namespace niv {

std::string Ru(const TLangText& text) {
  return plat::Utf8ToCp1251(text.ru);
}

std::string En(const TLangText& text) {
  return text.en;
}

std::string Lang(const TLangText& text) {
  return Language == lgEnglish ? En(text) : Ru(text);
}

int LangMessageBox(const TLangText& text, std::string_view tail, std::string_view caption,
                   uint32_t flags) {
  return LangMessageBox(Ru(text) + std::string(tail), En(text) + std::string(tail), caption, flags);
}

}  // namespace niv
