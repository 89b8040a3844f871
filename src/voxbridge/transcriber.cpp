/*
 * Turns samples into a Transcript. The log-mel of the whole input is cut into windows of
 * windowFrames() frames, and each is encoded and greedily decoded with a fresh Decoder. The kept
 * windows' tokens are joined and decoded to trimmed text. The language comes from the options or
 * from detection on the first window and is reused afterwards.
 */
#include "transcriber.h"

#include "error.h"
#include "mel.h"
#include "wav_reader.h"

#include <algorithm>
#include <cmath>

namespace voxbridge {

namespace {

void report(int32_t* cell, double fraction) {
  // Stores the clamped fraction as a whole percent; for example, 0.35 becomes 35.
  if (cell) __atomic_store_n(cell, int32_t(std::clamp(fraction, 0.0, 1.0) * 100.0), __ATOMIC_RELAXED);
}

void checkCancel(const int32_t* cell) {
  if (cell && __atomic_load_n(cell, __ATOMIC_RELAXED) != 0) throw Error("cancelled");
}

constexpr double kNoSpeechThreshold = 0.6, kLogprobThreshold = -1.0;

// softmax(logits)[token], with −∞ entries counting as absent.
double probability(const std::vector<float>& logits, int token) {
  // Subtracting the maximum keeps exp from overflowing; −∞ entries give exp(−∞) = 0 and add
  // nothing to the sum.
  float mx = -INFINITY;
  for (float v : logits) mx = std::max(mx, v);
  double sum = 0;
  for (float v : logits) sum += std::exp(double(v) - mx);
  return std::exp(double(logits[size_t(token)]) - mx) / sum;
}

int argmax(const std::vector<float>& v, int from, int to) {
  int best = from;
  for (int i = from + 1; i < to; ++i)
    if (v[size_t(i)] > v[size_t(best)]) best = i;
  return best;
}

}  // namespace

Transcript transcribe(const WhisperModel& model, ThreadPool& pool, const std::vector<float>& samples,
                      const TranscribeOptions& options) {
  const Vocabulary& vocab = model.vocabulary();
  const HParams& hp = model.hparams();
  Transcript result;

  int languageToken = -1;
  if (vocab.multilingual() && !options.language.empty() && options.language != "auto") {
    languageToken = vocab.languageToken(options.language);
    if (languageToken < 0) throw Error("unknown language: " + options.language);
  }

  const int W = model.windowFrames();
  report(options.progress, 0);
  Mel mel = logMel(pool, samples.data(), samples.size(), size_t(W) * kHop,
                   model.file().melFilters(), model.file().melBins(), model.file().fftBins());
  if (options.observer) (*options.observer)("mel", mel.data.data(), mel.frames, mel.bins);
  const int content = mel.frames - W;
  // Ceiling division: 4500 frames of content with W = 3000 give 2 windows.
  const int windows = (content + W - 1) / W;
  const int sampleLen = hp.nTextCtx / 2;  // at most this many text tokens per window
  const Observer* obs = options.observer;

  for (int w = 0; w < windows; ++w) {
    checkCancel(options.cancel);
    std::vector<float> encoded = model.encode(pool, mel.data.data() + size_t(w) * W * mel.bins, obs);
    report(options.progress, (w + 0.6) / windows);
    Decoder dec(model, pool, encoded);

    // Detection runs only while no language is known, so only on the first window. It takes the
    // argmax over the language tokens, then resets so the real prompt starts at position 0.
    if (vocab.multilingual() && languageToken < 0) {
      const std::vector<float>& l = dec.step({vocab.sot()});
      languageToken = argmax(l, vocab.firstLanguage(), vocab.firstLanguage() + vocab.languageCount());
      dec.reset();
    }
    std::vector<int> prompt{vocab.sot()};
    if (vocab.multilingual()) {
      prompt.push_back(languageToken);
      prompt.push_back(vocab.transcribe());
    }
    prompt.push_back(vocab.noTimestamps());

    std::vector<float> logits = dec.step(prompt, obs);
    const double noSpeech = probability(dec.firstLogits(), vocab.noSpeech());
    std::vector<int> tokens;
    double sumLogprob = 0;
    for (int i = 0; i < sampleLen; ++i) {
      checkCancel(options.cancel);
      for (int t : vocab.suppressed()) logits[size_t(t)] = -INFINITY;
      // The first token may be neither end of text nor the blank, so a window cannot open with
      // either.
      if (i == 0) {
        for (int t : vocab.blank()) logits[size_t(t)] = -INFINITY;
        logits[size_t(vocab.eot())] = -INFINITY;
      }
      int next = argmax(logits, 0, hp.nVocab);
      sumLogprob += std::log(probability(logits, next));
      if (next == vocab.eot()) break;
      tokens.push_back(next);
      // Stops before step() would throw for exceeding the text context.
      if (dec.past() + 1 > hp.nTextCtx) break;
      logits = dec.step({next});
    }
    // A window the model thinks silent, whose text it is unsure of, is left out: on silence
    // the decoder otherwise invents stock phrases.
    const double avgLogprob = sumLogprob / double(tokens.size() + 1);
    // The +1 stands for the end-of-text choice, which adds to sumLogprob but not to tokens, and
    // keeps an empty window from dividing by zero.
    if (!(noSpeech > kNoSpeechThreshold && avgLogprob <= kLogprobThreshold))
      result.tokens.insert(result.tokens.end(), tokens.begin(), tokens.end());
    // Later windows pass no observer, so it sees only the first window.
    obs = nullptr;
    report(options.progress, double(w + 1) / windows);
  }

  // English-only models never set a language token, so they report "en".
  result.language = languageToken >= 0 ? vocab.languageCode(languageToken) : "en";
  std::string text = vocab.decode(result.tokens);
  size_t a = text.find_first_not_of(" \t\r\n"), b = text.find_last_not_of(" \t\r\n");
  // Empty or all-whitespace text leaves a at npos and yields an empty string.
  result.text = a == std::string::npos ? std::string() : text.substr(a, b - a + 1);
  report(options.progress, 1);
  return result;
}

}  // namespace voxbridge
