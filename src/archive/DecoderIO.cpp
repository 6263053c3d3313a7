/*
 * Gives the words a tool prints after a member's name for each way a decoder can end.
 */
#include "archive/DecoderIO.h"

namespace niv {

std::string_view DescribeResult(TDecodeResult result) {
  switch (result) {
    case TDecodeResult::Done:
      return "complete";
    case TDecodeResult::Truncated:
      return "compressed data ends early";
    case TDecodeResult::InvalidBlockType:
      return "invalid block type";
    case TDecodeResult::StoredLengthMismatch:
      return "stored block length does not match its complement";
    case TDecodeResult::BadCodeSet:
      return "invalid code lengths";
    case TDecodeResult::InvalidCode:
      return "invalid code";
    case TDecodeResult::DistanceTooFar:
      return "distance too far back";
    case TDecodeResult::UnsupportedMethod:
      return "unsupported compression method";
    case TDecodeResult::OutOfMemory:
      return "out of memory";
  }
  // Reached only for a value outside the enumeration, such as a byte cast to it, because every
  // enumerator returns inside the switch.
  return "undecodable data";
}

}  // namespace niv
