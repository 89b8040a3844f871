// The built quillon program, killed with SIGKILL while a note holds unsaved text, gives that
// text back at its next start. It runs on a private Xvfb display, where xdotool types into it
// as a person would; SIGKILL leaves it no chance to save anything itself.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

namespace {

class XvfbDisplay {
public:
    // Starts Xvfb on a display number it picks itself; empty name when it could not start.
    XvfbDisplay()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
            return;
        server_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                               QStringLiteral("0"), QStringLiteral("1600x1000x24"),
                                               QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (!server_.waitForStarted(10000))
            return;
        // The number arrives once the server accepts connections.
        QByteArray out;
        for (int i = 0; i < 100 && !out.contains('\n'); ++i) {
            server_.waitForReadyRead(100);
            out += server_.readAllStandardOutput();
        }
        if (out.trimmed().isEmpty())
            return;
        name_ = QStringLiteral(":") + QString::fromLatin1(out.trimmed());
    }
    ~XvfbDisplay()
    {
        if (server_.state() != QProcess::NotRunning) {
            server_.terminate();
            server_.waitForFinished(5000);
        }
    }
    const QString &name() const { return name_; }

private:
    QProcess server_;
    QString name_;
};

class App {
public:
    App(const QString &home, const QString &display)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        for (const char *v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                              "XDG_DOCUMENTS_DIR", "QUILLON_PREFS_FILE", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(v));
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QUILLON_LANG"), QStringLiteral("en"));
        // No sync on launch can wait for a network here.
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        display_ = display;
    }
    QProcess &process() { return process_; }

    bool start()
    {
        process_.start(QStringLiteral(QUILLON_APP), {});
        return process_.waitForStarted(10000);
    }

    // Runs xdotool against the program's display; answers its output.
    QString xdotool(const QStringList &args, int timeoutMs = 15000)
    {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral("xdotool"), args);
        tool.waitForFinished(timeoutMs);
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }

    // The main window's id, once it is mapped.
    QString window()
    {
        QString id;
        for (int i = 0; i < 100 && id.isEmpty(); ++i) {
            id = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                          QStringLiteral("^Quillon$")})
                     .section(QLatin1Char('\n'), 0, 0);
            if (id.isEmpty())
                QTest::qWait(100);
        }
        return id;
    }

private:
    QProcess process_;
    QString display_;
};

// Every Markdown file of the library whose text contains `text`.
QStringList notesHolding(const QString &library, const QString &text)
{
    QStringList found;
    QDirIterator it(library, {QStringLiteral("*.md")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains(QStringLiteral("/.")))
            continue; // trash, history
        QFile f(path);
        if (f.open(QIODevice::ReadOnly) && QString::fromUtf8(f.readAll()).contains(text))
            found << path;
    }
    return found;
}

} // namespace

TEST(UnsavedTextAfterSigkill, TheNextStartGivesTheTypedTextBack)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    XvfbDisplay display;
    if (display.name().isEmpty())
        GTEST_SKIP() << "no Xvfb display could be started";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // The agreement was accepted in an earlier run: the program opens on the notes.
    {
        QSettings prefs(home.path() + QStringLiteral("/.config/quillon/preferences.ini"), QSettings::IniFormat);
        prefs.setValue(QStringLiteral("agreement_accepted"), true);
        prefs.setValue(QStringLiteral("open_in_edit"), false);
    }
    const QString library = home.path() + QStringLiteral("/Documents/quillon_library");
    const QString recovery = home.path() + QStringLiteral("/.local/state/quillon/recovery");
    const QString typed = QStringLiteral("typed just before the kill");

    {
        App app(home.path(), display.name());
        ASSERT_TRUE(app.start());
        const QString window = app.window();
        ASSERT_FALSE(window.isEmpty()) << "the window never appeared";
        QTest::qWait(1500); // the launch and the first frame
        app.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        // A new note opens in the editor with the caret in it; the source view takes the keys.
        app.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+n")});
        QTest::qWait(1500);
        app.xdotool({QStringLiteral("key"), QStringLiteral("ctrl+e")});
        QTest::qWait(500);
        app.xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), typed});
        // Past the delay after which the editor keeps its copy.
        QTest::qWait(3500);
        ASSERT_EQ(app.process().state(), QProcess::Running);
        ASSERT_EQ(::kill(pid_t(app.process().processId()), SIGKILL), 0);
        ASSERT_TRUE(app.process().waitForFinished(10000));
        EXPECT_EQ(app.process().exitStatus(), QProcess::CrashExit);
    }
    EXPECT_TRUE(notesHolding(library, typed).isEmpty()) << "the text was saved before the kill: nothing to prove";
    ASSERT_EQ(QDir(recovery).entryList({QStringLiteral("*.json")}, QDir::Files).size(), 1)
        << "no copy of the unsaved text was kept";

    {
        App app(home.path(), display.name());
        ASSERT_TRUE(app.start());
        const QString window = app.window();
        ASSERT_FALSE(window.isEmpty());
        QTest::qWait(2500); // the launch, then the offer of the unsaved text
        app.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        // Enter answers the offer with its default button: restore.
        app.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        const bool restored = QTest::qWaitFor([&] { return !notesHolding(library, typed).isEmpty(); }, 10000);
        ASSERT_EQ(::kill(pid_t(app.process().processId()), SIGTERM), 0);
        ASSERT_TRUE(app.process().waitForFinished(30000));
        ASSERT_TRUE(restored) << "the typed text did not come back";
    }
    EXPECT_EQ(notesHolding(library, typed).size(), 1);
    EXPECT_TRUE(QDir(recovery).entryList({QStringLiteral("*.json")}, QDir::Files).isEmpty());
}
