#pragma once
// Inflating: the deflate format of RFC 1951 (stored, fixed and dynamic blocks).
#include "archive/DecoderIO.h"
#include "archive/HuffmanTable.h"

namespace niv {

class TInflater {
 public:
  // portable: decode with the code for every processor even where a faster one could run (for
  // tests that hold the two against each other).
  explicit TInflater(bool portable = false);
  // Decodes one deflate stream into the window; the reason when the data is undecodable or the
  // input ends first. The input is left after the stream's last byte.
  TDecodeResult Run(TBitReader& in, TWindow& out);

 private:
  TDecodeResult Stored(TBitReader& in, TWindow& out);
  TDecodeResult ReadDynamicTables(TBitReader& in);
  using TCodesFunction = TDecodeResult (*)(TBitReader& in, TWindow& out, const THuffmanTable& lit,
                                           const THuffmanTable& dist);
  // The decoder of blocks of codes for this processor.
  static TCodesFunction ChooseCodes(bool portable);

  TCodesFunction codes_;

  THuffmanTable fixedLit_, fixedDist_;
  THuffmanTable lit_, dist_, lengths_;
};

}  // namespace niv
