// The part of shell links that every back end shares: reading a link file of the machine.
#include "platform/ShellLink.h"

#include "platform/Stream.h"
#include "platform/Text.h"

namespace plat {
namespace {

// Link files are small; a larger file is no link.
constexpr int64_t kMaxLinkFile = 1 << 20;

}  // namespace

bool ReadShellLink(std::string_view fileName, TShellLinkData& link, std::string& error) {
  std::string bytes;
  try {
    TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
    const int64_t size = file.Size();
    if (size > kMaxLinkFile) {
      error = "the file is too large for a shell link";
      return false;
    }
    bytes.resize(static_cast<size_t>(size));
    file.ReadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  } catch (const Exception& e) {
    error = e.Message();
    return false;
  }
  int oem = 0, ansi = 0;
  MachineCodePages(oem, ansi);
  return DecodeShellLink(bytes, ansi, link, error);
}

}  // namespace plat
