/*
 * Derives the whole special-token layout of a Vocabulary by arithmetic from the base token count
 * and the total id count. Token strings stored in the printable byte mapping are turned back into
 * raw bytes. The suppressed and blank lists are then found by searching the token strings.
 * Decoding joins token bytes first and repairs them afterwards with sanitizeUtf8, so broken bytes
 * become U+FFFD.
 */
#include "vocabulary.h"

#include "error.h"

#include <algorithm>
#include <set>
#include <unordered_map>

namespace voxbridge {

namespace {

// Special tokens after the languages: translate, transcribe, start of LM, previous, no-speech,
// no-timestamps; then 1501 timestamps.
constexpr int kSpecialsAfterLanguages = 6 + 1501;

// Some converters store the printable byte mapping of GPT-2 (a space as "Ġ") rather than the
// raw bytes; turn those back into bytes.
bool usesPrintableBytes(const std::vector<std::string>& tokens) {
  size_t spaced = 0, mapped = 0;
  for (const auto& t : tokens) {
    if (!t.empty() && t[0] == ' ') ++spaced;
    if (t.size() >= 2 && uint8_t(t[0]) == 0xC4 && uint8_t(t[1]) == 0xA0) ++mapped;
  }
  // The table counts as mapped only when no token starts with a raw space and at least one starts
  // with the mapped form.
  return spaced == 0 && mapped > 0;
}

std::string unmapPrintable(const std::string& s) {
  static const std::unordered_map<uint32_t, uint8_t> table = [] {
    std::unordered_map<uint32_t, uint8_t> t;
    // Printable bytes map to their own code point; the rest get 256, 257, … in byte order, so each
    // code point leads back to exactly one byte.
    int next = 256;
    for (int b = 0; b < 256; ++b) {
      bool printable = (b >= '!' && b <= '~') || (b >= 0xA1 && b <= 0xAC) || (b >= 0xAE);
      t[uint32_t(printable ? b : next++)] = uint8_t(b);
    }
    return t;
  }();
  std::string out;
  for (size_t i = 0; i < s.size();) {
    uint8_t c = uint8_t(s[i]);
    uint32_t cp;
    size_t len;
    // Only one- and two-byte UTF-8 sequences can be mapped bytes; anything longer, a truncated
    // pair or an unknown code point returns the token unchanged.
    if (c < 0x80) cp = c, len = 1;
    else if ((c & 0xE0) == 0xC0 && i + 1 < s.size()) cp = (c & 0x1Fu) << 6 | (uint8_t(s[i + 1]) & 0x3Fu), len = 2;
    else return s;  // not a mapped token; keep its bytes
    auto it = table.find(cp);
    if (it == table.end()) return s;
    out.push_back(char(it->second));
    i += len;
  }
  return out;
}

}  // namespace

const std::vector<std::string>& languageCodes() {
  static const std::vector<std::string> codes = {
      "en", "zh", "de", "es", "ru", "ko", "fr", "ja", "pt", "tr", "pl", "ca", "nl", "ar", "sv",
      "it", "id", "hi", "fi", "vi", "he", "uk", "el", "ms", "cs", "ro", "da", "hu", "ta", "no",
      "th", "ur", "hr", "bg", "lt", "la", "mi", "ml", "cy", "sk", "te", "fa", "lv", "bn", "sr",
      "az", "sl", "kn", "et", "mk", "br", "eu", "is", "hy", "ne", "mn", "bs", "kk", "sq", "sw",
      "gl", "mr", "pa", "si", "km", "sn", "yo", "so", "af", "oc", "ka", "be", "tg", "sd", "gu",
      "am", "yi", "lo", "uz", "fo", "ht", "ps", "tk", "nn", "mt", "sa", "lb", "my", "bo", "tl",
      "mg", "as", "tt", "haw", "ln", "ha", "ba", "jw", "su", "yue"};
  return codes;
}

Vocabulary::Vocabulary(std::vector<std::string> baseTokens, int nVocab)
    : tokens_(std::move(baseTokens)), nVocab_(nVocab) {
  eot_ = int(tokens_.size());
  // Two ids, end of text and start of transcript, precede the languages; for example, 50257 base
  // tokens and 51865 ids leave 51865 − 50257 − 2 − 1507 = 99 languages.
  nLanguages_ = nVocab_ - eot_ - 2 - kSpecialsAfterLanguages;
  if (nLanguages_ < 1 || nLanguages_ > int(languageCodes().size()))
    throw Error("model vocabulary has " + std::to_string(eot_) + " tokens for " +
                std::to_string(nVocab_) + " token ids, which does not fit the special tokens");
  // The English-only models are the ones with 51864 ids; every other layout is multilingual.
  multilingual_ = nVocab_ != 51864;
  if (usesPrintableBytes(tokens_))
    for (auto& t : tokens_) t = unmapPrintable(t);

  std::set<int> s;
  // Every id from start of transcript to the last is suppressed, leaving end of text as the only
  // special token the decoder may pick.
  for (int t = sot(); t < nVocab_; ++t) s.insert(t);
  static const char* symbols[] = {
      "\"", "#", "(", ")", "*", "+", "/", ":", ";", "<", "=", ">", "@", "[", "\\", "]", "^",
      "_", "`", "{", "|", "}", "~", "\xe3\x80\x8c", "\xe3\x80\x8d", "\xe3\x80\x8e",
      "\xe3\x80\x8f", "<<", ">>", "<<<", ">>>", "--", "---", "-(", "-[", "('", "(\"", "((",
      "))", "(((", ")))", "[[", "]]", "{{", "}}", "\xe2\x99\xaa\xe2\x99\xaa",
      "\xe2\x99\xaa\xe2\x99\xaa\xe2\x99\xaa"};
  static const char* music[] = {"\xe2\x99\xa9", "\xe2\x99\xaa", "\xe2\x99\xab", "\xe2\x99\xac",
                                "\xe2\x99\xad", "\xe2\x99\xae", "\xe2\x99\xaf"};
  // Each symbol is tried bare and with a leading space, and only single tokens that match exactly
  // count.
  for (const char* sym : symbols)
    for (const std::string& v : {std::string(sym), " " + std::string(sym)})
      if (int t = exactToken(v); t >= 0) s.insert(t);
  // Music symbols are suppressed by their first token even when they take several.
  for (const char* sym : music)
    for (const std::string& v : {std::string(sym), " " + std::string(sym)})
      if (int t = longestPrefixToken(v); t >= 0) s.insert(t);
  for (const char* v : {" -", " '"})
    if (int t = longestPrefixToken(v); t >= 0) s.insert(t);
  // The set keeps ids sorted and drops duplicates when several lookups hit the same token.
  suppressed_.assign(s.begin(), s.end());
  if (int t = exactToken(" "); t >= 0) blank_.push_back(t);
}

int Vocabulary::exactToken(const std::string& s) const {
  for (size_t i = 0; i < tokens_.size(); ++i)
    if (tokens_[i] == s) return int(i);
  return -1;
}

int Vocabulary::longestPrefixToken(const std::string& s) const {
  int best = -1;
  size_t bestLen = 0;
  for (size_t i = 0; i < tokens_.size(); ++i) {
    const std::string& t = tokens_[i];
    // The length must be strictly longer, so among equal-length prefixes the lowest id wins; empty
    // tokens are skipped so they never match every string.
    if (!t.empty() && t.size() > bestLen && s.compare(0, t.size(), t) == 0) {
      best = int(i);
      bestLen = t.size();
    }
  }
  return best;
}

int Vocabulary::languageToken(const std::string& code) const {
  const auto& codes = languageCodes();
  // Only the first nLanguages_ codes are searched, so a code beyond the model's count gives −1.
  for (int i = 0; i < nLanguages_; ++i)
    if (codes[size_t(i)] == code) return firstLanguage() + i;
  return -1;
}

std::string Vocabulary::languageCode(int token) const {
  int i = token - firstLanguage();
  return i >= 0 && i < nLanguages_ ? languageCodes()[size_t(i)] : std::string();
}

const std::string& Vocabulary::bytes(int token) const {
  static const std::string none;
  // Special and out-of-range ids yield an empty string, which is how decode drops them.
  return token >= 0 && token < eot_ ? tokens_[size_t(token)] : none;
}

std::string Vocabulary::decode(const std::vector<int>& tokens) const {
  std::string raw;
  // Bytes are joined before sanitising, so a multi-byte character split over two tokens stays
  // whole.
  for (int t : tokens) raw += bytes(t);
  return sanitizeUtf8(raw);
}

std::string sanitizeUtf8(const std::string& in) {
  static const char kReplacement[] = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(in.size());
  const size_t n = in.size();
  size_t i = 0;
  while (i < n) {
    uint8_t c = uint8_t(in[i]);
    if (c < 0x80) {
      out.push_back(char(c));
      ++i;
      continue;
    }
    int need;
    uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    // The lead byte fixes how many continuation bytes follow and the allowed range of the second
    // byte. The narrowed ranges reject overlong forms, surrogates and values past U+10FFFF.
    if (c >= 0xC2 && c <= 0xDF) need = 1;
    else if (c == 0xE0) need = 2, lo = 0xA0;
    else if (c >= 0xE1 && c <= 0xEC) need = 2;
    else if (c == 0xED) need = 2, hi = 0x9F;  // no surrogates
    else if (c >= 0xEE && c <= 0xEF) need = 2;
    else if (c == 0xF0) need = 3, lo = 0x90;
    else if (c >= 0xF1 && c <= 0xF3) need = 3;
    else if (c == 0xF4) need = 3, hi = 0x8F;
    else {
      // Lone continuation bytes, C0, C1 and F5 to FF each become one replacement.
      out += kReplacement;
      ++i;
      continue;
    }
    size_t j = i + 1;
    int got = 0;
    while (got < need && j < n) {
      uint8_t d = uint8_t(in[j]);
      bool ok = got == 0 ? (d >= lo && d <= hi) : (d >= 0x80 && d <= 0xBF);
      if (!ok) break;
      ++j;
      ++got;
    }
    if (got == need) out.append(in, i, j - i);
    else out += kReplacement;  // the maximal valid prefix becomes one replacement
    // The byte that broke the sequence is not consumed; for example, E2 82 41 gives one U+FFFD for
    // E2 82, then A.
    i = j;
  }
  return out;
}

}  // namespace voxbridge
