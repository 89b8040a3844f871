#pragma once
// A note exported as PDF: its Markdown parsed into the element tree and laid out on A4 pages
// (36-point margins) with the DejaVu Sans faces, embedded; characters DejaVu lacks (Chinese,
// Japanese, Devanagari) fall back one by one to the Noto faces. Local pictures and diagram
// images are embedded; attachments the text does not show are listed at the end.
#include <QByteArray>
#include <QHash>
#include <QIODevice>
#include <QString>

#include <vector>

#include "data/models.h"
#include "render/flowchart.h"

namespace quillon {

// Diagram images keyed by the diagram's source, trimmed.
using DiagramImages = QHash<QString, RasterizedDiagram>;

namespace notePdf {
constexpr double kMargin = 36;                        // points
constexpr double kMaxDiagramWidth = 409.8897637795275; // points
constexpr double kImageHeight = 240;                   // points
// The fonts every export uses, registered once; false when the assets are missing.
bool loadFonts();
} // namespace notePdf

// Writes the PDF to `device` (opened for writing when it is not open yet). Throws Error naming
// the note and what failed (the fonts missing, the device refusing to be written).
void writeNotePdf(QIODevice &device, const Note &note, const QString &text, const std::vector<Attachment> &attachments,
                  const DiagramImages &diagrams);
// The PDF bytes, built in memory; throws as writeNotePdf does.
QByteArray buildNotePdf(const Note &note, const QString &text, const std::vector<Attachment> &attachments,
                        const DiagramImages &diagrams);

// The mermaid blocks of a text (``` + "mermaid", optional blanks, a line feed, up to the next
// ```), each source as written, in order.
QStringList mermaidBlocks(const QString &text);

} // namespace quillon
