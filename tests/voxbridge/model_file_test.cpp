// The model reader on a good file and on damaged ones: each damage is a clear error naming
// what is wrong, never a read outside the file.
#include "support.h"

#include "error.h"
#include "model_file.h"
#include "whisper_model.h"

#include <cstring>
#include <functional>

namespace voxbridge {
namespace {

// Every test in the suite shares one generated q5_0 model: its path lives in `dir` and its bytes
// in `good`, and the damage cases edit copies of those bytes rather than the file itself.
class ModelFileTest : public ::testing::Test {
 protected:
  // Runs once before the suite's first test, so the Python tool builds the model a single time;
  // `good` is read right after, so every test sees the same bytes.
  static void SetUpTestSuite() {
    dir = new vbtest::TempDir();
    vbtest::runTool("make_model.py", "model " + dir->file("good.bin") + " --type q5_0 --seed 3");
    good = vbtest::readBytes(dir->file("good.bin"));
  }
  // Deleting the TempDir removes the directory together with good.bin and damaged.bin.
  static void TearDownTestSuite() { delete dir; }

  // Offset in the file of the header of a tensor (its n_dims field).
  static size_t headerOf(const std::string& name) {
    // Parses the undamaged bytes afresh on each call; `name` must be a tensor of the good file,
    // because the result of find is used without a null check.
    auto f = ModelFile::parse(good.data(), good.size());
    const Tensor* t = f->find(name);
    // Walks back from the data start over the name, one int32 per dimension, then three int32
    // fields (dimension count, name length and type, at the +0, +4 and +8 offsets the damage table
    // uses). For example, a 2-D tensor with a 30-byte name gives offset − 30 − 8 − 12. The data is
    // taken to follow the name directly.
    return t->offset - t->name.size() - 4 * size_t(t->nDims) - 12;
  }
  // Overwrites four bytes at `at` in host byte order; `at + 4` must not pass b.size().
  static void put32(std::vector<uint8_t>& b, size_t at, int32_t v) { std::memcpy(&b[at], &v, 4); }

  // The message of opening bytes as a model ("" when it opens).
  static std::string openError(const std::vector<uint8_t>& bytes) {
    // Every call reuses the same file name, so each write replaces the previous damaged file.
    std::string path = dir->file("damaged.bin");
    vbtest::writeBytes(path, bytes);
    try {
      // Building a WhisperModel as well as opening the file lets model-level checks, such as a
      // missing, misshapen or repeated tensor, raise their errors too; an empty result means both
      // steps passed.
      WhisperModel m(ModelFile::open(path));
      return "";
    } catch (const Error& e) {
      return e.what();
    } catch (const std::exception& e) {
      // Other exceptions are still returned, but with a prefix, so a failing expectation shows
      // they did not come as an Error.
      return std::string("not a model error: ") + e.what();
    }
  }

