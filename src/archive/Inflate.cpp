#include "archive/Inflate.h"

#include "archive/CpuFeatures.h"

#include <algorithm>
#include <array>
#include <bit>

namespace niv {
namespace {

constexpr unsigned kLitRootBits = 10;
constexpr unsigned kDistRootBits = 8;
constexpr unsigned kLengthCodeRootBits = 7;

constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                      15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                      67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                    33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr uint8_t kLengthCodeOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                          11, 4,  12, 3, 13, 2, 14, 1, 15};

constexpr std::array<uint32_t, 288> MakeLitInfo() {
  std::array<uint32_t, 288> info{};
  for (uint32_t s = 0; s < 256; ++s) info[s] = huff::Info(huff::kLiteral, 0, s);
  info[256] = huff::kEndOfBlock;
  for (uint32_t s = 257; s < 286; ++s)
    info[s] = huff::Info(0, kLengthExtra[s - 257], kLengthBase[s - 257]);
  info[286] = info[287] = huff::kInvalid;
  return info;
}
constexpr std::array<uint32_t, 32> MakeDistInfo() {
  std::array<uint32_t, 32> info{};
  for (uint32_t s = 0; s < 30; ++s) info[s] = huff::Info(0, kDistExtra[s], kDistBase[s]);
  info[30] = info[31] = huff::kInvalid;
  return info;
}
constexpr std::array<uint32_t, 19> MakeLengthCodeInfo() {
  std::array<uint32_t, 19> info{};
  for (uint32_t s = 0; s < 19; ++s) info[s] = huff::Info(0, 0, s);
  return info;
}
constexpr auto kLitInfo = MakeLitInfo();
constexpr auto kDistInfo = MakeDistInfo();
constexpr auto kLengthCodeInfo = MakeLengthCodeInfo();

// Deflate's rule for code sets, as zlib applies it: the lengths must fill the code space exactly
// (Kraft's sum of one), except that a literal/length or distance set may hold a single code of
// one bit (encoders write that for a lone distance) and a distance set no code at all (a block of
// literals only). The code-length code has no such exceptions.
bool UsableCodeSet(const uint8_t* lengths, unsigned n, bool lenient) {
  unsigned count[16] = {};
  for (unsigned s = 0; s < n; ++s) {
    if (lengths[s] > 15) return false;
    ++count[lengths[s]];
  }
  int32_t left = 1;
  unsigned codes = 0, longest = 0;
  for (unsigned len = 1; len <= 15; ++len) {
    left = left * 2 - static_cast<int32_t>(count[len]);
    if (left < 0) return false;  // over-subscribed
    codes += count[len];
    if (count[len]) longest = len;
  }
  if (left == 0) return true;
  return lenient && longest <= 1 && codes <= 1;
}

bool BuildCanonical(THuffmanTable& t, const uint8_t* lengths, const uint32_t* info, unsigned n,
                    unsigned rootBits) {
  uint16_t codes[288] = {};
  return THuffmanTable::CanonicalCodes(lengths, n, codes) &&
         t.Build(lengths, codes, info, n, rootBits);
}

// A fault found while reading may come from the zero bits past the end of the input; then the
// input ended first.
TDecodeResult Fault(const TBitReader& in, TDecodeResult fault) {
  return in.Overrun() ? TDecodeResult::Truncated : fault;
}

// Writes the literal or the pair of literals of an entry. Two bytes are always stored; the slack
// past the window's limit takes the second.
inline uint8_t* PutLiterals(uint8_t* op, uint32_t e) {
  if constexpr (std::endian::native == std::endian::little) {
    uint16_t pair = static_cast<uint16_t>(huff::Value(e));
    std::memcpy(op, &pair, 2);
  } else {
    op[0] = static_cast<uint8_t>(huff::Value(e));
    op[1] = static_cast<uint8_t>(e >> 24);
  }
  return op + 1 + ((e >> 6) & 1);
}

// Copies a match of len bytes from dist bytes back; may write up to 31 bytes past the end.
inline uint8_t* CopyMatch(uint8_t* out, unsigned dist, unsigned len) {
  const uint8_t* src = out - dist;
  uint8_t* const end = out + len;
  if (dist >= 16) {
    // Most matches are short: one round of two blocks.
    do {
      std::memcpy(out, src, 16);
      std::memcpy(out + 16, src + 16, 16);
      out += 32;
      src += 32;
    } while (out < end);
  } else if (dist >= 8) {
    for (; out < end; out += 8, src += 8) std::memcpy(out, src, 8);
  } else if (dist == 1) {
    uint64_t v = *src * 0x0101010101010101u;
    for (; out < end; out += 8) std::memcpy(out, &v, 8);
  } else {
    // The match repeats every dist bytes: lay out the first `step` bytes one at a time, step
    // being the smallest multiple of dist of at least 8, then copy from step bytes back.
    unsigned step = dist * ((8 + dist - 1) / dist);
    for (unsigned i = 0; i < std::min(step, len); ++i) out[i] = src[i];
    for (out += step; out < end; out += 8) std::memcpy(out, out - step, 8);
  }
  return end;
}

}  // namespace

