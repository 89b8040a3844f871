#pragma once

// The log-mel spectrogram the models were trained on: 25 ms periodic Hann windows every 10 ms
// over the audio followed by `padSamples` of silence (frames centred, reflected at the edges,
// the last frame dropped), power spectrum, the model's filter bank, log10 floored at 1e-10 and
// at 8 below the maximum, then (v + 4) / 4.

#include "thread_pool.h"

#include <cstddef>
#include <vector>

namespace voxbridge {

constexpr int kHop = 160;

struct Mel {
  int frames = 0;
  int bins = 0;
  std::vector<float> data;  // frames × bins, time-major
};

// filters: bins × fftBins, where the transform length is 2 · (fftBins − 1).
Mel logMel(ThreadPool& pool, const float* samples, size_t n, size_t padSamples,
           const std::vector<float>& filters, int bins, int fftBins);

}  // namespace voxbridge