  static inline vbtest::TempDir* dir = nullptr;
  static inline std::vector<uint8_t> good;
};

TEST_F(ModelFileTest, ReadsTheHeaderVocabularyAndTensors) {
  auto f = ModelFile::open(dir->file("good.bin"));
  const HParams& hp = f->hparams();
  EXPECT_EQ(hp.nAudioState, 64);
  EXPECT_EQ(hp.nMels, 80);
  EXPECT_EQ(hp.ftype, 2008);  // q5_0 with the quantisation version
  EXPECT_EQ(f->melBins(), 80);
  EXPECT_EQ(f->fftBins(), 201);
  EXPECT_EQ(f->vocabulary()[0], std::string(1, '\0'));
  EXPECT_EQ(hp.nVocab, int(f->vocabulary().size()) + 1609);
  const Tensor* conv = f->find("encoder.conv1.weight");
  ASSERT_NE(conv, nullptr);
  EXPECT_EQ(conv->type, TensorType::F16);
  // ne[1] and ne[2] equal the nMels and nAudioState values checked above.
  EXPECT_EQ(conv->ne[0], 3);
  EXPECT_EQ(conv->ne[1], 80);
  EXPECT_EQ(conv->ne[2], 64);
  EXPECT_EQ(f->find("encoder.blocks.0.mlp.0.weight")->type, TensorType::Q5_0);
  EXPECT_EQ(f->find("encoder.blocks.0.mlp.0.bias")->type, TensorType::F32);
  // Constructing the model is checked apart from parsing, since it runs its own checks on the same
  // file.
  EXPECT_NO_THROW(WhisperModel m(ModelFile::open(dir->file("good.bin"))));
}

TEST_F(ModelFileTest, DamagedFilesAreClearErrors) {
  using Edit = std::function<void(std::vector<uint8_t>&)>;
  // With these numbers, 56 + 80 × 201 × 4 = 64376: the token count sits at 64376 and the first
  // token's length at 64380.
  const size_t vocabAt = 56 + 80 * 201 * 4;  // after the header and the filter bank
  const size_t firstTensor = headerOf("encoder.positional_embedding");
  // Field offsets from this header used below: +8 is the type, and +12 and +16 are the first two
  // sizes.
  const size_t mlp = headerOf("encoder.blocks.0.mlp.0.weight");
  struct Damage {
    const char* what;
    Edit edit;
    const char* message;
  } damages[] = {
      {"wrong magic", [](auto& b) { b[0] ^= 0xff; }, "wrong magic"},
      {"empty", [](auto& b) { b.clear(); }, "empty"},
      {"cut in the header", [](auto& b) { b.resize(30); }, "truncated (header)"},
      {"cut in the filters", [](auto& b) { b.resize(1000); }, "truncated (mel filters)"},
      {"cut in the vocabulary", [&](auto& b) { b.resize(vocabAt + 100); }, "truncated (vocabulary)"},
      {"cut in a tensor header", [&](auto& b) { b.resize(firstTensor + 6); }, "truncated (tensor header)"},
      {"cut in tensor data", [](auto& b) { b.resize(b.size() - 10); }, "truncated (tensor decoder.ln.bias)"},
      {"last tensor missing", [&](auto& b) { b.resize(headerOf("decoder.ln.bias")); },
       "lacks the tensor decoder.ln.bias"},
      {"unknown tensor type", [&](auto& b) { put32(b, mlp + 8, 3); }, "unsupported type 3"},
      {"negative vocabulary size", [](auto& b) { put32(b, 4, -1); }, "invalid vocabulary size"},
      {"huge audio context", [](auto& b) { put32(b, 8, 0x7fffffff); }, "invalid audio context"},
      {"zero heads", [](auto& b) { put32(b, 16, 0); }, "invalid audio head count"},
      {"heads that do not divide", [](auto& b) { put32(b, 16, 3); }, "head count does not divide"},
      {"filters for other bins", [](auto& b) { put32(b, 48, 81); }, "81 mel filters"},
      {"huge filter length", [](auto& b) { put32(b, 52, 0x40000000); }, "invalid mel filter length"},
      {"huge token count", [&](auto& b) { put32(b, vocabAt, 0x7fffffff); }, "invalid token count"},
      {"negative token length", [&](auto& b) { put32(b, vocabAt + 4, -5); }, "invalid token length"},
      {"huge token length", [&](auto& b) { put32(b, vocabAt + 4, 0x7ffffff0); }, "invalid token length"},
      {"five dimensions", [&](auto& b) { put32(b, firstTensor, 5); }, "invalid tensor dimension count"},
      {"huge name length", [&](auto& b) { put32(b, firstTensor + 4, 1 << 30); }, "invalid tensor name length"},
      {"sizes whose product overflows",
       [&](auto& b) {
         // The four sizes multiply to about 0x7fffffe0 × 0x7fffffff³, roughly 2^124, far beyond 64
         // bits. The first size stays a multiple of 32, so the block check passes and the overflow
         // check is the one that fires.
         put32(b, mlp, 4);
         put32(b, mlp + 4, 4);  // keeps the dimension fields inside the header that follows
         put32(b, mlp + 12, 0x7fffffe0);
         put32(b, mlp + 16, 0x7fffffff);
         put32(b, mlp + 20, 0x7fffffff);
         put32(b, mlp + 24, 0x7fffffff);
       },
       "overflows"},
      {"size past the end", [&](auto& b) { put32(b, mlp + 16, 0x7fffffff); }, "truncated"},
      {"row not in blocks", [&](auto& b) { put32(b, mlp + 12, 33); }, "not a multiple of 32"},
      {"negative size", [&](auto& b) { put32(b, mlp + 12, -64); }, "invalid tensor size"},
      {"rows and columns swapped",
       [&](auto& b) {
         // The element count stays 256 × 64, so the data length still fits and only the model's
         // shape check can fail.
         put32(b, mlp + 12, 256);
         put32(b, mlp + 16, 64);
       },
       "has the shape [256, 64], expected [64, 256]"},
      {"a tensor twice",
       [&](auto& b) {
         // Appends the last tensor's header and data a second time; decoder.ln.bias is last, as
         // the cut-in-tensor-data case shows.
         size_t at = headerOf("decoder.ln.bias");
         std::vector<uint8_t> copy(b.begin() + long(at), b.end());
         b.insert(b.end(), copy.begin(), copy.end());
       },
       "the tensor decoder.ln.bias twice"},
  };
  for (const auto& d : damages) {
    SCOPED_TRACE(d.what);
    // Each case starts from a fresh copy, so edits never combine.
    std::vector<uint8_t> bytes = good;
    d.edit(bytes);
    std::string message = openError(bytes);
    // The check is a substring match. A file that opened returns an empty string, which contains
    // none of the non-empty expected messages.
    EXPECT_NE(message.find(d.message), std::string::npos) << message;
  }
}

TEST_F(ModelFileTest, PathsThatAreNoModel) {
  // A missing file and the temporary directory itself; the error for each must contain the path.
  for (const std::string& path : {dir->file("missing.bin"), dir->path.string()}) {
    SCOPED_TRACE(path);
    try {
      ModelFile::open(path);
      ADD_FAILURE() << "opened";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace voxbridge
