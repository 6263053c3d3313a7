#include "archive/Explode.h"

#include <algorithm>
#include <numeric>

namespace niv {
namespace {

constexpr unsigned kRootBits = 9;

// Decodes a symbol of a tree; Done, or why not: the input ended or the bits match no code.
TDecodeResult Decode(TBitReader& in, const THuffmanTable& t, unsigned& symbol) {
  in.Fill(16);
  TDecodedSymbol s = DecodeSymbol(t, in.Bits());
  in.Drop(s.used);
  symbol = s.value;
  if (in.Overrun()) return TDecodeResult::Truncated;
  return (s.entry & huff::kSpecial) ? TDecodeResult::InvalidCode : TDecodeResult::Done;
}

}  // namespace

// A tree is stored as a byte giving the number of following bytes less one; each of those holds
// a code length less one (low 4 bits) and how many consecutive symbols have it, less one. The
// codes are assigned from the longest lengths down, as the format defines them.
TDecodeResult TExploder::ReadTree(TBitReader& in, THuffmanTable& table, unsigned symbols,
                                  unsigned rootBits) {
  uint8_t lengths[256];
  unsigned bytes = in.Get(8) + 1;
  unsigned n = 0;
  for (unsigned i = 0; i < bytes; ++i) {
    unsigned b = in.Get(8);
    unsigned length = (b & 0x0F) + 1;
    unsigned repeat = (b >> 4) + 1;
    if (n + repeat > symbols)
      return in.Overrun() ? TDecodeResult::Truncated : TDecodeResult::BadCodeSet;
    std::fill(lengths + n, lengths + n + repeat, static_cast<uint8_t>(length));
    n += repeat;
  }
  if (in.Overrun()) return TDecodeResult::Truncated;
  if (n != symbols) return TDecodeResult::BadCodeSet;

  // Symbols in order of increasing length (stable), codes handed out from the last one.
  unsigned order[256];
  std::iota(order, order + symbols, 0u);
  std::stable_sort(order, order + symbols,
                   [&](unsigned a, unsigned b) { return lengths[a] < lengths[b]; });
  uint16_t codes[256];
  uint32_t code = 0, increment = 0;
  unsigned lastLength = 0;
  for (unsigned i = symbols; i-- > 0;) {
    unsigned s = order[i];
    code += increment;
    if (code > 0xFFFF) return TDecodeResult::BadCodeSet;
    if (lengths[s] != lastLength) {
      lastLength = lengths[s];
      increment = 1u << (16 - lastLength);
    }
    codes[s] = static_cast<uint16_t>(code >> (16 - lengths[s]));
  }
  uint32_t info[256];
  for (unsigned s = 0; s < symbols; ++s) info[s] = huff::Info(0, 0, s);
  return table.Build(lengths, codes, info, symbols, rootBits) ? TDecodeResult::Done
                                                              : TDecodeResult::BadCodeSet;
}

TDecodeResult TExploder::Run(TBitReader& in, TWindow& out, uint16_t flags, uint64_t size) {
  const bool bigWindow = flags & 2;
  const bool literalTree = flags & 4;
  TDecodeResult r = TDecodeResult::Done;
  if (literalTree) r = ReadTree(in, literals_, 256, kRootBits);
  if (r == TDecodeResult::Done) r = ReadTree(in, lengths_, 64, 7);
  if (r == TDecodeResult::Done) r = ReadTree(in, distances_, 64, 7);
  if (r != TDecodeResult::Done) return r;
  const unsigned lowDistanceBits = bigWindow ? 7 : 6;
  const unsigned minLength = literalTree ? 3 : 2;

  uint64_t produced = 0;
  while (produced < size) {
    if (in.Get(1)) {
      unsigned c;
      if (literalTree) {
        r = Decode(in, literals_, c);
        if (r != TDecodeResult::Done) return r;
      } else {
        c = in.Get(8);
        if (in.Overrun()) return TDecodeResult::Truncated;
      }
      out.Put(static_cast<uint8_t>(c));
      ++produced;
      continue;
    }
    unsigned low = in.Get(lowDistanceBits);
    unsigned high, length;
    r = Decode(in, distances_, high);
    if (r == TDecodeResult::Done) r = Decode(in, lengths_, length);
    if (r != TDecodeResult::Done) return r;
    unsigned distance = ((high << lowDistanceBits) | low) + 1;
    if (length == 63) length += in.Get(8);
    length += minLength;
    if (in.Overrun()) return TDecodeResult::Truncated;
    // References before the start of the data give zeros, as the old imploders wrote them.
    uint64_t run = std::min<uint64_t>(length, size - produced);
    for (uint64_t i = 0; i < run; ++i) {
      out.MakeRoom();
      *out.out = out.out[-static_cast<ptrdiff_t>(distance)];
      ++out.out;
    }
    produced += run;
  }
  return TDecodeResult::Done;
}

}  // namespace niv
