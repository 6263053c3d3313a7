#pragma once
// What the processor offers beyond the instruction set the program is built for. Code that uses
// such instructions is compiled for them function by function (NIV_TARGET) and only called after
// asking here, so the program runs on every processor and builds with every compiler; where the
// compiler or the processor family has no such functions, the answers are false.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define NIV_X86_TARGETS 1
#define NIV_TARGET(features) __attribute__((target(features)))
#define NIV_ALWAYS_INLINE __attribute__((always_inline)) inline
#else
#define NIV_X86_TARGETS 0
#define NIV_TARGET(features)
#define NIV_ALWAYS_INLINE inline
#endif

namespace niv {

bool CpuHasCarrylessMultiply();  // PCLMULQDQ
bool CpuHasBmi2();               // shifts and bit extraction without flags (SHRX, BZHI)

}  // namespace niv
