// The Shell Link binary format. All numbers are little-endian. A file is:
//
//   header (76 bytes)  [target ID list]  [LinkInfo]  [string data...]  extra data  0x00000000
//
// The LinkInfo written here has the 28-byte header without Unicode offsets, as Windows writes it
// for a path that its ANSI code page can hold:
//
//   size, header size 0x1C, flags (1 volume and local base path, 2 network share), offsets of
//   the volume ID, the local base path, the network link and the common path suffix; then the
//   volume ID (size, drive type, serial number, label offset 0x10, label) or the network link
//   (size, flags, net name offset 0x14, device name offset, provider type, net name, device
//   name), the local base path and the suffix, each ending in a NUL.
//
// Each string of the string data is a count of characters (16 bits) and the characters, in
// UTF-16 when the header has IsUnicode, in this order: description (name), relative path,
// working directory, arguments, icon location.
#include "platform/ShellLinkFormat.h"

#include <array>

#include "platform/Text.h"

namespace plat {
namespace {

// 0x4C (76) is both the header's own first field and the offset where the body begins.
constexpr uint32_t kHeaderSize = 0x4C;
// Compared byte for byte at offset 4 when decoding, and written there when encoding.
constexpr std::array<uint8_t, 16> kLinkClsid = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
constexpr uint32_t kLinkInfoHeaderSize = 0x1C;
// A LinkInfo header of at least 0x24 bytes carries Unicode offsets at +28 (base path) and +32
// (suffix). Reading honours them, while writing always uses the 0x1C header.
constexpr uint32_t kLinkInfoHeaderWithUnicode = 0x24;
constexpr uint32_t kVolumeIDAndLocalBasePath = 1;
constexpr uint32_t kCommonNetworkRelativeLink = 2;
constexpr uint32_t kVolumeIDHeaderSize = 0x10;
constexpr uint32_t kNetworkLinkHeaderSize = 0x14;
constexpr uint32_t kValidDevice = 1;
// Counted strings hold a 16-bit count, so longer texts are cut to 65535 UTF-16 units.
constexpr uint32_t kMaxCountedString = 0xFFFF;

// --- Texts --------------------------------------------------------------------------------

uint32_t NextUtf8(std::string_view s, size_t& i) {
  // The lead byte picks how many continuation bytes follow, and their low six bits are shifted in
  // without being checked. For example C3 A9 gives more=1, u=0x03, then (0x03<<6)|0x29 = 0xE9. A
  // sequence cut off at the end yields fewer bits.
  const unsigned char c = static_cast<unsigned char>(s[i++]);
  int more = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
  uint32_t u = more == 0 ? c : more == 1 ? c & 0x1F : more == 2 ? c & 0x0F : c & 0x07;
  for (; more > 0 && i < s.size(); --more)
    u = (u << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  return u;
}

// For example U+20AC becomes E2 82 AC: 0xE0|2, 0x80|((0x20AC>>6)&0x3F)=0x82, and 0x80|0x2C.
void AppendUtf8(uint32_t u, std::string& out) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (u >> 18));
    out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

// The ANSI text goes through UTF-8 (code page 65001), then code points above U+FFFF become
// surrogate pairs. U+1F600 gives 0xF600 after subtracting, so D800+0x3D = D83D and DC00+0x200 =
// DE00.
std::u16string AnsiToUtf16(std::string_view ansi, int codePage) {
  const std::string utf8 = ConvertCodePage(ansi, codePage, 65001);
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    uint32_t u = NextUtf8(utf8, i);
    if (u >= 0x10000) {
      u -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (u >> 10));
      out += static_cast<char16_t>(0xDC00 + (u & 0x3FF));
    } else {
      out += static_cast<char16_t>(u);
    }
  }
  return out;
}

// Only a high unit followed by a low unit is joined into one code point. Any other unit goes to
// AppendUtf8 as its own value.
std::string Utf16ToAnsi(std::u16string_view text, int codePage) {
  std::string utf8;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t u = text[i];
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      u = 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    AppendUtf8(u, utf8);
  }
  return ConvertCodePage(utf8, 65001, codePage);
}

// --- Writing ------------------------------------------------------------------------------

