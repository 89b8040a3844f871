// Speech engine figures on a synthetic model of the large-v3-turbo shape (random q5_0 weights,
// written to a temporary directory at start and deleted at the end):
//   - OpenBLAS's own float32 GEMM rate on the encoder's shapes, both cores;
//   - one encoder window (30 s) and its rate beside that;
//   - a full transcription of 10 s of audio beside one encoder window plus its decoder tokens;
//   - the peak resident memory of a transcription (in a child process) beside the model size;
//   - a fuzz run of the WAV reader and the model reader (mutated valid files; no crash).
// Usage: voxbridge_bench [--fuzz N] [--no-turbo] [--keep DIR]
#include "error.h"
#include "kernels.h"
#include "mel.h"
#include "model_file.h"
#include "ops.h"
#include "transcriber.h"
#include "wav_reader.h"
#include "whisper_model.h"

#include <cblas.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace voxbridge;
namespace fs = std::filesystem;

namespace {

// Seconds from the monotonic clock as a double; only differences between two calls are used.
double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Runs the Python model and WAV maker through the shell with args; a nonzero status prints the
// command and ends the whole program with status 1.
void tool(const std::string& args) {
  std::string cmd = std::string(VOXBRIDGE_PYTHON) + " " + VOXBRIDGE_TOOLS_DIR + "/make_model.py " + args;
  if (std::system(cmd.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", cmd.c_str());
    std::exit(1);
  }
}

// Peak resident set of this process in KiB, read from the VmHWM line of /proc/self/status, or -1
// when that line is absent.
long peakKiB() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// GFLOP/s of C = A·Bᵀ, with A as M×K and B as N×K in row-major floats, on the given thread count.
// One untimed call comes first, then calls repeat until at least 2 s have passed, each counted as
// 2·M·N·K operations. For 1500×1280×1280 that is about 4.9 GFLOP a call, so ten calls in 2 s give
// about 24.6 GFLOP/s.
double sgemmRate(int M, int N, int K, int threads) {
  openblas_set_num_threads(threads);
  std::vector<float> a(size_t(M) * K), b(size_t(N) * K), c(size_t(M) * N);
  std::mt19937 rng(1);
  std::normal_distribution<float> nd;
  for (auto& v : a) v = nd(rng);
  for (auto& v : b) v = nd(rng);
  cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, M, N, K, 1, a.data(), K, b.data(), K, 0,
              c.data(), N);
  int reps = 0;
  double t0 = now(), t;
  do {
    cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, M, N, K, 1, a.data(), K, b.data(), K, 0,
                c.data(), N);
    ++reps;
  } while ((t = now() - t0) < 2.0);
  return 2.0 * M * N * K * reps / t / 1e9;
}

// Floating-point operations of one encoder window (products only; they are all but a sliver).
double encoderFlops(const HParams& hp) {
  // T positions after the convolutions and F = 2T mel frames before them; each multiply-add counts
  // as two operations.
  double T = hp.nAudioCtx, S = hp.nAudioState, F = 2 * T, M = hp.nMels;
  // Two three-tap convolutions: from mels to state over F frames, then from state to state over T
  // positions.
  double conv = 2 * F * S * M * 3 + 2 * T * S * S * 3;
  // Per layer: four S-by-S products, two products between widths S and 4S, and two T-by-T-by-S
  // products.
  double layer = 2 * T * S * S * 4 + 2 * T * S * 4 * S * 2 + 2 * 2 * T * T * S;
  return conv + hp.nAudioLayer * layer;
}

// Body of the --child run: opens the model and transcribes the WAV in a fresh process, so VmHWM
// measures only this work and not the parent's model, buffers or sgemm arrays.
int childTranscribe(const char* model, const char* wav) {
  double t0 = now();
  WhisperModel m(ModelFile::open(model));
  ThreadPool pool(2);
  useSingleThreadedBlas();
  double t1 = now();
  Transcript t = transcribe(m, pool, readWav(wav), TranscribeOptions{});
  double t2 = now();
  std::printf("  child: open %.2f s, transcription %.2f s, %zu tokens, peak resident %.0f MiB\n",
              t1 - t0, t2 - t1, t.tokens.size(), double(peakKiB()) / 1024);
  return 0;
}