TInflater::TInflater(bool portable) : codes_(ChooseCodes(portable)) {
  uint8_t lengths[288];
  std::fill(lengths, lengths + 144, 8);
  std::fill(lengths + 144, lengths + 256, 9);
  std::fill(lengths + 256, lengths + 280, 7);
  std::fill(lengths + 280, lengths + 288, 8);
  BuildCanonical(fixedLit_, lengths, kLitInfo.data(), 288, kLitRootBits);
  fixedLit_.PairLiterals();
  std::fill(lengths, lengths + 32, 5);
  BuildCanonical(fixedDist_, lengths, kDistInfo.data(), 32, kDistRootBits);
}

TDecodeResult TInflater::Run(TBitReader& in, TWindow& out) {
  bool last = false;
  while (!last) {
    last = in.Get(1) != 0;
    uint32_t type = in.Get(2);
    if (in.Overrun()) return TDecodeResult::Truncated;
    TDecodeResult r = TDecodeResult::InvalidBlockType;
    if (type == 0) {
      r = Stored(in, out);
    } else if (type == 1) {
      r = codes_(in, out, fixedLit_, fixedDist_);
    } else if (type == 2) {
      r = ReadDynamicTables(in);
      if (r == TDecodeResult::Done) r = codes_(in, out, lit_, dist_);
    }
    if (r != TDecodeResult::Done) return r;
  }
  return TDecodeResult::Done;
}

TDecodeResult TInflater::Stored(TBitReader& in, TWindow& out) {
  // The block starts at a byte boundary; whatever the bit buffer had read ahead goes back to the
  // input, from which the header and the data are then copied.
  if (!in.AlignToInput()) return TDecodeResult::Truncated;
  TInputBuffer& input = in.Input();
  uint8_t header[4];
  if (!input.Read(header, 4)) return TDecodeResult::Truncated;
  uint32_t len = header[0] | header[1] << 8;
  uint32_t nlen = header[2] | header[3] << 8;
  if (len != (~nlen & 0xFFFF)) return TDecodeResult::StoredLengthMismatch;
  while (len) {
    if (input.Available() == 0 && !input.Refill()) return TDecodeResult::Truncated;
    out.MakeRoom();
    size_t room = static_cast<size_t>(out.Limit() + TWindow::kSlack - out.out);
    size_t n = std::min<size_t>({len, input.Available(), room});
    std::memcpy(out.out, input.Next(), n);
    out.out += n;
    input.Skip(n);
    len -= static_cast<uint32_t>(n);
  }
  return TDecodeResult::Done;
}

