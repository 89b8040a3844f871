// The quillon executable: the QApplication, the one main window, and App's entry.
#include <QApplication>
#include <QCloseEvent>
#include <QCommandLineParser>
#include <QIcon>
#include <QMainWindow>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>

#include <cstdio>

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
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        QSettings s = geometryStore();
        s.setValue(QStringLiteral("window/geometry"), saveGeometry());
        QMainWindow::closeEvent(event);
    }

private:
    static QSettings geometryStore()
    {
        return QSettings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                             QStringLiteral("/quillon/window.ini"),
                         QSettings::IniFormat);
    }
};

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
    quillon::startApp(window);
    window.setWindowTitle(quillon::AppL10n::of().appTitle());
    window.show();
    return QApplication::exec();
}
