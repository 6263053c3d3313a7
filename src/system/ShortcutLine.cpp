/*
 * Splits a shortcut line into its fields and derives the working directory and the icon file and
 * index from them.
 */
#include "system/ShortcutLine.h"

#include "app/Strings.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace niv {

TShortcutLine TShortcutLine::Parse(std::string_view line) {
  std::string text(line);
  TShortcutLine fields;
  for (std::string* field :
       {&fields.Target, &fields.Arguments, &fields.IconField, &fields.Name, &fields.Description})
    SplitAt(text, "|", *field);
  return fields;
}

std::string TShortcutLine::WorkingDirectory() const {
  return plat::ExtractFilePath(Target);
}

void TShortcutLine::IconLocation(std::string& file, int32_t& index) const {
  // Example: "x.dll", NUL, "3" gives file "x.dll" and index 3. Without a NUL, the whole field is
  // the file and the index is 0.
  const size_t nul = IconField.find('\0');
  if (nul == std::string::npos) {
    file = IconField;
    index = 0;
    return;
  }
  file = IconField.substr(0, nul);
  index = plat::StrToInt(IconField.substr(nul + 1));
}

}  // namespace niv
