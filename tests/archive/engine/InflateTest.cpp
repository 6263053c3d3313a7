// The inflater against zlib: streams of every strategy and flush mode, the short stored blocks that
// flushes write, where a stream ends, and the reason for each kind of damage.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "EngineTestSupport.h"
#include "ZlibOracle.h"

namespace niv::test {
namespace {

// Refills as the reader makes them, and small ones that keep the fast path from running long.
constexpr size_t kChunks[] = {kPieceSize, 13};

void ExpectInflatesTo(const std::string& stream, const std::string& plain, const std::string& what,
                      bool portableToo = false) {
  // Bytes after the stream belong to no one: inflating must stop where the stream ends.
  std::string input = stream + "trailing";
  for (bool portable : {false, portableToo}) {
    for (size_t chunk : kChunks) {
      TInflateOutcome r = Inflate(input, chunk, portable);
      std::string where = what + " chunk " + std::to_string(chunk) + (portable ? " portable" : "");
      ASSERT_EQ(r.result, TDecodeResult::Done) << where;
      ASSERT_TRUE(r.output == plain) << where;
      ASSERT_EQ(r.consumed, stream.size()) << where;
    }
  }
}

// A stored block that follows a block of codes starts at the next byte boundary, while the bit
// buffer has already read up to seven bytes beyond it; those must be read again as the stored
// block's header and data. Flushes write such blocks with 0 bytes, level changes with a few.
TEST(Inflate, StoredBlocksRightAfterCodedBlocks) {
  std::string text = TextInput(150000);
  for (size_t head : {1000, 4099, 20011, 70000}) {
    for (int flush : {Z_SYNC_FLUSH, Z_FULL_FLUSH}) {
      TDeflateOptions o;
      o.flush = flush;
      o.piece = head;
      std::string stream = RawDeflate(text, o);
      ASSERT_EQ(ZlibInflate(stream).output, text);
      ExpectInflatesTo(stream, text,
                       "flush " + std::to_string(flush) + " every " + std::to_string(head), true);
    }
    for (size_t stored : {1, 2, 3, 9}) {
      // head bytes coded, then pieces of `stored` bytes as stored blocks (level 0), the first
      // right after the coded block, each followed by the empty block of the sync flush.
      TDeflateOptions o;
      o.firstPiece = head;
      o.levelAfter = 0;
      o.piece = stored;
      o.flush = Z_SYNC_FLUSH;
      std::string data = text.substr(0, head + 4 * stored);
      std::string stream = RawDeflate(data, o);
      ASSERT_EQ(ZlibInflate(stream).output, data);
      ExpectInflatesTo(stream, data,
                       "stored " + std::to_string(stored) + " after " + std::to_string(head));
    }
  }
}

TEST(Inflate, EveryStrategyFlushModeAndInput) {
  std::string repetitive;
  while (repetitive.size() < 50000) repetitive += std::string(3000, 'a') + "abcabcabd";
  const std::pair<const char*, std::string> inputs[] = {
      {"empty", ""},
      {"one byte", "x"},
      {"text", TextInput(60000)},
      {"binary", BinaryInput(40000)},
      {"random", RandomInput(24000)},
      {"repetitive", repetitive},
  };
  const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
  const int flushes[] = {Z_NO_FLUSH, Z_PARTIAL_FLUSH, Z_SYNC_FLUSH, Z_FULL_FLUSH, Z_BLOCK};
  for (const auto& [name, data] : inputs) {
    for (int strategy : strategies) {
      for (int flush : flushes) {
        for (int level : {1, 6, 9}) {
          TDeflateOptions o;
          o.level = level;
          o.strategy = strategy;
          o.flush = flush;
          o.piece = 7919;
          std::string what = std::string(name) + " strategy " + std::to_string(strategy) +
                             " flush " + std::to_string(flush) + " level " + std::to_string(level);
          ExpectInflatesTo(RawDeflate(data, o), data, what);
        }
      }
    }
    ExpectInflatesTo(RawDeflate(data, 0), data, std::string(name) + " level 0");
    // The code for processors without the faster instructions, over the default strategy.
    ExpectInflatesTo(RawDeflate(data, 6), data, std::string(name) + " level 6", true);
  }
}

// Writes bits least significant first, and prefix codes most significant bit first.
class TBitWriter {
 public:
  TBitWriter& Bits(uint32_t value, unsigned count) {
    for (unsigned i = 0; i < count; ++i) Put((value >> i) & 1);
    return *this;
  }
  TBitWriter& Code(uint32_t code, unsigned length) {
    for (unsigned i = length; i-- > 0;) Put((code >> i) & 1);
    return *this;
  }
  std::string Bytes() const { return bytes_; }

