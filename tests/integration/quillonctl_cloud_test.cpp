// "quillonctl cloud" and "quillonctl sync" end to end: the built program against the fake
// clouds over real HTTP, with its credentials in the real Secret Service.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "fakes/fake_google_server.h"
#include "fakes/fake_yandex_server.h"
#include "fakes/scripted_browser.h"

using namespace quillon;
using test::Fault;

namespace {

// A code of -1 means the process did not finish within the wait.
struct Result {
    int code = -1;
    QString out;
    QString err;
};

class CtlCloudTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    // Declared after tmp, so tmp is created first and its path exists here.
    QString lib = tmp.path() + QStringLiteral("/lib");
    test::FakeGoogleServer google;
    test::FakeYandexServer yandex;
    test::ScriptedBrowser browser;

    void SetUp() override
    {
        ASSERT_TRUE(google.start());
        ASSERT_TRUE(yandex.start());
        google.exportSettings();
        yandex.exportSettings();
        // Each test has its own preferences file inside its temporary directory.
        qputenv("QUILLON_PREFS_FILE", (tmp.path() + QStringLiteral("/prefs.ini")).toUtf8());
        // The keychain service name is unique per temporary directory, so tests and runs do not
        // share credentials in the real Secret Service.
        qputenv("QUILLON_KEYCHAIN_SERVICE", ("quillon-ctl-test-" + QFileInfo(tmp.path()).fileName()).toUtf8());
    }

    // Runs quillonctl while this process's event loop keeps the fakes answering. onOutput sees
    // the standard output as it grows.
    Result ctl(const QStringList &args, const std::function<void(const QString &)> &onOutput = {})
    {
        QProcess p;
        // quillonctl is expected in the same directory as this test binary.
        p.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/quillonctl"));
        p.setArguments(QStringList{QStringLiteral("--library"), lib} + args);
        p.start();
        EXPECT_TRUE(p.waitForStarted(10000));
        // Closing stdin means any read of input sees end-of-file instead of blocking.
        p.closeWriteChannel();
        Result r;
        QByteArray out, err;
        // qWaitFor spins this process's event loop, so the fakes keep answering while the child
        // runs. Output is gathered on every poll.
        const bool done = QTest::qWaitFor(
            [&] {
                out += p.readAllStandardOutput();
                err += p.readAllStandardError();
                // onOutput receives the whole output gathered so far on every poll, so a callback
                // has to guard against acting twice.
                if (onOutput)
                    onOutput(QString::fromUtf8(out));
                return p.state() == QProcess::NotRunning;
            },
            90000);
        EXPECT_TRUE(done) << args.join(' ').toStdString();
        // The final reads pick up anything written between the last poll and the exit.
        out += p.readAllStandardOutput();
        err += p.readAllStandardError();
        r.code = done ? p.exitCode() : -1;
        r.out = QString::fromUtf8(out);
        r.err = QString::fromUtf8(err);
        return r;
    }
    // The command's own output, without the log lines ("[sync] …", "[yandex] …").
    QString ok(const QStringList &args)
    {
        const Result r = ctl(args);
        EXPECT_EQ(r.code, 0) << args.join(' ').toStdString() << ": " << r.err.toStdString();
        QString printed;
        // Log lines start with '[' and are dropped. For example, "[sync] start" is dropped and "1
        // transferred, 0 conflicts" is kept.
        for (const QString &line : r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (!line.startsWith(QLatin1Char('[')))
                printed += line + QLatin1Char('\n');
        return printed;
    }
    // The library-relative paths of the uploads a sync printed.
    static QStringList uploads(const QString &printed)
    {
        QStringList paths;
        for (const QString &line : printed.split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("upload\t")))
                paths << line.section(QLatin1Char('\t'), 1, 1);
        return paths;
    }
};

