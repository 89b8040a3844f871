// The quillon program ends on SIGTERM, SIGINT and SIGHUP the way closing its window does
// (window state written, the quit path run, exit status 0), instead of being cut off by the
// signal's default action, which loses what the open note held since its last save.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace {

class QuitOnSignal : public ::testing::TestWithParam<int> {};

} // namespace

TEST_P(QuitOnSignal, TheWindowClosesAndTheProgramEndsNormally)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(QStringLiteral(QUILLON_APP), {});
    ASSERT_TRUE(app.waitForStarted(10000));
    // Up and showing its first screen.
    QTest::qWait(3000);
    ASSERT_EQ(app.state(), QProcess::Running);
    ASSERT_EQ(::kill(pid_t(app.processId()), GetParam()), 0);
    ASSERT_TRUE(app.waitForFinished(30000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << "ended by the signal itself";
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(home.path() + QStringLiteral("/.config/quillon/window.ini")))
        << "the window was not closed";
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitOnSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return info.param == SIGTERM ? std::string("SIGTERM")
                                    : info.param == SIGINT ? std::string("SIGINT")
                                                           : std::string("SIGHUP");
                         });
