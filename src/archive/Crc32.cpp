#include "archive/Crc32.h"

#include <array>
#include <bit>
#include <cstring>

#include "archive/CpuFeatures.h"

// Folding needs the carry-less multiplication of x86 processors (PCLMULQDQ) and the SSE2 that
// every x86-64 processor has.
#if NIV_X86_TARGETS && defined(__x86_64__)
#define NIV_CRC_FOLDING 1
#include <immintrin.h>
#else
#define NIV_CRC_FOLDING 0
#endif

namespace niv {
namespace {

constexpr uint32_t kPolynomial = 0xEDB88320;  // reflected

using TCrcTables = std::array<std::array<uint32_t, 256>, 16>;

constexpr TCrcTables MakeTables() {
  TCrcTables t{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? kPolynomial ^ (c >> 1) : c >> 1;
    t[0][n] = c;
  }
  // Table k gives the effect of a byte followed by k zero bytes.
  for (uint32_t n = 0; n < 256; ++n)
    for (int k = 1; k < 16; ++k) t[k][n] = (t[k - 1][n] >> 8) ^ t[0][t[k - 1][n] & 0xFF];
  return t;
}

constexpr TCrcTables kTables = MakeTables();

uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}

#if NIV_CRC_FOLDING

// Folding. A 128-bit lane loaded from the data holds 128 message bits, the first one in bit 0
// (reflected). A lane X that stands D bits before a later lane Y contributes X * x^D to the
// message polynomial; with X = Xh * x^64 + Xl (Xh in the low half of the lane) that is congruent,
// modulo the CRC polynomial, to Xh * (x^(D+64) mod P) + Xl * (x^D mod P), which again fits one
// lane aligned with Y. Multiplying two reflected 64-bit values gives their product shifted by one
// place; the constants below are x^(D+32) mod P and x^(D-32) mod P, reflected and shifted one
// place, which absorbs that shift together with the 32-bit width of the constants.
constexpr uint64_t FoldConstant(unsigned exponent) {
  uint64_t v = 1;  // x^0, not reflected, reduced by the unreflected polynomial 0x104C11DB7
  for (unsigned i = 0; i < exponent; ++i) {
    v <<= 1;
    if (v >> 32) v ^= 0x104C11DB7;
  }
  uint64_t reflected = 0;
  for (unsigned i = 0; i < 32; ++i) reflected |= ((v >> i) & 1) << (31 - i);
  return reflected << 1;
}

// Folding by four lanes (512 bits) in the main loop, by one lane (128 bits) at the end.
constexpr uint64_t kFold512High = FoldConstant(512 + 32), kFold512Low = FoldConstant(512 - 32);
constexpr uint64_t kFold128High = FoldConstant(128 + 32), kFold128Low = FoldConstant(128 - 32);

NIV_TARGET("pclmul") inline __m128i Fold(__m128i x, __m128i constants, __m128i next) {
  __m128i high = _mm_clmulepi64_si128(x, constants, 0x00);  // Xh times x^(D+64) mod P
  __m128i low = _mm_clmulepi64_si128(x, constants, 0x11);   // Xl times x^D mod P
  return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

NIV_TARGET("pclmul") uint32_t FoldLanes(uint32_t crc, const uint8_t*& p, size_t& count) {
  auto load = [](const uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  };
  // The running value joins the message as its first 32 bits, which leaves a CRC of zero start.
  __m128i x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x1 = load(p + 16), x2 = load(p + 32), x3 = load(p + 48);
  p += 64;
  count -= 64;
  const __m128i by512 =
      _mm_set_epi64x(static_cast<long long>(kFold512Low), static_cast<long long>(kFold512High));
  for (; count >= 64; p += 64, count -= 64) {
    x0 = Fold(x0, by512, load(p));
    x1 = Fold(x1, by512, load(p + 16));
    x2 = Fold(x2, by512, load(p + 32));
    x3 = Fold(x3, by512, load(p + 48));
  }
  const __m128i by128 =
      _mm_set_epi64x(static_cast<long long>(kFold128Low), static_cast<long long>(kFold128High));
  x1 = Fold(x0, by128, x1);
  x2 = Fold(x1, by128, x2);
  x3 = Fold(x2, by128, x3);
  for (; count >= 16; p += 16, count -= 16) x3 = Fold(x3, by128, load(p));
  // The last lane is a 16-byte message congruent to all that was folded: its CRC from zero is
  // the running value.
  uint8_t lane[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lane), x3);
  return UpdateCrc32Tables(0, lane, sizeof lane);
}

#endif

// Below this many bytes the tables are as fast.
constexpr size_t kFoldingMinimum = 128;

}  // namespace

uint32_t UpdateCrc32Tables(uint32_t crc, const void* data, size_t count) {
  auto p = static_cast<const uint8_t*>(data);
  while (count >= 16) {
    uint32_t a = Load32(p) ^ crc;
    uint32_t b = Load32(p + 4);
    uint32_t c = Load32(p + 8);
    uint32_t d = Load32(p + 12);
    crc = kTables[15][a & 0xFF] ^ kTables[14][(a >> 8) & 0xFF] ^ kTables[13][(a >> 16) & 0xFF] ^
          kTables[12][a >> 24] ^ kTables[11][b & 0xFF] ^ kTables[10][(b >> 8) & 0xFF] ^
          kTables[9][(b >> 16) & 0xFF] ^ kTables[8][b >> 24] ^ kTables[7][c & 0xFF] ^
          kTables[6][(c >> 8) & 0xFF] ^ kTables[5][(c >> 16) & 0xFF] ^ kTables[4][c >> 24] ^
          kTables[3][d & 0xFF] ^ kTables[2][(d >> 8) & 0xFF] ^ kTables[1][(d >> 16) & 0xFF] ^
          kTables[0][d >> 24];
    p += 16;
    count -= 16;
  }
  while (count--) crc = kTables[0][(crc ^ *p++) & 0xFF] ^ (crc >> 8);
  return crc;
}

bool CrcFoldingAvailable() {
  return NIV_CRC_FOLDING && CpuHasCarrylessMultiply();
}

uint32_t UpdateCrc32Folding(uint32_t crc, const void* data, size_t count) {
#if NIV_CRC_FOLDING
  auto p = static_cast<const uint8_t*>(data);
  if (count >= 64) crc = FoldLanes(crc, p, count);
  return UpdateCrc32Tables(crc, p, count);
#else
  return UpdateCrc32Tables(crc, data, count);
#endif
}

uint32_t UpdateCrc32(uint32_t crc, const void* data, size_t count) {
  if (count >= kFoldingMinimum && CrcFoldingAvailable())
    return UpdateCrc32Folding(crc, data, count);
  return UpdateCrc32Tables(crc, data, count);
}

}  // namespace niv
