// Speech model management: where the model is found, its download over real HTTP from a fake
// server on 127.0.0.1 (error status, a body cut short, no length, success), installing from a
// file the user has, and the login-shell search path probe with fake shells.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <optional>

#include <gtest/gtest.h>

#include "services/shell_env.h"
#include "services/whisper.h"
#include "state/preferences.h"
#include "fakes/fake_model_server.h"
#include "support/temp_home.h"

using namespace quillon;

namespace {

using test::FakeModelServer;
using test::expectModel;

QByteArray modelBytes(qsizetype size)
{
    QByteArray b("lmgg");
    b.resize(size);
    for (qsizetype i = 4; i < size; ++i)
        b[i] = char(i * 7);
    return b;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

struct Fixture {
    QTemporaryDir dir;
    QString home = dir.filePath(QStringLiteral("whisper"));
    Preferences prefs{dir.filePath(QStringLiteral("prefs.ini"))};
    Whisper whisper{home, &prefs};
    std::vector<double> progress;
    Fixture()
    {
        QObject::connect(&whisper, &Whisper::changed, [this] {
            if (whisper.phase() == WhisperPhase::downloadingModel)
                progress.push_back(whisper.progress());
        });
    }
    QStringList homeEntries() const { return QDir(home).entryList(QDir::Files | QDir::Hidden); }
};

} // namespace

TEST(WhisperDownload, SuccessWithLengthReportsProgressAndStoresThePath)
{
    FakeModelServer server;
    server.body = modelBytes(350 * 1024);
    expectModel(server.body);
    Fixture f;
    EXPECT_TRUE(test::run(f.whisper.install()));
    EXPECT_EQ(f.whisper.phase(), WhisperPhase::ready);
    EXPECT_EQ(f.whisper.progress(), 1.0);
    EXPECT_TRUE(server.userAgent);
    const QString model = Whisper::join(f.home, QString::fromLatin1(Whisper::kModelFileName));
    EXPECT_EQ(f.homeEntries(), QStringList{QString::fromLatin1(Whisper::kModelFileName)});
    QFile m(model);
    ASSERT_TRUE(m.open(QIODevice::ReadOnly));
    EXPECT_EQ(m.readAll(), server.body);
    EXPECT_EQ(f.prefs.getString(QString::fromLatin1(Whisper::kPrefKey)), model);
    EXPECT_TRUE(f.whisper.installed());
    // Indeterminate first, then at least one 100 KiB step measured against the sent length,
    // never falling and never indeterminate again. Another change (the warm-up ending) may
    // repeat the indeterminate value before the first step.
    ASSERT_GE(f.progress.size(), 2u);
    EXPECT_EQ(f.progress.front(), -1.0);
    const auto measured = std::find_if(f.progress.begin(), f.progress.end(), [](double p) { return p != -1.0; });
    ASSERT_NE(measured, f.progress.end()) << "no step was measured";
    for (auto it = measured; it != f.progress.end(); ++it) {
        EXPECT_GT(*it, 0.0);
        EXPECT_LE(*it, 1.0);
        if (it != measured) {
            EXPECT_GE(*it, *(it - 1));
        }
    }
    EXPECT_GE(f.progress.back(), 100.0 * 1024 / (350.0 * 1024));

    // A second install finds the model without asking the server.
    EXPECT_TRUE(test::run(f.whisper.install()));
    EXPECT_EQ(server.hits, 1);
}

TEST(WhisperDownload, WithoutLengthProgressIsMeasuredAgainstTheExpectedSize)
{
    FakeModelServer server;
    server.withLength = false;
    server.body = modelBytes(250 * 1024);
    // Measured against the expected size when set, else against the published model's.
    expectModel(server.body, qint64(0));
    Fixture g;
    EXPECT_TRUE(test::run(g.whisper.install()));
    ASSERT_GE(g.progress.size(), 2u);
    // Each report is a whole number of received bytes (at least 100 KiB, at most the body)
    // over the denominator.
    // (Reports of -1 are the indeterminate ones: the phase's start, and the warm-up's end.)
    auto bytesOver = [](const std::vector<double> &progress, double total) {
        EXPECT_GT(*std::max_element(progress.begin(), progress.end()), 0.0);
        for (size_t i = 1; i < progress.size(); ++i) {
            if (progress[i] == -1.0)
                continue;
            const double bytes = progress[i] * total;
            EXPECT_NEAR(bytes, std::round(bytes), 1e-3) << i;
            EXPECT_GE(bytes, 100.0 * 1024 - 1e-3);
            EXPECT_LE(bytes, 250.0 * 1024 + 1e-3);
        }
    };
    bytesOver(g.progress, double(Whisper::kExpectedModelSize));
    expectModel(server.body);
    Fixture f;
    EXPECT_TRUE(test::run(f.whisper.install()));
    EXPECT_EQ(f.whisper.phase(), WhisperPhase::ready);
    ASSERT_GE(f.progress.size(), 2u);
    bytesOver(f.progress, 250.0 * 1024);
    EXPECT_EQ(QFileInfo(Whisper::join(f.home, QString::fromLatin1(Whisper::kModelFileName))).size(), 250 * 1024);
}

TEST(WhisperDownload, FailuresLeaveNothingBehind)
{
    struct Case {
        const char *name;
        QByteArray status;
        qsizetype sendOnly;
        QString message; // "" = any non-empty text
        bool withLength = true;
        std::optional<qint64> size = {};
        std::optional<QByteArray> sha256 = {};
    };
    const QByteArray otherDigest(64, 'a');
    const std::vector<Case> cases = {
        {"not found", "404 Not Found", -1, QStringLiteral("HTTP 404")},
        {"server error", "500 Internal Server Error", -1, QStringLiteral("HTTP 500")},
        {"body cut short", "200 OK", 150 * 1024, QString()},
        {"no length, body shorter than the model", "200 OK", -1, QStringLiteral("307200 / 400000 bytes"), false,
         qint64(400000)},
        {"another file of the announced size", "200 OK", -1, QStringLiteral("307200 / 400000 bytes"), true,
         qint64(400000)},
        {"damaged model", "200 OK", -1,
         QStringLiteral("the downloaded model is damaged (SHA-256 %1, expected %2)"), true, {}, otherDigest},
        {"no room on the disk", "200 OK", -1, QStringLiteral("not enough disk space"), false,
         qint64(1) << 60},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeModelServer server;
        server.status = c.status;
        server.body = modelBytes(300 * 1024);
        server.sendOnly = c.sendOnly;
        server.withLength = c.withLength;
        expectModel(server.body, c.size, c.sha256);
        Fixture f;
        EXPECT_FALSE(test::run(f.whisper.install()));
        EXPECT_EQ(f.whisper.phase(), WhisperPhase::failed);
        EXPECT_EQ(f.whisper.progress(), 0.0);
        const QString digest =
            QString::fromLatin1(QCryptographicHash::hash(server.body, QCryptographicHash::Sha256).toHex());
        if (c.message.isEmpty())
            EXPECT_FALSE(f.whisper.message().isEmpty());
        else if (c.sha256)
            EXPECT_EQ(f.whisper.message(), c.message.arg(digest, QString::fromLatin1(*c.sha256)));
        else
            EXPECT_TRUE(f.whisper.message().startsWith(c.message)) << f.whisper.message().toStdString();
        EXPECT_EQ(f.homeEntries(), QStringList());
        EXPECT_FALSE(f.whisper.installed());
        EXPECT_FALSE(f.prefs.contains(QString::fromLatin1(Whisper::kPrefKey)));
    }
}

TEST(WhisperDownload, NoServerFailsWithTheNetworkError)
{
    quint16 port;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        port = probe.serverPort();
    }
    qputenv("QUILLON_WHISPER_MODEL_URL", QStringLiteral("http://127.0.0.1:%1/m.bin").arg(port).toUtf8());
    Fixture f;
    EXPECT_FALSE(test::run(f.whisper.install()));
    EXPECT_EQ(f.whisper.phase(), WhisperPhase::failed);
    EXPECT_TRUE(f.whisper.message().contains(QStringLiteral("refused"), Qt::CaseInsensitive)) << f.whisper.message().toStdString();
    EXPECT_EQ(f.homeEntries(), QStringList());
}

