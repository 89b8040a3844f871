/*
 * Writes a WAVE file in one pass: open() checks the format and writes a header whose sizes read 0,
 * write() appends sample bytes and counts them in dataBytes_, and finish() seeks back to offset 0
 * to rewrite the header with that count. Calls go open, any number of writes, then finish; calling
 * open again finishes the previous file first.
 */
#include "services/wav_writer.h"

#include <QtEndian>

#include <limits>

#include "util/errors.h"

namespace quillon {

namespace {

// RIFF stores every number little-endian, whatever the host's byte order.
void putU32(QByteArray &b, quint32 v)
{
    char raw[4];
    qToLittleEndian(v, raw);
    b.append(raw, 4);
}

void putU16(QByteArray &b, quint16 v)
{
    char raw[2];
    qToLittleEndian(v, raw);
    b.append(raw, 2);
}

// The RIFF size field counts everything after itself: the rest of the header (36 bytes) and
// the samples. Both size fields are 32 bits, so a recording stops growing them at 4 GiB.
constexpr qint64 kMaxData = std::numeric_limits<quint32>::max() - 36;

} // namespace

// Example: 16 kHz mono 16-bit gives blockAlign 2 and byte rate 32000. The RIFF size is 36 plus
// dataBytes, summed in 64 bits before it is narrowed.
QByteArray WavWriter::header(const Format &format, quint32 dataBytes)
{
    const quint16 blockAlign = quint16(format.channels * (format.bitsPerSample / 8));
    QByteArray h;
    h.reserve(44);
    h.append("RIFF");
    putU32(h, quint32(36 + qint64(dataBytes)));
    h.append("WAVE");
    h.append("fmt ");
    putU32(h, 16);
    putU16(h, format.isFloat ? 3 : 1);
    putU16(h, quint16(format.channels));
    putU32(h, quint32(format.sampleRate));
    putU32(h, quint32(format.sampleRate) * blockAlign);
    putU16(h, blockAlign);
    putU16(h, quint16(format.bitsPerSample));
    h.append("data");
    putU32(h, dataBytes);
    return h;
}

void WavWriter::open(const QString &path, const Format &format)
{
    // The bit depth must be a positive multiple of 8, because blockAlign divides it by 8.
    if (format.sampleRate <= 0 || format.channels <= 0 || format.bitsPerSample % 8 != 0 || format.bitsPerSample <= 0)
        throw Error(QStringLiteral("unsupported audio format"));
    finish();
    file_.setFileName(path);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Error(QStringLiteral("cannot write %1: %2").arg(path, file_.errorString()));
    format_ = format;
    dataBytes_ = 0;
    const QByteArray h = header(format, 0);
    if (file_.write(h) != h.size())
        throw Error(QStringLiteral("cannot write %1: %2").arg(path, file_.errorString()));
}

void WavWriter::write(const QByteArray &samples)
{
    if (!file_.isOpen() || samples.isEmpty())
        return;
    // Bytes past the 32-bit limit are dropped rather than wrapping the size fields. Once room
    // reaches 0, every later write returns without writing.
    const qint64 room = kMaxData - dataBytes_;
    const QByteArray part = samples.size() > room ? samples.left(room) : samples;
    if (part.isEmpty())
        return;
    if (file_.write(part) != part.size())
        throw Error(QStringLiteral("cannot write %1: %2").arg(file_.fileName(), file_.errorString()));
    dataBytes_ += part.size();
}

void WavWriter::finish()
{
    if (!file_.isOpen())
        return;
    const QByteArray h = header(format_, quint32(dataBytes_));
    const bool ok = file_.seek(0) && file_.write(h) == h.size() && file_.flush();
    // The error text is taken before close, so it describes the seek, write or flush that failed.
    const QString error = file_.errorString();
    file_.close();
    if (!ok)
        throw Error(QStringLiteral("cannot write %1: %2").arg(file_.fileName(), error));
}

} // namespace quillon