class Writer {
 public:
  // All numbers are appended little-endian, low byte first.
  void U16(uint32_t v) {
    bytes_ += static_cast<char>(v & 0xFF);
    bytes_ += static_cast<char>((v >> 8) & 0xFF);
  }
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void U64(uint64_t v) {
    U32(static_cast<uint32_t>(v));
    U32(static_cast<uint32_t>(v >> 32));
  }
  void Bytes(std::string_view b) { bytes_ += b; }
  void CString(std::string_view s) {
    bytes_ += s;
    bytes_ += '\0';
  }
  size_t Size() const { return bytes_.size(); }
  // Puts a 32-bit value over four bytes written before.
  void PatchU32(size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) bytes_[at + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
  }
  std::string Take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

bool HasLinkInfo(const TShellLinkData& link) {
  return !link.LocalBasePath.empty() || !link.NetName.empty();
}

void WriteLinkInfo(Writer& w, const TShellLinkData& link) {
  // When both LocalBasePath and NetName are set, only the local form is written and the net name
  // is not stored.
  const bool local = !link.LocalBasePath.empty();
  const size_t start = w.Size();
  w.U32(0);  // size, patched below
  w.U32(kLinkInfoHeaderSize);
  w.U32(local ? kVolumeIDAndLocalBasePath : kCommonNetworkRelativeLink);
  // The four offset fields stay 0 until their part is placed. The part that is not written keeps
  // offset 0.
  const size_t offsets = w.Size();
  for (int k = 0; k < 4; ++k) w.U32(0);  // volume ID, base path, network link, suffix
  // Offsets inside a LinkInfo count from its first byte, not from the file's start.
  auto here = [&] { return static_cast<uint32_t>(w.Size() - start); };
  if (local) {
    w.PatchU32(offsets, here());
    // 16 header bytes plus the label and its NUL: a label "DATA" gives 21.
    w.U32(kVolumeIDHeaderSize + static_cast<uint32_t>(link.VolumeLabel.size()) + 1);
    w.U32(link.DriveType);
    w.U32(link.DriveSerialNumber);
    w.U32(kVolumeIDHeaderSize);
    w.CString(link.VolumeLabel);
    w.PatchU32(offsets + 4, here());
    w.CString(link.LocalBasePath);
  } else {
    w.PatchU32(offsets + 8, here());
    const uint32_t netNameSize = static_cast<uint32_t>(link.NetName.size()) + 1;
    const bool device = !link.DeviceName.empty();
    // Example: net name "\\srv\share" (10 bytes) takes 11 and device "Z:" takes 3, so the size is
    // 20+11+3 = 34 and the device name offset is 20+11 = 31.
    const uint32_t size = kNetworkLinkHeaderSize + netNameSize +
                          (device ? static_cast<uint32_t>(link.DeviceName.size()) + 1 : 0);
    w.U32(size);
    w.U32(device ? kValidDevice : 0);
    w.U32(kNetworkLinkHeaderSize);
    w.U32(device ? kNetworkLinkHeaderSize + netNameSize : 0);
    w.U32(0);  // network provider type: none given
    w.CString(link.NetName);
    if (device) w.CString(link.DeviceName);
  }
  // The suffix is always written, even when empty as a single NUL, so its offset is never 0 in
  // written files.
  w.PatchU32(offsets + 12, here());
  w.CString(link.CommonPathSuffix);
  // The total size is known only after every part is appended.
  w.PatchU32(start, here());
}

// The count is in UTF-16 units, not characters. EncodeShellLink always sets IsUnicode, so strings
// are always written wide.
void WriteString(Writer& w, std::string_view text, int codePage) {
  std::u16string wide = AnsiToUtf16(text, codePage);
  if (wide.size() > kMaxCountedString) wide.resize(kMaxCountedString);
  w.U16(static_cast<uint32_t>(wide.size()));
  for (char16_t c : wide) w.U16(c);
}

// --- Reading ------------------------------------------------------------------------------

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool Has(size_t at, size_t count) const {
    // Compares count against the bytes left after `at` instead of computing at+count, so a huge
    // count cannot wrap around.
    return at <= bytes_.size() && count <= bytes_.size() - at;
  }
  uint8_t ByteAt(size_t at) const { return static_cast<uint8_t>(bytes_[at]); }
  uint32_t U16At(size_t at) const { return ByteAt(at) | (ByteAt(at + 1) << 8); }
  uint32_t U32At(size_t at) const { return U16At(at) | (U16At(at + 2) << 16); }
  uint64_t U64At(size_t at) const {
    return U32At(at) | (static_cast<uint64_t>(U32At(at + 4)) << 32);
  }
  // A NUL-terminated 8-bit string starting at `at` that ends before `end`.
  bool CStringAt(size_t at, size_t end, std::string& out) const {
    if (at >= end) return false;
    // The search stops at `end`, so a string must have its NUL inside its own structure. substr
    // clamps an end beyond the data.
    const size_t nul = bytes_.substr(0, end).find('\0', at);
    if (nul == std::string_view::npos) return false;
    out = std::string(bytes_.substr(at, nul - at));
    return true;
  }
  // A NUL-terminated UTF-16 string.
  bool WideStringAt(size_t at, size_t end, std::u16string& out) const {
    out.clear();
    // Reads 16-bit units until a zero unit; false when `end` comes first.
    for (size_t i = at; i + 2 <= end; i += 2) {
      const char16_t c = static_cast<char16_t>(U16At(i));
      if (c == 0) return true;
      out += c;
    }
    return false;
  }
  size_t Size() const { return bytes_.size(); }

