#pragma once
// Lookup tables for prefix codes read least significant bit first. The root table is indexed by
// the next rootBits bits; codes longer than that go through a second-level table. An entry tells
// how many bits it consumes (its code and the extra bits that follow it), where the extra bits
// start, flags, and a value.
#include <cstdint>
#include <vector>

namespace niv {

namespace huff {
// bits 0-5: bits consumed: the code and its extra bits; for a pair of literals both codes.
// bits 8-12: the length of the code alone, where its extra bits start; for a pair the first
//            literal's code; for a link the width of the second-level table.
// bits 6-7 and 13-14: flags. bits 16-31: the value: a literal (a pair: the first in the low
// byte), the base of a length or distance, or the offset of a second-level table.
constexpr uint32_t kConsumedMask = 0x3F;
constexpr uint32_t kPair = 0x40;     // two literals
constexpr uint32_t kLiteral = 0x80;  // in the low byte, where the hot loop tests it cheaply
constexpr uint32_t kLink = 1u << 13;
constexpr uint32_t kSpecial = 1u << 14;  // value 0: end of block; value 1: invalid code
constexpr uint32_t kEndOfBlock = kSpecial;
constexpr uint32_t kInvalid = kSpecial | (1u << 16);

// What a symbol decodes to, before its code is known: flags, extra bits and value.
constexpr uint32_t Info(uint32_t flags, uint32_t extra, uint32_t value) {
  return flags | extra | (value << 16);
}
inline uint32_t Consumed(uint32_t e) {
  return e & kConsumedMask;
}
inline uint32_t CodeLength(uint32_t e) {
  return (e >> 8) & 0x1F;
}
inline uint32_t Value(uint32_t e) {
  return e >> 16;
}
inline uint64_t LowBits(uint64_t bits, unsigned n) {
  return bits & ((uint64_t{1} << n) - 1);
}
// The extra bits of an entry, from the bits as they stood before its code was consumed.
inline uint32_t ExtraBits(uint64_t bits, uint32_t e) {
  return static_cast<uint32_t>(LowBits(bits, Consumed(e)) >> CodeLength(e));
}
}  // namespace huff

class THuffmanTable {
 public:
  // Builds the table for symbols 0..n-1 with code lengths lengths[] (0: unused) and codes[] (the
  // code of each symbol, most significant bit first as it appears in the stream); info[] is what
  // each symbol decodes to (huff::Info). Unused bit patterns decode as invalid. False when the
  // lengths exceed 16 or codes collide.
  bool Build(const uint8_t* lengths, const uint16_t* codes, const uint32_t* info, unsigned n,
             unsigned rootBits);
  // Canonical codes as deflate assigns them; false when the lengths over-subscribe the code.
  static bool CanonicalCodes(const uint8_t* lengths, unsigned n, uint16_t* codes);
  // Makes each root entry of a literal whose code leaves room for a second literal's whole code
  // an entry of both (kPair).
  void PairLiterals();

  const uint32_t* Data() const { return entries_.data(); }
  unsigned RootBits() const { return rootBits_; }
  uint32_t RootMask() const { return (1u << rootBits_) - 1; }

 private:
  std::vector<uint32_t> entries_;
  unsigned rootBits_ = 0;
};

struct TDecodedSymbol {
  uint32_t entry;
  uint32_t value;  // with its extra bits added; for a pair the first literal
  unsigned used;   // bits used; for a pair those of the first literal only
};

// Decodes one symbol from bits that hold at least its code and extra bits (zero-padded past the
// input's end).
inline TDecodedSymbol DecodeSymbol(const THuffmanTable& t, uint64_t bits) {
  const uint32_t* d = t.Data();
  uint32_t e = d[bits & t.RootMask()];
  unsigned skipped = 0;
  if (e & huff::kLink) {
    skipped = huff::Consumed(e);
    bits >>= skipped;
    e = d[huff::Value(e) + huff::LowBits(bits, huff::CodeLength(e))];
  }
  if (e & huff::kPair) return {e, huff::Value(e) & 0xFF, skipped + huff::CodeLength(e)};
  return {e, huff::Value(e) + huff::ExtraBits(bits, e), skipped + huff::Consumed(e)};
}

}  // namespace niv