TDecodeResult TInflater::ReadDynamicTables(TBitReader& in) {
  unsigned nlit = in.Get(5) + 257;
  unsigned ndist = in.Get(5) + 1;
  unsigned ncode = in.Get(4) + 4;
  if (nlit > 286 || ndist > 30) return Fault(in, TDecodeResult::BadCodeSet);
  uint8_t codeLengths[19] = {};
  for (unsigned i = 0; i < ncode; ++i)
    codeLengths[kLengthCodeOrder[i]] = static_cast<uint8_t>(in.Get(3));
  if (in.Overrun()) return TDecodeResult::Truncated;
  if (!UsableCodeSet(codeLengths, 19, false) ||
      !BuildCanonical(lengths_, codeLengths, kLengthCodeInfo.data(), 19, kLengthCodeRootBits))
    return TDecodeResult::BadCodeSet;

  uint8_t lengths[286 + 30] = {};
  unsigned total = nlit + ndist;
  for (unsigned i = 0; i < total;) {
    in.Fill(16);
    TDecodedSymbol symbol = DecodeSymbol(lengths_, in.Bits());
    in.Drop(symbol.used);
    if (in.Overrun()) return TDecodeResult::Truncated;
    uint32_t sym = symbol.value;
    if (sym < 16) {
      lengths[i++] = static_cast<uint8_t>(sym);
      continue;
    }
    uint8_t value = 0;
    unsigned repeat;
    if (sym == 16) {
      repeat = 3 + in.Get(2);
      if (i > 0) value = lengths[i - 1];
    } else if (sym == 17) {
      repeat = 3 + in.Get(3);
    } else {
      repeat = 11 + in.Get(7);
    }
    if (in.Overrun()) return TDecodeResult::Truncated;
    if ((sym == 16 && i == 0) || i + repeat > total) return TDecodeResult::BadCodeSet;
    std::fill(lengths + i, lengths + i + repeat, value);
    i += repeat;
  }
  if (lengths[256] == 0 || !UsableCodeSet(lengths, nlit, true) ||
      !UsableCodeSet(lengths + nlit, ndist, true))
    return TDecodeResult::BadCodeSet;
  if (!BuildCanonical(lit_, lengths, kLitInfo.data(), nlit, kLitRootBits) ||
      !BuildCanonical(dist_, lengths + nlit, kDistInfo.data(), ndist, kDistRootBits))
    return TDecodeResult::BadCodeSet;
  lit_.PairLiterals();
  return TDecodeResult::Done;
}

