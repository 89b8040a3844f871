#pragma once
// Handing an exported note to the user the Linux way: a save dialog for the file (with the
// suggested name), then the saved file is also put on the clipboard as a text/uri-list so it
// can be pasted into a mail or chat client as a file, and a message offers to open its folder.
#include <QCoro/QCoroTask>

#include <vector>

#include "data/models.h"
#include "render/note_pdf.h"

class QWidget;

namespace quillon {

// Prepares the ".md" or ".zip" in the temporary directory and offers it.
QCoro::Task<void> shareNoteAsMarkdown(QWidget *context, Note note, QString text, std::vector<Attachment> attachments);
// Builds the PDF, then asks where to save it (nothing happens when the dialog is cancelled).
QCoro::Task<void> shareNoteAsPdf(QWidget *context, Note note, QString text, std::vector<Attachment> attachments,
                                 DiagramImages diagrams);
// Diagram images of every mermaid block of the text: native flowcharts first, the web
// rasteriser for the rest; blocks without an image have no entry.
QCoro::Task<DiagramImages> collectDiagramImages(QString text);

// Puts the file on the clipboard as a file (text/uri-list) and as its path.
void copyFileToClipboard(const QString &path);

} // namespace quillon
