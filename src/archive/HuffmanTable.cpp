/*
 * Builds two-level lookup tables for prefix codes whose bits are read lowest first. CanonicalCodes
 * assigns canonical code values from code lengths. Build reverses each code and fills a root table
 * indexed by rootBits bits, with a second-level table linked from each root slot that has longer
 * codes below it. PairLiterals can then merge two short literal entries into one root entry.
 */
#include "archive/HuffmanTable.h"

#include <algorithm>
#include <cstring>

namespace niv {
namespace {

// Reverses the low `length` bits of a code of at most 16 bits.
uint32_t Reverse(uint32_t code, unsigned length) {
  code = ((code & 0x5555) << 1) | ((code >> 1) & 0x5555);
  code = ((code & 0x3333) << 2) | ((code >> 2) & 0x3333);
  code = ((code & 0x0F0F) << 4) | ((code >> 4) & 0x0F0F);
  code = ((code & 0x00FF) << 8) | ((code >> 8) & 0x00FF);
  // Example: code 0b110 of length 3 reverses to 0x6000 over 16 bits, and shifting right by 13
  // gives 0b011.
  return code >> (16 - length);
}

}  // namespace

bool THuffmanTable::CanonicalCodes(const uint8_t* lengths, unsigned n, uint16_t* codes) {
  unsigned count[17] = {};
  for (unsigned s = 0; s < n; ++s) {
    if (lengths[s] > 15) return false;
    ++count[lengths[s]];
  }
  // Symbols of length 0 are unused and must not shift the code values of length 1.
  count[0] = 0;
  uint32_t next[17] = {};
  int32_t left = 1;
  uint32_t code = 0;
  for (unsigned len = 1; len <= 15; ++len) {
    // left is the code space still free at this length; a negative value means more codes than
    // fit, while an incomplete set is accepted.
    left = left * 2 - static_cast<int32_t>(count[len]);
    if (left < 0) return false;  // over-subscribed
    // Example: lengths {2,1,3,3} give next[1]=0, next[2]=2 and next[3]=6, so the codes are 10, 0,
    // 110 and 111.
    code = (code + count[len - 1]) << 1;
    next[len] = code;
  }
  for (unsigned s = 0; s < n; ++s)
    if (lengths[s]) codes[s] = static_cast<uint16_t>(next[lengths[s]]++);
  return true;
}

bool THuffmanTable::Build(const uint8_t* lengths, const uint16_t* codes, const uint32_t* info,
                          unsigned n, unsigned rootBits) {
  rootBits_ = rootBits;
  const uint32_t rootSize = 1u << rootBits;
  // Width of the second-level table under each root pattern: the longest code below it.
  if (rootBits > 12) return false;
  uint8_t subBits[1u << 12];
  std::memset(subBits, 0, rootSize);
  for (unsigned s = 0; s < n; ++s) {
    unsigned len = lengths[s];
    if (len > 16) return false;
    if (len <= rootBits) continue;
    // The root index of a long code is its first rootBits bits, reversed because bits arrive
    // lowest first.
    uint32_t prefix = Reverse(codes[s] >> (len - rootBits), rootBits);
    subBits[prefix] = std::max<uint8_t>(subBits[prefix], static_cast<uint8_t>(len - rootBits));
  }
  // An unfilled slot carries the invalid flag and consumes one bit.
  const uint32_t invalid = huff::kInvalid | 1 | 1u << 8;
  entries_.assign(rootSize, invalid);
  uint32_t subOffset[1u << 12];
  for (uint32_t p = 0; p < rootSize; ++p)
    if (subBits[p]) {
      subOffset[p] = static_cast<uint32_t>(entries_.size());
      entries_[p] = huff::kLink | rootBits | uint32_t{subBits[p]} << 8 | subOffset[p] << 16;
      entries_.resize(entries_.size() + (1u << subBits[p]), invalid);
    }

  for (unsigned s = 0; s < n; ++s) {
    unsigned len = lengths[s];
    if (len == 0) continue;
    uint32_t rev = Reverse(codes[s], len);
    if (len <= rootBits) {
      uint32_t entry = (info[s] + len) | len << 8;
      // Every root index whose low len bits equal the reversed code decodes to this symbol, so the
      // entry repeats with a stride of 1 << len.
      for (uint32_t i = rev; i < rootSize; i += 1u << len) {
        if (entries_[i] & huff::kLink) return false;  // a shorter code is a prefix of a longer
        entries_[i] = entry;
      }
    } else {
      uint32_t prefix = rev & (rootSize - 1);
      unsigned sub = subBits[prefix];
      unsigned rest = len - rootBits;
      uint32_t entry = (info[s] + rest) | rest << 8;
      // Same within the subtable, which is indexed by the bits beyond the root.
      for (uint32_t i = rev >> rootBits; i < (1u << sub); i += 1u << rest)
        entries_[subOffset[prefix] + i] = entry;
    }
  }
  return true;
}

void THuffmanTable::PairLiterals() {
  // From the top down, so that entries[i >> first] is still a single literal when it is read.
  for (uint32_t i = RootMask() + 1; i-- > 0;) {
    uint32_t e = entries_[i];
    if (!(e & huff::kLiteral)) continue;
    unsigned first = huff::Consumed(e);
    // i >> first is the bit pattern left after the first literal, which is the root index of the
    // next symbol.
    uint32_t second = entries_[i >> first];
    // A pair is formed only when both codes fit in the root index together, so every bit of the
    // pair's pattern is known.
    if (!(second & huff::kLiteral) || first + huff::Consumed(second) > rootBits_) continue;
    entries_[i] = huff::kLiteral | huff::kPair | (first + huff::Consumed(second)) | first << 8 |
                  (huff::Value(e) | huff::Value(second) << 8) << 16;
  }
}

}  // namespace niv
