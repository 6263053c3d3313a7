#pragma once
// The inner operations shared by the decoders: compressed bytes arrive in refills from a source,
// bits are taken least significant first, decoded bytes collect in a window that keeps the
// history for back references and hands full pieces of 16000 bytes to a sink.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace niv {

constexpr size_t kPieceSize = 16000;

// How a decoder ended: Done at the end of its stream, otherwise the fault that stopped it.
enum class TDecodeResult : uint8_t {
  Done,
  Truncated,             // the compressed data ended before the stream did
  InvalidBlockType,      // a deflate block of the reserved type 3
  StoredLengthMismatch,  // a stored block whose length and its complement disagree
  BadCodeSet,            // code lengths that make no usable prefix code
  InvalidCode,           // a code or symbol that the format leaves undefined
  DistanceTooFar,        // a back reference before the start of the data
  UnsupportedMethod,     // a compression method the engine cannot decode
  OutOfMemory,           // no memory for a decoding table
};

// The reason in words, as tools print it after a member's name.
std::string_view DescribeResult(TDecodeResult result);

// Gives the member's compressed bytes, at most max at a time; 0 means the input is used up.
class TByteSource {
 public:
  virtual ~TByteSource() = default;
  virtual size_t Fill(uint8_t* dst, size_t max) = 0;
};

// Takes decoded output, one piece of at most 16000 bytes at a time.
class TPieceSink {
 public:
  virtual ~TPieceSink() = default;
  virtual void Put(const uint8_t* data, size_t count) = 0;
};

inline uint64_t LoadLE64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// The input buffer: up to a refill of 16000 bytes plus what was left of the previous one. The
// last kLookBehind bytes taken stay in front of Next() across a refill, so that a bit reader can
// give back the bytes it had read ahead (Unread).
class TInputBuffer {
 public:
  static constexpr size_t kLookBehind = 8;
  static constexpr size_t kCapacity = kPieceSize + 64;
  explicit TInputBuffer(TByteSource& source) : source_(source) {}
  TInputBuffer(const TInputBuffer&) = delete;
  TInputBuffer& operator=(const TInputBuffer&) = delete;

  const uint8_t* Next() const { return next_; }
  const uint8_t* End() const { return end_; }
  size_t Available() const { return static_cast<size_t>(end_ - next_); }
  uint8_t Take() { return *next_++; }  // Available() > 0
  void Skip(size_t n) { next_ += n; }  // n <= Available()
  // Steps back over the last n bytes taken; n <= kLookBehind.
  void Unread(size_t n) { next_ -= n; }
  // Bytes of the source taken so far.
  uint64_t Position() const { return delivered_ - Available(); }

  // Moves the unread rest to the front and appends the next refill; false when none came.
  bool Refill() {
    size_t rest = Available();
    if (ended_ || rest > kCapacity - kPieceSize) return false;
    std::memmove(buffer_, next_ - kLookBehind, kLookBehind + rest);
    uint8_t* data = buffer_ + kLookBehind;
    size_t got = source_.Fill(data + rest, kPieceSize);
    next_ = data;
    end_ = data + rest + got;
    delivered_ += got;
    ended_ = got == 0;
    return got != 0;
  }
  // Copies n bytes, refilling as needed; false when the input ends first.
  bool Read(uint8_t* dst, size_t n) {
    while (n) {
      if (next_ == end_ && !Refill()) return false;
      size_t k = n < Available() ? n : Available();
      std::memcpy(dst, next_, k);
      next_ += k;
      dst += k;
      n -= k;
    }
    return true;
  }

 private:
  TByteSource& source_;
  bool ended_ = false;
  uint64_t delivered_ = 0;
  uint8_t buffer_[kLookBehind + kCapacity] = {};
  const uint8_t* next_ = buffer_ + kLookBehind;
  const uint8_t* end_ = buffer_ + kLookBehind;
};

// The bit reader's state as a decoder's hot loop keeps it in locals (TBitReader::Cursor and
// Resume). While CanRefill() holds, Refill() tops the buffer up to 56 to 63 bits with one load and
// takes only the whole bytes it counted; the bits above the count are then those of the bytes
// still unread, which TBitReader allows.
struct TBitCursor {
  uint64_t bits;
  unsigned count;
  const uint8_t* next;
  const uint8_t* refillEnd;  // the last place where eight bytes can be loaded

  bool CanRefill() const { return next <= refillEnd; }
  void Refill() {
    bits |= LoadLE64(next) << count;
    next += (63 - count) >> 3;
    count |= 56;
  }
  void Drop(unsigned n) {
    bits >>= n;
    count -= n;
  }
};

// A 64-bit bit buffer over the input. Past the end of the input it supplies zero bits and counts
// them, so a decoder asks Overrun() after each symbol instead of testing every read. Bits above
// the count are either zero or the bits of the bytes still unread, so a fast path may load eight
// bytes at once.
class TBitReader {
 public:
  explicit TBitReader(TInputBuffer& in) : in_(in) {}