TEST(WhisperDownload, CancelStopsTheDownloadAndLeavesNothing)
{
    FakeModelServer server;
    server.body = modelBytes(600 * 1024);
    server.sendOnly = 300 * 1024;
    server.stall = true;
    expectModel(server.body);
    Fixture f;
    // Cancelled once the first part has arrived; the server then sends nothing more, so only
    // the cancel can end the download.
    QObject::connect(&f.whisper, &Whisper::changed, [&f] {
        if (f.whisper.phase() == WhisperPhase::downloadingModel && f.whisper.progress() > 0)
            f.whisper.cancelInstall();
    });
    EXPECT_FALSE(test::run(f.whisper.install()));
    EXPECT_EQ(f.whisper.phase(), WhisperPhase::failed);
    EXPECT_EQ(f.whisper.message(), QStringLiteral("download cancelled"));
    EXPECT_EQ(f.homeEntries(), QStringList());
    // Cancelling when nothing runs changes nothing; the next install starts afresh.
    f.whisper.cancelInstall();
    server.stall = false;
    server.sendOnly = -1;
    f.progress.clear();
    QObject::disconnect(&f.whisper, &Whisper::changed, nullptr, nullptr);
    EXPECT_TRUE(test::run(f.whisper.install()));
    EXPECT_EQ(f.whisper.phase(), WhisperPhase::ready);
}

