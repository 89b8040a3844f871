// The process's recorder driven through a platform recorder that writes a file of a chosen
// size (the microphone itself is tested with a virtual source in the interface tests), and
// the WAV writer that the microphone recorder streams into.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QDateTime>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include "services/voice_recorder.h"
#include "services/wav_pad.h"
#include "services/wav_writer.h"
#include "support/temp_home.h"
#include "util/errors.h"

using namespace quillon;
using namespace std::chrono_literals;

namespace {

// Stands in for the platform recorder. start creates an empty file at the path it is given and
// keeps that path and the settings in the shared Script. stop then fills that same file with
// `bytes` bytes of 0x01. Tests keep their own pointer to the Script, so they can read these values
// after the VoiceRecorder has taken ownership of the fake.
struct FakeMicrophone : AudioRecorder {
    struct Script {
        bool permission = true;
        QString startError;
        QString stopError;
        qint64 bytes = 32044; // what a stop leaves in the file
        // Counts every call to start, including ones that throw. A refused second start shows up
        // as this count staying at 1.
        int starts = 0;
        QString lastPath;
        Settings lastSettings;
    };
    explicit FakeMicrophone(std::shared_ptr<Script> s) : script(std::move(s)) {}
    QCoro::Task<bool> hasPermission() override { co_return script->permission; }
    QCoro::Task<void> start(QString path, Settings settings) override
    {
        // The call is counted before the error check, so a start that fails still registers as an
        // attempt.
        ++script->starts;
        if (!script->startError.isEmpty())
            throw Error(script->startError);
        script->lastPath = path;
        script->lastSettings = settings;
        // Opening for writing creates or truncates the file, so start leaves a 0-byte recording on
        // disk that stop later fills.
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        co_return;
    }
    QCoro::Task<std::optional<QString>> stop() override
    {
        // The file is rewritten from the start, not appended to. With bytes set to 0 the result is
        // an empty file.
        QFile f(script->lastPath);
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray(script->bytes, '\1'));
        f.close();
        // The error is raised only after the bytes are written, so a failing stop still leaves a
        // recording on disk for the recorder to hand over.
        if (!script->stopError.isEmpty())
            throw Error(script->stopError);
        co_return script->lastPath;
    }
    std::shared_ptr<Script> script;
};

// Each VoiceRecorder gets a factory that builds a FakeMicrophone sharing one Script. script must
// be declared before recorder, because members initialise in declaration order and the factory
// lambda copies script.
struct Recorder {
    std::shared_ptr<FakeMicrophone::Script> script = std::make_shared<FakeMicrophone::Script>();
    // The lambda holds its own copy of the shared_ptr, so the Script lives as long as the factory
    // does.
    VoiceRecorder recorder{[s = script] { return std::make_unique<FakeMicrophone>(s); }};
    Recorder()
    {
        // The search-path probe finds no shell to ask and answers at once.
        qputenv("SHELL", "/nonexistent/shell");
    }
};

// Reads a little-endian integer at a byte offset without checking bounds. The header test asserts
// the file size before any of these reads.
quint32 u32(const QByteArray &b, int at) { return qFromLittleEndian<quint32>(b.constData() + at); }
quint16 u16(const QByteArray &b, int at) { return qFromLittleEndian<quint16>(b.constData() + at); }

} // namespace

TEST(VoiceRecorder, StartRecordsIntoTheRecordingsDirectory)
{
    Recorder r;
    QSignalSpy changed(&r.recorder, &VoiceRecorder::changed);
    EXPECT_TRUE(test::run(r.recorder.start()));
    EXPECT_EQ(r.recorder.state(), VoiceState::recording);
    EXPECT_EQ(r.recorder.error(), QString());
    EXPECT_GE(changed.count(), 1);
    const QFileInfo file(r.recorder.path());
    // Recordings go into a quillon_voice folder under the system temporary directory.
    EXPECT_EQ(file.absolutePath(), QDir(QDir::tempPath()).filePath(QStringLiteral("quillon_voice")));
    // The name must be voice-, then eight date digits, a dash, six time digits and .wav. The
    // streamed name shows the actual value when the match fails.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^voice-\\d{8}-\\d{6}\\.wav$")).match(file.fileName()).hasMatch())
        << file.fileName().toStdString();
    EXPECT_EQ(r.script->lastPath, r.recorder.path());
    // The platform recorder is asked for 16 kHz mono with automatic gain, echo cancellation and
    // noise suppression all switched off.
    EXPECT_EQ(r.script->lastSettings.sampleRate, 16000);
    EXPECT_EQ(r.script->lastSettings.channels, 1);
    EXPECT_FALSE(r.script->lastSettings.autoGain || r.script->lastSettings.echoCancel ||
                 r.script->lastSettings.noiseSuppress);

    // A second start while recording is refused and changes nothing.
    const QString path = r.recorder.path();
    EXPECT_FALSE(test::run(r.recorder.start()));
    // starts still being 1 shows the refused start never reached the platform recorder, and the
    // path stays the same.
    EXPECT_EQ(r.script->starts, 1);
    EXPECT_EQ(r.recorder.path(), path);
    EXPECT_EQ(r.recorder.state(), VoiceState::recording);

    const std::optional<QString> recorded = test::run(r.recorder.stop());
    ASSERT_TRUE(recorded);
    EXPECT_EQ(*recorded, path);
    // 32044 is the Script default that stop writes, so the returned path is the file that stop
    // filled.
    EXPECT_EQ(QFileInfo(path).size(), 32044);
    EXPECT_EQ(r.recorder.state(), VoiceState::idle);
    // The file sits in the shared temporary directory rather than a QTemporaryDir, so it is
    // removed by hand.
    QFile::remove(path);
    // Stopping an idle recorder gives nothing.
    EXPECT_FALSE(test::run(r.recorder.stop()));
}

