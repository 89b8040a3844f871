// The platform recorder on a real sound server: a private PulseAudio daemon with a null sink
// whose monitor is remapped into the default source, fed by espeak-ng's speech. (A process of
// its own: Qt connects to the sound server once per process.)
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include "main/microphone_recorder.h"
#include "support/temp_home.h"

using namespace quillon;

TEST(MicrophoneRecorderTest, RecordsSpeechFromAVirtualMicrophone)
{
    // The test is skipped, not failed, on machines that lack these tools.
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("espeak-ng")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("paplay")).isEmpty())
        GTEST_SKIP() << "pulseaudio, paplay and espeak-ng are needed";
    QTemporaryDir dir;
    const QString socket = dir.filePath(QStringLiteral("native"));
    QFile script(dir.filePath(QStringLiteral("default.pa")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script loads a unix socket with anonymous access, a null sink named vspeaker, and a
    // source remapped from that sink's monitor. It makes these the defaults, so whatever plays to
    // vspeaker is what the default input records.
    script.write(QStringLiteral("load-module module-native-protocol-unix socket=%1 auth-anonymous=1\n"
                                "load-module module-null-sink sink_name=vspeaker\n"
                                "load-module module-remap-source master=vspeaker.monitor source_name=vmic\n"
                                "set-default-source vmic\nset-default-sink vspeaker\n")
                     .arg(socket)
                     .toUtf8());
    script.close();
    QProcess daemon;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // HOME and the runtime path point into the temporary directory, keeping this daemon's state
    // apart from any other sound server on the machine.
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), dir.filePath(QStringLiteral("rt")));
    daemon.setProcessEnvironment(env);
    // -n skips the default script, so only the modules written above are loaded. Idle exit is off,
    // so the daemon stays up for the whole test.
    daemon.start(QStringLiteral("pulseaudio"), {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                                                QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                                                QStringLiteral("-F"), script.fileName()});
    ASSERT_TRUE(daemon.waitForStarted());
    // The socket file appears once the native protocol module is loaded. PULSE_SERVER then sends
    // this process's clients to it, and so does paplay, whose copied environment is read after the
    // variable is set.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(socket); }, 10000));
    qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());

    const QString speech = dir.filePath(QStringLiteral("speech.wav"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), speech,
                                                              QStringLiteral("testing one two three")}),
              0);
    const QString out = dir.filePath(QStringLiteral("rec.wav"));
    MicrophoneRecorder mic;
    // Recording starts before playback, so the start of the speech is caught.
    test::run(mic.start(out, {}));
    QProcess play;
    play.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    play.start(QStringLiteral("paplay"), {QStringLiteral("--device=vspeaker"), speech});
    ASSERT_TRUE(play.waitForStarted());
    // Playback gets 2.5 s of event loop time, then up to 5 s more to end, before the recording is
    // stopped.
    QTest::qWait(2500);
    play.waitForFinished(5000);
    const std::optional<QString> file = test::run(mic.stop());
    daemon.terminate();
    daemon.waitForFinished(5000);
    qunsetenv("PULSE_SERVER");

    ASSERT_TRUE(file);
    QFile f(*file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray wav = f.readAll();
    // The file must have more than a 44-byte header plus 16000 bytes of data. The data size stored
    // at offset 40 must match the bytes after the header.
    ASSERT_GT(wav.size(), 44 + 16000);
    EXPECT_EQ(wav.left(4), "RIFF");
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 40), quint32(wav.size() - 44));
    // Speech reached the file: some samples are far from silence.
    const quint16 bits = qFromLittleEndian<quint16>(wav.constData() + 34);
    ASSERT_EQ(bits, 16);
    int loud = 0;
    // The loop counts 16-bit samples whose magnitude is above 1000. More than 100 of them means
    // speech reached the file, not only silence.
    for (qsizetype i = 44; i + 1 < wav.size(); i += 2)
        if (std::abs(qFromLittleEndian<qint16>(wav.constData() + i)) > 1000)
            ++loud;
    EXPECT_GT(loud, 100);
}
