/*
 * Highlights one block at a time. Fenced code is tracked through block state. A line outside a
 * fence gets whole-line styles (heading, quote), then list markers, then inline spans. The inline
 * passes build on the format already at each match's start, so emphasis inside a quote keeps its
 * italics and colour. The code pass comes last and overrides the rest. setScheme() swaps colours
 * and runs every block again.
 */
#include "widgets/markdown_highlighter.h"

#include <QRegularExpression>

#include <functional>

namespace quillon {

namespace {

struct Rule {
    QRegularExpression pattern;
    int group;
};

const QRegularExpression &fence()
{
    // Up to three leading spaces, then ``` or ~~~; anything after, such as a language name, is
    // still a fence line.
    static const QRegularExpression re(QStringLiteral("^\\s{0,3}(```|~~~)"));
    return re;
}

} // namespace

MarkdownHighlighter::MarkdownHighlighter(QTextDocument *document) : QSyntaxHighlighter(document) {}

void MarkdownHighlighter::setScheme(const ColorScheme &scheme)
{
    if (scheme == scheme_)
        return;
    scheme_ = scheme;
    rehighlight();
}

void MarkdownHighlighter::highlightBlock(const QString &text)
{
    // The first block's previous state is -1, so a document always starts outside any fence.
    const bool wasInFence = previousBlockState() == inFence;
    const bool isFence = fence().match(text).hasMatch();
    QTextCharFormat code;
    code.setForeground(scheme_.tertiary);
    if (wasInFence || isFence) {
        setFormat(0, int(text.size()), code);
        // A fence line opens a block outside one and closes it inside one.
        setCurrentBlockState(isFence ? (wasInFence ? normal : inFence) : inFence);
        return;
    }
    setCurrentBlockState(normal);
    if (text.isEmpty())
        return;

    static const QRegularExpression heading(QStringLiteral("^\\s{0,3}#{1,6}(\\s|$)"));
    static const QRegularExpression quote(QStringLiteral("^\\s{0,3}>"));
    static const QRegularExpression marker(QStringLiteral("^\\s*([-*+]|\\d+[.)])\\s+(\\[[ xX]\\]\\s)?"));
    if (heading.match(text).hasMatch()) {
        QTextCharFormat f;
        f.setForeground(scheme_.primary);
        f.setFontWeight(QFont::Bold);
        setFormat(0, int(text.size()), f);
        // Headings end here, so no inline emphasis, link or code format is drawn in them.
        return;
    }
    if (quote.match(text).hasMatch()) {
        QTextCharFormat f;
        f.setForeground(scheme_.onSurfaceVariant);
        f.setFontItalic(true);
        // No return after a quote: markers and inline spans still apply on top of the quote's
        // italics.
        setFormat(0, int(text.size()), f);
    }
    if (const auto m = marker.match(text); m.hasMatch()) {
        QTextCharFormat f;
        f.setForeground(scheme_.primary);
        f.setFontWeight(QFont::Bold);
        // For "- [x] task" group 1 is "-" and group 2 is "[x] ", both bold in the primary colour;
        // "1. item" has no group 2, so capturedStart(2) is -1.
        setFormat(int(m.capturedStart(1)), int(m.capturedLength(1)), f);
        if (m.capturedStart(2) >= 0)
            setFormat(int(m.capturedStart(2)), int(m.capturedLength(2)), f);
    }

    auto apply = [&](const QRegularExpression &re, const std::function<void(const QRegularExpressionMatch &)> &f) {
        for (auto it = re.globalMatch(text); it.hasNext();)
            f(it.next());
    };
    static const QRegularExpression bold(QStringLiteral("(\\*\\*|__)(?=\\S)(.+?)(?<=\\S)\\1"));
    // The lookarounds keep ** pairs and word-internal underscores out: in "a_b_c" each underscore
    // follows a word character, so nothing turns italic.
    static const QRegularExpression italic(QStringLiteral("(?<![*\\w])([*_])(?![*_\\s])(.+?)(?<![*_\\s])\\1(?![*\\w])"));
    static const QRegularExpression strike(QStringLiteral("~~(?=\\S)(.+?)(?<=\\S)~~"));
    static const QRegularExpression link(QStringLiteral("!?\\[([^\\]]*)\\]\\(([^)\\s]*)[^)]*\\)"));
    static const QRegularExpression inlineCode(QStringLiteral("(`+)(.+?)\\1"));
    apply(bold, [&](const QRegularExpressionMatch &m) {
        // The whole match takes the format found at its first character plus bold, so styles set
        // earlier on the line carry through.
        QTextCharFormat f = format(int(m.capturedStart(0)));
        f.setFontWeight(QFont::Bold);
        setFormat(int(m.capturedStart(0)), int(m.capturedLength(0)), f);
    });
    apply(italic, [&](const QRegularExpressionMatch &m) {
        QTextCharFormat f = format(int(m.capturedStart(0)));
        f.setFontItalic(true);
        setFormat(int(m.capturedStart(0)), int(m.capturedLength(0)), f);
    });
    apply(strike, [&](const QRegularExpressionMatch &m) {
        QTextCharFormat f = format(int(m.capturedStart(0)));
        f.setFontStrikeOut(true);
        setFormat(int(m.capturedStart(0)), int(m.capturedLength(0)), f);
    });
    apply(link, [&](const QRegularExpressionMatch &m) {
        QTextCharFormat label;
        label.setForeground(scheme_.primary);
        label.setFontUnderline(true);
        // Group 2 stops at the first space or ')', so a title after the address keeps its earlier
        // format; a leading "!" is matched but keeps its earlier format.
        setFormat(int(m.capturedStart(1)), int(m.capturedLength(1)), label);
        QTextCharFormat address;
        address.setForeground(scheme_.onSurfaceVariant);
        setFormat(int(m.capturedStart(2)), int(m.capturedLength(2)), address);
    });
    // Code last: nothing inside it is emphasis or a link.
    apply(inlineCode, [&](const QRegularExpressionMatch &m) {
        setFormat(int(m.capturedStart(0)), int(m.capturedLength(0)), code);
    });
}

} // namespace quillon
