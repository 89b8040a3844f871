// Trailing silence for recordings: which WAV files are padded, by how much, with which header
// fields rewritten, and that the copy is a new temporary file while the original is untouched.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "services/wav_pad.h"

using namespace quillon;

namespace {

// Append 16-bit or 32-bit values little-endian, the byte order RIFF uses.
void u16(QByteArray &b, uint16_t v) { b.append(char(v & 0xFF)).append(char(v >> 8)); }
void u32(QByteArray &b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}
// Reads four bytes at an offset as a little-endian value, shifting in from the highest byte down.
uint32_t readU32(const QByteArray &b, qsizetype at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | uint8_t(b[at + i]);
    return v;
}

// The size field counts only the body. An odd body gets one zero pad byte that is not counted, so
// the next chunk starts on an even offset.
QByteArray chunk(const char *id, const QByteArray &body)
{
    QByteArray c(id, 4);
    u32(c, uint32_t(body.size()));
    c += body;
    if (body.size() % 2)
        c.append('\0');
    return c;
}

// Builds the 16-byte PCM fmt body. For 16 kHz mono 16-bit, align is 2 and the byte rate is 32000.
QByteArray fmtBody(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits)
{
    QByteArray f;
    const uint16_t align = uint16_t(channels * bits / 8);
    u16(f, format);
    u16(f, channels);
    u32(f, rate);
    u32(f, rate * align);
    u16(f, align);
    u16(f, bits);
    return f;
}

// WAVE_FORMAT_EXTENSIBLE with the given sub-format tag in the GUID's first two bytes.
QByteArray extensibleBody(uint16_t subFormat, uint16_t channels, uint32_t rate, uint16_t bits)
{
    QByteArray f = fmtBody(0xFFFE, channels, rate, bits);
    // 22 is the byte count of the extension that follows: 2 valid-bits bytes, 4 mask bytes, 2
    // sub-format bytes and 14 fixed bytes.
    u16(f, 22);       // cbSize
    u16(f, bits);     // valid bits
    u32(f, 0x3);      // channel mask
    u16(f, subFormat);
    f += QByteArray::fromHex("000000001000800000aa00389b71");
    return f;
}

// The RIFF size counts "WAVE" plus every chunk, so it equals the file size minus 8.
QByteArray riff(const QList<QByteArray> &chunks)
{
    QByteArray body("WAVE");
    for (const QByteArray &c : chunks)
        body += c;
    QByteArray out("RIFF");
    u32(out, uint32_t(body.size()));
    return out + body;
}

QByteArray samples(int n) { return QByteArray(n, '\x11'); }

struct Case {
    const char *name;
    QByteArray wav;
    // Otherwise this is the number of zero bytes the padder must append.
    qsizetype silence; // -1: not padded
};

std::vector<Case> cases()
{
    const QByteArray mono16 = fmtBody(1, 1, 16000, 16);
    // The pad byte checks that the padder skips it when walking to the next chunk.
    QByteArray oddChunk = chunk("LIST", QByteArray("abc")); // 3 bytes + 1 pad byte
    QByteArray wrongMagic = riff({chunk("fmt ", mono16), chunk("data", samples(100))});
    wrongMagic.replace(8, 4, "AVI ");
    QByteArray notRiff = riff({chunk("fmt ", mono16), chunk("data", samples(100))});
    notRiff.replace(0, 4, "RIFX");
    // A "junk" chunk claims 0xFFFFFFFF bytes while only 40 follow, so stepping over it runs past
    // the end. The RIFF size is not raised for these appended bytes.
    QByteArray hugeChunk = riff({chunk("fmt ", mono16)});
    hugeChunk += "junk";
    u32(hugeChunk, 0xFFFFFFFFu); // steps past the end: no data chunk follows
    hugeChunk += samples(40);
    // Each expected silence is one second of byte rate. That is 16000×2 = 32000, 44100×4 = 176400,
    // 16000×4 = 64000, 8000×6 = 48000 and 48000×4 = 192000. Files are refused when the data chunk
    // is not last, the encoding is not PCM or float, the byte rate is 0 or about 268 million, or
    // the data or header is cut short.
    return {
        {"16 kHz 16-bit mono", riff({chunk("fmt ", mono16), chunk("data", samples(32000))}), 32000},
        {"44.1 kHz 16-bit stereo", riff({chunk("fmt ", fmtBody(1, 2, 44100, 16)), chunk("data", samples(400))}),
         176400},
        {"32-bit float mono", riff({chunk("fmt ", fmtBody(3, 1, 16000, 32)), chunk("data", samples(64))}), 64000},
        // 8 kHz 24-bit stereo: byte rate 48000 is a whole number of 6-byte frames.
        {"24-bit stereo", riff({chunk("fmt ", fmtBody(1, 2, 8000, 24)), chunk("data", samples(60))}), 48000},
        {"extensible with integer PCM", riff({chunk("fmt ", extensibleBody(1, 2, 48000, 16)), chunk("data", samples(8))}),
         192000},
        {"extensible with ADPCM", riff({chunk("fmt ", extensibleBody(2, 1, 16000, 16)), chunk("data", samples(8))}), -1},
        {"ADPCM", riff({chunk("fmt ", fmtBody(2, 1, 16000, 4)), chunk("data", samples(100))}), -1},
        {"odd-sized chunk before the data", riff({oddChunk, chunk("fmt ", mono16), chunk("data", samples(10))}), 32000},
        {"LIST chunk after the data", riff({chunk("fmt ", mono16), chunk("data", samples(100)), chunk("LIST", "info")}),
         -1},
        {"no data chunk", riff({chunk("fmt ", mono16), chunk("LIST", QByteArray(40, 'x'))}), -1},
        {"no fmt chunk", riff({chunk("data", samples(100))}), -1},
        {"byte rate 0", riff({chunk("fmt ", fmtBody(1, 1, 0, 16)), chunk("data", samples(100))}), -1},
        {"damaged byte rate of gigabytes a second",
         riff({chunk("fmt ", fmtBody(1, 1, 0x7FFFFFF, 16)), chunk("data", samples(100))}), -1},
        {"data chunk cut short", riff({chunk("fmt ", mono16), chunk("data", samples(100))}).chopped(10), -1},
        {"shorter than a header", QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16), -1},
        {"wrong WAVE magic", wrongMagic, -1},
        {"wrong RIFF magic", notRiff, -1},
        {"chunk size near 4 GiB", hugeChunk, -1},
    };
}

} // namespace

