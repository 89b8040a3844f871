// Compiled with -mavx2 -mfma -mf16c; only reached after the processor has reported all three.
#include "kernels.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace voxbridge {

namespace {

// Adds the upper 128-bit half onto the lower half, then folds four lanes to two and two to one.
inline float hsum(__m256 s) {
  __m128 h = _mm_add_ps(_mm256_castps256_ps128(s), _mm256_extractf128_ps(s, 1));
  h = _mm_add_ps(h, _mm_movehl_ps(h, h));
  h = _mm_add_ss(h, _mm_movehdup_ps(h));
  return _mm_cvtss_f32(h);
}

inline float scaleOf(const uint8_t* p) {
  uint16_t h;
  std::memcpy(&h, p, 2);
  // The F16C instruction converts the block scale; memcpy avoids an unaligned 16-bit load.
  return _cvtsh_ss(h);
}

// Converts 32 signed bytes to floats times d and stores them.
inline void storeScaled(__m256i q, float d, float* dst) {
  __m256 vd = _mm256_set1_ps(d);
  // Each 8-byte group is sign-extended to eight int32 lanes. Shifting a 128-bit half right by 8
  // bytes brings its upper eight bytes down, so the output follows byte order 0..31.
  __m128i lo = _mm256_castsi256_si128(q), hi = _mm256_extracti128_si256(q, 1);
  _mm256_storeu_ps(dst + 0, _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepi8_epi32(lo)), vd));
  _mm256_storeu_ps(dst + 8, _mm256_mul_ps(
      _mm256_cvtepi32_ps(_mm256_cvtepi8_epi32(_mm_srli_si128(lo, 8))), vd));
  _mm256_storeu_ps(dst + 16, _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepi8_epi32(hi)), vd));
  _mm256_storeu_ps(dst + 24, _mm256_mul_ps(
      _mm256_cvtepi32_ps(_mm256_cvtepi8_epi32(_mm_srli_si128(hi, 8))), vd));
}

// Low nibbles of 16 bytes as values 0..15, then high nibbles as values 16..31.
inline __m256i nibbles(const uint8_t* qs) {
  __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(qs));
  __m128i m = _mm_set1_epi8(0x0f);
  // _mm256_set_m128i puts its second argument in the low half, so bytes 0..15 hold the low nibbles
  // and bytes 16..31 the high nibbles, the same layout as the portable Q4_0 loop. The 16-bit shift
  // leaks bits across byte boundaries, and the mask removes them.
  return _mm256_set_m128i(_mm_and_si128(_mm_srli_epi16(b, 4), m), _mm_and_si128(b, m));
}

// Byte j is 0xff when bit j of the word is set.
inline __m256i bitsToBytes(uint32_t w) {
  __m256i v = _mm256_set1_epi32(int(w));
  const __m256i shuf = _mm256_set_epi64x(0x0303030303030303, 0x0202020202020202,
                                         0x0101010101010101, 0x0000000000000000);
  // After the broadcast, the shuffle fills bytes 0..7 with byte 0 of w, bytes 8..15 with byte 1,
  // and so on; each 128-bit lane indexes its own copy of w.
  v = _mm256_shuffle_epi8(v, shuf);
  const __m256i bit = _mm256_set1_epi64x(int64_t(0x8040201008040201ULL));
  // Byte k of each group of eight is tested against bit k of the mask, so equality gives 0xff
  // exactly where that bit of w is set. For example, w = 5 sets bytes 0 and 2.
  return _mm256_cmpeq_epi8(_mm256_and_si256(v, bit), bit);
}

