#pragma once
// The Markdown side of the WYSIWYG editor: the block model the editor holds, the text
// rewrites around the decoder and encoder, and the two conversions between a note's text and
// a list of blocks. Everything here is a pure function of its arguments: no file is touched.
//
// The way there:   relToAbs → normalizeForDoc → decode (fenced code first, then cmark-gfm)
// The way back:    encode (one writer per block type) → restoreFromDoc → absToRel
//
// Constructs the block model cannot hold (raw HTML blocks, reference definitions, setext
// headings, lists with several paragraphs per item, link titles, …) are found by trying them:
// a top-level block of the note is taken apart into blocks only when its round trip renders
// to the same HTML as the original; otherwise it becomes one "raw" block holding its source
// lines, shown like code and written back byte for byte.
#include <QList>
#include <QRegularExpression>
#include <QString>

#include <functional>
#include <optional>

namespace quillon::wysiwyg {

// Image link: 1 = "![alt](", 2 = the target (no ")" and no line feed), 3 = ")".
const QRegularExpression &imgRe();
// Stands for a run of blank lines while the text is a document.
inline constexpr QChar kBlankMarker = QChar(0x200B);

// Trimming as common string trimming does it (Unicode white space plus U+FEFF).
bool isTrimSpace(QChar c);
QString trimmed(const QString &s);
QString trimmedLeft(const QString &s);

// Percent-encoding as ECMAScript's encodeURI does it (UTF-8 bytes, upper-case hex).
QString encodeUri(const QString &text);
// decodeURIComponent; none when the text is not valid percent-encoding of UTF-8.
std::optional<QString> decodeUriComponent(const QString &text);

QString relToAbs(const QString &markdown, const QString &noteDir);
QString normalizeForDoc(const QString &markdown);
QString restoreFromDoc(const QString &markdown);
QString absToRel(const QString &markdown, const QString &noteDir);

enum Mark : int {
    Bold = 1,
    Italic = 2,
    Strike = 4,
    Underline = 8,
    Code = 16,
    Html = 32, // inline HTML other than <u>…</u>, written verbatim
};

// A run of inline text with the same marks, or one inline image.
struct Span {
    QString text; // U+2028 stands for a hard line break
    int marks = 0;
    QString link; // the link's address, empty when the run is not a link
    bool image = false;
    QString url; // image target
    QString alt; // image description

    bool operator==(const Span &) const = default;
};

using Cell = QList<Span>;

struct Block {
    // "paragraph", "heading", "todo_list", "bulleted_list", "numbered_list", "quote", "code",
    // "image", "divider", "table" or "raw"
    QString type = QStringLiteral("paragraph");
    int level = 1;        // heading
    bool checked = false; // todo_list
    int number = 1;       // numbered_list
    QString language;     // code
    QString delta;        // code: its text; raw: its source lines
    bool toEnd = false;   // raw: runs to the end of the text (written without a line feed of its own)
    QString url, alt;     // image
    QList<Span> spans;    // inline content of text blocks
    QList<Block> children;
    QList<QList<Cell>> rows; // table: first row is the header
};

bool operator==(const Block &a, const Block &b);
inline bool operator!=(const Block &a, const Block &b) { return !(a == b); }

// The decoder over text that normalizeForDoc produced.
QList<Block> decode(const QString &normalized);
// The encoder table, raw blocks written as they are.
QString encode(const QList<Block> &blocks);

// Whole conversions (the text rewrites included). blocksFromMarkdown keeps what the model
// cannot hold as raw blocks; markdownFromBlocks writes raw blocks back untouched by the
// rewrites (their bytes are the note's own).
QList<Block> blocksFromMarkdown(const QString &markdown, const QString &noteDir);

// blocksFromMarkdown in two steps: the note's blocks as decoded, and the last check on them,
// that the whole note still renders the same once written back (blocks can interact in ways
// the checks on each block do not see). `check` shares nothing with the caller or with
// `blocks`, so it may run on another thread while the caller uses the blocks; it is empty
// when there is nothing to check. When it answers false, the note stays as written:
// asWritten() gives every block as its source lines, and those are the blocks.
struct NoteBlocks {
    QList<Block> blocks;
    std::function<bool()> check;
    std::function<QList<Block>()> asWritten;
};
NoteBlocks noteBlocksFromMarkdown(const QString &markdown, const QString &noteDir);
QString markdownFromBlocks(const QList<Block> &blocks, const QString &noteDir);

// HTML that a browser shows the same way: runs of white space outside <pre> count as one.
QByteArray comparableHtml(const QString &markdown);

} // namespace quillon::wysiwyg

// Only Qt's implicitly shared types and plain values inside: a list moves them as bytes.
Q_DECLARE_TYPEINFO(quillon::wysiwyg::Span, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(quillon::wysiwyg::Block, Q_RELOCATABLE_TYPE);
