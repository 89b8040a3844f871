/*
 * Exports a note as Markdown (a file or zip written to the temporary directory by a worker) or as
 * PDF (built by a worker), then asks for a destination with a save dialog and copies the bytes
 * there on another worker. When that write succeeds the saved file goes onto the clipboard and its
 * path appears in a snackbar. Each await is followed by a QPointer check on the context widget,
 * which can close while work runs, and failures become snackbar messages. collectDiagramImages
 * builds the diagram map that the PDF export takes.
 */
#include "widgets/share_sheet.h"

#include <QClipboard>
#include <QDir>
#include <QException>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>
#include <QtConcurrent>

#include <exception>

#include <QCoro/QCoroFuture>

#include "render/mermaid_raster.h"
#include "util/errors.h"
#include "util/files.h"
#include "util/share_note.h"
#include "widgets/dialog_await.h"
#include "widgets/snackbar.h"
#include "widgets/snackbar_on_failure.h"

namespace quillon {

namespace {

// Asks for a destination with the suggested name; none when cancelled.
QCoro::Task<std::optional<QString>> askDestination(QWidget *context, QString suggestedName, QString filter)
{
    auto *dialog = new QFileDialog(context);
    // The dialog deletes itself on close, so after the await it is read only through the QPointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setWindowTitle(QString());
    dialog->setNameFilter(filter);
    // A name typed without an extension gets the suggested name's one.
    dialog->setDefaultSuffix(QFileInfo(suggestedName).suffix());
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    dialog->selectFile(suggestedName);
    QPointer<QFileDialog> guard(dialog);
    auto waiting = awaitDialog(dialog);
    const int result = co_await std::move(waiting);
    if (result != QDialog::Accepted || !guard || guard->selectedFiles().isEmpty())
        co_return std::nullopt;
    co_return guard->selectedFiles().front();
}

// The text shown when building a PDF failed (call inside a catch block): the builder's own
// errors name the note and the cause; anything else (memory, a library's exception) is put in
// the same words. A worker's exception arrives wrapped by QtConcurrent.
QString pdfFailure(const Note &note)
{
    // Rethrowing the current exception lets its type be tested; a QUnhandledException from a
    // worker is replaced by the exception it carries, when it carries one.
    std::exception_ptr cause = std::current_exception();
    try {
        throw;
    } catch (const QUnhandledException &e) {
        if (e.exception())
            cause = e.exception();
    } catch (...) {
    }
    try {
        // The second rethrow dispatches on the unwrapped cause: an Error gives its own text,
        // anything else the generic sentence.
        std::rethrow_exception(cause);
    } catch (const Error &e) {
        return e.text();
    } catch (...) {
        return QStringLiteral("Cannot export \"%1\" as PDF: %2").arg(note.title, currentExceptionText());
    }
}

void announce(QWidget *context, const QString &path)
{
    // The clipboard is set even when the widget is gone; only the snackbar needs it.
    copyFileToClipboard(path);
    if (!context)
        return;
    Snackbar::showMessage(context, QDir::toNativeSeparators(path));
}

} // namespace

void copyFileToClipboard(const QString &path)
{
    // The clipboard takes ownership of the mime data, which carries the file both as a URL and as
    // its absolute path in text.
    auto *mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())});
    mime->setText(QFileInfo(path).absoluteFilePath());
    QGuiApplication::clipboard()->setMimeData(mime);
}

QCoro::Task<void> shareNoteAsMarkdown(QWidget *context, Note note, QString text, std::vector<Attachment> attachments)
{
    QPointer<QWidget> self(context);
    const QString temp = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    SharedFile shared;
    try {
        // The worker gets its own copies of the note, text and attachments.
        auto writing = QtConcurrent::run([note, text, attachments, temp] {
            return writeMarkdownShare(note, text, attachments, temp);
        });
        shared = co_await std::move(writing);
    } catch (...) {
        const QString message = currentExceptionText();
        if (self)
            Snackbar::showMessage(self, message);
        co_return;
    }
    if (!self)
        co_return;
    // The filter follows the prepared file's type: a zip gets the ZIP filter, anything else the
    // Markdown one.
    auto asking = askDestination(self, QFileInfo(shared.path).fileName(),
                                 shared.mimeType == QLatin1String("application/zip") ? QStringLiteral("ZIP (*.zip)")
                                                                                     : QStringLiteral("Markdown (*.md)"));
    const std::optional<QString> dest = co_await std::move(asking);
    if (!dest || !self)
        co_return;
    auto copying = snackbarOnFailure(
        self, QtConcurrent::run([from = shared.path, to = *dest] { files::writeAtomic(to, files::readAll(from)); }));
    if (co_await std::move(copying))
        announce(self, *dest);
}

QCoro::Task<void> shareNoteAsPdf(QWidget *context, Note note, QString text, std::vector<Attachment> attachments,
                                 DiagramImages diagrams)
{
    QPointer<QWidget> self(context);
    // Laid out and painted on a worker: a long note takes a moment.
    auto building = QtConcurrent::run([note, text, attachments, diagrams] {
        return buildNotePdf(note, text, attachments, diagrams);
    });
    QByteArray pdf;
    try {
        pdf = co_await std::move(building);
    } catch (...) {
        if (self)
            Snackbar::showMessage(self, pdfFailure(note));
        co_return;
    }
    if (!self)
        co_return;
    // The suggested name drops only the last suffix of the note's file: "a.b.md" gives "a.b.pdf".
    auto asking = askDestination(self, QFileInfo(note.filePath).completeBaseName() + QStringLiteral(".pdf"),
                                 QStringLiteral("PDF (*.pdf)"));
    const std::optional<QString> dest = co_await std::move(asking);
    if (!dest || !self)
        co_return;
    auto writing = snackbarOnFailure(self, QtConcurrent::run([pdf, to = *dest] { files::writeAtomic(to, pdf); }));
    if (co_await std::move(writing))
        announce(self, *dest);
}

QCoro::Task<DiagramImages> collectDiagramImages(QString text)
{
    DiagramImages images;
    // Blocks are rasterised one after another, each keyed by its trimmed source.
    for (const QString &source : mermaidBlocks(text)) {
        const QString key = source.trimmed();
        std::optional<RasterizedDiagram> image = flowchart::rasterizeToPng(source);
        // The web rasteriser is awaited only for blocks the native flowchart renderer returns no
        // image for; a block neither can draw gets no entry.
        if (!image) {
            auto rendering = MermaidRaster::rasterize(source);
            image = co_await std::move(rendering);
        }
        if (image)
            images.insert(key, *image);
    }
    co_return images;
}

} // namespace quillon
