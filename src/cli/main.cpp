// quillonctl: scripts a Quillon library from the command line.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <memory>

#include "cli/quillon_ctl.h"

int main(int argc, char **argv)
{
    // Export draws (fonts, pictures, diagrams in a hidden web page): it runs in a GUI
    // application, offscreen unless the caller chose a platform. Every other command needs
    // no display.
    bool exporting = false;
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "export") == 0)
            exporting = true;
    std::unique_ptr<QCoreApplication> application;
    if (exporting) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("quillonctl"));
    QFile in, out, err;
    in.open(stdin, QIODevice::ReadOnly);
    out.open(stdout, QIODevice::WriteOnly);
    err.open(stderr, QIODevice::WriteOnly);
    QTextStream outStream(&out), errStream(&err);
    return quillon::QuillonCtl::run(QCoreApplication::arguments().mid(1), in, outStream, errStream);
}