TEST(WhisperModel, PathFallsBackToTheHomeDirectory)
{
    Fixture f;
    QDir().mkpath(f.home);
    EXPECT_EQ(f.whisper.modelPath(), QString());
    // Only another model of the format in the home directory: it is used.
    const QString small = Whisper::join(f.home, QStringLiteral("ggml-small.bin"));
    writeFile(Whisper::join(f.home, QStringLiteral("notes.bin")), "x");
    writeFile(Whisper::join(f.home, QStringLiteral("ggml-partial.bin.part")), "x");
    EXPECT_EQ(f.whisper.modelPath(), QString());
    writeFile(small, "x");
    EXPECT_EQ(f.whisper.modelPath(), small);
    EXPECT_TRUE(f.whisper.installed());
    // The standard name wins over other models.
    const QString standard = Whisper::join(f.home, QString::fromLatin1(Whisper::kModelFileName));
    writeFile(standard, "x");
    EXPECT_EQ(f.whisper.modelPath(), standard);
    // A stored path wins while its file exists, and falls back when it is deleted.
    const QString elsewhere = f.dir.filePath(QStringLiteral("mine.bin"));
    writeFile(elsewhere, "x");
    f.prefs.setString(QString::fromLatin1(Whisper::kPrefKey), elsewhere);
    EXPECT_EQ(f.whisper.modelPath(), elsewhere);
    QFile::remove(elsewhere);
    EXPECT_EQ(f.whisper.modelPath(), standard);
    EXPECT_EQ(Whisper::join(QStringLiteral("/a/"), QStringLiteral("b")), QStringLiteral("/a/b"));
    EXPECT_EQ(Whisper::join(QStringLiteral("/a"), QStringLiteral("b")), QStringLiteral("/a/b"));
}

TEST(WhisperModel, InstallsFromAFileTheUserHas)
{
    Fixture f;
    const QString mine = f.dir.filePath(QStringLiteral("downloaded-model.bin"));
    writeFile(mine, modelBytes(5 << 20));
    EXPECT_TRUE(test::run(f.whisper.installFromFile(mine)));
    EXPECT_EQ(f.whisper.phase(), WhisperPhase::ready);
    const QString model = Whisper::join(f.home, QString::fromLatin1(Whisper::kModelFileName));
    EXPECT_EQ(f.whisper.modelPath(), model);
    EXPECT_EQ(QFileInfo(model).size(), 5 << 20);
    EXPECT_TRUE(QFileInfo::exists(mine)); // the user's file stays where it was
    EXPECT_EQ(f.homeEntries(), QStringList{QString::fromLatin1(Whisper::kModelFileName)});

    // A file that is not a model is refused and leaves nothing.
    Fixture g;
    const QString notes = g.dir.filePath(QStringLiteral("ggml-notes.bin"));
    writeFile(notes, "plain text, not a model");
    EXPECT_FALSE(test::run(g.whisper.installFromFile(notes)));
    EXPECT_EQ(g.whisper.phase(), WhisperPhase::failed);
    EXPECT_TRUE(g.whisper.message().contains(QStringLiteral("not a GGML Whisper model file")));
    EXPECT_EQ(g.homeEntries(), QStringList());
    EXPECT_FALSE(test::run(g.whisper.installFromFile(g.dir.filePath(QStringLiteral("missing.bin")))));
    EXPECT_EQ(g.homeEntries(), QStringList());
}

