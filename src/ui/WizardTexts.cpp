#include "ui/WizardTexts.h"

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

std::string Format(std::string_view text, std::string_view value) {
  std::string out(text);
  if (size_t at = out.find("%s"); at != std::string::npos) out.replace(at, 2, value);
  return out;
}

}  // namespace niv
