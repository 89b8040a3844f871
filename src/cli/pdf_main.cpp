// quillon-pdf: writes one note of a library as PDF, the file the editor's "As PDF" makes.
// `quillonctl export --format pdf` runs it; usage: quillon-pdf --library DIR NOTE_ID -o FILE.
// Exit status 0 only when the file was written; otherwise the reason is on standard error.
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>

#include <QCoro/QCoroTask>

#include <cstdio>

#include "data/library_services.h"
#include "render/note_pdf.h"
#include "util/errors.h"
#include "util/files.h"
#include "widgets/share_sheet.h"

int main(int argc, char **argv)
{
    // Fonts, pictures and diagrams (in a hidden web page) need a GUI application; offscreen
    // unless the caller chose a platform, so no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("quillon-pdf"));

    QFile errFile;
    errFile.open(stderr, QIODevice::WriteOnly);
    QTextStream err(&errFile);

    QCommandLineParser parser;
    const QCommandLineOption library(QStringLiteral("library"), QStringLiteral("the library directory"),
                                     QStringLiteral("DIR"));
    const QCommandLineOption output(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("the PDF file to write"), QStringLiteral("FILE"));
    parser.addOptions({library, output});
    parser.addPositionalArgument(QStringLiteral("NOTE_ID"), QStringLiteral("the note's full id"));
    if (!parser.parse(QCoreApplication::arguments()) || parser.positionalArguments().size() != 1 ||
        !parser.isSet(library) || !parser.isSet(output)) {
        err << "usage: quillon-pdf --library DIR NOTE_ID -o FILE\n";
        return 2;
    }
    using namespace quillon;
    try {
        const QString root = QFileInfo(parser.value(library)).absoluteFilePath();
        if (!QFileInfo(root).isDir())
            throw Error(QStringLiteral("no library at %1").arg(root));
        LibraryServices lib(root);
        lib.db.open();
        const QString id = parser.positionalArguments().front();
        const std::optional<Note> note = lib.notes.byId(id);
        if (!note)
            throw Error(QStringLiteral("no note with id %1").arg(id));
        const QString text = lib.storage.readBody(*note);
        auto collecting = collectDiagramImages(text);
        const DiagramImages diagrams = QCoro::waitFor(std::move(collecting));
        const QByteArray pdf = buildNotePdf(*note, text, lib.attachments.forNote(note->id), diagrams);
        files::writeAtomic(QFileInfo(parser.value(output)).absoluteFilePath(), pdf);
    } catch (...) {
        err << currentExceptionText() << '\n';
        return 1;
    }
    return 0;
}
