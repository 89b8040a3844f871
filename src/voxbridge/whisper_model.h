#pragma once

// The Whisper network over a parsed model file: the audio encoder and the text decoder with its
// key/value caches. Weights stay in the mapped file; only small vectors stored in another form
// and the convolution kernels are turned into floats once at load.

#include "model_file.h"
#include "ops.h"
#include "thread_pool.h"
#include "vocabulary.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace voxbridge {

// Receives intermediate results (rows × cols, row-major) by name; used to check the numerics.
using Observer = std::function<void(const std::string& name, const float* data, int64_t rows,
                                    int64_t cols)>;

class WhisperModel {
 public:
  // Takes the parsed file and checks every tensor the network needs (name, shape, type).
  explicit WhisperModel(std::unique_ptr<ModelFile> file);

  const HParams& hparams() const { return file_->hparams(); }
  const ModelFile& file() const { return *file_; }
  const Vocabulary& vocabulary() const { return vocab_; }
  int state() const { return hparams().nAudioState; }
  int windowFrames() const { return 2 * hparams().nAudioCtx; }

  // One window of windowFrames() mel frames (time-major) → nAudioCtx × state() features.
  std::vector<float> encode(ThreadPool& pool, const float* mel, const Observer* obs) const;

 private:
  friend class Decoder;
  struct Attention {
    Weight q, k, v, o;
    const float *qb = nullptr, *vb = nullptr, *ob = nullptr;
  };
  struct Block {
    const float *attnLnW, *attnLnB, *mlpLnW, *mlpLnB, *crossLnW = nullptr, *crossLnB = nullptr;
    Attention attn, cross;
    Weight mlp0, mlp2;
    const float *mlp0b, *mlp2b;
  };

  const float* vec(const std::string& name, int64_t n);
  Weight matrix(const std::string& name, int64_t rows, int64_t cols);
  const float* floats(const std::string& name, int64_t n, int64_t ne0);
  Block block(const std::string& prefix, bool cross);

  std::unique_ptr<ModelFile> file_;
  Vocabulary vocab_;
  std::vector<std::unique_ptr<std::vector<float>>> owned_;
  const float *conv1w_, *conv1b_, *conv2w_, *conv2b_, *encPos_, *lnPostW_, *lnPostB_;
  const float *decPos_, *decLnW_, *decLnB_;
  Weight tokenEmb_;
  std::vector<Block> enc_, dec_;
};

// The decoder for one window: cross-attention keys and values of the encoder output, computed
// once, and the self-attention cache that grows by one row per token.
class Decoder {
 public:
  Decoder(const WhisperModel& model, ThreadPool& pool, const std::vector<float>& encoded);
  void reset() { past_ = 0; }
  int past() const { return past_; }
  // Appends the tokens and returns the logits after the last of them.
  const std::vector<float>& step(const std::vector<int>& tokens, const Observer* obs = nullptr);
  // The logits after the first token of the last step (the start of transcript in a prompt).
  const std::vector<float>& firstLogits();

 private:
  void attend(const float* q, int64_t n, const float* K, const float* V, int64_t keys,
              bool causal, float* out);

  const WhisperModel& m_;
  ThreadPool& pool_;
  int64_t S_, ctx_, encCtx_;
  int past_ = 0;
  std::vector<std::vector<float>> selfK_, selfV_, crossK_, crossV_;
  std::vector<float> logits_, firstLogits_, firstRow_;
};

}  // namespace voxbridge