namespace {

// The blocks of codes: a fast path over the bulk of the data and a slow path near the ends of the
// input and of the window. Compiled once for every processor and once more with BMI2 (shifts by
// a register without flags), which shortens the chain from one table lookup to the next.
NIV_ALWAYS_INLINE TDecodeResult DecodeCodes(TBitReader& in, TWindow& out, const THuffmanTable& lit,
                                            const THuffmanTable& dist) {
  const uint32_t* lt = lit.Data();
  const uint32_t* dt = dist.Data();
  // Every literal/length and distance table has the same root width; as constants, the masks
  // take no register in the hot loop.
  constexpr uint32_t litMask = (1u << kLitRootBits) - 1;
  constexpr uint32_t distMask = (1u << kDistRootBits) - 1;

  for (;;) {
    // Fast path: while 16 input bytes are readable and a whole match fits. A refill gives at least
    // 56 bits: three root entries of literals (at most kLitRootBits each) with the lookup of the
    // next entry, or a length code with its extra bits and a distance code with its extra bits (48
    // at most). The next entry is looked up before the refill wherever enough bits are left, so
    // that the refill's load does not lengthen the chain from one lookup to the next.
    if (in.Input().Available() < 16) in.Input().Refill();
    {
      TBitCursor c = in.Cursor();
      const uint8_t* const inLimit = c.refillEnd - 8;
      uint8_t* op = out.out;
      uint8_t* const opEnd = out.Limit();
      const uint8_t* const earliest = out.Earliest();
      TDecodeResult result = TDecodeResult::Done;
      bool finished = false;
      uint32_t e = 0;
      if (c.next <= inLimit) {
        c.Refill();
        e = lt[c.bits & litMask];
      }
      while (c.next <= inLimit && op < opEnd) {
        if (e & huff::kLiteral) {
          op = PutLiterals(op, e);
          c.Drop(huff::Consumed(e));
          e = lt[c.bits & litMask];
          if (e & huff::kLiteral) {
            op = PutLiterals(op, e);
            c.Drop(huff::Consumed(e));
            e = lt[c.bits & litMask];
            if (e & huff::kLiteral) {
              op = PutLiterals(op, e);
              c.Drop(huff::Consumed(e));
              e = lt[c.bits & litMask];
            }
          }
          c.Refill();
          continue;
        }
        if (e & huff::kLink) {  // a code longer than the root: literal, length or end
          c.Drop(huff::Consumed(e));
          e = lt[huff::Value(e) + huff::LowBits(c.bits, huff::CodeLength(e))];
          if (e & huff::kLiteral) {
            *op++ = static_cast<uint8_t>(huff::Value(e));
            c.Drop(huff::Consumed(e));
            e = lt[c.bits & litMask];
            c.Refill();
            continue;
          }
        }
        if (e & huff::kSpecial) {
          c.Drop(huff::Consumed(e));
          finished = true;
          if (huff::Value(e) != 0) result = TDecodeResult::InvalidCode;
          break;
        }
        uint64_t before = c.bits;
        c.Drop(huff::Consumed(e));
        unsigned len = huff::Value(e) + huff::ExtraBits(before, e);
        e = dt[c.bits & distMask];
        if (e & huff::kLink) {
          c.Drop(huff::Consumed(e));
          e = dt[huff::Value(e) + huff::LowBits(c.bits, huff::CodeLength(e))];
        }
        before = c.bits;
        c.Drop(huff::Consumed(e));
        unsigned d = huff::Value(e) + huff::ExtraBits(before, e);
        if (e & huff::kSpecial) {
          finished = true;
          result = TDecodeResult::InvalidCode;
          break;
        }
        if (d > static_cast<size_t>(op - earliest)) {
          finished = true;
          result = TDecodeResult::DistanceTooFar;
          break;
        }
        // The next entry is looked up before the copy, whose branches then cannot delay it.
        c.Refill();
        e = lt[c.bits & litMask];
        op = CopyMatch(op, d, len);
      }
      in.Resume(c);
      out.out = op;
      if (finished) return result;
    }

    // Slow path: one symbol at a time, near the end of the input or of the window's span.
    out.MakeRoom();
    in.Fill(32);
    TDecodedSymbol symbol = DecodeSymbol(lit, in.Bits());
    in.Drop(symbol.used);
    if (in.Overrun()) return TDecodeResult::Truncated;
    if (symbol.entry & huff::kLiteral) {
      *out.out++ = static_cast<uint8_t>(symbol.value);
      continue;
    }
    if (symbol.entry & huff::kSpecial)
      return huff::Value(symbol.entry) == 0 ? TDecodeResult::Done : TDecodeResult::InvalidCode;
    unsigned len = symbol.value;
    in.Fill(32);
    symbol = DecodeSymbol(dist, in.Bits());
    in.Drop(symbol.used);
    if (in.Overrun()) return TDecodeResult::Truncated;
    if (symbol.entry & huff::kSpecial) return TDecodeResult::InvalidCode;
    if (symbol.value > static_cast<size_t>(out.out - out.Earliest()))
      return TDecodeResult::DistanceTooFar;
    out.out = CopyMatch(out.out, symbol.value, len);
  }
}

TDecodeResult DecodeCodesPortable(TBitReader& in, TWindow& out, const THuffmanTable& lit,
                                  const THuffmanTable& dist) {
  return DecodeCodes(in, out, lit, dist);
}

#if NIV_X86_TARGETS
NIV_TARGET("bmi2")
TDecodeResult DecodeCodesBmi2(TBitReader& in, TWindow& out, const THuffmanTable& lit,
                              const THuffmanTable& dist) {
  return DecodeCodes(in, out, lit, dist);
}
#endif

}  // namespace

TInflater::TCodesFunction TInflater::ChooseCodes(bool portable) {
#if NIV_X86_TARGETS
  if (!portable && CpuHasBmi2()) return DecodeCodesBmi2;
#endif
  return DecodeCodesPortable;
}

}  // namespace niv
