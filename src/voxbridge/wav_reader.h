#pragma once

// WAV input: PCM (8, 16, 24, 32 bit) or IEEE float (32, 64 bit), plain or WAVE_FORMAT_EXTENSIBLE,
// any channel count (averaged to mono) and any rate (resampled to 16 kHz).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace voxbridge {

constexpr int kSampleRate = 16000;

// Mono samples in [-1, 1] at 16 kHz. Throws Error naming what is wrong with the file.
std::vector<float> readWav(const std::string& path);
std::vector<float> decodeWav(const uint8_t* data, size_t size);

// Band-limited resampling by a windowed sinc (cut-off at the lower of the two Nyquist rates).
std::vector<float> resample(const std::vector<float>& in, int fromRate, int toRate);

}  // namespace voxbridge
