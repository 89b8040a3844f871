// The quillon program ends on SIGTERM, SIGINT and SIGHUP the way closing its window does
// (window state written, the quit path run, exit status 0), instead of being cut off by the
// signal's default action, which loses what the open note held since its last save. The
// window it saves then also shows where it opened: whole on the screen.
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace {

class QuitOnSignal : public ::testing::TestWithParam<int> {};

// Starts the program with an empty home on the offscreen platform (one 800×800 screen), lets
// it show its first screen, sends it signal and waits for it to end.
void runUntilSignal(QProcess &app, const QString &home, int signal)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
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
    ASSERT_EQ(::kill(pid_t(app.processId()), signal), 0);
    ASSERT_TRUE(app.waitForFinished(30000));
}

QString windowIni(const QString &home)
{
    return home + QStringLiteral("/.config/quillon/window.ini");
}

} // namespace

TEST_P(QuitOnSignal, TheWindowClosesAndTheProgramEndsNormally)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess app;
    runUntilSignal(app, home.path(), GetParam());
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << "ended by the signal itself";
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(windowIni(home.path()))) << "the window was not closed";
}

// The first launch's 1280×800 does not fit the 800×800 screen: the window must shrink to it
// rather than open centred with its title bar and edges off the screen.
TEST(MainWindow, OpensWholeOnAScreenSmallerThanItsDefaultSize)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess app;
    runUntilSignal(app, home.path(), SIGTERM);
    ASSERT_EQ(app.exitCode(), 0);

    // The saved geometry as QWidget::saveGeometry writes it: magic, version, then the frame
    // and the normal geometry.
    const QByteArray saved =
        QSettings(windowIni(home.path()), QSettings::IniFormat).value(QStringLiteral("window/geometry")).toByteArray();
    QDataStream in(saved);
    in.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint16 major = 0, minor = 0;
    QRect frame, normal;
    in >> magic >> major >> minor >> frame >> normal;
    ASSERT_EQ(in.status(), QDataStream::Ok) << saved.toHex().constData();
    const QRect screen(0, 0, 800, 800);
    EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "×" << frame.height();
    EXPECT_TRUE(screen.contains(normal)) << normal.x() << "," << normal.y() << " " << normal.width() << "×" << normal.height();
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitOnSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return info.param == SIGTERM ? std::string("SIGTERM")
                                    : info.param == SIGINT ? std::string("SIGINT")
                                                           : std::string("SIGHUP");
                         });
