// The library as the application loads it: dlopen, the five entry points looked up by name,
// null results with the calling thread's last error, progress, cancellation.
#include "support.h"

#include <dlfcn.h>

#include <atomic>
#include <thread>

namespace {

// Holds the library handle and the entry points looked up by name. reinterpret_cast hides any
// mismatch, so these signatures must match the exported functions.
struct Api {
  void* lib = nullptr;
  void* (*open)(const char*) = nullptr;
  // The arguments are the model, the WAV path, the language, a 32-bit value that run always passes
  // as 0, then the progress cell and the cancel cell.
  char* (*transcribe)(void*, const char*, const char*, int32_t, int32_t*, int32_t*) = nullptr;
  void (*freeText)(char*) = nullptr;
  void (*close)(void*) = nullptr;
  const char* (*lastError)() = nullptr;
};

// The library is loaded and the test files are made once for the whole suite. The static inline
// members are shared by every test.
class CApi : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // RTLD_NOW resolves every symbol at load, so a missing dependency fails here. RTLD_LOCAL keeps
    // the symbols out of global scope, so lookups go through this handle.
    api.lib = dlopen(VOXBRIDGE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(api.lib, nullptr) << dlerror();
    api.open = reinterpret_cast<decltype(api.open)>(dlsym(api.lib, "qln_whisper_open"));
    api.transcribe = reinterpret_cast<decltype(api.transcribe)>(dlsym(api.lib, "qln_whisper_transcribe_file"));
    api.freeText = reinterpret_cast<decltype(api.freeText)>(dlsym(api.lib, "qln_whisper_free_text"));
    api.close = reinterpret_cast<decltype(api.close)>(dlsym(api.lib, "qln_whisper_close"));
    api.lastError = reinterpret_cast<decltype(api.lastError)>(dlsym(api.lib, "qln_last_error"));
    // Created on the heap in SetUpTestSuite and deleted in TearDownTestSuite, so the files last
    // for all the tests.
    dir = new vbtest::TempDir();
    // Fixed seeds give the same model and the same four-second WAV each time the suite runs.
    vbtest::runTool("make_model.py", "model " + dir->file("model.bin") + " --type q8_0 --seed 21");
    vbtest::runTool("make_model.py", "wav " + dir->file("speech.wav") + " --seconds 4 --seed 2");
  }
  static void TearDownTestSuite() { delete dir; }

  // Transcribes and returns the text, or "ERROR: " + the last error.
  static std::string run(void* model, const std::string& wav, const char* language = "auto",
                         int32_t* progress = nullptr, int32_t* cancel = nullptr) {
    char* text = api.transcribe(model, wav.c_str(), language, 0, progress, cancel);
    // The error is read on the same thread, right after the null result, because the last error is
    // kept per thread.
    if (!text) return std::string("ERROR: ") + api.lastError();
    std::string s = text;
    // The text is released through the library's own free function, not the test's.
    api.freeText(text);
    return s;
  }

  static inline Api api;
  static inline vbtest::TempDir* dir = nullptr;
};

TEST_F(CApi, ExportsTheFiveEntryPoints) {
  EXPECT_NE(api.open, nullptr);
  EXPECT_NE(api.transcribe, nullptr);
  EXPECT_NE(api.freeText, nullptr);
  EXPECT_NE(api.close, nullptr);
  EXPECT_NE(api.lastError, nullptr);
  // An internal C++ symbol must not be found in the loaded library.
  EXPECT_EQ(dlsym(api.lib, "_ZN9voxbridge7decodeWavEPKhm"), nullptr);  // internals stay hidden
}

TEST_F(CApi, TranscribesWithProgressAndFreesTheText) {
  void* model = api.open(dir->file("model.bin").c_str());
  ASSERT_NE(model, nullptr) << api.lastError();
  // second is passed as the cancel cell and left at 0, so the run finishes and progress reaches
  // 100.
  int32_t progress = 0, second = 0;
  std::string text = run(model, dir->file("speech.wav"), "auto", &progress, &second);
  EXPECT_EQ(text.rfind("ERROR", 0), std::string::npos) << text;
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(progress, 100);
  EXPECT_EQ(second, 0);
  // The same model again, without cells, gives the same text: nothing is left over.
  EXPECT_EQ(run(model, dir->file("speech.wav"), "auto"), text);
  api.close(model);
  // Closing a null model must be accepted.
  api.close(nullptr);
}