TEST_F(CtlCloudTest, YandexConnectSyncAndDisconnect)
{
    EXPECT_EQ(ok({QStringLiteral("cloud"), QStringLiteral("status")}),
              QStringLiteral("google-drive\tnot connected\nyandex-disk\tnot connected\n"));
    const Result rejected = ctl({QStringLiteral("cloud"), QStringLiteral("connect"), QStringLiteral("yandex"),
                                 QStringLiteral("--token"), QStringLiteral("y0_rejected")});
    // A token the fake rejects gives exit code 1 and leaves the status as "not connected".
    EXPECT_EQ(rejected.code, 1);
    EXPECT_TRUE(rejected.err.contains(QStringLiteral("Yandex.Disk list: 401"))) << rejected.err.toStdString();
    EXPECT_EQ(ok({QStringLiteral("cloud"), QStringLiteral("status")}),
              QStringLiteral("google-drive\tnot connected\nyandex-disk\tnot connected\n"));

    // The address Yandex redirected to is accepted in place of the bare token.
    const QString token = yandex.issueToken();
    // The token is taken from the fragment of the redirected address.
    EXPECT_EQ(ok({QStringLiteral("cloud"), QStringLiteral("connect"), QStringLiteral("yandex"), QStringLiteral("--token"),
                  yandex.baseUrl() + QStringLiteral("/verification_code#access_token=") + token +
                      QStringLiteral("&token_type=bearer")}),
              QStringLiteral("yandex-disk\tconnected\tQuillon\n"));
    EXPECT_EQ(ok({QStringLiteral("cloud"), QStringLiteral("status")}),
              QStringLiteral("google-drive\tnot connected\nyandex-disk\tconnected\tQuillon\n"));

    ok({QStringLiteral("mkdir"), QStringLiteral("work")});
    ok({QStringLiteral("new"), QStringLiteral("--folder"), QStringLiteral("work"), QStringLiteral("Plan\nsteps")});
    const QString synced = ok({QStringLiteral("sync")});
    const QStringList sent = uploads(synced);
    ASSERT_EQ(sent.size(), 1) << synced.toStdString();
    EXPECT_TRUE(sent[0].startsWith(QStringLiteral("work/"))) << synced.toStdString();
    // The summary is the last line the sync prints.
    EXPECT_TRUE(synced.endsWith(QStringLiteral("1 transferred, 0 conflicts\n"))) << synced.toStdString();
    EXPECT_EQ(yandex.content(QStringLiteral("/Quillon/") + sent[0]), QByteArray("Plan\nsteps"));

    // A pass that fails exits with 1.
    yandex.injectFault(Fault::Truncate);
    const Result failed = ctl({QStringLiteral("sync"), QStringLiteral("--cloud"), QStringLiteral("yandex")});
    EXPECT_EQ(failed.code, 1);
    EXPECT_FALSE(failed.err.isEmpty());

    const Result notConnected = ctl({QStringLiteral("sync"), QStringLiteral("--cloud"), QStringLiteral("google")});
    EXPECT_EQ(notConnected.code, 1);
    EXPECT_TRUE(notConnected.err.contains(QStringLiteral("google-drive is not connected"))) << notConnected.err.toStdString();

    EXPECT_EQ(ok({QStringLiteral("cloud"), QStringLiteral("disconnect"), QStringLiteral("yandex")}),
              QStringLiteral("yandex-disk\tnot connected\n"));
    // With both clouds disconnected, a plain sync exits with 1 and says no cloud is connected.
    const Result none = ctl({QStringLiteral("sync")});
    EXPECT_EQ(none.code, 1);
    EXPECT_TRUE(none.err.contains(QStringLiteral("no cloud is connected"))) << none.err.toStdString();
    // The Yandex token appears in none of the outputs, whether success or failure.
    for (const Result &r : {rejected, failed, notConnected, none})
        EXPECT_FALSE((r.out + r.err).contains(token));
}

TEST_F(CtlCloudTest, GoogleConnectWithoutABrowserThenSync)
{
    bool followed = false;
    const Result connected = ctl({QStringLiteral("cloud"), QStringLiteral("connect"), QStringLiteral("google"),
                                  QStringLiteral("--no-browser")},
                                 [&](const QString &out) {
                                     if (followed)
                                         return;
                                     for (const QString &line : out.split(QLatin1Char('\n')))
                                         if (line.startsWith(QStringLiteral("http")) && out.contains(line + QLatin1Char('\n'))) {
                                             followed = true;
                                             browser.open(QUrl(line));
                                         }
                                 });
    ASSERT_EQ(connected.code, 0) << connected.err.toStdString();
    EXPECT_TRUE(followed);
    EXPECT_TRUE(connected.out.endsWith(QStringLiteral("google-drive\tconnected\tQuillon\n"))) << connected.out.toStdString();
    // One code exchange took place, and the root folder now exists on the fake.
    EXPECT_EQ(google.codeGrants(), 1);
    EXPECT_FALSE(google.idAt(QStringLiteral("Quillon")).isEmpty());
    // Neither the code, the verifier nor a token is printed.
    for (const QString &secret : {google.lastVerifier(), QStringLiteral("4/fake-code"), QStringLiteral("ya29."),
                                  QStringLiteral("1//fake-refresh")})
        EXPECT_FALSE((connected.out + connected.err).contains(secret)) << secret.toStdString();

    ok({QStringLiteral("new"), QStringLiteral("Shopping\nmilk")});
    const QString synced = ok({QStringLiteral("sync"), QStringLiteral("--cloud"), QStringLiteral("google")});
    const QStringList sent = uploads(synced);
    ASSERT_EQ(sent.size(), 1) << synced.toStdString();
    EXPECT_EQ(google.files().value(google.idAt(QStringLiteral("Quillon/") + sent[0])).content, QByteArray("Shopping\nmilk"));
    EXPECT_EQ(ok({QStringLiteral("cloud"), QStringLiteral("status")}),
              QStringLiteral("google-drive\tconnected\tQuillon\nyandex-disk\tnot connected\n"));
    EXPECT_EQ(ok({QStringLiteral("cloud"), QStringLiteral("disconnect"), QStringLiteral("google")}),
              QStringLiteral("google-drive\tnot connected\n"));
    EXPECT_EQ(ok({QStringLiteral("cloud"), QStringLiteral("status")}),
              QStringLiteral("google-drive\tnot connected\nyandex-disk\tnot connected\n"));
}

TEST_F(CtlCloudTest, WithoutAClientIdConnectingSaysHowToConfigureIt)
{
    // An empty client id in the environment, so that the client is treated as not configured.
    qputenv("QUILLON_GOOGLE_CLIENT_ID", "");
    const Result r = ctl({QStringLiteral("cloud"), QStringLiteral("connect"), QStringLiteral("google"), QStringLiteral("--no-browser")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Google Drive is not configured"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("README")));
    // The fake received nothing, so the check happens before any network request.
    EXPECT_TRUE(google.requests().isEmpty());
}

} // namespace
