// The inflater against zlib's raw inflate on the same bytes: the same verdict, the same reason for
// damaged data, the same output, and on success the same end of the stream. zlib reads the header
// of a dynamic block lazily, so where the inflater finds damage before the input ends and zlib
// asks for more input first, the inflater's output must still be a prefix of zlib's.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "ZlibOracle.h"
#include "archive/Inflate.h"

namespace {

class TChunkSource : public niv::TByteSource {
 public:
  TChunkSource(std::string_view data, size_t chunk) : data_(data), chunk_(chunk) {}
  size_t Fill(uint8_t* dst, size_t max) override {
    size_t n = std::min({max, chunk_, data_.size()});
    if (n) std::memcpy(dst, data_.data(), n);
    data_.remove_prefix(n);
    return n;
  }

 private:
  std::string_view data_;
  size_t chunk_;
};

class TStringSink : public niv::TPieceSink {
 public:
  std::string data;
  void Put(const uint8_t* p, size_t count) override {
    if (count == 0 || count > niv::kPieceSize) std::abort();
    data.append(reinterpret_cast<const char*>(p), count);
  }
};

void Check(bool condition) {
  if (!condition) std::abort();
}

void Compare(std::string_view input, const niv::test::TZlibInflate& z, size_t chunk,
             bool portable) {
  static niv::TInflater fastest, everywhere(true);
  niv::TInflater& inflater = portable ? everywhere : fastest;
  static niv::TWindow window;
  TChunkSource source(input, chunk);
  niv::TInputBuffer buffer(source);
  niv::TBitReader bits(buffer);
  TStringSink sink;
  window.Start(sink);
  niv::TDecodeResult result = inflater.Run(bits, window);
  window.Finish();

  if (z.result == niv::TDecodeResult::Truncated && result != niv::TDecodeResult::Done &&
      result != niv::TDecodeResult::Truncated) {
    Check(z.output.compare(0, sink.data.size(), sink.data) == 0);
    return;
  }
  Check(result == z.result);
  Check(sink.data == z.output);
  if (result == niv::TDecodeResult::Done) Check(bits.BytesConsumed() == z.consumed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  niv::test::TZlibInflate z = niv::test::ZlibInflate(input);
  Compare(input, z, niv::kPieceSize, false);
  Compare(input, z, 7, false);  // small refills: the slow path and the look-behind of the input
  Compare(input, z, niv::kPieceSize, true);  // the code for processors without BMI2
  return 0;
}
