// Link files from anywhere: reading never crashes or reads past the bytes, and what is read,
// written out again, reads back with the same fields.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/ShellLinkFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  plat::TShellLinkData link;
  std::string error;
  if (!plat::DecodeShellLink(bytes, 1251, link, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  plat::TShellLinkData back;
  if (!plat::DecodeShellLink(plat::EncodeShellLink(link, 1251), 1251, back, error)) std::abort();
  if (back.TargetPath() != link.TargetPath() || back.Arguments != link.Arguments ||
      back.WorkingDirectory != link.WorkingDirectory || back.IconLocation != link.IconLocation ||
      back.IconIndex != link.IconIndex || back.Description != link.Description ||
      back.RelativePath != link.RelativePath)
    std::abort();
  return 0;
}
