#pragma once
// The WYSIWYG document state and its two conversions. The state is a QTextDocument whose
// blocks carry the block model: headings by heading level, lists by QTextList (to-do items by
// the block's check marker), quotes and dividers by a block kind, tables as QTextTable, and
// code blocks, raw blocks and images as one object character each (an atomic block view draws
// them). Nesting is the "depth" of a block: a block one level deeper than the one before it is
// that block's child.
//
// stateFromMarkdown and markdownFrom are pure functions: they touch no file.
#include <QString>
#include <QTextFormat>

#include <memory>

#include "util/wysiwyg_markdown.h"

class QTextDocument;
class QTextCursor;

namespace quillon {

namespace wysiwyg {

// Object type of the atomic block views (code, raw, image).
inline constexpr int kBlockObject = QTextFormat::UserObject + 1;

enum Property : int {
    ObjectKind = QTextFormat::UserProperty + 1, // "code", "raw", "image"
    Language,
    Delta,
    Url,
    Alt,
    BlockKind,   // block format: "quote", "divider"
    Depth,       // block format: nesting level, 0 at the top
    UnderlineMark,
    CodeMark,
    HtmlMark,
    ListStart, // list format: the number of its first item
    RawToEnd,  // raw object: runs to the end of the text
};

std::unique_ptr<QTextDocument> documentFromBlocks(const QList<Block> &blocks);
QList<Block> blocksFromDocument(const QTextDocument &doc);

// The character format of an atomic object for a code block, a raw block or an image.
QTextCharFormat objectFormat(const Block &block);
QTextCharFormat imageFormat(const QString &url, const QString &alt);
// Pixel size of a heading's text by level 1–6.
int headingPixelSize(int level);
// Applies the look of inline marks (used for new text too).
QTextCharFormat spanFormat(int marks, const QString &link);

} // namespace wysiwyg

std::unique_ptr<QTextDocument> stateFromMarkdown(const QString &markdown, const QString &noteDir);
QString markdownFrom(const QTextDocument &doc, const QString &noteDir);

} // namespace quillon
