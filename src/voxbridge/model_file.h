#pragma once

// Reader of the legacy GGML Whisper model file: a header of hyper-parameters, the mel filter
// bank, the vocabulary, then tensors until the end of the file. The file is memory-mapped;
// tensors point into the mapping (f32 tensors at unaligned offsets are copied once).
// Every count and size read from the file is checked against the bytes that remain, so a
// truncated or hostile file is an Error, never a read outside the mapping.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace voxbridge {

enum class TensorType : int32_t { F32 = 0, F16 = 1, Q4_0 = 2, Q5_0 = 6, Q8_0 = 8 };

const char* typeName(TensorType t);
// Bytes of one row of n values (n a multiple of 32 for the block types).
size_t rowBytes(TensorType t, int64_t n);

struct Tensor {
  std::string name;
  TensorType type = TensorType::F32;
  int nDims = 0;
  int64_t ne[4] = {1, 1, 1, 1};  // innermost first
  const uint8_t* data = nullptr;
  size_t nbytes = 0;
  size_t offset = 0;  // of the data in the file
  int64_t elements() const { return ne[0] * ne[1] * ne[2] * ne[3]; }
  int64_t rows() const { return ne[1] * ne[2] * ne[3]; }
};

struct HParams {
  int32_t nVocab = 0, nAudioCtx = 0, nAudioState = 0, nAudioHead = 0, nAudioLayer = 0;
  int32_t nTextCtx = 0, nTextState = 0, nTextHead = 0, nTextLayer = 0, nMels = 0, ftype = 0;
};

class ModelFile {
 public:
  // Maps and parses a file; throws Error with a message naming the fault.
  static std::unique_ptr<ModelFile> open(const std::string& path);
  // Parses bytes the caller keeps alive for the object's life (used by tests and fuzzing).
  static std::unique_ptr<ModelFile> parse(const uint8_t* data, size_t size);
  ~ModelFile();
  ModelFile(const ModelFile&) = delete;
  ModelFile& operator=(const ModelFile&) = delete;

  const HParams& hparams() const { return hp_; }
  int melBins() const { return melBins_; }
  int fftBins() const { return fftBins_; }
  const std::vector<float>& melFilters() const { return melFilters_; }  // melBins × fftBins
  const std::vector<std::string>& vocabulary() const { return vocab_; }
  const Tensor* find(const std::string& name) const;
  const std::map<std::string, Tensor>& tensors() const { return tensors_; }
  size_t fileSize() const { return size_; }

 private:
  ModelFile() = default;
  void parseAll();

  void* map_ = nullptr;
  const uint8_t* base_ = nullptr;
  size_t size_ = 0;
  HParams hp_;
  int melBins_ = 0, fftBins_ = 0;
  std::vector<float> melFilters_;
  std::vector<std::string> vocab_;
  std::map<std::string, Tensor> tensors_;
  std::vector<std::unique_ptr<float[]>> copies_;  // aligned copies of unaligned f32 tensors
};

}  // namespace voxbridge
