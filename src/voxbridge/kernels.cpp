/*
 * Provides the portable scalar versions of row dequantisation, dot product, softmax and GELU,
 * bundles them into one Kernels table, and picks between that table and the AVX2 one. The choice
 * in kernels() is cached in a function-local static. The environment variable and the processor
 * features are therefore read only on the first call, and every later call returns the same table.
 */
#include "kernels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace voxbridge {

// Rebuilds the float bit pattern directly: the exponent bias moves from 15 to 127 and the 10
// mantissa bits move up 13 places. For example, 0x3c00 has exp 15 and man 0, which gives a biased
// exponent of 127, that is 1.0f.
float f16ToF32(uint16_t h) {
  uint32_t sign = uint32_t(h & 0x8000) << 16;
  uint32_t exp = (h >> 10) & 0x1f;
  uint32_t man = h & 0x3ff;
  uint32_t bits;
  if (exp == 0) {
    if (man == 0) {
      bits = sign;
    } else {  // subnormal: renormalise
      // e ends one below the number of shifts needed to bring the leading bit up to 0x400. For
      // example, man 1 takes 10 shifts, so e is 9, the biased exponent is 103, and the value is
      // 2^-24.
      int e = -1;
      do {
        man <<= 1;
        ++e;
      } while (!(man & 0x400));
      bits = sign | uint32_t(127 - 15 - e) << 23 | (man & 0x3ff) << 13;
    }
  } else if (exp == 31) {
    // Exponent 31 becomes the float infinity/NaN exponent, and the mantissa bits are kept so that
    // a NaN stays a NaN.
    bits = sign | 0x7f800000 | man << 13;
  } else {
    bits = sign | (exp + 127 - 15) << 23 | man << 13;
  }
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

namespace {

uint16_t load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// Block types decode n/32 whole blocks of 32 values, each block led by a half-precision scale; the
// tensor reader rejects rows of those types that are not a multiple of 32.
void dequantPortable(TensorType type, const uint8_t* src, float* dst, int64_t n) {
  switch (type) {
    case TensorType::F32:
      std::memcpy(dst, src, size_t(n) * 4);
      return;
    case TensorType::F16:
      for (int64_t i = 0; i < n; ++i) dst[i] = f16ToF32(load16(src + 2 * i));
      return;
    case TensorType::Q4_0:
      // block: f16 scale, 16 bytes of nibbles; low nibbles are values 0..15, high 16..31
      for (int64_t b = 0; b < n / 32; ++b, src += 18, dst += 32) {
        float d = f16ToF32(load16(src));
        for (int j = 0; j < 16; ++j) {
          // The stored nibble minus 8 gives -8..7 before scaling; for example, nibble 3 with d 0.5
          // gives -2.5.
          dst[j] = float(int(src[2 + j] & 0x0f) - 8) * d;
          dst[j + 16] = float(int(src[2 + j] >> 4) - 8) * d;
        }
      }
      return;
    case TensorType::Q5_0:
      // block: f16 scale, 32 fifth bits (little-endian word), 16 bytes of nibbles
      for (int64_t b = 0; b < n / 32; ++b, src += 22, dst += 32) {
        float d = f16ToF32(load16(src));
        uint32_t qh;
        std::memcpy(&qh, src + 2, 4);
        for (int j = 0; j < 16; ++j) {
          // Bit j of qh is the fifth bit of value j and bit j+16 is the fifth bit of value j+16,
          // so subtracting 16 gives -16..15.
          int lo = (src[6 + j] & 0x0f) | int((qh >> j) & 1) << 4;
          int hi = (src[6 + j] >> 4) | int((qh >> (j + 16)) & 1) << 4;
          dst[j] = float(lo - 16) * d;
          dst[j + 16] = float(hi - 16) * d;
        }
      }
      return;
    case TensorType::Q8_0:
      for (int64_t b = 0; b < n / 32; ++b, src += 34, dst += 32) {
        float d = f16ToF32(load16(src));
        for (int j = 0; j < 32; ++j) dst[j] = float(int8_t(src[2 + j])) * d;
      }
      return;
  }
}

// The eight lanes are combined in a fixed pairwise order before the tail is added, so the rounding
// differs from a plain sequential sum.
float dotPortable(const float* a, const float* b, int64_t n) {
  // Eight partial sums keep the compiler free to vectorise without -ffast-math.
  float s[8] = {};
  int64_t i = 0;
  for (; i + 8 <= n; i += 8)
    for (int k = 0; k < 8; ++k) s[k] += a[i + k] * b[i + k];
  float r = ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]));
  for (; i < n; ++i) r += a[i] * b[i];
  return r;
}

// Subtracting the maximum makes the largest exponential exp(0) = 1, so exp cannot overflow for
// large inputs; the sum is kept in double.
void softmaxPortable(float* x, int64_t n) {
  float mx = -INFINITY;
  for (int64_t i = 0; i < n; ++i) mx = std::max(mx, x[i]);
  double sum = 0;
  for (int64_t i = 0; i < n; ++i) {
    x[i] = std::exp(x[i] - mx);
    sum += x[i];
  }
  float inv = float(1.0 / sum);
  for (int64_t i = 0; i < n; ++i) x[i] *= inv;
}

void geluPortable(float* x, int64_t n) {
  for (int64_t i = 0; i < n; ++i) x[i] = 0.5f * x[i] * (1.0f + std::erf(x[i] * 0.70710678f));
}

const Kernels kPortable{"portable", dequantPortable, dotPortable, softmaxPortable, geluPortable};

}  // namespace

extern const Kernels kAvx2Kernels;  // kernels_avx2.cpp

const Kernels& portableKernels() { return kPortable; }

const Kernels* avx2Kernels() {
  // The compiler's CPU feature data is initialised before it is queried; all three features are
  // required because the AVX2 file is compiled with all three enabled.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
      __builtin_cpu_supports("f16c"))
    return &kAvx2Kernels;
  return nullptr;
}

const Kernels& kernels() {
  // The lambda runs once, and static initialisation is thread-safe. Only the exact string "1"
  // forces the portable set.
  static const Kernels* chosen = [] {
    const char* env = std::getenv("VOXBRIDGE_PORTABLE");
    if (env && std::strcmp(env, "1") == 0) return &kPortable;
    const Kernels* k = avx2Kernels();
    return k ? k : &kPortable;
  }();
  return *chosen;
}

}  // namespace voxbridge
