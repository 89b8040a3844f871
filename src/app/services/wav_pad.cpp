#include "services/wav_pad.h"

#include <QDir>
#include <QFile>

#include <chrono>
#include <cstdint>
#include <limits>

#include <unistd.h>

namespace quillon {

namespace {

uint32_t u32At(const QByteArray &b, qint64 at)
{
    const auto *p = reinterpret_cast<const unsigned char *>(b.constData()) + at;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t u16At(const QByteArray &b, qint64 at)
{
    const auto *p = reinterpret_cast<const unsigned char *>(b.constData()) + at;
    return uint16_t(p[0] | p[1] << 8);
}

void putU32(QByteArray &b, qint64 at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
// Above any real recording (384 kHz, 32 channels of 32-bit samples is 49 MB/s): a damaged
// header with a byte rate near 4 GB/s would otherwise make the padding allocate gigabytes.
constexpr uint32_t kMaxByteRate = 64u << 20;

} // namespace

std::optional<QByteArray> padWavBytes(const QByteArray &wav)
{
    const qint64 length = wav.size();
    if (length < 44)
        return std::nullopt;
    if (wav.mid(0, 4) != "RIFF" || wav.mid(8, 4) != "WAVE")
        return std::nullopt;

    uint32_t byteRate = 0;
    uint16_t blockAlign = 0;
    qint64 dataOffset = -1;
    uint32_t dataSize = 0;
    // 64-bit offsets: a chunk size near 4 GiB must step past the end, never wrap around.
    for (qint64 off = 12; length - off >= 8;) {
        const QByteArray id = wav.mid(off, 4);
        const uint32_t size = u32At(wav, off + 4);
        if (id == "fmt " && length - off >= 24) {
            uint16_t format = u16At(wav, off + 8);
            if (format == kFormatExtensible && length - off >= 34)
                format = u16At(wav, off + 32); // first two bytes of the sub-format GUID
            if (format != kFormatPcm && format != kFormatFloat)
                return std::nullopt;
            byteRate = u32At(wav, off + 16);
            blockAlign = u16At(wav, off + 20);
        } else if (id == "data") {
            dataOffset = off;
            dataSize = size;
        }
        off += 8 + qint64(size) + qint64(size % 2); // chunks are padded to even lengths
    }
    if (byteRate == 0 || byteRate > kMaxByteRate || dataOffset < 0 || dataOffset + 8 + qint64(dataSize) != length)
        return std::nullopt;

    // One second of audio, in whole sample frames.
    qint64 silence = qint64(byteRate) * 1000 / 1000;
    if (blockAlign > 0)
        silence -= silence % blockAlign;
    if (silence == 0)
        return std::nullopt;
    const qint64 total = length + silence;
    if (total - 8 > qint64(std::numeric_limits<uint32_t>::max())
        || qint64(dataSize) + silence > qint64(std::numeric_limits<uint32_t>::max()))
        return std::nullopt;

    QByteArray out = wav;
    out.append(QByteArray(silence, '\0'));
    putU32(out, 4, uint32_t(total - 8));
    putU32(out, dataOffset + 4, uint32_t(qint64(dataSize) + silence));
    return out;
}

std::optional<QString> wavWithTrailingSilence(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray wav = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return std::nullopt;
    in.close();
    const std::optional<QByteArray> padded = padWavBytes(wav);
    if (!padded)
        return std::nullopt;

    const qint64 micros = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    const QString path = QDir(QDir::tempPath()).filePath(QStringLiteral("quillon_pad_%1.wav").arg(micros));
    QFile out(path);
    // NewOnly: never overwrite a copy another transcription is still reading.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return std::nullopt;
    const bool written = out.write(*padded) == padded->size() && out.flush() && ::fsync(out.handle()) == 0;
    out.close();
    if (!written || out.error() != QFileDevice::NoError) {
        QFile::remove(path);
        return std::nullopt;
    }
    return path;
}

} // namespace quillon