 private:
  std::string_view bytes_;
};

// Thrown by Need and caught only in DecodeShellLink, so any nested reader can stop decoding at the
// first problem with its reason.
struct Failure {
  std::string reason;
};

void Need(bool condition, const char* reason) {
  if (!condition) throw Failure{reason};
}

void ReadVolumeID(const Reader& r, size_t at, size_t end, int codePage, TShellLinkData& link) {
  Need(r.Has(at, kVolumeIDHeaderSize) && at + kVolumeIDHeaderSize <= end,
       "the volume ID runs past the LinkInfo");
  const uint32_t size = r.U32At(at);
  // The size is bounded by the LinkInfo's end, so the label search cannot leave the LinkInfo.
  Need(size >= kVolumeIDHeaderSize && size <= end - at, "the volume ID has a wrong size");
  link.DriveType = r.U32At(at + 4);
  link.DriveSerialNumber = r.U32At(at + 8);
  const uint32_t labelOffset = r.U32At(at + 12);
  const size_t volumeEnd = at + size;
  // A label offset of 0x14 marks a Unicode label whose own offset sits at +16. Otherwise the label
  // is an 8-bit string at the given offset.
  if (labelOffset == 0x14) {
    Need(r.Has(at + 16, 4), "the volume ID is cut");
    std::u16string label;
    Need(r.WideStringAt(at + r.U32At(at + 16), volumeEnd, label), "the volume label is damaged");
    link.VolumeLabel = Utf16ToAnsi(label, codePage);
  } else {
    Need(r.CStringAt(at + labelOffset, volumeEnd, link.VolumeLabel), "the volume label is damaged");
  }
}

void ReadNetworkLink(const Reader& r, size_t at, size_t end, TShellLinkData& link) {
  Need(r.Has(at, kNetworkLinkHeaderSize) && at + kNetworkLinkHeaderSize <= end,
       "the network link runs past the LinkInfo");
  const uint32_t size = r.U32At(at);
  Need(size >= kNetworkLinkHeaderSize && size <= end - at, "the network link has a wrong size");
  const size_t linkEnd = at + size;
  const uint32_t flags = r.U32At(at + 4);
  // The net name offset is at +8, and the device name at +12 is read only when its flag bit is
  // set. The provider type is not read.
  Need(r.CStringAt(at + r.U32At(at + 8), linkEnd, link.NetName), "the net name is damaged");
  if (flags & kValidDevice)
    Need(r.CStringAt(at + r.U32At(at + 12), linkEnd, link.DeviceName),
         "the device name is damaged");
}

