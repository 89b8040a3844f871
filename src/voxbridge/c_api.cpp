// The five exported entry points. No exception crosses them: every failure becomes a null
// result and the calling thread's last error.
#include "voxbridge.h"

#include "error.h"
#include "transcriber.h"
#include "wav_reader.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

namespace {

// Each thread keeps its own message, so callers on different threads never see each other's
// errors; the pointer from qln_last_error stays valid only until that thread's next guarded call.
thread_local std::string lastError;

// The opaque pointer handed to callers; it owns the model.
struct Handle {
  std::unique_ptr<voxbridge::WhisperModel> model;
  std::mutex busy;  // one transcription at a time per model
};

// Clears the error first, so a successful call leaves it empty. Any exception becomes nullptr, so
// f must return a pointer type.
template <class F>
auto guarded(F&& f) -> decltype(f()) {
  try {
    lastError.clear();
    return f();
  } catch (const voxbridge::Error& e) {
    lastError = e.what();
  } catch (const std::bad_alloc&) {
    lastError = "out of memory";
  } catch (const std::exception& e) {
    lastError = std::string("internal error: ") + e.what();
  } catch (...) {
    lastError = "internal error";
  }
  return nullptr;
}

}  // namespace

extern "C" {

void* qln_whisper_open(const char* model_path) {
  return guarded([&]() -> void* {
    if (!model_path || !*model_path) throw voxbridge::Error("no model path given");
    // The Handle is released only after the model loads, so a throwing load frees it.
    auto h = std::make_unique<Handle>();
    h->model = std::make_unique<voxbridge::WhisperModel>(voxbridge::ModelFile::open(model_path));
    return h.release();
  });
}

char* qln_whisper_transcribe_file(void* model, const char* wav_path, const char* language,
                                  int32_t options, int32_t* progress, int32_t* cancel) {
  return guarded([&]() -> char* {
    if (!model) throw voxbridge::Error("no model");
    if (!wav_path || !*wav_path) throw voxbridge::Error("no audio file given");
    auto* h = static_cast<Handle*>(model);
    // A second call on the same handle waits here until the first finishes.
    std::lock_guard<std::mutex> lock(h->busy);
    voxbridge::TranscribeOptions opt;
    opt.language = language && *language ? language : "auto";
    opt.progress = progress;
    opt.cancel = cancel;
    // A positive options value is the thread count, capped: 100 gives 64. Otherwise 2 at most: 8
    // cores give 2, and an unknown count (0) gives 1.
    int threads = options > 0 ? std::min<int>(options, 64)
                              : int(std::min(2u, std::max(1u, std::thread::hardware_concurrency())));
    voxbridge::useSingleThreadedBlas();
    voxbridge::ThreadPool pool(threads);
    std::vector<float> samples = voxbridge::readWav(wav_path);
    voxbridge::Transcript t = voxbridge::transcribe(*h->model, pool, samples, opt);
    // The buffer is allocated with malloc, so the caller must release it with
    // qln_whisper_free_text; the copy includes the terminator.
    char* out = static_cast<char*>(std::malloc(t.text.size() + 1));
    if (!out) throw std::bad_alloc();
    std::memcpy(out, t.text.c_str(), t.text.size() + 1);
    return out;
  });
}

void qln_whisper_free_text(char* text) { std::free(text); }

// Deleting a null handle does nothing.
void qln_whisper_close(void* model) { delete static_cast<Handle*>(model); }

const char* qln_last_error(void) { return lastError.c_str(); }

}  // extern "C"
