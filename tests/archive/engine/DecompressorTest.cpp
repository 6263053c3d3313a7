// What the reader sees of the engine: pieces, percent events, the size guard, premature ends,
// cancelling, volumes, unsupported methods and undecodable data.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "ZlibOracle.h"
#include "archive/Crc32.h"
#include "platform/Stream.h"
#include "platform/Text.h"

namespace niv::test {
namespace {

TZipMemberInfo Info(uint16_t method, const std::string& plain, const std::string& packed) {
  TZipMemberInfo info;
  info.CompressionMethod = method;
  info.CRC32 = Crc32(plain.data(), plain.size());
  info.UncompressedSize = static_cast<uint32_t>(plain.size());
  info.CompressedSize = static_cast<uint32_t>(packed.size());
  return info;
}

// The test expects each stored member to be written in pieces of at most 16000 bytes, so 40000
// bytes arrive as 16000, 16000 and 8000. After each piece the file percent is written over 40000:
// 16000 gives 40, 32000 gives 80 and 40000 gives 100.
TEST(Decompressor, StoredMemberIsWrittenInPiecesWithPercentEvents) {
  std::string data = BinaryInput(40000);
  TDecodeOutcome r = Decode(Info(0, data, data), data);
  EXPECT_TRUE(r.decoded);
  EXPECT_EQ(r.pieces, (std::vector<size_t>{16000, 16000, 8000}));
  EXPECT_EQ(r.filePercents, (std::vector<int>{40, 80, 100}));
  EXPECT_EQ(r.output, data);
  EXPECT_EQ(r.crc, Crc32(data.data(), data.size()));
}

// Literals of one or two bits each: a single refill of the bit buffer yields dozens of bytes,
// which must fit the window's slack and survive its slides.
TEST(Decompressor, RunsOfShortLiteralCodesCrossTheWindowLimit) {
  // Seeded so the input is the same on every run; about one byte in three becomes 'b', so
  // Huffman-only coding gives both letters codes of one or two bits.
  std::string data(300000, 'a');
  uint32_t seed = 12345;
  for (char& c : data) {
    seed = seed * 1103515245 + 12345;
    if ((seed >> 16) % 3 == 0) c = 'b';
  }
  std::string packed = RawDeflate(data, 6, Z_HUFFMAN_ONLY);
  TDecodeOutcome r = Decode(Info(8, data, packed), packed);
  EXPECT_TRUE(r.decoded);
  EXPECT_EQ(r.output, data);
}

TEST(Decompressor, TotalPercentCountsOverTheWholeExtraction) {
  std::string data = TextInput(30000);
  plat::TMemoryStream archive(data), dest;
  // The running total starts past earlier members. The first 16000-byte piece brings it to 76000,
  // and 76000 * 100 / 90000 truncates to 84. The last 14000 bytes bring it to 90000, which is 100.
  int64_t written = 60000;  // two earlier members of 30000 bytes
  std::vector<int> totals;
  TDecompressHost host;
  host.Member = Info(0, data, data);
  host.ArchiveStream = [&]() -> plat::TStream& { return archive; };
  host.TotalBytes = 90000;
  host.TotalWritten = &written;
  host.OnTotalPercentDone = [&](int p) { totals.push_back(p); };
  TDecompressor().Decompress(host, dest);
  EXPECT_EQ(totals, (std::vector<int>{84, 100}));  // 76000 and 90000 of 90000
  EXPECT_EQ(written, 90000);
}

TEST(Decompressor, OutputPastTheRecordedSizeIsCutAtTheLastPieceThatFits) {
  std::string data = TextInput(40000);
  for (uint16_t method : {0, 8}) {
    std::string packed = method == 8 ? RawDeflate(data) : data;
    TZipMemberInfo info = Info(method, data, packed);
    // The recorded size is lowered below the real 40000. Two 16000-byte pieces (32000) fit, but
    // the third would reach 40000, so it is not written and the exception follows.
    info.UncompressedSize = 35000;
    TDecodeOutcome r = Decode(info, packed);
    EXPECT_EQ(r.error, "EBiggerThanUncompressed") << method;
    EXPECT_EQ(r.message, "File is larger than uncompressed size!");
    EXPECT_EQ(r.output, data.substr(0, 32000)) << method;
    EXPECT_NE(r.crc, info.CRC32);
  }
}

TEST(Decompressor, TruncatedDataEndsWithPrematureEndOfFile) {
  std::string data = TextInput(100000);
  for (uint16_t method : {0, 8}) {
    std::string packed = method == 8 ? RawDeflate(data) : data;
    TZipMemberInfo info = Info(method, data, packed);
    // Half the compressed bytes are given, so the input runs out before the recorded data does.
    TDecodeOutcome r = Decode(info, packed.substr(0, packed.size() / 2));
    EXPECT_EQ(r.error, "EFatalUnzipError") << method;
    EXPECT_EQ(r.message, "Premature end of file reached");
  }
}

TEST(Decompressor, UnsupportedMethodShowsTheBoxAndWritesNothing) {
  // Each of these methods is refused: one message box appears and nothing is written, so the CRC
  // of nothing differs from the CRC of "abc".
  for (uint16_t method : {7, 9, 12, 99}) {
    TZipMemberInfo info = Info(method, "abc", "xyz");
    TDecodeOutcome r = Decode(info, "xyz");
    EXPECT_FALSE(r.decoded);
    EXPECT_EQ(r.boxes, (std::vector<std::string>{"Zip Error: Unknown Compression Method"}));
    EXPECT_TRUE(r.output.empty());
    EXPECT_NE(r.crc, info.CRC32);
  }
  // An empty member of such a method matches its CRC of 0: an empty file counts as written.
  TDecodeOutcome empty = Decode(Info(12, "", ""), "");
  // The box is still shown for the empty member; only the CRC comparison passes.
  EXPECT_EQ(empty.boxes.size(), 1u);
  EXPECT_EQ(empty.crc, 0u);
}

TEST(Decompressor, UndecodableDataStopsWithoutError) {
  std::string data = TextInput(5000);
  std::string packed = RawDeflate(data);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"block type 3", std::string("\x07\x00", 2)},
      {"stored length check", std::string("\x01\x05\x00\x05\x00hello", 10)},
      {"distance before the data", std::string("\x03\x02\x00", 3)},
      {"ends inside the stream", packed.substr(0, packed.size() - 3)},
  };
  // Every damaged stream must end the decode with a result other than Done and raise no exception,
  // whatever the cause.
  for (const Case& c : cases) {
    TZipMemberInfo info = Info(8, data, c.bytes);
    TDecodeOutcome r = Decode(info, c.bytes);
    EXPECT_FALSE(r.decoded) << c.what;
    EXPECT_TRUE(r.error.empty()) << c.what << " " << r.error;
    EXPECT_NE(r.crc, info.CRC32) << c.what;
  }
}

