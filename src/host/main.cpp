// The quillon executable: the QApplication, the one main window, and App's entry.
#include <QApplication>
#include <QCloseEvent>
#include <QCommandLineParser>
#include <QIcon>
#include <QMainWindow>
#include <QScreen>
#include <QSettings>
#include <QShowEvent>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

#include "l10n/app_localizations.h"
#include "main/app_entry.h"
#include "util/build_info.h"
#include "util/config.h"

namespace {

// Remembers its size and position between runs.
class MainWindow : public QMainWindow {
public:
    MainWindow()
    {
        setMinimumSize(360, 480);
        QSettings s = geometryStore();
        if (!restoreGeometry(s.value(QStringLiteral("window/geometry")).toByteArray())) {
            resize(1280, 800);
            if (QScreen *screen = QGuiApplication::primaryScreen())
                move(screen->availableGeometry().center() - rect().center());
        }
        if (!isMaximized() && !isFullScreen())
            fitOnScreen();
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QMainWindow::showEvent(event);
        if (!fitted_ && !isMaximized() && !isFullScreen())
            fitOnScreen(); // again, now with the frame
        fitted_ = true;
    }

    void closeEvent(QCloseEvent *event) override
    {
        QSettings s = geometryStore();
        s.setValue(QStringLiteral("window/geometry"), saveGeometry());
        QMainWindow::closeEvent(event);
    }

private:
    // Keeps the whole window on one screen. The default size is larger than a small laptop
    // screen, and a size saved on a larger monitor is not restored at all when the screen's
    // width changed by more than a quarter (restoreGeometry refuses it), so both would open
    // with the title bar and edges out of reach.
    void fitOnScreen()
    {
        QScreen *screen = QGuiApplication::screenAt(geometry().center());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (!screen)
            return;
        // The frame's margins are known once the window is shown (none before): the frame is
        // what has to fit.
        const QRect frame = frameGeometry(), inner = geometry();
        const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(),
                               frame.right() - inner.right(), frame.bottom() - inner.bottom());
        const QRect available = screen->availableGeometry().marginsRemoved(margins);
        QRect g = inner;
        g.setSize(g.size().boundedTo(available.size()).expandedTo(minimumSize()));
        if (g.right() > available.right())
            g.moveRight(available.right());
        if (g.bottom() > available.bottom())
            g.moveBottom(available.bottom());
        if (g.left() < available.left())
            g.moveLeft(available.left());
        if (g.top() < available.top())
            g.moveTop(available.top());
        if (g != inner)
            setGeometry(g);
    }

    bool fitted_ = false;

    static QSettings geometryStore()
    {
        return QSettings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                             QStringLiteral("/quillon/window.ini"),
                         QSettings::IniFormat);
    }
};

// Ends the application on SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, kill, Ctrl+C in a
// terminal) the way closing its window does, so the open note is saved and running work is
// finished; the default action would end the process at once and lose what was typed since the
// last save. The handler only writes a byte to a socket; the event loop does the rest.
int signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
}

void closeOnTerminationSignals(QMainWindow &window)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return; // without the pipe the signals keep their default action
    auto *notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window, notifier] {
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(signalPipe[1], &byte, 1);
        notifier->setEnabled(false); // a second signal while closing changes nothing
        window.close();
        QApplication::quit(); // also when a dialog window keeps the application open
    });
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &action, nullptr);
}

} // namespace

int main(int argc, char *argv[])
{
    // --version must work without a display.
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--version") == 0) {
            std::printf("quillon %s (build %s, revision %s)\n", quillon::buildinfo::version,
                        quillon::buildinfo::buildNumber, quillon::buildinfo::revision);
            return 0;
        }
    }
    // Diagrams render in Qt WebEngine, which shares OpenGL contexts with the widgets.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillon"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quillon"));
    QApplication::setApplicationVersion(quillon::config::appVersion());
    // Wayland compositors match the window to the installed desktop entry by this id.
    QApplication::setDesktopFileName(QStringLiteral("app.quillon.Quillon"));
    QApplication::setQuitOnLastWindowClosed(true);
    // The installed theme icon when there is one (the package puts it in hicolor), else the
    // application's own picture: X11 task bars take the icon from the window.
    QApplication::setWindowIcon(
        QIcon::fromTheme(QStringLiteral("app.quillon.Quillon"), QIcon(QStringLiteral(":/assets/icon_1024.png"))));

    MainWindow window;
    closeOnTerminationSignals(window);
    quillon::startApp(window);
    window.setWindowTitle(quillon::AppL10n::of().appTitle());
    window.show();
    return QApplication::exec();
}
