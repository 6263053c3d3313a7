#pragma once
// One shortcut as the program describes it: up to five fields separated by "|",
//
//   target | arguments | icon file [NUL index] | shortcut name | description
//
// Missing trailing fields are empty; a fifth "|" ends the description and what follows it is
// ignored. The directory part of the target, with its trailing backslash, is the shortcut's
// working directory. The shortcut file is the shortcut name with ".lnk" in the group's folder.
#include <cstdint>
#include <string>
#include <string_view>

namespace niv {

struct TShortcutLine {
  std::string Target;
  std::string Arguments;
  std::string IconField;  // the icon file, and after a character of code 0 the icon index
  std::string Name;
  std::string Description;

  // The fields of a line, taken at "|" one after the other.
  static TShortcutLine Parse(std::string_view line);
  // The directory part of the target with its trailing backslash ("" for a bare name).
  std::string WorkingDirectory() const;
  // The icon file and index of IconField; an index that is not a decimal number raises
  // EConvertError.
  void IconLocation(std::string& file, int32_t& index) const;
};

}  // namespace niv
