#pragma once
// One second of silence appended to a finished recording. The speech engine cuts its last
// window short when speech runs up to the very end of the file; a second of zeros after it
// lets the last words be decoded like the others.
#include <QByteArray>
#include <QString>

#include <optional>

namespace quillon {

// The padded bytes of a RIFF/WAVE file holding integer PCM or IEEE float ("fmt " format 1 or
// 3, also inside WAVE_FORMAT_EXTENSIBLE) whose "data" chunk is the file's last chunk: one
// second (the byte rate, rounded down to whole sample frames) of zeros appended, with the
// RIFF size and the data size grown to match. None for anything else: too short, not
// RIFF/WAVE, compressed, no byte rate, no data chunk, a chunk after the data, or sizes that
// would no longer fit their 32-bit fields.
std::optional<QByteArray> padWavBytes(const QByteArray &wav);

// A new file "quillon_pad_<microseconds since the epoch>.wav" in the temporary directory with
// the padded audio of `file`, flushed to disk; none when the file cannot be read, cannot be
// padded (above) or the copy cannot be written. The caller deletes the copy when done; the
// original is never touched. Runs synchronously (about 32 kB per second of 16 kHz mono).
std::optional<QString> wavWithTrailingSilence(const QString &file);

} // namespace quillon
