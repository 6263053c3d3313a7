/*
 * Answers whether the processor has carry-less multiplication and BMI2. Detect reads CPUID leaf 1
 * and leaf 7 once, and Features keeps the result in a function-local static. Non-x86 builds answer
 * false.
 */
#include "archive/CpuFeatures.h"

#if NIV_X86_TARGETS
#include <cpuid.h>
#endif

namespace niv {
namespace {

struct TFeatures {
  bool pclmul = false;
  bool bmi2 = false;
};

TFeatures Detect() {
  TFeatures f;
#if NIV_X86_TARGETS
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d)) f.pclmul = (c & bit_PCLMUL) != 0;
  // Leaf 7 needs subleaf 0 given explicitly; a processor without leaf 7 leaves bmi2 false.
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d)) f.bmi2 = (b & bit_BMI2) != 0;
#endif
  return f;
}

const TFeatures& Features() {
  static const TFeatures features = Detect();
  return features;
}

}  // namespace

bool CpuHasCarrylessMultiply() {
  return Features().pclmul;
}

bool CpuHasBmi2() {
  return Features().bmi2;
}

}  // namespace niv
