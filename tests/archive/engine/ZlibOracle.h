#pragma once
// zlib as the oracle of the engine's tests, benchmarks and fuzz targets: raw deflate streams made
// with any strategy and flush mode, and zlib's own raw inflate of a stream with where it ended and
// why it stopped. Header only, so that every build (sanitizers, fuzzing) compiles it its own way.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "archive/DecoderIO.h"

namespace niv::test {

struct TDeflateOptions {
  int level = 6;
  int strategy = Z_DEFAULT_STRATEGY;
  int flush = Z_NO_FLUSH;  // given after every piece; the stream ends with Z_FINISH
  size_t piece = 0;        // 0: the whole input at once
  size_t firstPiece = 0;   // 0: as piece
  // >= 0: the first piece is given without a flush, and deflateParams then ends its block and
  // switches to this level for the rest.
  int levelAfter = -1;
};

// A raw deflate stream (no zlib header) of data.
inline std::string RawDeflate(std::string_view data, const TDeflateOptions& o = {}) {
  z_stream z{};
  deflateInit2(&z, o.level, Z_DEFLATED, -15, 8, o.strategy);
  std::string out;
  char buffer[16384];
  auto run = [&](const char* p, size_t n, int flush) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(p));
    z.avail_in = static_cast<uInt>(n);
    do {
      z.next_out = reinterpret_cast<Bytef*>(buffer);
      z.avail_out = sizeof buffer;
      deflate(&z, flush);
      out.append(buffer, sizeof buffer - z.avail_out);
    } while (z.avail_out == 0 || z.avail_in != 0);
  };
  size_t piece = o.piece ? o.piece : std::max<size_t>(data.size(), 1);
  for (size_t at = 0, n; at < data.size(); at += n) {
    n = std::min(at == 0 && o.firstPiece ? o.firstPiece : piece, data.size() - at);
    run(data.data() + at, n, at == 0 && o.levelAfter >= 0 ? Z_NO_FLUSH : o.flush);
    if (at == 0 && o.levelAfter >= 0) {
      // Switching the level may need room for a block; deflateParams asks for it with Z_BUF_ERROR.
      z.avail_in = 0;
      for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        int r = deflateParams(&z, o.levelAfter, o.strategy);
        out.append(buffer, sizeof buffer - z.avail_out);
        if (r != Z_BUF_ERROR) break;
      }
    }
  }
  run(nullptr, 0, Z_FINISH);
  deflateEnd(&z);
  return out;
}

inline std::string RawDeflate(std::string_view data, int level, int strategy = Z_DEFAULT_STRATEGY) {
  TDeflateOptions o;
  o.level = level;
  o.strategy = strategy;
  return RawDeflate(data, o);
}

struct TZlibInflate {
  TDecodeResult result = TDecodeResult::Done;  // zlib's verdict in the engine's terms
  std::string message;                         // zlib's message, if it stopped on an error
  std::string output;
  size_t consumed = 0;  // input bytes up to the end of the stream
};

// The engine's reason for zlib's message on a data error.
inline TDecodeResult ReasonOfZlibMessage(std::string_view m) {
  if (m == "invalid block type") return TDecodeResult::InvalidBlockType;
  if (m == "invalid stored block lengths") return TDecodeResult::StoredLengthMismatch;
  if (m == "invalid literal/length code" || m == "invalid distance code")
    return TDecodeResult::InvalidCode;
  if (m == "invalid distance too far back") return TDecodeResult::DistanceTooFar;
  // too many length or distance symbols, invalid code lengths set, invalid bit length repeat,
  // invalid code -- missing end-of-block, invalid literal/lengths set, invalid distances set
  return TDecodeResult::BadCodeSet;
}

// zlib's raw inflate over the whole input; Truncated when the input ends before the stream.
inline TZlibInflate ZlibInflate(std::string_view input) {
  TZlibInflate r;
  z_stream z{};
  inflateInit2(&z, -15);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  z.avail_in = static_cast<uInt>(input.size());
  char buffer[16384];
  int status;
  do {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    status = inflate(&z, Z_NO_FLUSH);
    r.output.append(buffer, sizeof buffer - z.avail_out);
  } while (status == Z_OK);
  if (status == Z_STREAM_END) {
    r.consumed = input.size() - z.avail_in;
  } else if (status == Z_DATA_ERROR) {
    r.message = z.msg ? z.msg : "";
    r.result = ReasonOfZlibMessage(r.message);
  } else {
    r.result = TDecodeResult::Truncated;  // Z_BUF_ERROR: no progress, the input is used up
  }
  inflateEnd(&z);
  return r;
}

}  // namespace niv::test
