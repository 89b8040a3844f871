#pragma once

// From samples to text: the log-mel of the whole recording, then consecutive windows of
// windowFrames() frames (30 s for the published models), each encoded and decoded greedily.

#include "whisper_model.h"

#include <cstdint>
#include <string>
#include <vector>

namespace voxbridge {

struct TranscribeOptions {
  std::string language = "auto";  // or a language code
  int32_t* progress = nullptr;     // percent, written as the work advances
  const int32_t* cancel = nullptr; // non-zero stops the work with Error("cancelled")
  const Observer* observer = nullptr;  // sees the first window's intermediate results
};

struct Transcript {
  std::string text;
  std::string language;
  std::vector<int> tokens;  // text tokens of the windows kept, in order
};

Transcript transcribe(const WhisperModel& model, ThreadPool& pool, const std::vector<float>& samples,
                      const TranscribeOptions& options);

}  // namespace voxbridge