TEST(VoiceRecorder, StartFailuresLeaveTheRecorderIdleWithTheReason)
{
    struct Case {
        const char *name;
        bool permission;
        QString startError;
        bool withPlatform;
        QString error;
    };
    // Each case fails in a different way. A refused permission gives "no-permission". An exception
    // from start passes its message through as the error. A factory returning no recorder gives
    // "no audio input available".
    const std::vector<Case> cases = {
        {"microphone refused", false, {}, true, QStringLiteral("no-permission")},
        {"no input device", true, QStringLiteral("no microphone found"), true, QStringLiteral("no microphone found")},
        {"no platform recorder", true, {}, false, QStringLiteral("no audio input available")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set again for every case, because this test builds its own VoiceRecorder instead of
        // using the Recorder fixture.
        qputenv("SHELL", "/nonexistent/shell");
        auto script = std::make_shared<FakeMicrophone::Script>();
        script->permission = c.permission;
        script->startError = c.startError;
        // An empty unique_ptr from the factory stands for a platform with no recorder at all.
        VoiceRecorder recorder(c.withPlatform ? VoiceRecorder::Factory([script] {
            return std::make_unique<FakeMicrophone>(script);
        })
                                              : VoiceRecorder::Factory([] { return std::unique_ptr<AudioRecorder>(); }));
        QSignalSpy changed(&recorder, &VoiceRecorder::changed);
        EXPECT_FALSE(test::run(recorder.start()));
        EXPECT_EQ(recorder.state(), VoiceState::idle);
        EXPECT_EQ(recorder.error(), c.error);
        EXPECT_GE(changed.count(), 1);
        // After any failed start the recorder is idle, so stop returns no path.
        EXPECT_FALSE(test::run(recorder.stop()));
    }
}

TEST(VoiceRecorder, StopKeepsOnlyARecordingOfAtLeast1024Bytes)
{
    struct Case {
        qint64 bytes;
        bool kept;
    };
    // The limit is inclusive: 1024 bytes are kept and 1023 are not. 0 covers a stop that wrote
    // nothing.
    for (const Case c : {Case{32044, true}, Case{1024, true}, Case{1023, false}, Case{0, false}}) {
        SCOPED_TRACE(c.bytes);
        Recorder r;
        r.script->bytes = c.bytes;
        ASSERT_TRUE(test::run(r.recorder.start()));
        const QString path = r.recorder.path();
        const std::optional<QString> recorded = test::run(r.recorder.stop());
        EXPECT_EQ(recorded.has_value(), c.kept);
        // A recording that is too short is also deleted from disk, not just withheld from the
        // caller.
        EXPECT_EQ(QFileInfo::exists(path), c.kept);
        QFile::remove(path);
    }
}

TEST(VoiceRecorder, AFailingStopStillHandsOverWhatWasWritten)
{
    Recorder r;
    r.script->stopError = QStringLiteral("device lost");
    ASSERT_TRUE(test::run(r.recorder.start()));
    // Even though stop threw "device lost", the 32044 bytes already written are returned as a
    // path, and the message is kept in error().
    const std::optional<QString> recorded = test::run(r.recorder.stop());
    ASSERT_TRUE(recorded);
    EXPECT_EQ(*recorded, r.recorder.path());
    EXPECT_EQ(r.recorder.error(), QStringLiteral("device lost"));
    QFile::remove(*recorded);
}

TEST(VoiceRecorder, CancelDeletesTheRecordingAndElapsedSurvivesAStop)
{
    Recorder r;
    ASSERT_TRUE(test::run(r.recorder.start()));
    const QString path = r.recorder.path();
    // After a real 30 ms wait, elapsed must be at least that long, so it is measured from the
    // start.
    QTest::qWait(30);
    EXPECT_GE(r.recorder.elapsed(), 30ms);
    test::run(r.recorder.cancel());
    EXPECT_EQ(r.recorder.state(), VoiceState::idle);
    EXPECT_FALSE(QFileInfo::exists(path));
    // Cancel deletes the file but freezes elapsed. Waiting 20 ms more leaves the value exactly the
    // same.
    const auto kept = r.recorder.elapsed();
    EXPECT_GE(kept, 30ms);
    QTest::qWait(20);
    EXPECT_EQ(r.recorder.elapsed(), kept);
    // The next start counts from zero again.
    ASSERT_TRUE(test::run(r.recorder.start()));
    // A new start resets the count, so only a moment has passed and elapsed is below the earlier
    // 30 ms or more.
    EXPECT_LT(r.recorder.elapsed(), kept);
    test::run(r.recorder.cancel());
}

TEST(VoiceRecorder, FormatsElapsedTimeAndFileNames)
{
    // Seconds are truncated, not rounded: 5999 ms shows as 0:05. Minutes have no upper limit: 7384
    // s is 123 minutes and 4 seconds, shown as 123:04. 754 s is 12×60+34, shown as 12:34.
    const std::vector<std::pair<std::chrono::milliseconds, QString>> cases = {
        {0ms, QStringLiteral("0:00")},     {5s, QStringLiteral("0:05")},       {5999ms, QStringLiteral("0:05")},
        {60s, QStringLiteral("1:00")},     {754s, QStringLiteral("12:34")},    {7384s, QStringLiteral("123:04")},
    };
    for (const auto &[duration, text] : cases)
        EXPECT_EQ(VoiceRecorder::formatElapsed(duration), text) << duration.count();
    // Every field is zero-padded, so 5:06:07 on 4 March becomes 20260304-050607.
    EXPECT_EQ(VoiceRecorder::voiceFileName(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))),
              QStringLiteral("voice-20260304-050607.wav"));
    EXPECT_EQ(VoiceRecorder::voiceFileName(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58))),
              QStringLiteral("voice-20261231-235958.wav"));
}

