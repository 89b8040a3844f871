#pragma once

// The inner loops that depend on the weight format: turning one row of a stored tensor into
// floats and the float dot product. One portable set and one for AVX2+FMA+F16C, chosen once at
// run time from what the processor reports.

#include "model_file.h"

#include <cstdint>

namespace voxbridge {

float f16ToF32(uint16_t h);

struct Kernels {
  const char* name;
  // Writes the n values of a row stored at src (n a multiple of 32 for the block types).
  void (*dequantRow)(TensorType type, const uint8_t* src, float* dst, int64_t n);
  float (*dot)(const float* a, const float* b, int64_t n);
  // x ← softmax(x) over n values.
  void (*softmax)(float* x, int64_t n);
  // x ← 0.5·x·(1 + erf(x/√2)), the exact GELU (to float precision).
  void (*gelu)(float* x, int64_t n);
};

const Kernels& portableKernels();
const Kernels* avx2Kernels();  // null when this processor lacks AVX2, FMA or F16C
const Kernels& kernels();      // the best available; VOXBRIDGE_PORTABLE=1 forces the portable set

}  // namespace voxbridge
