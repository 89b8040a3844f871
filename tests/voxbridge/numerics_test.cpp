// The engine against an independent float64 numpy forward pass on tiny synthetic models of
// every stored form: mel, each encoder and decoder layer, logits, then the greedy tokens and
// text over several windows, exactly.
#include "support.h"

#include "kernels.h"
#include "model_file.h"
#include "transcriber.h"
#include "vocabulary.h"
#include "wav_reader.h"
#include "whisper_model.h"

#include <algorithm>
#include <cmath>

namespace voxbridge {
namespace {

struct Case {
  const char* name;
  const char* modelArgs;
  const char* language;
  const char* expectLanguage;  // "" when the reference decides
};

// Three seconds of audio make three windows of 1.28 s with a 64-frame encoder context.
const Case kCases[] = {
    {"f32", "--type f32 --seed 11", "auto", ""},
    {"f16", "--type f16 --seed 12", "auto", ""},
    {"q4_0", "--type q4_0 --seed 13", "auto", ""},
    {"q5_0_128_mels", "--type q5_0 --seed 14 --mels 128", "auto", ""},
    {"q8_0", "--type q8_0 --seed 15", "auto", ""},
    {"detects_language", "--type q5_0 --seed 16 --prefer-language de", "auto", "de"},
    {"given_language", "--type f32 --seed 17 --prefer-language de", "fr", "fr"},
    {"english_only", "--type q8_0 --seed 18 --english", "auto", "en"},
    {"hears_no_speech", "--type q8_0 --seed 19 --prefer-no-speech", "en", "en"},
};

class Numerics : public ::testing::TestWithParam<Case> {};

double maxAbs(const std::vector<float>& v) {
  double m = 0;
  for (float x : v) m = std::max(m, double(std::fabs(x)));
  return m;
}

TEST_P(Numerics, MatchesReference) {
  const Case& c = GetParam();
  vbtest::TempDir dir;
  const std::string model = dir.file("model.bin"), wav = dir.file("audio.wav"),
                    ref = dir.file("ref.bin");
  vbtest::runTool("make_model.py", "model " + model + " " + c.modelArgs);
  vbtest::runTool("make_model.py", "wav " + wav + " --seconds 3 --seed 5");
  vbtest::runTool("reference.py", model + " " + wav + " " + ref + " --language " + c.language);
  auto expected = vbtest::readArrays(ref);

  WhisperModel m(ModelFile::open(model));
  std::map<std::string, vbtest::Array> got;
  Observer obs = [&](const std::string& name, const float* data, int64_t rows, int64_t cols) {
    vbtest::Array& a = got[name];
    a.rows = rows;
    a.cols = cols;
    a.data.assign(data, data + rows * cols);
  };
  TranscribeOptions opt;
  opt.language = c.language;
  opt.observer = &obs;
  ThreadPool pool(2);
  Transcript t = transcribe(m, pool, readWav(wav), opt);

  for (const auto& [name, want] : expected) {
    if (name == "tokens" || name == "text" || name == "language") continue;
    SCOPED_TRACE(name);
    auto it = got.find(name);
    ASSERT_NE(it, got.end()) << "the engine did not produce " << name;
    ASSERT_EQ(it->second.rows, want.rows);
    ASSERT_EQ(it->second.cols, want.cols);
    double worst = 0;
    for (size_t i = 0; i < want.data.size(); ++i)
      worst = std::max(worst, double(std::fabs(it->second.data[i] - want.data[i])));
    // float32 against float64 through a few layers: a relative error far below anything that
    // could change a token, and far above rounding noise if a layer were wrong.
    EXPECT_LE(worst, 2e-5 * std::max(1.0, maxAbs(want.data))) << name;
  }
  for (const char* name : {"mel", "encoder.embed", "encoder.block.1", "encoder.out",
                           "decoder.block.1", "decoder.logits"})
    EXPECT_TRUE(expected.count(name)) << "the reference did not produce " << name;

  const auto& tokens = expected.at("tokens").data;
  std::vector<int> want(tokens.begin(), tokens.end());
  EXPECT_EQ(t.tokens, want);
  // Every window of the no-speech model is dropped; the others keep theirs.
  EXPECT_EQ(t.tokens.empty(), std::string(c.name) == "hears_no_speech");
  const auto& textBytes = expected.at("text").data;
  EXPECT_EQ(t.text, std::string(textBytes.begin(), textBytes.end()));
  int lang = int(expected.at("language").data.at(0));
  std::string refLanguage = lang >= 0 ? languageCodes()[size_t(lang)] : "en";
  EXPECT_EQ(t.language, refLanguage);
  if (*c.expectLanguage) {
    EXPECT_EQ(t.language, c.expectLanguage);
  }
}

INSTANTIATE_TEST_SUITE_P(Models, Numerics, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Numerics, PortableKernelsAgreeWithTheProcessorsOwn) {
  const Kernels* fast = avx2Kernels();
  if (!fast) {
    GTEST_SKIP() << "no AVX2 here";
  }
  vbtest::TempDir dir;
  for (const char* type : {"f16", "q4_0", "q5_0", "q8_0"}) {
    SCOPED_TRACE(type);
    std::string path = dir.file(std::string(type) + ".bin");
    vbtest::runTool("make_model.py", "model " + path + " --type " + type);
    auto file = ModelFile::open(path);
    const Tensor* t = file->find("decoder.token_embedding.weight");
    ASSERT_NE(t, nullptr);
    size_t rb = rowBytes(t->type, t->ne[0]);
    std::vector<float> a(size_t(t->ne[0])), b(size_t(t->ne[0]));
    for (int64_t r = 0; r < t->rows(); ++r) {
      portableKernels().dequantRow(t->type, t->data + r * rb, a.data(), t->ne[0]);
      fast->dequantRow(t->type, t->data + r * rb, b.data(), t->ne[0]);
      ASSERT_EQ(a, b) << "row " << r;
      EXPECT_NEAR(portableKernels().dot(a.data(), b.data(), t->ne[0]),
                  fast->dot(a.data(), b.data(), t->ne[0]), 1e-3);
    }
  }
  // Softmax and GELU over a range that covers the saturated ends, odd lengths for the tails.
  std::vector<float> x(1001);
  for (size_t i = 0; i < x.size(); ++i) x[i] = -12.0f + 24.0f * float(i) / float(x.size() - 1);
  std::vector<float> a = x, b = x;
  portableKernels().gelu(a.data(), int64_t(a.size()));
  fast->gelu(b.data(), int64_t(b.size()));
  for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(a[i], b[i], 2e-6f * std::max(1.0f, std::fabs(x[i]))) << x[i];
  a = x;
  b = x;
  for (auto& v : a) v *= 4;  // scores spanning e^-48 … 1
  b = a;
  portableKernels().softmax(a.data(), int64_t(a.size()));
  fast->softmax(b.data(), int64_t(b.size()));
  for (size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(a[i], b[i], 1e-6f * a[i] + 1e-30f) << x[i];
}

}  // namespace
}  // namespace voxbridge
