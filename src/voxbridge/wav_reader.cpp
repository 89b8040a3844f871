/*
 * Decodes a RIFF/WAVE byte buffer into mono float samples at kSampleRate. decodeWav walks the
 * chunks in order and remembers the fmt fields. On the first data chunk it converts each frame
 * with sampleAt, averages the channels and resamples when the rate differs. readWav only loads the
 * whole file into memory first, and every rejection is an Error naming the problem.
 */
#include "wav_reader.h"

#include "error.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace voxbridge {

namespace {

// Little-endian reads, the byte order of every WAV field.
uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t u32(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }

float sampleAt(const uint8_t* p, int format, int bits) {
  if (format == 3) {
    if (bits == 32) {
      float f;
      std::memcpy(&f, p, 4);
      // Non-finite float samples become 0, so NaN or infinity never reach the model.
      return std::isfinite(f) ? f : 0.0f;
    }
    double d;
    std::memcpy(&d, p, 8);
    return std::isfinite(d) ? float(d) : 0.0f;
  }
  switch (bits) {
    // 8-bit PCM is unsigned with 128 as silence; the wider forms are signed and divided by
    // 2^(bits−1).
    case 8: return (float(p[0]) - 128.0f) / 128.0f;
    case 16: return float(int16_t(u16(p))) / 32768.0f;
    case 24: {
      // The three bytes go into the top of a 32-bit word, and an arithmetic shift right by 8
      // sign-extends them; for example, FF FF FF gives −1.
      int32_t v = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
      return float(v) / 8388608.0f;
    }
    default: return float(double(int32_t(u32(p))) / 2147483648.0);
  }
}

}  // namespace

std::vector<float> readWav(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f)
    throw Error("cannot open audio file " + path + ": " + std::strerror(errno));
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (f.bad()) throw Error("cannot read audio file " + path);
  return decodeWav(bytes.data(), bytes.size());
}

std::vector<float> decodeWav(const uint8_t* data, size_t size) {
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
    throw Error("not a WAV file");
  int format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  bool haveFmt = false;
  size_t pos = 12;
  // A full 8-byte header, id and length, must fit before a chunk is read.
  while (pos + 8 <= size) {
    const uint8_t* h = data + pos;
    uint32_t len = u32(h + 4);
    size_t body = pos + 8;
    size_t avail = size - body;
    if (std::memcmp(h, "fmt ", 4) == 0) {
      if (len < 16 || len > avail) throw Error("WAV file has a damaged format chunk");
      const uint8_t* b = data + body;
      format = u16(b);
      channels = u16(b + 2);
      rate = u32(b + 4);
      bits = u16(b + 14);
      if (format == 0xFFFE) {  // extensible: the sub-format GUID starts with the format code
        if (len < 40) throw Error("WAV file has a damaged format chunk");
        format = u16(b + 24);
      }
      haveFmt = true;
    } else if (std::memcmp(h, "data", 4) == 0) {
      if (!haveFmt) throw Error("WAV file has its data before its format");
      bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
      bool flt = format == 3 && (bits == 32 || bits == 64);
      if (!pcm && !flt)
        throw Error("unsupported WAV encoding (format " + std::to_string(format) + ", " +
                    std::to_string(bits) + " bits)");
      if (channels < 1) throw Error("WAV file has no channels");
      if (rate < 1000 || rate > 1000000)
        throw Error("unsupported WAV sample rate " + std::to_string(rate));
      // Recorders that stop abruptly leave a length larger than what was written (or the
      // 0xFFFFFFFF placeholder of a stream): take the samples that are there.
      size_t n = std::min<size_t>(len, avail);
      // For example, stereo 16-bit gives 4-byte frames; trailing bytes that do not fill a frame
      // are dropped.
      size_t frameBytes = size_t(channels) * size_t(bits / 8);
      size_t frames = n / frameBytes;
      std::vector<float> mono(frames);
      float inv = 1.0f / float(channels);
      const uint8_t* p = data + body;
      for (size_t i = 0; i < frames; ++i) {
        float s = 0;
        for (int c = 0; c < channels; ++c, p += bits / 8) s += sampleAt(p, format, bits);
        // Averaging the channels, then clamping, keeps every sample in [−1, 1].
        mono[i] = std::clamp(s * inv, -1.0f, 1.0f);
      }
      return int(rate) == kSampleRate ? mono : resample(mono, int(rate), kSampleRate);
    }
    // A chunk claiming more than the file holds ends the walk; otherwise the walk skips the chunk
    // and its pad byte, because chunks start on even offsets.
    if (len > avail) break;
    pos = body + len + (len & 1);
  }
  throw Error(haveFmt ? "WAV file has no audio data" : "WAV file has no format chunk");
}

std::vector<float> resample(const std::vector<float>& in, int fromRate, int toRate) {
  if (in.empty() || fromRate == toRate) return in;
  const double step = double(fromRate) / double(toRate);  // input samples per output sample
  // This is below 1 only when downsampling, where it lowers the cut-off to the output's Nyquist
  // rate.
  const double cutoff = std::min(1.0, 1.0 / step);        // of the input Nyquist rate
  // For example, 44100 to 16000 gives step 2.75625, cutoff about 0.363 and half = ceil(44.1) = 45
  // taps per side; upsampling keeps 16.
  const int half = int(std::ceil(16.0 / cutoff));         // taps on each side
  const size_t outN = size_t(double(in.size()) / step);
  std::vector<float> out(outN);
  const double pi = 3.14159265358979323846;
  const int64_t n = int64_t(in.size());
  for (size_t i = 0; i < outN; ++i) {
    double t = double(i) * step;
    int64_t c = int64_t(std::floor(t));
    double acc = 0, norm = 0;
    for (int64_t k = c - half + 1; k <= c + half; ++k) {
      double x = t - double(k);
      double s = x == 0 ? 1.0 : std::sin(pi * cutoff * x) / (pi * cutoff * x);
      double w = 0.5 + 0.5 * std::cos(pi * x / double(half));  // Hann over ±half
      double h = s * w;
      norm += h;
      // norm sums every tap, including those past either end, so interior gain stays 1 while
      // missing input counts as zero.
      if (k >= 0 && k < n) acc += h * in[size_t(k)];
    }
    out[i] = float(norm != 0 ? acc / norm : 0);
  }
  return out;
}

}  // namespace voxbridge
