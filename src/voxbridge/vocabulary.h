#pragma once

// Token texts and the special tokens that follow them. The file holds the byte strings of the
// base tokens; the special tokens come after them by position: end of text, start of
// transcript, one per language, translate, transcribe, start of LM, previous, no-speech,
// no-timestamps, then the timestamps in 0.02 s steps up to 30 s.

#include <cstdint>
#include <string>
#include <vector>

namespace voxbridge {

class Vocabulary {
 public:
  // Throws Error when nVocab leaves no room for the special tokens.
  Vocabulary(std::vector<std::string> baseTokens, int nVocab);

  int size() const { return nVocab_; }
  int eot() const { return eot_; }
  int sot() const { return eot_ + 1; }
  int firstLanguage() const { return eot_ + 2; }
  int languageCount() const { return nLanguages_; }
  int translate() const { return firstLanguage() + nLanguages_; }
  int transcribe() const { return translate() + 1; }
  int startOfLm() const { return translate() + 2; }
  int previous() const { return translate() + 3; }
  int noSpeech() const { return translate() + 4; }
  int noTimestamps() const { return translate() + 5; }
  int firstTimestamp() const { return translate() + 6; }
  // English-only models have no language or task tokens in their prompt.
  bool multilingual() const { return multilingual_; }

  // The language token for a code ("en", "de", …), or −1 when the model has no such language.
  int languageToken(const std::string& code) const;
  std::string languageCode(int token) const;

  // Tokens never sampled in a transcript: every special token but end of text, and the
  // symbols that mark non-speech (brackets, music notes, speaker dashes …).
  const std::vector<int>& suppressed() const { return suppressed_; }
  // Tokens not allowed as the first token of a transcript besides end of text (the blank).
  const std::vector<int>& blank() const { return blank_; }

  const std::string& bytes(int token) const;
  // The text of text tokens as valid UTF-8; special tokens contribute nothing.
  std::string decode(const std::vector<int>& tokens) const;

 private:
  int exactToken(const std::string& s) const;
  int longestPrefixToken(const std::string& s) const;

  std::vector<std::string> tokens_;
  int nVocab_ = 0, eot_ = 0, nLanguages_ = 0;
  bool multilingual_ = true;
  std::vector<int> suppressed_, blank_;
};

// Replaces every ill-formed UTF-8 sequence by U+FFFD, one per maximal invalid subpart.
std::string sanitizeUtf8(const std::string& bytes);

// The published language codes, in token order.
const std::vector<std::string>& languageCodes();

}  // namespace voxbridge
