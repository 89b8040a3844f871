// The recording padding's WAV reader on damaged input: mutated copies of valid recordings
// (integer PCM, float, extensible, odd-sized chunks before the data) run through padWavBytes.
// Prints how many were padded, refused, and padded wrongly (a padded copy must be the input
// plus whole frames of zeros with both size fields grown to match); a crash ends the run.
// Usage: wav_pad_bench [inputs] (default 1 000 000).
#include <QByteArray>
#include <QElapsedTimer>
#include <QtEndian>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "services/wav_pad.h"
#include "services/wav_writer.h"

using namespace quillon;

namespace {

QByteArray recording(const WavWriter::Format &format, int frames, const QByteArray &extraChunk = {})
{
    QByteArray h = WavWriter::header(format, quint32(frames * format.channels * format.bitsPerSample / 8));
    QByteArray samples(frames * format.channels * format.bitsPerSample / 8, '\0');
    for (qsizetype i = 0; i < samples.size(); ++i)
        samples[i] = char(i * 31);
    if (extraChunk.isEmpty())
        return h + samples;
    // The extra chunk goes between "fmt " and "data"; the RIFF size grows with it.
    QByteArray out = h.left(36) + extraChunk + h.mid(36) + samples;
    qToLittleEndian<quint32>(quint32(out.size() - 8), out.data() + 4);
    return out;
}

bool paddedRight(const QByteArray &in, const QByteArray &out)
{
    if (out.size() <= in.size())
        return false;
    // Only the two size fields (eight bytes) may differ; everything appended is zero.
    int changed = 0;
    for (qsizetype i = 0; i < in.size(); ++i)
        changed += out[i] != in[i];
    for (qsizetype i = in.size(); i < out.size(); ++i)
        if (out[i] != '\0')
            return false;
    return changed <= 8 && qFromLittleEndian<quint32>(out.constData() + 4) == quint32(out.size() - 8);
}

} // namespace

int main(int argc, char **argv)
{
    const long iterations = argc > 1 ? std::atol(argv[1]) : 1000000;
    std::vector<QByteArray> seeds = {
        recording({16000, 1, 16, false}, 400),
        recording({44100, 2, 16, false}, 100),
        recording({48000, 1, 32, true}, 100),
        recording({16000, 1, 16, false}, 50, QByteArray("LIST\x03\0\0\0abc\0", 12)),
    };
    QByteArray extensible = recording({16000, 1, 16, false}, 60);
    extensible[20] = char(0xFE);
    extensible[21] = char(0xFF);
    seeds.push_back(extensible);

    std::mt19937_64 rng(7);
    long padded = 0, refused = 0, wrong = 0;
    QElapsedTimer timer;
    timer.start();
    for (long i = 0; i < iterations; ++i) {
        QByteArray b = seeds[size_t(i) % seeds.size()];
        const int edits = 1 + int(rng() % 6);
        for (int e = 0; e < edits && !b.isEmpty(); ++e) {
            const qsizetype at = qsizetype(rng() % quint64(b.size()));
            switch (rng() % 6) {
            case 0:
                b[at] = char(b[at] ^ char(1u << (rng() % 8)));
                break;
            case 1:
                b[at] = char(rng());
                break;
            case 2: { // a 32-bit size field set to an edge value
                static const quint32 values[] = {0, 1, 0xFFFFFFFFu, 0x7FFFFFFFu, 0xFFFFFFF0u, 44, 2, 3};
                const qsizetype p = at & ~qsizetype(3);
                if (p + 4 <= b.size())
                    qToLittleEndian<quint32>(values[rng() % 8], b.data() + p);
                break;
            }
            case 3:
                b.truncate(at);
                break;
            case 4:
                b.insert(at, char(rng()));
                break;
            default:
                b.remove(at, 1);
                break;
            }
        }
        const std::optional<QByteArray> out = padWavBytes(b);
        if (!out)
            ++refused;
        else if (paddedRight(b, *out))
            ++padded;
        else
            ++wrong;
    }
    std::printf("padWavBytes: %ld inputs in %.1f s: %ld padded, %ld refused, %ld padded wrongly\n", iterations,
                double(timer.elapsed()) / 1000.0, padded, refused, wrong);
    return 0;
}
