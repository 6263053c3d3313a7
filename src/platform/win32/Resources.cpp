// Resources of the program's module, compiled in with windres. A bitmap is a standard bitmap
// resource, which Windows keeps without the file header; it is given back with that header in
// front, the bytes of the file it was made from, as in the simulated machine.
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/Resources.h"
#include "platform/Text.h"
#include "platform/win32/Win32.h"

namespace plat {
namespace {

std::optional<std::string_view> ModuleBytes(LPCSTR type, const std::string& name) {
  HRSRC found = ::FindResourceA(nullptr, name.c_str(), type);
  if (!found) return std::nullopt;
  HGLOBAL loaded = ::LoadResource(nullptr, found);
  const void* data = loaded ? ::LockResource(loaded) : nullptr;
  if (!data) return std::nullopt;
  return std::string_view(static_cast<const char*>(data), ::SizeofResource(nullptr, found));
}

void PutU32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

uint32_t GetU32(std::string_view s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}

// The bitmap file for a bitmap resource (a BITMAPINFOHEADER, the colour table, the pixels).
std::string BitmapFile(std::string_view dib) {
  uint32_t offset = 14 + 40;
  if (dib.size() >= 40) {
    const uint32_t headerSize = GetU32(dib, 0);
    const unsigned bitCount =
        static_cast<unsigned char>(dib[14]) | (static_cast<unsigned char>(dib[15]) << 8);
    const uint32_t compression = GetU32(dib, 16);
    uint32_t colours = GetU32(dib, 32);
    if (colours == 0 && bitCount <= 8) colours = 1u << bitCount;
    const uint32_t masks = headerSize == 40 && compression == 3 /* BI_BITFIELDS */ ? 12 : 0;
    offset = 14 + headerSize + masks + colours * 4;
  }
  std::string file(14, '\0');
  file[0] = 'B';
  file[1] = 'M';
  PutU32(file, 2, static_cast<uint32_t>(14 + dib.size()));
  PutU32(file, 10, offset);
  file.append(dib);
  return file;
}

}  // namespace

std::optional<std::string_view> FindModuleResource(std::string_view type, std::string_view name) {
  const std::string t = AsciiUpper(type), n = AsciiUpper(name);
  if (t != "BITMAP") return ModuleBytes(t.c_str(), n);
  // Made once per bitmap and kept for the life of the program, as resources are.
  static std::mutex mutex;
  static std::map<std::string, std::string> files;
  std::lock_guard lock(mutex);
  auto it = files.find(n);
  if (it == files.end()) {
    std::optional<std::string_view> dib = ModuleBytes(RT_BITMAP, n);
    if (!dib) return std::nullopt;
    it = files.emplace(n, BitmapFile(*dib)).first;
  }
  return std::string_view(it->second);
}

}  // namespace plat