// Mutates the seeds in turn (input i uses seed i mod count) with a fixed-seed generator, applying
// 1 to 8 edits each, then feeds the result to parse. Successful reads, Error exceptions and other
// std::exceptions are counted apart, keeping the first other message; any other exception type
// propagates out and ends the program.
template <class F>
void fuzz(const char* what, const std::vector<std::vector<uint8_t>>& seeds, long iterations, F parse) {
  std::mt19937_64 rng(42);
  long ok = 0, errors = 0, other = 0;
  std::string firstOther;
  double t0 = now();
  for (long i = 0; i < iterations; ++i) {
    std::vector<uint8_t> b = seeds[size_t(i) % seeds.size()];
    int edits = 1 + int(rng() % 8);
    for (int e = 0; e < edits && !b.empty(); ++e) {
      size_t at = rng() % b.size();
      switch (rng() % 6) {
        case 0: b[at] ^= uint8_t(1u << (rng() % 8)); break;
        case 1: b[at] = uint8_t(rng()); break;
        case 2: {  // an int32 field set to an interesting value
          static const int32_t interesting[] = {0, -1, 1, 32, 0x7fffffff, int32_t(0x80000000), 0x10000, 3};
          int32_t v = interesting[rng() % 8];
          // The value is written at the 4-byte-aligned offset at or below at, and only when four
          // bytes fit; for example, at 10 in a 12-byte input writes bytes 8 to 11.
          size_t p = at & ~size_t(3);
          if (p + 4 <= b.size()) std::memcpy(&b[p], &v, 4);
          break;
        }
        // Truncates to at bytes; at can be 0, which empties the input and stops further edits.
        case 3: b.resize(at); break;
        case 4: b.insert(b.begin() + long(at), uint8_t(rng())); break;
        default: b.erase(b.begin() + long(at)); break;
      }
    }
    try {
      parse(b);
      ++ok;
    } catch (const Error&) {
      ++errors;
    } catch (const std::exception& e) {
      if (!other++) firstOther = e.what();
    }
  }
  std::printf("  %s: %ld inputs in %.1f s: %ld read, %ld clear errors, %ld other exceptions%s%s\n",
              what, iterations, now() - t0, ok, errors, other, other ? " — first: " : "",
              firstOther.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  long fuzzIterations = 1000000;
  bool turbo = true;
  std::string keep;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // --child MODEL WAV is the mode the parent starts below, and it returns before any other work;
    // unknown arguments are ignored.
    if (a == "--child" && i + 2 < argc) return childTranscribe(argv[i + 1], argv[i + 2]);
    if (a == "--fuzz" && i + 1 < argc) fuzzIterations = std::atol(argv[++i]);
    else if (a == "--no-turbo") turbo = false;
    else if (a == "--keep" && i + 1 < argc) keep = argv[++i];
  }
  std::string tmpl = (fs::temp_directory_path() / "voxbridge-bench-XXXXXX").string();
  // Without --keep, mkdtemp makes a fresh directory; with --keep, the given directory is created
  // if needed, reused, and not removed at the end.
  fs::path dir = keep.empty() ? fs::path(mkdtemp(tmpl.data())) : fs::path(keep);
  fs::create_directories(dir);
  std::printf("voxbridge benchmark (kernels: %s)\n", kernels().name);

  if (turbo) {
    std::string model = (dir / "turbo-q5_0.bin").string(), wav = (dir / "ten-seconds.wav").string();
    double t0 = now();
    // The big model is written only when it is absent, so a kept directory skips regenerating it;
    // the WAV is rewritten on every run.
    if (!fs::exists(model)) tool("model " + model + " --preset turbo --type q5_0 --seed 7");
    tool("wav " + wav + " --seconds 10 --seed 3");
    double modelMiB = double(fs::file_size(model)) / (1 << 20);
    std::printf("turbo-shaped q5_0 model: %.0f MiB, written in %.1f s\n", modelMiB, now() - t0);

    double blas1 = sgemmRate(1500, 1280, 1280, 2), blas2 = sgemmRate(1500, 5120, 1280, 2),
           blas3 = sgemmRate(1500, 1280, 5120, 2);
    // An arithmetic mean of the three rates with weights 4, 1 and 1.
    double blas = (blas1 * 4 + blas2 + blas3) / 6;  // weighted as one encoder layer's products
    std::printf("OpenBLAS sgemm, 2 threads: 1500x1280x1280 %.1f GFLOP/s, 1500x5120x1280 %.1f, "
                "1500x1280x5120 %.1f; layer mix %.1f GFLOP/s\n", blas1, blas2, blas3, blas);

    // The sgemm rates above ran with two BLAS threads; from here the engine runs after
    // useSingleThreadedBlas with a two-thread pool.
    useSingleThreadedBlas();
    ThreadPool pool(2);
    WhisperModel m(ModelFile::open(model));
    std::vector<float> samples = readWav(wav);
    // Mel over one window's span of samples, windowFrames times kHop, for the 10 s input.
    Mel mel = logMel(pool, samples.data(), samples.size(), size_t(m.windowFrames()) * kHop,
                     m.file().melFilters(), m.file().melBins(), m.file().fftBins());
    double best = 1e9;
    std::vector<float> encoded;
    // The faster of two encoder runs is kept.
    for (int rep = 0; rep < 2; ++rep) {
      double e0 = now();
      encoded = m.encode(pool, mel.data.data(), nullptr);
      best = std::min(best, now() - e0);
    }
    double rate = encoderFlops(m.hparams()) / best / 1e9;
    std::printf("encoder, one 30 s window: %.2f s, %.1f GFLOP/s = %.0f %% of OpenBLAS's layer mix\n",
                best, rate, 100 * rate / blas);

    Decoder dec(m, pool, encoded);
    const Vocabulary& v = m.vocabulary();
    // The four-token prompt is stepped untimed; then 40 single tokens with the arbitrary ids 1000
    // to 1039 are timed and averaged.
    dec.step({v.sot(), v.languageToken("en"), v.transcribe(), v.noTimestamps()});
    double d0 = now();
    const int steps = 40;
    for (int i = 0; i < steps; ++i) dec.step({1000 + i});
    double perToken = (now() - d0) / steps;
    std::printf("decoder: %.1f ms per token\n", perToken * 1000);

    double f0 = now();
    Transcript t = transcribe(m, pool, samples, TranscribeOptions{});
    double full = now() - f0;
    double budget = best + perToken * double(t.tokens.size() + 2);  // + detection and prompt
    std::printf("full transcription of 10 s: %.2f s for %zu tokens; one window + its tokens = "
                "%.2f s (%.0f %%)\n", full, t.tokens.size(), budget, 100 * full / budget);

    // Reruns this executable as a child through /proc/self/exe, with every path in single quotes
    // for the shell.
    std::string cmd = "'" + fs::read_symlink("/proc/self/exe").string() + "' --child '" + model +
                      "' '" + wav + "'";
    // Flushing first keeps the parent's buffered lines ahead of the child's output.
    std::fflush(stdout);
    if (std::system(cmd.c_str()) != 0) std::printf("  child failed\n");
    std::printf("  (goal: peak resident at most the model size %.0f MiB + 600 MiB)\n", modelMiB);
  }

  if (fuzzIterations > 0) {
    std::printf("fuzzing with %ld inputs each\n", fuzzIterations);
    std::string tiny = (dir / "tiny.bin").string();
    // A very small model keeps each mutated copy cheap; every section of the file is there.
    tool("model " + tiny + " --type q5_0 --seed 9 --mels 8 --state 32 --layers 1 --audio-ctx 8");
    std::ifstream f(tiny, std::ios::binary);
    std::vector<uint8_t> modelBytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<std::vector<uint8_t>> modelSeeds{modelBytes};
    fuzz("model reader", modelSeeds, fuzzIterations, [](const std::vector<uint8_t>& b) {
      WhisperModel m(ModelFile::parse(b.data(), b.size()));
    });

    std::vector<std::vector<uint8_t>> wavSeeds;
    // Three 0.01 s WAV seeds at different rates; each is written to the same path and read back
    // before the next one overwrites it.
    for (std::string args : {"--rate 16000", "--rate 44100", "--rate 8000"}) {
      std::string p = (dir / "seed.wav").string();
      tool("wav " + p + " --seconds 0.01 " + args);
      std::ifstream w(p, std::ios::binary);
      wavSeeds.emplace_back((std::istreambuf_iterator<char>(w)), std::istreambuf_iterator<char>());
    }
    fuzz("WAV reader", wavSeeds, fuzzIterations, [](const std::vector<uint8_t>& b) {
      decodeWav(b.data(), b.size());
    });
  }
  // Removes the temporary directory, tiny model included, unless --keep named it.
  if (keep.empty()) fs::remove_all(dir);
  return 0;
}