void ReadLinkInfo(const Reader& r, size_t at, int codePage, TShellLinkData& link, size_t& next) {
  Need(r.Has(at, kLinkInfoHeaderSize), "the LinkInfo is cut");
  const uint32_t size = r.U32At(at);
  const uint32_t headerSize = r.U32At(at + 4);
  Need(size >= kLinkInfoHeaderSize && r.Has(at, size), "the LinkInfo runs past the end");
  Need(headerSize >= kLinkInfoHeaderSize && headerSize <= size, "the LinkInfo has a wrong header");
  // `end` comes from the LinkInfo's own size, and `next` is set to it, so the string data starts
  // there whatever padding the LinkInfo holds.
  const size_t end = at + size;
  const uint32_t flags = r.U32At(at + 8);
  const uint32_t volumeOffset = r.U32At(at + 12);
  const uint32_t baseOffset = r.U32At(at + 16);
  const uint32_t networkOffset = r.U32At(at + 20);
  const uint32_t suffixOffset = r.U32At(at + 24);
  const bool unicode = headerSize >= kLinkInfoHeaderWithUnicode;
  if (flags & kVolumeIDAndLocalBasePath) {
    ReadVolumeID(r, at + volumeOffset, end, codePage, link);
    std::u16string wide;
    // A nonzero Unicode offset wins over the 8-bit one.
    if (unicode && r.U32At(at + 28) != 0) {
      Need(r.WideStringAt(at + r.U32At(at + 28), end, wide), "the local base path is damaged");
      link.LocalBasePath = Utf16ToAnsi(wide, codePage);
    } else {
      Need(r.CStringAt(at + baseOffset, end, link.LocalBasePath), "the local base path is damaged");
    }
  }
  // Both flags may be set, and then both the local and the network parts are read.
  if (flags & kCommonNetworkRelativeLink) ReadNetworkLink(r, at + networkOffset, end, link);
  if (unicode && r.U32At(at + 32) != 0) {
    std::u16string wide;
    Need(r.WideStringAt(at + r.U32At(at + 32), end, wide), "the path suffix is damaged");
    link.CommonPathSuffix = Utf16ToAnsi(wide, codePage);
  } else if (suffixOffset != 0) {
    Need(r.CStringAt(at + suffixOffset, end, link.CommonPathSuffix), "the path suffix is damaged");
  }
  next = end;
}

std::string ReadString(const Reader& r, size_t& at, bool unicode, int codePage) {
  Need(r.Has(at, 2), "the string data is cut");
  const uint32_t count = r.U16At(at);
  at += 2;
  // The count is in characters, so Unicode strings take twice the bytes: a count of 5 covers 10
  // bytes.
  const size_t bytes = unicode ? 2 * static_cast<size_t>(count) : count;
  Need(r.Has(at, bytes), "the string data is cut");
  std::string text;
  if (unicode) {
    std::u16string wide;
    for (uint32_t k = 0; k < count; ++k) wide += static_cast<char16_t>(r.U16At(at + 2 * k));
    text = Utf16ToAnsi(wide, codePage);
  } else {
    for (uint32_t k = 0; k < count; ++k) text += static_cast<char>(r.ByteAt(at + k));
  }
  // `at` moves past the whole counted string even when a NUL cuts the text below.
  at += bytes;
  // Some writers count a terminating NUL; the text ends at the first one.
  const size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return text;
}

