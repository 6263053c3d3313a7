#pragma once
// The ZIP CRC-32 (reflected polynomial 0xEDB88320). The running value starts at 0xFFFFFFFF and is
// complemented at the end. Long runs are folded with carry-less multiplication where the
// processor has it; tables sixteen bytes at a time do the rest and serve every other processor.
#include <cstddef>
#include <cstdint>

namespace niv {

constexpr uint32_t kCrcStart = 0xFFFFFFFF;

// Continues a running CRC (not complemented) over data.
uint32_t UpdateCrc32(uint32_t running, const void* data, size_t count);

// The finished CRC-32 of data.
inline uint32_t Crc32(const void* data, size_t count) {
  return ~UpdateCrc32(kCrcStart, data, count);
}

// The two ways UpdateCrc32 chooses between, for tests and benchmarks. UpdateCrc32Folding may be
// called only when CrcFoldingAvailable() says the processor can run it.
uint32_t UpdateCrc32Tables(uint32_t running, const void* data, size_t count);
uint32_t UpdateCrc32Folding(uint32_t running, const void* data, size_t count);
bool CrcFoldingAvailable();

}  // namespace niv
