/*
 * Reads members out of real ZIP files by their central directory and decodes them with
 * TDecompressor over memory streams, recording the pieces written, the percent events, the message
 * boxes and any exception. Inflate drives the inflater alone over input handed out in chunks of a
 * chosen size. The decompressor, both inflaters and the window are function-local statics reused
 * on every call, so calls must not run concurrently. File, shell and temporary-directory helpers
 * and seeded input generators complete the set.
 */
#include "EngineTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "archive/Crc32.h"
#include "archive/Inflate.h"
#include "platform/Exceptions.h"
#include "platform/Stream.h"

namespace niv::test {
namespace {

// Little-endian reads; the caller keeps at + 1 (or at + 3 for U32) inside the string.
uint32_t U16(const std::string& s, size_t at) {
  return static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8;
}
uint32_t U32(const std::string& s, size_t at) {
  return U16(s, at) | U16(s, at + 2) << 16;
}

// Records every piece written.
class TRecordingStream : public plat::TMemoryStream {
 public:
  // Holds the count of every Write in call order, so tests can see how the output was split.
  std::vector<size_t> pieces;
  int32_t Write(const void* buffer, int32_t count) override {
    pieces.push_back(static_cast<size_t>(count));
    return TMemoryStream::Write(buffer, count);
  }
};

}  // namespace

std::vector<TRawMember> ReadZipMembers(const std::filesystem::path& zip) {
  std::string z = ReadFile(zip);
  std::vector<TRawMember> members;
  if (z.size() < 22) return members;
  // The end record whose comment reaches the end of the file.
  size_t end = z.size() - 22;
  // Searches backward from the last place a 22-byte end record fits, for a signature whose comment
  // length at +20 makes the record end exactly at the end of the file. For example, a 100-byte
  // file with a 10-byte comment matches at 68. Reaching 0 without a match turns end into npos.
  while (end != std::string::npos &&
         !(z.compare(end, 4, "PK\x05\x06") == 0 && end + 22 + U16(z, end + 20) == z.size()))
    end = end == 0 ? std::string::npos : end - 1;
  if (end == std::string::npos) return members;
  size_t count = U16(z, end + 10);
  size_t at = U32(z, end + 16);
  // Bytes in front of the archive that its offsets do not count (a program stub).
  size_t shift = end - U32(z, end + 12) - at;
  at += shift;
  // Stops at the recorded count, at the end of the data, or at the first entry without the central
  // header signature.
  for (size_t i = 0; i < count && at + 46 <= z.size() && U32(z, at) == 0x02014B50; ++i) {
    TRawMember m;
    m.info.Flags = static_cast<uint16_t>(U16(z, at + 8));
    m.info.CompressionMethod = static_cast<uint16_t>(U16(z, at + 10));
    m.info.ModTime = U32(z, at + 12);
    m.info.CRC32 = U32(z, at + 16);
    m.info.CompressedSize = U32(z, at + 20);
    m.info.UncompressedSize = U32(z, at + 24);
    size_t nameLength = U16(z, at + 28);
    m.externalAttributes = U32(z, at + 38);
    size_t local = U32(z, at + 42) + shift;
    m.name = z.substr(at + 46, nameLength);
    // Skips the 46 fixed bytes, the name, the extra field (length at +30) and the comment (length
    // at +32).
    at += 46 + nameLength + U16(z, at + 30) + U16(z, at + 32);
    if (local + 30 > z.size() || U32(z, local) != 0x04034B50) continue;
    // The data follows the 30-byte local header and that header's own name and extra lengths,
    // which can differ from the directory's.
    size_t data = local + 30 + U16(z, local + 26) + U16(z, local + 28);
    if (data + m.info.CompressedSize > z.size()) continue;
    m.data = z.substr(data, m.info.CompressedSize);
    members.push_back(std::move(m));
  }
  return members;
}

TDecodeOutcome Decode(const TZipMemberInfo& info, const std::string& data) {
  TRawMember m;
  m.info = info;
  m.data = data;
  return Decode(m);
}

TDecodeOutcome Decode(const TRawMember& member, const std::string& password) {
  TDecodeOutcome r;
  plat::TMemoryStream archive(member.data);
  TRecordingStream dest;
  TDecompressHost host;
  host.Member = member.info;
  host.ArchiveStream = [&]() -> plat::TStream& { return archive; };
  host.OnFilePercentDone = [&](int p) { r.filePercents.push_back(p); };
  host.ShowMessage = [&](std::string_view text, std::string_view caption) {
    r.boxes.push_back(std::string(caption) + ": " + std::string(text));
  };
  // For an encrypted member (flag bit 0), the header is read first so the decompressor starts
  // right after it. The check byte is the high byte of the modification time when bit 3 is set,
  // and otherwise the top byte of the CRC.
  if (member.info.Flags & 1) {
    uint8_t header[kEncryptionHeaderSize] = {};
    archive.Read(header, kEncryptionHeaderSize);
    TZipKeys keys = TZipKeys::FromPassword(password);
    uint8_t check = (member.info.Flags & 8) ? static_cast<uint8_t>(member.info.ModTime >> 8)
                                            : static_cast<uint8_t>(member.info.CRC32 >> 24);
    if (!CheckEncryptionHeader(keys, header, check)) {
      r.error = "bad password";
      return r;
    }
    host.Keys = keys;
  }
  static TDecompressor decompressor;  // reused across members, as one extraction does
  try {
    r.result = decompressor.Decompress(host, dest);
    r.decoded = r.result == TDecodeResult::Done;
  } catch (const plat::Exception& e) {
    r.error = e.ClassName();
    r.message = e.Message();
  }
  r.output = dest.Data();
  // RunningCrc is kept inverted; the complement is the finished CRC.
  r.crc = ~host.RunningCrc;
  r.pieces = dest.pieces;
  return r;
}

namespace {

class TChunkSource : public TByteSource {
 public:
  TChunkSource(std::string_view data, size_t chunk) : data_(data), chunk_(chunk) {}
  // Hands out at most chunk bytes per refill and returns 0 once the data is used up.
  size_t Fill(uint8_t* dst, size_t max) override {
    size_t n = std::min({max, chunk_, data_.size()});
    std::memcpy(dst, data_.data(), n);
    data_.remove_prefix(n);
    return n;
  }