TEST(WavWriterTest, WritesAHeaderThatMatchesTheSamples)
{
    struct Case {
        WavWriter::Format format;
        quint16 tag;
        quint16 blockAlign;
    };
    // blockAlign is channels×bits/8, which gives 2, 8 and 4 here. A format with the fourth field
    // set must carry tag 3; the others carry tag 1.
    const std::vector<Case> cases = {
        {{16000, 1, 16, false}, 1, 2},
        {{48000, 2, 32, true}, 3, 8},
        {{44100, 2, 16, false}, 1, 4},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format.sampleRate);
        // All cases share one path, so each open must replace the previous case's file.
        const QString path = dir.filePath(QStringLiteral("w.wav"));
        WavWriter w;
        w.open(path, c.format);
        // Two separate writes, of 1000 and 600 frames, must both be counted in the final header,
        // which gives 1600 frames.
        w.write(QByteArray(c.blockAlign * 1000, '\x11'));
        w.write(QByteArray(c.blockAlign * 600, '\x22'));
        w.finish();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray b = f.readAll();
        // For 16 kHz mono this is 2×1600 = 3200 data bytes, after a 44-byte header.
        const quint32 data = c.blockAlign * 1600u;
        ASSERT_EQ(b.size(), qsizetype(44 + data));
        EXPECT_EQ(b.left(4), "RIFF");
        // The RIFF size covers everything after its own 8 bytes: 36 header bytes plus the data.
        EXPECT_EQ(u32(b, 4), 36 + data);
        EXPECT_EQ(b.mid(8, 8), "WAVEfmt ");
        EXPECT_EQ(u32(b, 16), 16u);
        EXPECT_EQ(u16(b, 20), c.tag);
        EXPECT_EQ(u16(b, 22), c.format.channels);
        EXPECT_EQ(u32(b, 24), quint32(c.format.sampleRate));
        // The byte rate is sampleRate×blockAlign, for example 16000×2 = 32000.
        EXPECT_EQ(u32(b, 28), quint32(c.format.sampleRate) * c.blockAlign);
        EXPECT_EQ(u16(b, 32), c.blockAlign);
        EXPECT_EQ(u16(b, 34), c.format.bitsPerSample);
        EXPECT_EQ(b.mid(36, 4), "data");
        EXPECT_EQ(u32(b, 40), data);
        // What the recorder writes is what the padding reads: one second of zeros more.
        const std::optional<QByteArray> padded = padWavBytes(b);
        ASSERT_TRUE(padded);
        // The padder must accept the writer's header and append exactly one second,
        // sampleRate×blockAlign bytes. That is 32000 for the first case.
        EXPECT_EQ(padded->size(), b.size() + c.format.sampleRate * c.blockAlign);
    }
    WavWriter bad;
    // open throws when the target folder does not exist, and also for a format with zero channels.
    EXPECT_THROW(bad.open(dir.filePath(QStringLiteral("no/such/dir/w.wav")), {}), Error);
    EXPECT_THROW(bad.open(dir.filePath(QStringLiteral("x.wav")), {16000, 0, 16, false}), Error);
}
