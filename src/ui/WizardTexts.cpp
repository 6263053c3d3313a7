/*
 * Puts value in place of the first %s only; a text without %s comes back unchanged.
 */
#include "ui/WizardTexts.h"

namespace niv {

std::string Format(std::string_view text, std::string_view value) {
  std::string out(text);
  if (size_t at = out.find("%s"); at != std::string::npos) out.replace(at, 2, value);
  return out;
}

}  // namespace niv