 private:
  void Put(uint32_t bit) {
    if (used_ % 8 == 0) bytes_ += '\0';
    bytes_.back() = static_cast<char>(bytes_.back() | bit << (used_ % 8));
    ++used_;
  }
  std::string bytes_;
  unsigned used_ = 0;
};

// Canonical codes for the lengths, as deflate assigns them.
std::vector<uint32_t> CanonicalCodes(const std::vector<uint8_t>& lengths) {
  unsigned count[16] = {};
  for (uint8_t l : lengths) ++count[l];
  count[0] = 0;
  uint32_t next[16] = {};
  for (unsigned len = 1, code = 0; len < 16; ++len) next[len] = code = (code + count[len - 1]) << 1;
  std::vector<uint32_t> codes(lengths.size());
  for (size_t s = 0; s < lengths.size(); ++s)
    if (lengths[s]) codes[s] = next[lengths[s]]++;
  return codes;
}

constexpr int kBitOne = -1000;  // in place of a symbol: the single bit 1

// A dynamic block: its header describes the code lengths with a code-length code of four bits
// for the lengths 0 to 15 (without 15 when incomplete, which leaves that code set incomplete);
// then the symbols, a distance symbol given as -1 - symbol.
std::string DynamicBlock(const std::vector<uint8_t>& lit, const std::vector<uint8_t>& dist,
                         const std::vector<int>& symbols, bool incomplete = false) {
  TBitWriter w;
  w.Bits(1, 1).Bits(2, 2);
  w.Bits(static_cast<uint32_t>(lit.size() - 257), 5)
      .Bits(static_cast<uint32_t>(dist.size() - 1), 5);
  w.Bits(19 - 4, 4);
  const unsigned order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  for (unsigned s : order) w.Bits(s >= 16 || (incomplete && s == 15) ? 0 : 4, 3);
  for (uint8_t l : lit) w.Code(l, 4);
  for (uint8_t l : dist) w.Code(l, 4);
  std::vector<uint32_t> litCodes = CanonicalCodes(lit), distCodes = CanonicalCodes(dist);
  for (int s : symbols) {
    if (s == kBitOne)
      w.Bits(1, 1);
    else if (s >= 0)
      w.Code(litCodes[static_cast<size_t>(s)], lit[static_cast<size_t>(s)]);
    else
      w.Code(distCodes[static_cast<size_t>(-1 - s)], dist[static_cast<size_t>(-1 - s)]);
  }
  return w.Bytes();
}

std::vector<uint8_t> Lengths(size_t n, std::initializer_list<std::pair<int, uint8_t>> set) {
  std::vector<uint8_t> lengths(n, 0);
  for (auto [s, l] : set) lengths[static_cast<size_t>(s)] = l;
  return lengths;
}

// A fixed block: literals and lengths as (symbol, extra bits, extra count), distances likewise.
std::string FixedBlock(std::initializer_list<int> lits, int dist = -1) {
  TBitWriter w;
  w.Bits(1, 1).Bits(1, 2);
  for (int s : lits) {
    if (s < 144)
      w.Code(0x30 + static_cast<uint32_t>(s), 8);
    else if (s < 256)
      w.Code(0x190 + static_cast<uint32_t>(s - 144), 9);
    else if (s < 280)
      w.Code(static_cast<uint32_t>(s - 256), 7);
    else
      w.Code(0xC0 + static_cast<uint32_t>(s - 280), 8);
    if (s == 257 && dist >= 0) w.Code(static_cast<uint32_t>(dist), 5);
  }
  return w.Bytes();
}

// Incomplete code sets are refused as zlib refuses them: only a literal/length or distance set of
// one single-bit code, and a distance set without codes, pass. Every case is also put to zlib.
TEST(Inflate, FaultsCarryTheirReasonAsZlibFindsThem) {
  std::string stream = RawDeflate(TextInput(20000), 6);
  const auto aLit = Lengths(258, {{'a', 1}, {256, 2}, {257, 2}});
  struct Case {
    const char* what;
    std::string bytes;
    TDecodeResult expected;
    std::optional<std::string> output;  // unset: whatever zlib gives
  } cases[] = {
      {"distance set of one single-bit code", DynamicBlock(aLit, {1}, {'a', 257, -1, 256}),
       TDecodeResult::Done, "aaaa"},
      {"the unused half of that distance code", DynamicBlock(aLit, {1}, {'a', 257, kBitOne}),
       TDecodeResult::InvalidCode, "a"},
      {"distance set without codes",
       DynamicBlock(Lengths(257, {{'a', 1}, {256, 1}}), {0}, {'a', 256}), TDecodeResult::Done, "a"},
      {"literal set of the end-of-block code alone",
       DynamicBlock(Lengths(257, {{256, 1}}), {0}, {256}), TDecodeResult::Done, ""},
      {"distance set of one two-bit code", DynamicBlock(aLit, {2}, {'a', 256}),
       TDecodeResult::BadCodeSet, ""},
      {"incomplete literal set", DynamicBlock(Lengths(257, {{'a', 1}, {256, 2}}), {1}, {'a', 256}),
       TDecodeResult::BadCodeSet, ""},
      {"incomplete code-length code", DynamicBlock(aLit, {1}, {'a', 256}, true),
       TDecodeResult::BadCodeSet, ""},
      {"over-subscribed literal set",
       DynamicBlock(Lengths(258, {{'a', 1}, {256, 1}, {257, 1}}), {1}, {'a', 256}),
       TDecodeResult::BadCodeSet, ""},
      {"287 literal/length codes", DynamicBlock(Lengths(287, {{'a', 1}, {256, 1}}), {1}, {}),
       TDecodeResult::BadCodeSet, ""},
      {"block type 3", std::string("\x07\x00", 2), TDecodeResult::InvalidBlockType, ""},
      {"stored length and complement", std::string("\x01\x05\x00\x05\x00hello", 10),
       TDecodeResult::StoredLengthMismatch, ""},
      {"distance before the data", FixedBlock({'a', 257, 256}, 1), TDecodeResult::DistanceTooFar,
       "a"},
      {"literal/length code 286", FixedBlock({'a', 286, 256}), TDecodeResult::InvalidCode, "a"},
      {"distance code 30", FixedBlock({'a', 257, 256}, 30), TDecodeResult::InvalidCode, "a"},
      {"ends inside a block", stream.substr(0, stream.size() - 3), TDecodeResult::Truncated,
       std::nullopt},
      {"ends inside a stored block", std::string("\x01\x05\x00\xFA\xFFhel", 8),
       TDecodeResult::Truncated, "hel"},
      {"no data", "", TDecodeResult::Truncated, ""},
  };
  for (const Case& c : cases) {
    TZlibInflate z = ZlibInflate(c.bytes);
    EXPECT_EQ(z.result, c.expected) << c.what << ": zlib says " << z.message;
    for (auto [chunk, portable] :
         {std::pair{kPieceSize, false}, {size_t{13}, false}, {kPieceSize, true}}) {
      TInflateOutcome r = Inflate(c.bytes, chunk, portable);
      EXPECT_EQ(r.result, c.expected) << c.what << " (" << DescribeResult(r.result) << ")";
      if (c.output) {
        EXPECT_EQ(r.output, *c.output) << c.what;
      }
      EXPECT_TRUE(r.output == z.output) << c.what;
    }
  }
}

}  // namespace
}  // namespace niv::test