void dequantAvx2(TensorType type, const uint8_t* src, float* dst, int64_t n) {
  switch (type) {
    case TensorType::F32:
      std::memcpy(dst, src, size_t(n) * 4);
      return;
    case TensorType::F16: {
      int64_t i = 0;
      // Converts eight halves per step with the F16C vector instruction; the scalar loop handles
      // the remaining n mod 8 values.
      for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps(dst + i, _mm256_cvtph_ps(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i))));
      for (; i < n; ++i) {
        uint16_t h;
        std::memcpy(&h, src + 2 * i, 2);
        dst[i] = _cvtsh_ss(h);
      }
      return;
    }
    case TensorType::Q4_0: {
      // Nibbles 0..15 minus 8 fit in a signed byte, so the bytewise subtraction gives the same
      // -8..7 as the portable loop.
      const __m256i eight = _mm256_set1_epi8(8);
      for (int64_t b = 0; b < n / 32; ++b, src += 18, dst += 32)
        storeScaled(_mm256_sub_epi8(nibbles(src + 2), eight), scaleOf(src), dst);
      return;
    }
    case TensorType::Q5_0: {
      const __m256i sixteen = _mm256_set1_epi8(16);
      for (int64_t b = 0; b < n / 32; ++b, src += 22, dst += 32) {
        uint32_t qh;
        std::memcpy(&qh, src + 2, 4);
        // hb is 16 wherever the fifth bit is set. OR-ing it into the nibble and then subtracting
        // 16 gives -16..15.
        __m256i hb = _mm256_and_si256(bitsToBytes(qh), sixteen);
        __m256i q = _mm256_sub_epi8(_mm256_or_si256(nibbles(src + 6), hb), sixteen);
        storeScaled(q, scaleOf(src), dst);
      }
      return;
    }
    case TensorType::Q8_0:
      // The 32 signed bytes follow the 2-byte scale directly and go straight to conversion.
      for (int64_t b = 0; b < n / 32; ++b, src += 34, dst += 32)
        storeScaled(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 2)),
                    scaleOf(src), dst);
      return;
  }
}

float dotAvx2(const float* a, const float* b, int64_t n) {
  // Four independent accumulators cover 32 floats per step so that the fused multiply-adds do not
  // wait on each other. The order of additions differs from the portable dot, so results can
  // differ in the last bits.
  __m256 s0 = _mm256_setzero_ps(), s1 = _mm256_setzero_ps();
  __m256 s2 = _mm256_setzero_ps(), s3 = _mm256_setzero_ps();
  int64_t i = 0;
  for (; i + 32 <= n; i += 32) {
    s0 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i), s0);
    s1 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i + 8), _mm256_loadu_ps(b + i + 8), s1);
    s2 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i + 16), _mm256_loadu_ps(b + i + 16), s2);
    s3 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i + 24), _mm256_loadu_ps(b + i + 24), s3);
  }
  for (; i + 8 <= n; i += 8)
    s0 = _mm256_fmadd_ps(_mm256_loadu_ps(a + i), _mm256_loadu_ps(b + i), s0);
  float r = hsum(_mm256_add_ps(_mm256_add_ps(s0, s1), _mm256_add_ps(s2, s3)));
  for (; i < n; ++i) r += a[i] * b[i];
  return r;
}

// e^x to about 2 ulp: x = n·ln2 + r, a degree-6 polynomial in r, then the exponent bits.
inline __m256 exp256(__m256 x) {
  // The clamp keeps n inside the normal exponent range: 88.3 gives n = 127 (biased 254), and -87.3
  // gives n = -126 (biased 1).
  x = _mm256_min_ps(_mm256_max_ps(x, _mm256_set1_ps(-87.3f)), _mm256_set1_ps(88.3f));
  __m256 n = _mm256_round_ps(_mm256_mul_ps(x, _mm256_set1_ps(1.44269504088896341f)),
                             _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
  // ln2 is subtracted in two parts, a short constant plus a small correction, so n·ln2 is removed
  // with little rounding loss.
  __m256 r = _mm256_fnmadd_ps(n, _mm256_set1_ps(0.693359375f), x);
  r = _mm256_fnmadd_ps(n, _mm256_set1_ps(-2.12194440e-4f), r);
  __m256 p = _mm256_set1_ps(1.9875691500e-4f);
  p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(1.3981999507e-3f));
  p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(8.3334519073e-3f));
  p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(4.1665795894e-2f));
  p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(1.6666665459e-1f));
  p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(5.0000001201e-1f));
  // Forms 1 + r + r²·p, the polynomial approximation of e^r.
  p = _mm256_fmadd_ps(p, _mm256_mul_ps(r, r), _mm256_add_ps(r, _mm256_set1_ps(1.0f)));
  // Builds 2^n by writing n + 127 into the float exponent field.
  __m256i e = _mm256_slli_epi32(_mm256_add_epi32(_mm256_cvtps_epi32(n), _mm256_set1_epi32(127)), 23);
  return _mm256_mul_ps(p, _mm256_castsi256_ps(e));
}

