// CRC-32 by tables and by folding, against each other and against zlib, over lengths around the
// folding's block sizes, every alignment and running values carried from earlier data.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "EngineTestSupport.h"
#include "archive/Crc32.h"

namespace niv::test {
namespace {

uint32_t ZlibCrc(uint32_t finished, const uint8_t* p, size_t n) {
  return static_cast<uint32_t>(crc32(finished, p, static_cast<uInt>(n)));
}

TEST(Crc32, TablesAndFoldingAgreeWithZlib) {
  std::string data = RandomInput(70000);
  auto bytes = reinterpret_cast<const uint8_t*>(data.data());
  std::mt19937 gen(3);
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 300; ++n) lengths.push_back(n);
  for (size_t n : {511, 512, 513, 1023, 4096, 16000, 65535, 69984}) lengths.push_back(n);
  for (size_t n : lengths) {
    size_t offset = gen() % 16;
    uint32_t before = static_cast<uint32_t>(gen());  // a finished CRC of earlier data
    uint32_t expected = ZlibCrc(before, bytes + offset, n);
    EXPECT_EQ(~UpdateCrc32Tables(~before, bytes + offset, n), expected) << n;
    EXPECT_EQ(~UpdateCrc32(~before, bytes + offset, n), expected) << n;
    if (CrcFoldingAvailable()) {
      EXPECT_EQ(~UpdateCrc32Folding(~before, bytes + offset, n), expected) << n;
    }
  }
  EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);  // the check value of this CRC
}

TEST(Crc32, PiecesGiveTheCrcOfTheWhole) {
  std::string data = TextInput(50000);
  uint32_t running = kCrcStart;
  for (size_t at = 0, n = 1; at < data.size(); at += n, n = n * 3 % 1999 + 1)
    running = UpdateCrc32(running, data.data() + at, std::min(n, data.size() - at));
  EXPECT_EQ(~running, ZlibCrc(0, reinterpret_cast<const uint8_t*>(data.data()), data.size()));
}

}  // namespace
}  // namespace niv::test
