// The speech engine's C interface. Everything is UTF-8 and NUL-terminated.
//
// A handle from qln_whisper_open holds one memory-mapped model; it may be used from any thread,
// one call at a time (concurrent calls on the same handle are serialised).
// Failures return null; qln_last_error() then describes the failure for the calling thread.
#ifndef VOXBRIDGE_H
#define VOXBRIDGE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VOXBRIDGE_API __attribute__((visibility("default")))

// Opens a Whisper model in the GGML file format. Null on failure.
VOXBRIDGE_API void* qln_whisper_open(const char* model_path);

// Transcribes a WAV file (PCM 8/16/24/32-bit or float, any rate, any channel count).
// language: "auto" to detect it from the first 30 s, or a code such as "en" / "de".
// options: the number of threads to use; 0 or less means the default (two).
// progress: if not null, receives the progress in percent (0..100) while the call runs.
// cancel: if not null and set to non-zero by another thread, the call stops at the next
//         token and fails with "cancelled".
// Returns the text (free it with qln_whisper_free_text), or null on failure.
VOXBRIDGE_API char* qln_whisper_transcribe_file(void* model, const char* wav_path,
                                                const char* language, int32_t options,
                                                int32_t* progress, int32_t* cancel);

VOXBRIDGE_API void qln_whisper_free_text(char* text);

// Closes a model; null is ignored.
VOXBRIDGE_API void qln_whisper_close(void* model);

// The text of the calling thread's last failure ("" when none). Valid until the next call
// into the library on this thread.
VOXBRIDGE_API const char* qln_last_error(void);

#ifdef __cplusplus
}
#endif

#endif