// The parts are read in file order: fixed header, target ID list (skipped), LinkInfo, counted
// strings, extra data. Each part starts where the previous one ended.
void Decode(const Reader& r, int codePage, TShellLinkData& link) {
  Need(r.Has(0, kHeaderSize), "the file is shorter than a link header");
  Need(r.U32At(0) == kHeaderSize, "the file is no shell link (header size)");
  for (size_t k = 0; k < kLinkClsid.size(); ++k)
    Need(r.ByteAt(4 + k) == kLinkClsid[k], "the file is no shell link (class)");
  // The header's fields sit at fixed offsets 20 to 65.
  link.LinkFlags = r.U32At(20);
  link.FileAttributes = r.U32At(24);
  link.CreationTime = r.U64At(28);
  link.AccessTime = r.U64At(36);
  link.WriteTime = r.U64At(44);
  link.FileSize = r.U32At(52);
  link.IconIndex = static_cast<int32_t>(r.U32At(56));
  link.ShowCommand = r.U32At(60);
  link.HotKey = static_cast<uint16_t>(r.U16At(64));
  size_t at = kHeaderSize;
  if (link.LinkFlags & kLinkHasTargetIDList) {
    Need(r.Has(at, 2), "the target ID list is cut");
    // The list is only skipped: a 2-byte size, then that many bytes. A size of 256 puts the next
    // part at 76+2+256 = 334.
    const size_t size = r.U16At(at);
    Need(r.Has(at + 2, size), "the target ID list is cut");
    at += 2 + size;
  }
  if (link.LinkFlags & kLinkHasLinkInfo) ReadLinkInfo(r, at, codePage, link, at);
  const bool unicode = (link.LinkFlags & kLinkIsUnicode) != 0;
  // The format fixes this order, and each flag says whether its string is present.
  const std::pair<uint32_t, std::string*> strings[] = {
      {kLinkHasName, &link.Description},
      {kLinkHasRelativePath, &link.RelativePath},
      {kLinkHasWorkingDir, &link.WorkingDirectory},
      {kLinkHasArguments, &link.Arguments},
      {kLinkHasIconLocation, &link.IconLocation},
  };
  for (const auto& [flag, field] : strings)
    if (link.LinkFlags & flag) *field = ReadString(r, at, unicode, codePage);
  // Extra data: blocks of at least 4 bytes up to a terminal block of size < 4.
  while (true) {
    // Each block begins with its size, so adding it reaches the next block. A size below 4 ends
    // the walk, and running out of bytes first is a failure.
    Need(r.Has(at, 4), "the extra data has no terminal block");
    const uint32_t size = r.U32At(at);
    if (size < 4) break;
    Need(r.Has(at, size), "an extra data block runs past the end");
    at += size;
  }
}

}  // namespace

std::string TShellLinkData::TargetPath() const {
  // The local path and suffix are joined directly, since the base path normally ends in '\'. A
  // network target gets a '\' between them: "\\srv\share" and "dir\a.txt" give
  // "\\srv\share\dir\a.txt".
  if (!LocalBasePath.empty()) return LocalBasePath + CommonPathSuffix;
  if (NetName.empty()) return "";
  return CommonPathSuffix.empty() ? NetName : NetName + "\\" + CommonPathSuffix;
}

std::string EncodeShellLink(const TShellLinkData& link, int ansiCodePage) {
  const std::pair<uint32_t, const std::string*> strings[] = {
      {kLinkHasName, &link.Description},
      {kLinkHasRelativePath, &link.RelativePath},
      {kLinkHasWorkingDir, &link.WorkingDirectory},
      {kLinkHasArguments, &link.Arguments},
      {kLinkHasIconLocation, &link.IconLocation},
  };
  // IsUnicode is always set, no target ID list is written, and each string flag is set only for a
  // non-empty field.
  uint32_t flags = kLinkIsUnicode;
  if (HasLinkInfo(link)) flags |= kLinkHasLinkInfo;
  for (const auto& [flag, field] : strings)
    if (!field->empty()) flags |= flag;

  Writer w;
  w.U32(kHeaderSize);
  w.Bytes(std::string_view(reinterpret_cast<const char*>(kLinkClsid.data()), kLinkClsid.size()));
  w.U32(flags);
  w.U32(link.FileAttributes);
  w.U64(link.CreationTime);
  w.U64(link.AccessTime);
  w.U64(link.WriteTime);
  w.U32(link.FileSize);
  w.U32(static_cast<uint32_t>(link.IconIndex));
  w.U32(link.ShowCommand);
  w.U16(link.HotKey);
  // 4+16+4+4+24+4+4+4+2 = 66 bytes so far. These reserved fields (2+4+4) bring the header to 76.
  w.U16(0);
  w.U32(0);
  w.U32(0);
  if (flags & kLinkHasLinkInfo) WriteLinkInfo(w, link);
  for (const auto& [flag, field] : strings)
    if (flags & flag) WriteString(w, *field, ansiCodePage);
  // A size of 0 is the terminal block that the decoder's extra-data walk stops at.
  w.U32(0);  // terminal block
  return w.Take();
}

bool DecodeShellLink(std::string_view bytes, int ansiCodePage, TShellLinkData& link,
                     std::string& error) {
  // Fields are reset first. On failure, the fields decoded before the failing check stay set.
  link = TShellLinkData{};
  try {
    Decode(Reader(bytes), ansiCodePage, link);
    return true;
  } catch (const Failure& f) {
    // The reason is the text handed to Need at the check that failed.
    error = f.reason;
    return false;
  }
}

}  // namespace plat
