/*
 * Computes the log-mel spectrogram in five stages. It frames the padded, reflected signal and
 * takes the windowed transform as a matrix product with a precomputed cos/sin basis. It squares
 * that into a power spectrum, applies the filter bank with a second matrix product, and then
 * normalises the result. Frames go to the thread pool in chunks of 512; each chunk writes only its
 * own slice of mel.data and its own slot in maxima. The global floor is applied only after all
 * chunks have finished.
 */
#include "mel.h"

#include "error.h"

#include <cblas.h>

#include <algorithm>
#include <cmath>

namespace voxbridge {

Mel logMel(ThreadPool& pool, const float* samples, size_t n, size_t padSamples,
           const std::vector<float>& filters, int bins, int fftBins) {
  // For example, fftBins 201 gives a transform length of 400 and half = 200.
  const int nfft = 2 * (fftBins - 1);
  const int64_t total = int64_t(n + padSamples);
  const int half = nfft / 2;
  if (total <= half)
    throw Error("audio is too short for the model's transform length");
  Mel mel;
  mel.bins = bins;
  // Integer division drops the partial last frame; for example, total = 480000 gives 3000 frames.
  mel.frames = int(total / kHop);
  mel.data.assign(size_t(mel.frames) * size_t(bins), 0.0f);

  // The transform as a product with cos/sin rows, so OpenBLAS does the heavy lifting.
  const double pi = 3.14159265358979323846;
  std::vector<float> window(static_cast<size_t>(nfft));
  std::vector<float> basis(size_t(2 * fftBins) * size_t(nfft));
  // Dividing by nfft rather than nfft − 1 makes this the periodic Hann window.
  for (int i = 0; i < nfft; ++i) window[size_t(i)] = float(0.5 - 0.5 * std::cos(2 * pi * i / nfft));
  for (int k = 0; k < fftBins; ++k)
    for (int i = 0; i < nfft; ++i) {
      // k·i is reduced modulo nfft before scaling, so the angle stays in [0, 2π) and cos/sin stay
      // accurate even for large products.
      double a = 2 * pi * double((int64_t(k) * i) % nfft) / nfft;
      basis[size_t(k) * nfft + i] = float(std::cos(a)) * window[size_t(i)];
      basis[size_t(fftBins + k) * nfft + i] = float(-std::sin(a)) * window[size_t(i)];
    }
  auto at = [&](int64_t j) -> float {  // the padded signal, reflected around both ends
    // Mirrors without repeating the edge sample: j = −3 reads 3, and j = total + 1 reads total −
    // 3. Indices at or past n fall in the padding and read as silence.
    if (j < 0) j = -j;
    if (j >= total) j = 2 * (total - 1) - j;
    return size_t(j) < n ? samples[j] : 0.0f;
  };

  constexpr int chunk = 512;
  const int chunks = (mel.frames + chunk - 1) / chunk;
  std::vector<float> maxima(size_t(chunks), -INFINITY);
  pool.run(chunks, [&](int c) {
    int f0 = c * chunk, f1 = std::min(mel.frames, f0 + chunk), nf = f1 - f0;
    std::vector<float> frames(size_t(nf) * nfft), spec(size_t(nf) * 2 * fftBins),
        power(size_t(nf) * fftBins);
    for (int f = 0; f < nf; ++f)
      for (int i = 0; i < nfft; ++i)
        frames[size_t(f) * nfft + i] = at(int64_t(f0 + f) * kHop + i - half);
    // Each spec row holds fftBins real parts followed by fftBins imaginary parts, matching the two
    // halves of the basis.
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, nf, 2 * fftBins, nfft, 1.0f,
                frames.data(), nfft, basis.data(), nfft, 0.0f, spec.data(), 2 * fftBins);
    for (int f = 0; f < nf; ++f)
      for (int k = 0; k < fftBins; ++k) {
        float re = spec[size_t(f) * 2 * fftBins + k], im = spec[size_t(f) * 2 * fftBins + fftBins + k];
        power[size_t(f) * fftBins + k] = re * re + im * im;
      }
    float* out = mel.data.data() + size_t(f0) * bins;
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, nf, bins, fftBins, 1.0f, power.data(),
                fftBins, filters.data(), fftBins, 0.0f, out, bins);
    float mx = -INFINITY;
    for (size_t i = 0; i < size_t(nf) * bins; ++i) {
      out[i] = std::log10(std::max(out[i], 1e-10f));
      mx = std::max(mx, out[i]);
    }
    maxima[size_t(c)] = mx;
  });
  // The floor sits 8 below the largest log10 value over all chunks, that is, 80 dB under the peak.
  const float floor = *std::max_element(maxima.begin(), maxima.end()) - 8.0f;
  for (float& v : mel.data) v = (std::max(v, floor) + 4.0f) / 4.0f;
  return mel;
}

}  // namespace voxbridge
