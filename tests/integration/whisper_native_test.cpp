// The speech engine as the application calls it: the real libvoxbridge.so loaded beside the
// application's libraries, tiny synthetic models, the engine's errors carried back from its
// worker thread, progress, and the one model cached per process.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "services/whisper_native_io.h"
#include "support/temp_home.h"

using namespace quillon;

namespace {

class WhisperNativeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir();
        tool({QStringLiteral("model"), path("a.bin"), QStringLiteral("--type"), QStringLiteral("q8_0"),
              QStringLiteral("--seed"), QStringLiteral("21")});
        tool({QStringLiteral("model"), path("b.bin"), QStringLiteral("--seed"), QStringLiteral("5")});
        tool({QStringLiteral("wav"), path("speech.wav"), QStringLiteral("--seconds"), QStringLiteral("4"),
              QStringLiteral("--seed"), QStringLiteral("2")});
    }
    static void TearDownTestSuite()
    {
        forgetCachedWhisperModel();
        delete dir;
    }
    void TearDown() override { forgetCachedWhisperModel(); }

    static QString path(const char *name) { return dir->filePath(QString::fromUtf8(name)); }
    static void tool(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral(VOXBRIDGE_PYTHON),
                QStringList{QStringLiteral(VOXBRIDGE_TOOLS_DIR "/make_model.py")} + args);
        ASSERT_TRUE(p.waitForFinished(120000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    static QString errorOf(QCoro::Task<QString> &&task)
    {
        try {
            test::run(std::move(task));
        } catch (const WhisperNativeException &e) {
            return e.message();
        }
        return QStringLiteral("(no error)");
    }

    static inline QTemporaryDir *dir = nullptr;
};

TEST_F(WhisperNativeTest, TranscribesOnAWorkerWithProgress)
{
    std::vector<double> seen;
    Qt::HANDLE progressThread = nullptr;
    const QString text = test::run(transcribeWithLibrary(path("a.bin"), [&](double p) {
        seen.push_back(p);
        progressThread = QThread::currentThreadId();
    }, path("speech.wav")));
    EXPECT_FALSE(text.isEmpty());
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 1.0);
    EXPECT_EQ(progressThread, QThread::currentThreadId()); // reported on the caller's thread
    for (double p : seen) {
        EXPECT_GE(p, 0.0);
        EXPECT_LE(p, 1.0);
    }
    // The cached model gives the same text again; another model path opens that model.
    EXPECT_EQ(test::run(transcribeWithLibrary(path("a.bin"), {}, path("speech.wav"))), text);
    EXPECT_FALSE(test::run(transcribeWithLibrary(path("b.bin"), {}, path("speech.wav"))).isEmpty());
}

TEST_F(WhisperNativeTest, EngineErrorsReachTheCaller)
{
    // The engine keeps its last error per thread: these texts only arrive when they are read
    // on the worker that made the failed call.
    EXPECT_TRUE(errorOf(transcribeWithLibrary(path("missing.bin"), {}, path("speech.wav")))
                    .startsWith(QStringLiteral("cannot open model file")));
    EXPECT_EQ(errorOf(transcribeWithLibrary(path("speech.wav"), {}, path("speech.wav"))),
              QStringLiteral("not a GGML Whisper model file (wrong magic)"));
    // A model that failed to open is not cached: the good one still opens afterwards.
    EXPECT_EQ(errorOf(transcribeWithLibrary(path("a.bin"), {}, path("a.bin"))), QStringLiteral("not a WAV file"));
    EXPECT_TRUE(errorOf(transcribeWithLibrary(path("a.bin"), {}, path("none.wav")))
                    .startsWith(QStringLiteral("cannot open audio file")));
}

TEST_F(WhisperNativeTest, AClosedModelRefusesAndProgressRestsAtZero)
{
    std::shared_ptr<WhisperNative> native = test::run(WhisperNative::open(path("a.bin")));
    EXPECT_EQ(native->progress(), 0.0);
    EXPECT_FALSE(test::run(native->transcribeFile(path("speech.wav"))).isEmpty());
    EXPECT_EQ(native->progress(), 0.0);
    native->close();
    native->close();
    EXPECT_EQ(errorOf(native->transcribeFile(path("speech.wav"))), QStringLiteral("model is closed"));
}

TEST_F(WhisperNativeTest, ClosingDuringACallLetsTheCallFinish)
{
    std::shared_ptr<WhisperNative> native = test::run(WhisperNative::open(path("a.bin")));
    QCoro::Task<QString> call = native->transcribeFile(path("speech.wav"));
    native->close();
    native.reset();
    EXPECT_FALSE(test::run(std::move(call)).isEmpty());
}

TEST_F(WhisperNativeTest, TheLibraryIsLookedForBesideTheApplication)
{
    const QStringList candidates = WhisperNative::libraryCandidates();
    ASSERT_EQ(candidates.size(), 2);
    EXPECT_EQ(QDir::cleanPath(candidates[0]),
              QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/libvoxbridge.so")));
    EXPECT_EQ(candidates[1], QStringLiteral("/usr/lib/quillon/libvoxbridge.so"));
}

} // namespace