TEST(Decompressor, CancelIsHonouredAtTheNextRefill) {
  std::string data = TextInput(50000);
  plat::TMemoryStream archive(data), dest;
  std::atomic<bool> cancel{false};
  int refills = 0;
  TDecompressHost host;
  host.Member = Info(0, data, data);
  host.ArchiveStream = [&]() -> plat::TStream& { return archive; };
  host.CancelFlag = &cancel;
  // ProcessMessages runs once per refill. Setting the flag during the second call must stop the
  // decode before the second piece, leaving the first 16000 bytes in the file.
  host.ProcessMessages = [&] {
    if (++refills == 2) cancel = true;  // a handler asks for the cancel meanwhile
  };
  try {
    TDecompressor().Decompress(host, dest);
    FAIL() << "no cancel";
  } catch (const EUserCanceled& e) {
    EXPECT_EQ(e.Message(), plat::A("Операция прервана пользователем."));
  }
  // The flag is expected to be cleared once the cancel has been acted on.
  EXPECT_FALSE(cancel);
  EXPECT_EQ(dest.Data().size(), 16000u);  // the partial file remains

  // Without DoProcessMessages the flag is not looked at.
  cancel = true;
  archive.SetPosition(0);
  plat::TMemoryStream dest2;
  // With DoProcessMessages off, the raised flag is ignored: all 50000 bytes are written and the
  // flag stays set.
  host.DoProcessMessages = false;
  EXPECT_EQ(TDecompressor().Decompress(host, dest2), TDecodeResult::Done);
  EXPECT_EQ(dest2.Data(), data);
}

TEST(Decompressor, DataContinuesOnTheNextVolume) {
  std::string data = RandomInput(30000);
  std::string packed = RawDeflate(data, 1);
  // Volume 1 ends 1000 bytes into the member; volume 2 has the rest.
  std::vector<std::unique_ptr<plat::TMemoryStream>> volumes;
  volumes.push_back(std::make_unique<plat::TMemoryStream>(packed.substr(0, 1000)));
  volumes.push_back(std::make_unique<plat::TMemoryStream>(packed.substr(1000)));
  int inUse = 0;
  std::vector<int> fetched;
  plat::TMemoryStream dest;
  TDecompressHost host;
  host.Member = Info(8, data, packed);
  // The archive stream is the volume chosen by inUse. FetchVolume receives a 1-based number, so
  // fetching volume 2 selects index 1.
  host.ArchiveStream = [&]() -> plat::TStream& { return *volumes[static_cast<size_t>(inUse)]; };
  host.VolumeInUse = [&] { return inUse; };
  host.VolumeCount = 2;
  host.FetchVolume = [&](int n) {
    fetched.push_back(n);
    inUse = n - 1;
  };
  TDecompressor engine;
  EXPECT_EQ(engine.Decompress(host, dest), TDecodeResult::Done);
  EXPECT_EQ(fetched, (std::vector<int>{2}));
  EXPECT_EQ(dest.Data(), data);

  // Past the last volume the data ends prematurely.
  inUse = 0;
  volumes[0]->SetPosition(0);
  // Volume 2 is cut to 500 bytes. With VolumeCount 2 there is no third volume to fetch when its
  // data runs out, so the decode must throw.
  volumes[1]->SetSize(500);
  volumes[1]->SetPosition(0);
  plat::TMemoryStream dest2;
  EXPECT_THROW(engine.Decompress(host, dest2), EFatalUnzipError);
}

}  // namespace
}  // namespace niv::test