TEST_F(CApi, FailuresAreNullWithTheLastError) {
  EXPECT_EQ(api.open(dir->file("missing.bin").c_str()), nullptr);
  EXPECT_NE(std::string(api.lastError()).find("cannot open model file"), std::string::npos);
  EXPECT_EQ(api.open(nullptr), nullptr);
  EXPECT_STREQ(api.lastError(), "no model path given");
  EXPECT_EQ(api.open(dir->file("speech.wav").c_str()), nullptr);
  EXPECT_STREQ(api.lastError(), "not a GGML Whisper model file (wrong magic)");

  void* model = api.open(dir->file("model.bin").c_str());
  ASSERT_NE(model, nullptr);
  // A successful open leaves an empty last error.
  EXPECT_STREQ(api.lastError(), "");
  // The model file passed as audio is rejected by the WAV check.
  EXPECT_EQ(run(model, dir->file("model.bin")), "ERROR: not a WAV file");
  EXPECT_EQ(run(model, dir->file("none.wav")).rfind("ERROR: cannot open audio file", 0), 0u);
  EXPECT_EQ(run(model, dir->file("speech.wav"), "klingon"), "ERROR: unknown language: klingon");
  EXPECT_EQ(run(nullptr, dir->file("speech.wav")), "ERROR: no model");
  api.close(model);
}

TEST_F(CApi, LastErrorBelongsToTheCallingThread) {
  EXPECT_EQ(api.open(nullptr), nullptr);
  std::string other;
  std::thread([&] {
    // A new thread starts with an empty error. Its own failure then leaves the main thread's
    // message untouched.
    other = api.lastError();
    EXPECT_EQ(api.open("/nonexistent"), nullptr);
  }).join();
  EXPECT_EQ(other, "");
  EXPECT_STREQ(api.lastError(), "no model path given");
}

TEST_F(CApi, TheSecondCellCancels) {
  void* model = api.open(dir->file("model.bin").c_str());
  ASSERT_NE(model, nullptr);
  // The cancel cell is set before the call, so transcription stops with "cancelled" before
  // progress reaches 100.
  int32_t progress = 0, cancel = 1;
  EXPECT_EQ(run(model, dir->file("speech.wav"), "auto", &progress, &cancel), "ERROR: cancelled");
  EXPECT_LT(progress, 100);
  api.close(model);
}

TEST_F(CApi, ConcurrentCallsOnOneModelAgree) {
  void* model = api.open(dir->file("model.bin").c_str());
  ASSERT_NE(model, nullptr);
  std::string a, b;
  // Two threads transcribe the same file on one model handle at once and must get identical,
  // successful text.
  std::thread t([&] { a = run(model, dir->file("speech.wav")); });
  b = run(model, dir->file("speech.wav"));
  t.join();
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.rfind("ERROR", 0), std::string::npos) << a;
  api.close(model);
}

TEST_F(CApi, SilenceAndEmptyAudio) {
  void* model = api.open(dir->file("model.bin").c_str());
  ASSERT_NE(model, nullptr);
  // No samples at all: nothing to say, which is an empty text rather than a failure.
  vbtest::writeBytes(dir->file("empty.wav"), vbtest::wavBytes(1, 1, 16000, 16, {}));
  // With no samples at all, the result is an empty text rather than a null result.
  EXPECT_EQ(run(model, dir->file("empty.wav")), "");
  // A second of silence decodes like any other audio.
  vbtest::writeBytes(dir->file("silence.wav"),
                     vbtest::wavBytes(1, 1, 16000, 16, std::vector<uint8_t>(32000, 0)));
  EXPECT_EQ(run(model, dir->file("silence.wav")).rfind("ERROR", 0), std::string::npos);
  api.close(model);
}

}  // namespace