void softmaxAvx2(float* x, int64_t n) {
  __m256 vmax = _mm256_set1_ps(-INFINITY);
  int64_t i = 0;
  // Takes an eight-lane maximum, folds it to one value the same way hsum does, and then the scalar
  // loop covers the tail.
  for (; i + 8 <= n; i += 8) vmax = _mm256_max_ps(vmax, _mm256_loadu_ps(x + i));
  __m128 m4 = _mm_max_ps(_mm256_castps256_ps128(vmax), _mm256_extractf128_ps(vmax, 1));
  m4 = _mm_max_ps(m4, _mm_movehl_ps(m4, m4));
  m4 = _mm_max_ss(m4, _mm_movehdup_ps(m4));
  float mx = _mm_cvtss_f32(m4);
  for (; i < n; ++i) mx = std::max(mx, x[i]);
  __m256 vm = _mm256_set1_ps(mx), sum = _mm256_setzero_ps();
  for (i = 0; i + 8 <= n; i += 8) {
    __m256 e = exp256(_mm256_sub_ps(_mm256_loadu_ps(x + i), vm));
    _mm256_storeu_ps(x + i, e);
    sum = _mm256_add_ps(sum, e);
  }
  float s = hsum(sum);
  // Tail elements use the library exp, not exp256.
  for (; i < n; ++i) {
    x[i] = std::exp(x[i] - mx);
    s += x[i];
  }
  // A single reciprocal is computed, and every element is multiplied by it.
  __m256 inv = _mm256_set1_ps(1.0f / s);
  for (i = 0; i + 8 <= n; i += 8) _mm256_storeu_ps(x + i, _mm256_mul_ps(_mm256_loadu_ps(x + i), inv));
  for (; i < n; ++i) x[i] *= 1.0f / s;
}

// erf by Abramowitz & Stegun 7.1.26 (absolute error below 1.5e-7), odd in its argument.
void geluAvx2(float* x, int64_t n) {
  // Computes erf(|z|) as 1 − t·poly(t)·e^(−z²) with t = 1/(1 + 0.3275911·|z|), then puts the sign
  // of z back, which works because erf is odd.
  const __m256 signMask = _mm256_set1_ps(-0.0f), one = _mm256_set1_ps(1.0f),
               half = _mm256_set1_ps(0.5f);
  int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256 v = _mm256_loadu_ps(x + i);
    __m256 z = _mm256_mul_ps(v, _mm256_set1_ps(0.70710678118654752f));
    // Splits z into its sign bit and its magnitude so that the approximation sees only |z|.
    __m256 sign = _mm256_and_ps(z, signMask);
    __m256 a = _mm256_andnot_ps(signMask, z);
    __m256 t = _mm256_div_ps(one, _mm256_fmadd_ps(_mm256_set1_ps(0.3275911f), a, one));
    __m256 p = _mm256_set1_ps(1.061405429f);
    p = _mm256_fmadd_ps(p, t, _mm256_set1_ps(-1.453152027f));
    p = _mm256_fmadd_ps(p, t, _mm256_set1_ps(1.421413741f));
    p = _mm256_fmadd_ps(p, t, _mm256_set1_ps(-0.284496736f));
    p = _mm256_fmadd_ps(p, t, _mm256_set1_ps(0.254829592f));
    p = _mm256_mul_ps(p, t);
    __m256 erfA = _mm256_fnmadd_ps(p, exp256(_mm256_sub_ps(_mm256_setzero_ps(), _mm256_mul_ps(a, a))), one);
    __m256 erfZ = _mm256_or_ps(erfA, sign);
    _mm256_storeu_ps(x + i, _mm256_mul_ps(_mm256_mul_ps(half, v), _mm256_add_ps(one, erfZ)));
  }
  // The remaining n mod 8 values use std::erf, not the approximation.
  for (; i < n; ++i) x[i] = 0.5f * x[i] * (1.0f + std::erf(x[i] * 0.70710678f));
}

}  // namespace

// A namespace-scope const has internal linkage by default; this extern declaration gives the table
// external linkage so kernels.cpp can refer to it.
extern const Kernels kAvx2Kernels;
const Kernels kAvx2Kernels{"avx2", dequantAvx2, dotAvx2, softmaxAvx2, geluAvx2};

}  // namespace voxbridge
