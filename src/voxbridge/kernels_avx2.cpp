// Compiled with -mavx2 -mfma -mf16c; only reached after the processor has reported all three.
#include "kernels.h"

#include <immintrin.h>

#include <cstring>

namespace voxbridge {

namespace {

inline float scaleOf(const uint8_t* p) {
  uint16_t h;
  std::memcpy(&h, p, 2);
  return _cvtsh_ss(h);
}

// Converts 32 signed bytes to floats times d and stores them.
inline void storeScaled(__m256i q, float d, float* dst) {
  __m256 vd = _mm256_set1_ps(d);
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
  return _mm256_set_m128i(_mm_and_si128(_mm_srli_epi16(b, 4), m), _mm_and_si128(b, m));
}

// Byte j is 0xff when bit j of the word is set.
inline __m256i bitsToBytes(uint32_t w) {
  __m256i v = _mm256_set1_epi32(int(w));
  const __m256i shuf = _mm256_set_epi64x(0x0303030303030303, 0x0202020202020202,
                                         0x0101010101010101, 0x0000000000000000);
  v = _mm256_shuffle_epi8(v, shuf);
  const __m256i bit = _mm256_set1_epi64x(int64_t(0x8040201008040201ULL));
  return _mm256_cmpeq_epi8(_mm256_and_si256(v, bit), bit);
}

void dequantAvx2(TensorType type, const uint8_t* src, float* dst, int64_t n) {
  switch (type) {
    case TensorType::F32:
      std::memcpy(dst, src, size_t(n) * 4);
      return;
    case TensorType::F16: {
      int64_t i = 0;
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
        __m256i hb = _mm256_and_si256(bitsToBytes(qh), sixteen);
        __m256i q = _mm256_sub_epi8(_mm256_or_si256(nibbles(src + 6), hb), sixteen);
        storeScaled(q, scaleOf(src), dst);
      }
      return;
    }
    case TensorType::Q8_0:
      for (int64_t b = 0; b < n / 32; ++b, src += 34, dst += 32)
        storeScaled(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 2)),
                    scaleOf(src), dst);
      return;
  }
}

float dotAvx2(const float* a, const float* b, int64_t n) {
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
  __m256 s = _mm256_add_ps(_mm256_add_ps(s0, s1), _mm256_add_ps(s2, s3));
  __m128 h = _mm_add_ps(_mm256_castps256_ps128(s), _mm256_extractf128_ps(s, 1));
  h = _mm_add_ps(h, _mm_movehl_ps(h, h));
  h = _mm_add_ss(h, _mm_movehdup_ps(h));
  float r = _mm_cvtss_f32(h);
  for (; i < n; ++i) r += a[i] * b[i];
  return r;
}

}  // namespace

extern const Kernels kAvx2Kernels;
const Kernels kAvx2Kernels{"avx2", dequantAvx2, dotAvx2};

}  // namespace voxbridge