TEST(WhisperModel, TranscribeNeedsAModelAndARecording)
{
    Fixture f;
    auto errorOf = [&](const QString &recording) {
        try {
            test::run(f.whisper.transcribe(recording, {}));
        } catch (const WhisperException &e) {
            return e.text();
        }
        return QStringLiteral("(no error)");
    };
    EXPECT_EQ(errorOf(f.dir.filePath(QStringLiteral("a.wav"))), QStringLiteral("whisper is not installed"));
    QDir().mkpath(f.home);
    writeFile(Whisper::join(f.home, QString::fromLatin1(Whisper::kModelFileName)), "lmgg");
    const QString missing = f.dir.filePath(QStringLiteral("a.wav"));
    EXPECT_EQ(errorOf(missing), QStringLiteral("no such recording: ") + missing);
}

TEST(ShellEnvTest, MergeKeepsTheShellOrderAndDropsRepeatsAndMissingDirs)
{
    QTemporaryDir d;
    for (const char *n : {"a", "b", "c", "home/.local/bin"})
        QDir().mkpath(d.filePath(QString::fromUtf8(n)));
    const QString a = d.filePath(QStringLiteral("a")), b = d.filePath(QStringLiteral("b")),
                  c = d.filePath(QStringLiteral("c")), gone = d.filePath(QStringLiteral("gone"));
    const QStringList known = ShellEnv::knownDirs(d.filePath(QStringLiteral("home")));
    EXPECT_EQ(known.at(4), d.filePath(QStringLiteral("home/.local/bin")));
    EXPECT_EQ(known.size(), 7);
    const QString local = d.filePath(QStringLiteral("home/.local/bin"));
    // The same directory in both paths is listed once, at the shell's position; blanks,
    // spaces and directories that do not exist are dropped.
    EXPECT_EQ(ShellEnv::merge({local, gone, a}, c + QStringLiteral(": ") + a + QStringLiteral("::") + gone,
                              QStringLiteral(" ") + b + QStringLiteral(":") + a),
              QStringList({b, a, c, local}).join(QLatin1Char(':')));
    EXPECT_EQ(ShellEnv::merge({}, {}, {}), QString());
}

TEST(ShellEnvTest, ProbeCommandsAndOutput)
{
    EXPECT_EQ(ShellEnv::probeCommand(QStringLiteral("/bin/bash")), QStringLiteral("echo \"__QLNPATH__$PATH\""));
    EXPECT_EQ(ShellEnv::probeCommand(QStringLiteral("/usr/local/bin/fish")),
              QStringLiteral("echo \"__QLNPATH__\"(string join : $PATH)"));
    EXPECT_EQ(ShellEnv::valueFromOutput("Welcome!\nlast login\n__QLNPATH__/x:/y  \n__QLNPATH__/z\n"), QStringLiteral("/x:/y"));
    EXPECT_EQ(ShellEnv::valueFromOutput("no marker\n"), QString());
}

TEST(ShellEnvTest, AsksTheLoginShellAndFallsBackToTheNonInteractiveOne)
{
    QTemporaryDir d;
    const QString log = d.filePath(QStringLiteral("log"));
    // A shell that prints a banner and fails as an interactive shell: the second attempt wins.
    const QString shell = d.filePath(QStringLiteral("fakesh"));
    writeFile(shell, QStringLiteral("#!/bin/sh\necho \"$1\" >> %1\necho 'Welcome to fakesh'\n"
                                    "[ \"$1\" = -lic ] && exit 3\necho \"__QLNPATH__/from/shell:/usr/bin\"\n")
                         .arg(log)
                         .toUtf8());
    QFile::setPermissions(shell, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray oldShell = qgetenv("SHELL");
    qputenv("SHELL", shell.toUtf8());
    EXPECT_EQ(test::run(ShellEnv::askShell()), QStringLiteral("/from/shell:/usr/bin"));
    QFile l(log);
    ASSERT_TRUE(l.open(QIODevice::ReadOnly));
    EXPECT_EQ(l.readAll(), "-lic\n-lc\n");

    // A shell that cannot start yields nothing; the merged path still has the process's own.
    qputenv("SHELL", d.filePath(QStringLiteral("no-such-shell")).toUtf8());
    EXPECT_EQ(test::run(ShellEnv::askShell()), QString());
    ShellEnv::resetForTests();
    const QString merged = test::run(ShellEnv::path());
    EXPECT_TRUE(merged.split(QLatin1Char(':')).contains(QStringLiteral("/usr/bin")));
    EXPECT_EQ(test::run(ShellEnv::path()), merged);
    qputenv("SHELL", oldShell);
}