  void Fill(unsigned n) {  // n <= 32
    while (count_ < n) {
      if (in_.Available() == 0 && !in_.Refill()) {
        padding_ += 8;
      } else {
        bits_ |= static_cast<uint64_t>(in_.Take()) << count_;
      }
      count_ += 8;
    }
  }
  // The buffered bits, least significant first; those above Count() are not yet valid.
  uint64_t Bits() const { return bits_; }
  unsigned Count() const { return count_; }
  uint32_t Peek(unsigned n) const {
    return static_cast<uint32_t>(bits_ & ((uint64_t{1} << n) - 1));
  }
  void Drop(unsigned n) {
    bits_ >>= n;
    count_ -= n;
  }
  uint32_t Get(unsigned n) {
    Fill(n);
    uint32_t v = Peek(n);
    Drop(n);
    return v;
  }
  // Bits beyond the end of the input have been consumed.
  bool Overrun() const { return count_ < padding_; }

  // Drops the bits up to the next byte boundary and gives the whole bytes still buffered back to
  // the input, so that byte-aligned data is read from the input itself; the bit buffer is then
  // empty. False when bits beyond the end of the input had already been consumed.
  bool AlignToInput() {
    if (Overrun()) return false;
    in_.Unread((count_ - padding_) / 8);
    bits_ = 0;
    count_ = 0;
    padding_ = 0;
    return true;
  }
  TInputBuffer& Input() { return in_; }

  // Input bytes consumed so far, a partly used byte included.
  uint64_t BytesConsumed() const {
    return in_.Position() - (Overrun() ? 0 : (count_ - padding_) / 8);
  }

  // The state for a hot loop, which must hand it back with Resume before any other call.
  TBitCursor Cursor() const {
    const uint8_t* end = in_.End();
    return {bits_, count_, in_.Next(), end - 8};
  }
  void Resume(const TBitCursor& c) {
    in_.Skip(static_cast<size_t>(c.next - in_.Next()));
    bits_ = c.bits;
    count_ = c.count;
  }

 private:
  TInputBuffer& in_;
  uint64_t bits_ = 0;
  unsigned count_ = 0;
  unsigned padding_ = 0;  // zero bits appended past the end of the input
};

// The output window. Output starts after 32768 zero bytes, so references before the start of the
// data read zeros (as old imploders expect); Inflate checks distances against Earliest().
class TWindow {
 public:
  static constexpr size_t kHistory = 32768;
  static constexpr size_t kSlack = 320;  // room for one match and a rounded-up copy
  static constexpr size_t kSpan = 8 * kPieceSize;
  static constexpr size_t kCapacity = kHistory + kSpan + kSlack;

  TWindow() : storage_(kCapacity) {}

  uint8_t* out = nullptr;

  void Start(TPieceSink& sink) {
    sink_ = &sink;
    std::memset(storage_.data(), 0, kHistory);
    out = flushed_ = storage_.data() + kHistory;
    baseIndex_ = -static_cast<int64_t>(kHistory);
  }
  // Where writing must stop for MakeRoom to be called.
  uint8_t* Limit() { return storage_.data() + kHistory + kSpan; }
  // Makes room for at least kSlack bytes at out.
  void MakeRoom() {
    if (out >= Limit()) Slide();
  }
  void Put(uint8_t byte) {
    MakeRoom();
    *out++ = byte;
  }
  // The earliest byte a back reference may reach: this member's first byte, or the history.
  const uint8_t* Earliest() const {
    return baseIndex_ < 0 ? storage_.data() + kHistory : storage_.data();
  }
  // Bytes decoded so far for this member.
  uint64_t OutputSize() const {
    return static_cast<uint64_t>(baseIndex_ + (out - storage_.data()));
  }
  // Hands out every full piece and then the rest.
  void Finish() {
    FlushPieces();
    if (out > flushed_) sink_->Put(flushed_, static_cast<size_t>(out - flushed_));
    flushed_ = out;
  }

 private:
  void FlushPieces() {
    while (static_cast<size_t>(out - flushed_) >= kPieceSize) {
      sink_->Put(flushed_, kPieceSize);
      flushed_ += kPieceSize;
    }
  }
  void Slide() {
    FlushPieces();
    uint8_t* base = storage_.data();
    size_t shift = static_cast<size_t>(out - base) - kHistory;
    std::memmove(base, out - kHistory, kHistory);
    out -= shift;
    flushed_ -= shift;
    baseIndex_ += static_cast<int64_t>(shift);
  }

  std::vector<uint8_t> storage_;
  TPieceSink* sink_ = nullptr;
  uint8_t* flushed_ = nullptr;
  int64_t baseIndex_ = 0;  // output index of the storage's first byte
};

}  // namespace niv
