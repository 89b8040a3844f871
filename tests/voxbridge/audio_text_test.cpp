// WAV input in its common encodings and damages, resampling, and the text side: special token
// layout and byte-level tokens turned into valid UTF-8.
#include "support.h"

#include "error.h"
#include "vocabulary.h"
#include "wav_reader.h"

#include <cmath>
#include <cstring>

namespace voxbridge {
namespace {

std::vector<uint8_t> pcm16(const std::vector<int16_t>& v) {
  std::vector<uint8_t> b(v.size() * 2);
  std::memcpy(b.data(), v.data(), b.size());
  return b;
}

std::vector<float> decode(const std::vector<uint8_t>& b) { return decodeWav(b.data(), b.size()); }

TEST(Wav, ReadsEncodingsAndChannels) {
  // 16-bit mono passes through exactly.
  auto mono = decode(vbtest::wavBytes(1, 1, 16000, 16, pcm16({0, 16384, -32768, 32767})));
  EXPECT_EQ(mono, (std::vector<float>{0.0f, 0.5f, -1.0f, 32767.0f / 32768.0f}));
  // Stereo is averaged.
  auto stereo = decode(vbtest::wavBytes(1, 2, 16000, 16, pcm16({16384, 0, -16384, -16384})));
  EXPECT_EQ(stereo, (std::vector<float>{0.25f, -0.5f}));
  // 8-bit is unsigned around 128; 24-bit is signed little-endian.
  EXPECT_EQ(decode(vbtest::wavBytes(1, 1, 16000, 8, {128, 192, 0})),
            (std::vector<float>{0.0f, 0.5f, -1.0f}));
  EXPECT_EQ(decode(vbtest::wavBytes(1, 1, 16000, 24, {0x00, 0x00, 0x40, 0x00, 0x00, 0xc0})),
            (std::vector<float>{0.5f, -0.5f}));
  // Float, with values out of range clamped and non-finite ones silenced.
  std::vector<float> f{0.25f, 2.0f, NAN};
  std::vector<uint8_t> fb(f.size() * 4);
  std::memcpy(fb.data(), f.data(), fb.size());
  EXPECT_EQ(decode(vbtest::wavBytes(3, 1, 16000, 32, fb)), (std::vector<float>{0.25f, 1.0f, 0.0f}));
}

TEST(Wav, ExtensibleHeaderOddChunksAndShortData) {
  // WAVE_FORMAT_EXTENSIBLE (40-byte fmt) naming PCM, an odd-sized chunk before the data, and a
  // data length larger than what the file holds (a recorder that stopped abruptly).
  std::vector<uint8_t> b;
  auto put = [&](const void* p, size_t n) {
    b.insert(b.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
  };
  auto u32 = [&](uint32_t v) { put(&v, 4); };
  auto u16 = [&](uint16_t v) { put(&v, 2); };
  put("RIFF", 4); u32(0); put("WAVE", 4);
  put("fmt ", 4); u32(40); u16(0xFFFE); u16(1); u32(16000); u32(32000); u16(2); u16(16);
  u16(22); u16(16); u32(4); u16(1); u16(0);
  put("\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 12);
  put("LIST", 4); u32(3); put("abc\0", 4);
  put("data", 4); u32(1000);
  u16(16384); u16(0xC000);
  EXPECT_EQ(decode(b), (std::vector<float>{0.5f, -0.5f}));
}

TEST(Wav, DamagedFilesAreClearErrors) {
  struct Damage {
    std::vector<uint8_t> bytes;
    const char* message;
  } damages[] = {
      {{}, "not a WAV file"},
      {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, "not a WAV file"},
      {vbtest::wavBytes(2, 1, 16000, 4, {1, 2, 3, 4}), "unsupported WAV encoding (format 2"},
      {vbtest::wavBytes(1, 1, 16000, 12, {1, 2, 3, 4}), "unsupported WAV encoding (format 1, 12 bits)"},
      {vbtest::wavBytes(3, 1, 16000, 16, {1, 2}), "unsupported WAV encoding (format 3, 16 bits)"},
      {vbtest::wavBytes(1, 0, 16000, 16, {1, 2}), "no channels"},
      {vbtest::wavBytes(1, 1, 0, 16, {1, 2}), "sample rate 0"},
  };
  for (auto& d : damages) {
    try {
      decode(d.bytes);
      ADD_FAILURE() << "decoded; expected " << d.message;
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(d.message), std::string::npos) << e.what();
    }
  }
  auto noData = vbtest::wavBytes(1, 1, 16000, 16, {});
  noData.resize(36);  // header without its data chunk
  EXPECT_THROW(decode(noData), Error);
  try {
    readWav("/nonexistent/recording.wav");
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/recording.wav"), std::string::npos);
  }
}

TEST(Wav, ResamplesToSixteenKilohertz) {
  // A 1 kHz tone at 44.1 kHz keeps its frequency and level; a 12 kHz tone (above the new
  // Nyquist rate) is filtered out instead of folding back as 4 kHz.
  for (int rate : {44100, 48000, 8000, 22050}) {
    SCOPED_TRACE(rate);
    auto tone = [&](double hz) {
      std::vector<int16_t> v(static_cast<size_t>(rate));
      for (size_t i = 0; i < v.size(); ++i)
        v[i] = int16_t(std::lround(16000 * std::sin(2 * M_PI * hz * double(i) / rate)));
      return decode(vbtest::wavBytes(1, 1, uint32_t(rate), 16, pcm16(v)));
    };
    auto out = tone(1000);
    ASSERT_NEAR(double(out.size()), 16000.0, 1.0);
    double err = 0;
    for (size_t i = 200; i + 200 < out.size(); ++i)
      err = std::max(err, std::fabs(out[i] - 16000.0 / 32768 * std::sin(2 * M_PI * 1000 * double(i) / 16000)));
    EXPECT_LT(err, 2e-3);
    if (rate > 24000) {
      auto high = tone(12000);
      double peak = 0;
      for (size_t i = 200; i + 200 < high.size(); ++i) peak = std::max(peak, double(std::fabs(high[i])));
      EXPECT_LT(peak, 0.01);
    }
  }
}

TEST(Text, SpecialTokensFollowTheBaseVocabulary) {
  struct Layout {
    int base, nVocab, languages;
    bool multilingual;
  } layouts[] = {{50257, 51866, 100, true}, {50257, 51865, 99, true}, {50256, 51864, 99, false}};
  for (const auto& l : layouts) {
    SCOPED_TRACE(l.nVocab);
    Vocabulary v(std::vector<std::string>(size_t(l.base), "x"), l.nVocab);
    EXPECT_EQ(v.eot(), l.base);
    EXPECT_EQ(v.sot(), l.base + 1);
    EXPECT_EQ(v.languageCount(), l.languages);
    EXPECT_EQ(v.languageToken("en"), l.base + 2);
    EXPECT_EQ(v.transcribe(), l.base + 2 + l.languages + 1);
    EXPECT_EQ(v.noTimestamps(), l.base + 2 + l.languages + 5);
    EXPECT_EQ(v.firstTimestamp() + 1500, l.nVocab - 1);  // 0.00 … 30.00 s
    EXPECT_EQ(v.multilingual(), l.multilingual);
  }
  EXPECT_EQ(Vocabulary(std::vector<std::string>(50257, "x"), 51866).languageCode(50257 + 2 + 99), "yue");
  EXPECT_EQ(Vocabulary(std::vector<std::string>(50257, "x"), 51866).languageToken("xx"), -1);
  EXPECT_THROW(Vocabulary(std::vector<std::string>(50257, "x"), 51000), Error);
}

TEST(Text, ByteLevelTokensBecomeValidUtf8) {
  // Base tokens: the bytes of "日" split over two tokens, "é" whole, a space, and lone pieces.
  std::vector<std::string> base = {"\xe6\x97", "\xa5", "\xc3\xa9", " ", "\xa5\xa5", "\xf0\x9f", "ok"};
  Vocabulary v(base, int(base.size()) + 1609);
  EXPECT_EQ(v.decode({0, 1, 3, 2}), "日 é");
  EXPECT_EQ(v.decode({6, v.eot(), v.sot(), v.firstTimestamp(), 6}), "okok");  // specials: nothing
  EXPECT_EQ(v.decode({1, 6}), "\xEF\xBF\xBDok");         // a continuation byte alone
  EXPECT_EQ(v.decode({6, 0}), "ok\xEF\xBF\xBD");         // cut at the end
  EXPECT_EQ(v.decode({5, 6}), "\xEF\xBF\xBDok");         // a 4-byte start with one follower
}

TEST(Text, IllFormedUtf8IsReplacedPerMaximalSubpart) {
  const std::string R = "\xEF\xBF\xBD";
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\x80\x80", R + R},
      {"\xC0\xAF", R + R},              // overlong
      {"\xED\xA0\x80", R + R + R},      // surrogate
      {"\xF4\x90\x80\x80", R + R + R + R},  // above U+10FFFF
      {"\xE6\x97" "a", R + "a"},        // truncated sequence counts once
      {"\xF0\x9F\x98", R},
      {"\xFF", R},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitizeUtf8(c.in), c.out) << c.in;
}

TEST(Text, PrintableByteMappingIsUndone) {
  // A vocabulary stored with GPT-2's printable mapping: "Ġ" for a space, "Ċ" for a newline.
  std::vector<std::string> base = {"\xc4\xa0hello", "\xc4\x8a", "world"};
  Vocabulary v(base, int(base.size()) + 1609);
  EXPECT_EQ(v.decode({0, 1, 2}), " hello\nworld");
}

}  // namespace
}  // namespace voxbridge