 private:
  std::string_view data_;
  size_t chunk_;
};

class TStringSink : public TPieceSink {
 public:
  std::string data;
  void Put(const uint8_t* p, size_t count) override {
    data.append(reinterpret_cast<const char*>(p), count);
  }
};

}  // namespace

TInflateOutcome Inflate(std::string_view stream, size_t chunk, bool portable) {
  static TInflater fastest, everywhere(true);
  TInflater& inflater = portable ? everywhere : fastest;
  static TWindow window;
  TChunkSource source(stream, chunk);
  TInputBuffer input(source);
  TBitReader bits(input);
  TStringSink sink;
  // The window must be started on the sink before Run and finished after it, so its bytes reach
  // the sink.
  window.Start(sink);
  TInflateOutcome r;
  r.result = inflater.Run(bits, window);
  window.Finish();
  r.output = std::move(sink.data);
  r.consumed = bits.BytesConsumed();
  return r;
}

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void WriteFile(const std::filesystem::path& p, const std::string& data) {
  std::ofstream f(p, std::ios::binary);
  f.write(data.data(), static_cast<std::streamsize>(data.size()));
}

bool Run(const std::string& command) {
  // The command's output is discarded; only an exit status of 0 counts as success.
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

TTempDir::TTempDir() {
  std::random_device rd;
  path_ = std::filesystem::temp_directory_path() / ("niv-engine-" + std::to_string(rd()));
  std::filesystem::create_directories(path_);
}

TTempDir::~TTempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(path_, ec);
}

std::string TextInput(size_t size) {
  static const char* words[] = {"the ",     "setup ",     "program ", "copies ", "files ",    "of ",
                                "each ",    "subsystem ", "into ",    "its ",    "directory", ".\n",
                                "archive ", "member ",    "window ",  "and "};
  // A fixed seed gives the same text on every call; the modulus matches the 16 words, and the last
  // word is cut to the exact size.
  std::mt19937 gen(7);
  std::string s;
  while (s.size() < size) s += words[gen() % 16];
  s.resize(size);
  return s;
}

std::string BinaryInput(size_t size) {
  // Structured records with small integers and some noise, like an executable or a table.
  std::mt19937 gen(11);
  std::string s;
  for (uint32_t i = 0; s.size() < size; ++i) {
    // Each 16-byte record holds the index, 3i + 1, a random byte, and 0x00401000 plus a random
    // multiple of 16 below 1024, in native byte order.
    uint32_t v[4] = {i, i * 3 + 1, static_cast<uint32_t>(gen() % 256),
                     static_cast<uint32_t>(0x00401000u + (gen() % 64) * 16)};
    s.append(reinterpret_cast<const char*>(v), sizeof v);
  }
  s.resize(size);
  return s;
}

std::string RandomInput(size_t size) {
  std::mt19937 gen(5);
  std::string s(size, '\0');
  for (auto& c : s) c = static_cast<char>(gen());
  return s;
}

}  // namespace niv::test