TEST(WavPad, TableOfFiles)
{
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        const std::optional<QByteArray> out = padWavBytes(c.wav);
        if (c.silence < 0) {
            EXPECT_FALSE(out.has_value());
            continue;
        }
        ASSERT_TRUE(out.has_value());
        ASSERT_EQ(out->size(), c.wav.size() + c.silence);
        // The samples are all 0x11, so the last "data" found is the data chunk id.
        const qsizetype data = c.wav.lastIndexOf("data");
        // Only the two size fields change in the header.
        EXPECT_EQ(out->left(4), "RIFF");
        // Everything from the form type through the data id is compared unchanged. Only the two
        // size fields may differ.
        EXPECT_EQ(out->mid(8, data + 4 - 8), c.wav.mid(8, data + 4 - 8));
        EXPECT_EQ(readU32(*out, 4), readU32(c.wav, 4) + uint32_t(c.silence));
        // The new RIFF size must match the padded file, which is its length minus 8.
        EXPECT_EQ(readU32(*out, 4), uint32_t(out->size() - 8));
        EXPECT_EQ(readU32(*out, data + 4), readU32(c.wav, data + 4) + uint32_t(c.silence));
        // The samples are kept and the silence is zeros.
        EXPECT_EQ(out->mid(data + 8, c.wav.size() - data - 8), c.wav.mid(data + 8));
        EXPECT_EQ(out->mid(c.wav.size()), QByteArray(c.silence, '\0'));
    }
}

TEST(WavPad, WritesANewTemporaryCopyAndLeavesTheOriginal)
{
    QTemporaryDir dir;
    const QString original = dir.filePath(QStringLiteral("voice.wav"));
    const QByteArray wav = riff({chunk("fmt ", fmtBody(1, 1, 16000, 16)), chunk("data", samples(32000))});
    QFile f(original);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(wav);
    f.close();

    // The copy goes into the system temporary directory, named quillon_pad_ followed by digits and
    // .wav.
    const std::optional<QString> copy = wavWithTrailingSilence(original);
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(QFileInfo(*copy).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(*copy).fileName().contains(QRegularExpression(QStringLiteral("^quillon_pad_\\d+\\.wav$"))));
    QFile c(*copy);
    ASSERT_TRUE(c.open(QIODevice::ReadOnly));
    // The copy holds exactly the bytes that padWavBytes produces for the original.
    EXPECT_EQ(c.readAll(), *padWavBytes(wav));
    c.close();
    QFile o(original);
    ASSERT_TRUE(o.open(QIODevice::ReadOnly));
    EXPECT_EQ(o.readAll(), wav);
    QFile::remove(*copy);

    // Unreadable, missing and unpaddable files give none and leave no copy behind.
    const QStringList before = QDir(QDir::tempPath()).entryList({QStringLiteral("quillon_pad_*")});
    EXPECT_FALSE(wavWithTrailingSilence(dir.filePath(QStringLiteral("missing.wav"))).has_value());
    // A directory path stands in for a file that cannot be read.
    EXPECT_FALSE(wavWithTrailingSilence(dir.path()).has_value());
    const QString list = dir.filePath(QStringLiteral("list.wav"));
    QFile l(list);
    ASSERT_TRUE(l.open(QIODevice::WriteOnly));
    l.write(riff({chunk("fmt ", fmtBody(1, 1, 16000, 16)), chunk("data", samples(10)), chunk("LIST", "info")}));
    l.close();
    EXPECT_FALSE(wavWithTrailingSilence(list).has_value());
    EXPECT_EQ(QDir(QDir::tempPath()).entryList({QStringLiteral("quillon_pad_*")}), before);
}
