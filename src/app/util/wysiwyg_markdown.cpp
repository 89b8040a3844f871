#include "util/wysiwyg_markdown.h"

#include <QDir>
#include <QStringList>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "util/markdown_tree.h"

namespace quillon::wysiwyg {

namespace {

const QRegularExpression &listLineRe()
{
    static const QRegularExpression re(QStringLiteral("^\\s*([-*+]\\s|\\d+[.)]\\s)"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

bool isBlank(QStringView line)
{
    for (QChar c : line)
        if (!isTrimSpace(c))
            return false;
    return true;
}

QStringView trimmedLeftView(QStringView s)
{
    qsizetype b = 0;
    while (b < s.size() && isTrimSpace(s[b]))
        ++b;
    return s.mid(b);
}

// Whether listLineRe can match at all: a line must start with white space, a list marker or a
// digit. Most lines start with a letter or other punctuation and skip the regular expression.
bool mayStartList(QStringView line)
{
    if (line.isEmpty() || line.front().isLetter())
        return false;
    const char16_t u = line.front().unicode();
    if (u >= 0x80)
        return true;
    return u == ' ' || (u >= 0x09 && u <= 0x0D) || u == '-' || u == '*' || u == '+' || (u >= '0' && u <= '9');
}

// White space as listLineRe's \s matches it among the ASCII characters.
bool isAsciiSpace(char16_t u) { return u == ' ' || (u >= 0x09 && u <= 0x0D); }

bool isListLine(QStringView line)
{
    if (!mayStartList(line))
        return false;
    // Lines that are ASCII up to the character after their marker are told here; \s and \d
    // match beyond ASCII too, so any other character there leaves the answer to the regular
    // expression.
    const qsizetype n = line.size();
    qsizetype i = 0;
    while (i < n && isAsciiSpace(line[i].unicode()))
        ++i;
    if (i == n)
        return false;
    auto spaceAt = [&](qsizetype j) -> std::optional<bool> {
        if (j >= n)
            return false;
        if (line[j].unicode() >= 0x80)
            return std::nullopt;
        return isAsciiSpace(line[j].unicode());
    };
    const char16_t u = line[i].unicode();
    std::optional<bool> listLine;
    if (u >= 0x80) {
        listLine = std::nullopt;
    } else if (u == '-' || u == '*' || u == '+') {
        listLine = spaceAt(i + 1);
    } else if (u >= '0' && u <= '9') {
        qsizetype j = i;
        while (j < n && line[j].unicode() >= '0' && line[j].unicode() <= '9')
            ++j;
        if (j == n)
            listLine = false;
        else if (line[j].unicode() == '.' || line[j].unicode() == ')')
            listLine = spaceAt(j + 1);
        else if (line[j].unicode() < 0x80)
            listLine = false;
    } else {
        listLine = false;
    }
    return listLine ? *listLine : listLineRe().match(line).hasMatch();
}

// Whether text holds `first` followed by `second`: a search for the one character, which
// is much faster than a search for the pair.
bool containsPair(QStringView text, QChar first, QChar second)
{
    for (qsizetype i = text.indexOf(first); i >= 0 && i + 1 < text.size(); i = text.indexOf(first, i + 1))
        if (text[i + 1] == second)
            return true;
    return false;
}

// Every image pattern here starts with "![": text without it needs no regular expression.
bool mayHoldImage(QStringView text) { return containsPair(text, u'!', u'['); }

QString joinPath(const QString &dir, const QString &path)
{
    if (dir.isEmpty())
        return path;
    return dir.endsWith(QLatin1Char('/')) ? dir + path : dir + QLatin1Char('/') + path;
}

// restoreFromDoc without its last step (the trailing line feeds), so that the stretches of
// text between raw blocks can be restored one by one.
QString restoreLines(const QString &markdown)
{
    QString text;
    if (!markdown.contains(kBlankMarker)) {
        text = markdown;
    } else {
        // Line by line: a line that trims to the marker becomes empty, other lines lose it.
        text.reserve(markdown.size());
        for (qsizetype start = 0; start <= markdown.size();) {
            qsizetype end = markdown.indexOf(QLatin1Char('\n'), start);
            if (end < 0)
                end = markdown.size();
            const QStringView line = QStringView(markdown).mid(start, end - start);
            if (line.contains(kBlankMarker)) {
                qsizetype b = 0, e = line.size();
                while (b < e && isTrimSpace(line[b]))
                    ++b;
                while (e > b && isTrimSpace(line[e - 1]))
                    --e;
                if (e - b != 1 || line[b] != kBlankMarker)
                    for (QChar c : line)
                        if (c != kBlankMarker)
                            text += c;
            } else {
                text += line;
            }
            if (end < markdown.size())
                text += QLatin1Char('\n');
            start = end + 1;
        }
    }
    if (!mayHoldImage(text))
        return text;
    static const QRegularExpression imageNotAtLineEnd(QStringLiteral("(!\\[[^\\]]*\\]\\([^)\\n]+\\))(?!\\n|\\z)"));
    text.replace(imageNotAtLineEnd, QStringLiteral("\\1\n"));
    return text;
}

QString dropTrailingLineFeeds(QString text)
{
    while (text.endsWith(QStringLiteral("\n\n")))
        text.chop(1);
    return text;
}

} // namespace

bool operator==(const Block &a, const Block &b)
{
    return a.type == b.type && a.level == b.level && a.checked == b.checked && a.number == b.number &&
           a.language == b.language && a.delta == b.delta && a.toEnd == b.toEnd && a.url == b.url && a.alt == b.alt && a.spans == b.spans &&
           a.rows == b.rows && std::equal(a.children.begin(), a.children.end(), b.children.begin(), b.children.end());
}

const QRegularExpression &imgRe()
{
    static const QRegularExpression re(QStringLiteral("(!\\[[^\\]]*\\]\\()([^)\\n]+)(\\))"));
    return re;
}

bool isTrimSpace(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x09 && u <= 0x0D) || u == 0x20 || u == 0x85 || u == 0xA0 || u == 0x1680 ||
           (u >= 0x2000 && u <= 0x200A) || u == 0x2028 || u == 0x2029 || u == 0x202F || u == 0x205F ||
           u == 0x3000 || u == 0xFEFF;
}

QString trimmed(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isTrimSpace(s[b]))
        ++b;
    while (e > b && isTrimSpace(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

QString trimmedLeft(const QString &s)
{
    qsizetype b = 0;
    while (b < s.size() && isTrimSpace(s[b]))
        ++b;
    return s.mid(b);
}

QString encodeUri(const QString &text)
{
    static const QByteArray keep = QByteArrayLiteral(";,/?:@&=+$-_.!~*'()#");
    QString out;
    const QByteArray utf8 = text.toUtf8();
    for (const char ch : utf8) {
        const auto b = static_cast<unsigned char>(ch);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || keep.contains(char(b)))
            out += QLatin1Char(char(b));
        else
            out += QStringLiteral("%%1").arg(uint(b), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

std::optional<QString> decodeUriComponent(const QString &text)
{
    if (!text.contains(QLatin1Char('%')))
        return text;
    QByteArray bytes;
    const QByteArray utf8 = text.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if (utf8[i] != '%') {
            bytes += utf8[i];
            continue;
        }
        if (i + 2 >= utf8.size())
            return std::nullopt;
        bool ok = false;
        const int value = utf8.mid(i + 1, 2).toInt(&ok, 16);
        if (!ok || !std::isxdigit(static_cast<unsigned char>(utf8[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(utf8[i + 2])))
            return std::nullopt;
        bytes += char(value);
        i += 2;
    }
    const QString decoded = QString::fromUtf8(bytes);
    if (decoded.toUtf8() != bytes) // not valid UTF-8
        return std::nullopt;
    return decoded;
}

QString relToAbs(const QString &markdown, const QString &noteDir)
{
    if (!mayHoldImage(markdown))
        return markdown;
    QString out;
    qsizetype last = 0;
    auto it = imgRe().globalMatch(markdown);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(markdown).mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        // A target that is not valid percent-encoding (a bare "%") is left as it is.
        const std::optional<QString> path = decodeUriComponent(trimmed(m.captured(2)));
        if (!path || path->contains(QStringLiteral("://")) || path->startsWith(QLatin1Char('/')))
            out += m.captured(0);
        else
            out += m.captured(1) + joinPath(noteDir, *path) + m.captured(3);
    }
    out += QStringView(markdown).mid(last);
    return out;
}

QString absToRel(const QString &markdown, const QString &noteDir)
{
    if (!mayHoldImage(markdown))
        return markdown;
    const QString dir = QDir::cleanPath(noteDir);
    QString out;
    qsizetype last = 0;
    auto it = imgRe().globalMatch(markdown);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(markdown).mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        const QString target = trimmed(m.captured(2));
        const QString clean = QDir::cleanPath(target);
        if (!dir.isEmpty() && target.startsWith(QLatin1Char('/')) && clean.startsWith(dir + QLatin1Char('/')) &&
            clean.size() > dir.size() + 1)
            out += m.captured(1) + encodeUri(clean.mid(dir.size() + 1)) + m.captured(3);
        else
            out += m.captured(0);
    }
    out += QStringView(markdown).mid(last);
    return out;
}

QString normalizeForDoc(const QString &markdown)
{
    QList<QStringView> lines; // views into markdown, split at each line feed
    lines.reserve(markdown.count(QLatin1Char('\n')) + 1);
    for (qsizetype start = 0;;) {
        const qsizetype end = markdown.indexOf(QLatin1Char('\n'), start);
        if (end < 0) {
            lines.append(QStringView(markdown).mid(start));
            break;
        }
        lines.append(QStringView(markdown).mid(start, end - start));
        start = end + 1;
    }
    QString out;
    out.reserve(markdown.size() + markdown.size() / 4);
    bool inFence = false;
    const qsizetype n = lines.size();
    for (qsizetype i = 0; i < n;) {
        const QStringView line = lines[i];
        if (trimmedLeftView(line).startsWith(u"```")) {
            inFence = !inFence;
            out += line;
            out += inFence ? QLatin1String("\n") : QLatin1String("\n\n");
            ++i;
            continue;
        }
        if (inFence) {
            out += line;
            out += QLatin1Char('\n');
            ++i;
            continue;
        }
        if (isListLine(line)) {
            while (i < n && isListLine(lines[i])) {
                out += lines[i++];
                out += QLatin1Char('\n');
            }
            out += QLatin1Char('\n');
            continue;
        }
        if (trimmedLeftView(line).startsWith(QLatin1Char('|'))) {
            while (i < n && trimmedLeftView(lines[i]).startsWith(QLatin1Char('|'))) {
                out += lines[i++];
                out += QLatin1Char('\n');
            }
            out += QLatin1Char('\n');
            continue;
        }
        if (!isBlank(line)) {
            out += line;
            out += QLatin1String("\n\n");
            ++i;
            continue;
        }
        while (i < n && isBlank(lines[i]))
            ++i;
        out += kBlankMarker;
        out += QStringLiteral("\n\n");
    }
    return out;
}

QString restoreFromDoc(const QString &markdown) { return dropTrailingLineFeeds(restoreLines(markdown)); }

// ---------------------------------------------------------------------------------------------
// Decoding

namespace {

QString plainText(cmark_node *node)
{
    QString out;
    for (cmark_node *c = cmark_node_first_child(node); c; c = cmark_node_next(c)) {
        switch (cmark_node_get_type(c)) {
        case CMARK_NODE_TEXT:
        case CMARK_NODE_CODE:
        case CMARK_NODE_HTML_INLINE:
            out += GfmTree::literal(c);
            break;
        case CMARK_NODE_SOFTBREAK:
        case CMARK_NODE_LINEBREAK:
            out += QLatin1Char(' ');
            break;
        default:
            out += plainText(c);
        }
    }
    return out;
}

void appendSpan(QList<Span> &spans, Span span)
{
    if (span.text.isEmpty() && !span.image)
        return;
    if (!span.image && !spans.isEmpty()) {
        Span &last = spans.last();
        if (!last.image && last.marks == span.marks && last.link == span.link && !(span.marks & (Code | Html))) {
            last.text += span.text;
            return;
        }
    }
    spans.append(std::move(span));
}

void decodeInlines(cmark_node *parent, int marks, const QString &link, QList<Span> &spans, int &underline)
{
    for (cmark_node *c = cmark_node_first_child(parent); c; c = cmark_node_next(c)) {
        const int current = marks | (underline > 0 ? Underline : 0);
        const QByteArray ext = GfmTree::extensionType(c);
        if (ext == "strikethrough") {
            decodeInlines(c, marks | Strike, link, spans, underline);
            continue;
        }
        switch (cmark_node_get_type(c)) {
        case CMARK_NODE_TEXT:
            appendSpan(spans, Span{GfmTree::literal(c), current, link, false, {}, {}});
            break;
        case CMARK_NODE_SOFTBREAK:
            appendSpan(spans, Span{QStringLiteral(" "), current, link, false, {}, {}});
            break;
        case CMARK_NODE_LINEBREAK:
            appendSpan(spans, Span{QString(QChar(0x2028)), current, link, false, {}, {}});
            break;
        case CMARK_NODE_CODE:
            appendSpan(spans, Span{GfmTree::literal(c), current | Code, link, false, {}, {}});
            break;
        case CMARK_NODE_HTML_INLINE: {
            const QString html = GfmTree::literal(c);
            if (html == QLatin1String("<u>"))
                ++underline;
            else if (html == QLatin1String("</u>") && underline > 0)
                --underline;
            else
                appendSpan(spans, Span{html, current | Html, link, false, {}, {}});
            break;
        }
        case CMARK_NODE_EMPH:
            decodeInlines(c, marks | Italic, link, spans, underline);
            break;
        case CMARK_NODE_STRONG:
            decodeInlines(c, marks | Bold, link, spans, underline);
            break;
        case CMARK_NODE_LINK:
            decodeInlines(c, marks, QString::fromUtf8(cmark_node_get_url(c)), spans, underline);
            break;
        case CMARK_NODE_IMAGE:
            appendSpan(spans, Span{{}, current, link, true, QString::fromUtf8(cmark_node_get_url(c)), plainText(c)});
            break;
        default:
            appendSpan(spans, Span{plainText(c), current, link, false, {}, {}});
        }
    }
}

QList<Span> inlines(cmark_node *node)
{
    QList<Span> spans;
    int underline = 0;
    decodeInlines(node, 0, {}, spans, underline);
    return spans;
}

// Fenced code on input: the language is what the HTML class would carry after "language-",
// the text loses one trailing line feed.
std::optional<Block> codeBlockParser(cmark_node *node)
{
    if (cmark_node_get_type(node) != CMARK_NODE_CODE_BLOCK)
        return std::nullopt;
    Block b;
    b.type = QStringLiteral("code");
    const QString info = QString::fromUtf8(cmark_node_get_fence_info(node));
    qsizetype space = 0; // the language is the info string up to its first space or tab
    while (space < info.size() && info[space] != QLatin1Char(' ') && info[space] != QLatin1Char('\t'))
        ++space;
    b.language = info.left(space);
    b.delta = GfmTree::literal(node);
    if (b.delta.endsWith(QLatin1Char('\n')))
        b.delta.chop(1);
    return b;
}

QList<Block> decodeBlocks(cmark_node *parent);

Block decodeItem(cmark_node *item, cmark_node *list, int index)
{
    Block b;
    if (GfmTree::extensionType(item) == "tasklist") {
        b.type = QStringLiteral("todo_list");
        b.checked = cmark_gfm_extensions_get_tasklist_item_checked(item);
    } else if (cmark_node_get_list_type(list) == CMARK_ORDERED_LIST) {
        b.type = QStringLiteral("numbered_list");
        b.number = cmark_node_get_list_start(list) + index;
    } else {
        b.type = QStringLiteral("bulleted_list");
    }
    cmark_node *first = cmark_node_first_child(item);
    if (first && cmark_node_get_type(first) == CMARK_NODE_PARAGRAPH) {
        b.spans = inlines(first);
        first = cmark_node_next(first);
    }
    for (cmark_node *c = first; c; c = cmark_node_next(c))
        b.children += decodeBlocks(c);
    return b;
}

// One node of the tree as blocks (a list gives one block per item).
QList<Block> decodeNode(cmark_node *node)
{
    if (std::optional<Block> code = codeBlockParser(node))
        return {*code};
    const QByteArray ext = GfmTree::extensionType(node);
    if (ext == "table") {
        Block b;
        b.type = QStringLiteral("table");
        for (cmark_node *row = cmark_node_first_child(node); row; row = cmark_node_next(row)) {
            QList<Cell> cells;
            for (cmark_node *cell = cmark_node_first_child(row); cell; cell = cmark_node_next(cell))
                cells.append(inlines(cell));
            b.rows.append(cells);
        }
        return {b};
    }
    Block b;
    switch (cmark_node_get_type(node)) {
    case CMARK_NODE_PARAGRAPH: {
        b.spans = inlines(node);
        if (b.spans.size() == 1 && b.spans[0].image && b.spans[0].marks == 0 && b.spans[0].link.isEmpty()) {
            b.type = QStringLiteral("image");
            b.url = b.spans[0].url;
            b.alt = b.spans[0].alt;
            b.spans.clear();
        }
        return {b};
    }
    case CMARK_NODE_HEADING:
        b.type = QStringLiteral("heading");
        b.level = cmark_node_get_heading_level(node);
        b.spans = inlines(node);
        return {b};
    case CMARK_NODE_THEMATIC_BREAK:
        b.type = QStringLiteral("divider");
        return {b};
    case CMARK_NODE_BLOCK_QUOTE: {
        // Each paragraph of a quote is a quote block of its own; anything else inside a
        // quote hangs below it.
        QList<Block> out;
        for (cmark_node *c = cmark_node_first_child(node); c; c = cmark_node_next(c)) {
            if (cmark_node_get_type(c) == CMARK_NODE_PARAGRAPH) {
                Block q;
                q.type = QStringLiteral("quote");
                q.spans = inlines(c);
                out.append(q);
            } else {
                if (out.isEmpty()) {
                    Block q;
                    q.type = QStringLiteral("quote");
                    out.append(q);
                }
                out.last().children += decodeBlocks(c);
            }
        }
        if (out.isEmpty()) {
            Block q;
            q.type = QStringLiteral("quote");
            out.append(q);
        }
        return out;
    }
    case CMARK_NODE_LIST: {
        QList<Block> out;
        int index = 0;
        for (cmark_node *item = cmark_node_first_child(node); item; item = cmark_node_next(item))
            out.append(decodeItem(item, node, index++));
        return out;
    }
    default: {
        // HTML blocks and anything else: kept as written.
        b.type = QStringLiteral("raw");
        b.delta = GfmTree::literal(node);
        while (b.delta.endsWith(QLatin1Char('\n')))
            b.delta.chop(1);
        return {b};
    }
    }
}

QList<Block> decodeBlocks(cmark_node *node) { return decodeNode(node); }

// Image targets with a space (as relToAbs writes them) are no image for cmark: the parser
// sees them percent-encoded, and the decoder maps each back to the target as written.
QString protectImageTargets(const QString &text, QHash<QString, QString> &originals)
{
    if (!mayHoldImage(text))
        return text;
    QString out;
    qsizetype last = 0;
    auto it = imgRe().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString target = m.captured(2);
        if (!target.contains(QLatin1Char(' ')) || target.contains(QLatin1Char('"')) ||
            target.contains(QLatin1Char('\'')))
            continue;
        QString encoded = trimmed(target);
        encoded.replace(QLatin1Char(' '), QStringLiteral("%20"));
        originals.insert(encoded, trimmed(target));
        out += QStringView(text).mid(last, m.capturedStart(2) - last);
        out += encoded;
        last = m.capturedEnd(2);
    }
    if (last == 0)
        return text;
    out += QStringView(text).mid(last);
    return out;
}

void restoreTargets(QList<Block> &blocks, const QHash<QString, QString> &originals)
{
    if (originals.isEmpty())
        return;
    auto fix = [&](QString &url) {
        if (auto it = originals.constFind(url); it != originals.constEnd())
            url = *it;
    };
    for (Block &b : blocks) {
        fix(b.url);
        for (Span &s : b.spans)
            if (s.image)
                fix(s.url);
        for (QList<Cell> &row : b.rows)
            for (Cell &cell : row)
                for (Span &s : cell)
                    if (s.image)
                        fix(s.url);
        restoreTargets(b.children, originals);
    }
}

} // namespace

QList<Block> decode(const QString &normalized)
{
    QHash<QString, QString> originals;
    const GfmTree tree(protectImageTargets(normalized, originals));
    QList<Block> blocks;
    for (cmark_node *c = cmark_node_first_child(tree.root()); c; c = cmark_node_next(c))
        blocks += decodeNode(c);
    restoreTargets(blocks, originals);
    return blocks;
}

// ---------------------------------------------------------------------------------------------
// Encoding

namespace {

bool isAlnum(QChar c) { return c.isLetterOrNumber(); }

// Escapes what Markdown would read as syntax. lineStart: the text begins a line, where list,
// heading, quote and rule markers count.
bool escapedAnywhere(char16_t u)
{
    switch (u) {
    case '\\': case '`': case '*': case '_': case '[': case ']': case '<': case '&': case '~': case '|': case '#':
    case 0x2028:
        return true;
    default:
        return false;
    }
}

QString escapeText(QStringView text, bool lineStart, bool inTable)
{
    QString out;
    out.reserve(text.size() + 8);
    qsizetype lineBegin = lineStart ? 0 : -1; // where the current line began in out
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (lineBegin < 0) {
            // Past a line's start only the characters escapedAnywhere looks at change anything:
            // the run before the next of them goes over whole.
            qsizetype j = i;
            while (j < text.size() && !escapedAnywhere(text[j].unicode()))
                ++j;
            out += text.mid(i, j - i);
            i = j;
            if (i == text.size())
                break;
        }
        const QChar c = text[i];
        const char16_t u = c.unicode();
        if (u == 0x2028) {
            out += inTable ? QStringLiteral(" ") : QStringLiteral("\\\n");
            lineBegin = inTable ? -1 : out.size();
            continue;
        }
        // Only blanks so far on this line?
        bool atStart = false;
        bool digitsOnly = false;
        if (lineBegin >= 0) {
            atStart = true;
            bool digit = false;
            for (qsizetype j = lineBegin; j < out.size(); ++j) {
                if (out[j].isDigit())
                    digit = true;
                else if (out[j] != QLatin1Char(' ') && out[j] != QLatin1Char('\t'))
                    atStart = false;
                if (!atStart)
                    break;
            }
            digitsOnly = atStart && digit;
            atStart = atStart && !digit;
        }
        switch (u) {
        case '\\': case '`': case '*': case '_': case '[': case ']': case '<': case '&': case '~': case '|':
        case '#':
            out += QLatin1Char('\\');
            break;
        case '>': case '-': case '+': case '=':
            if (atStart)
                out += QLatin1Char('\\');
            break;
        case '.': case ')':
            if (digitsOnly)
                out += QLatin1Char('\\');
            break;
        default:
            break;
        }
        out += c;
        if (lineBegin >= 0 && !c.isDigit() && u != ' ' && u != '\t')
            lineBegin = -1;
    }
    return out;
}

QString codeSpan(const QString &text)
{
    int longest = 0, run = 0;
    for (QChar c : text) {
        run = c == QLatin1Char('`') ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    const QString fence(longest + 1, QLatin1Char('`'));
    QString inner = text;
    inner.replace(QChar(0x2028), QLatin1Char(' '));
    const bool pad = inner.startsWith(QLatin1Char('`')) || inner.endsWith(QLatin1Char('`')) ||
                     (inner.startsWith(QLatin1Char(' ')) && inner.endsWith(QLatin1Char(' ')) &&
                      !inner.trimmed().isEmpty());
    return pad ? fence + QLatin1Char(' ') + inner + QLatin1Char(' ') + fence : fence + inner + fence;
}

QString linkTarget(const QString &url)
{
    QString out;
    for (QChar c : url) {
        if (c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    if (out.contains(QLatin1Char(' ')) || out.isEmpty())
        out = QLatin1Char('<') + QString(out).replace(QLatin1Char('<'), QStringLiteral("%3C"))
                                       .replace(QLatin1Char('>'), QStringLiteral("%3E")) + QLatin1Char('>');
    return out;
}

// Inline marks open in the order bold, italic, strikethrough, underline, link, code and close
// in the reverse order; a mark stays open across runs that keep it. Code is innermost because
// nothing inside a code span is read as Markdown.
enum class Open { Bold, Italic, Strike, Underline, Link, Code };

struct OpenMark {
    Open kind;
    QString closer;
    QString link;
};

bool hasMark(const Span &s, Open kind)
{
    switch (kind) {
    case Open::Bold: return s.marks & Bold;
    case Open::Italic: return s.marks & Italic;
    case Open::Strike: return s.marks & Strike;
    case Open::Underline: return s.marks & Underline;
    case Open::Link: return !s.link.isEmpty();
    case Open::Code: return (s.marks & Code) && !s.image;
    }
    return false;
}

QString encodeInlines(const QList<Span> &spans, bool inTable)
{
    static constexpr Open kOrder[] = {Open::Bold, Open::Italic, Open::Strike, Open::Underline, Open::Link, Open::Code};
    QString out;
    QList<OpenMark> stack;
    stack.reserve(std::size(kOrder)); // never more than one of each mark
    QString pendingSpace; // white space held back so that a closing mark follows text directly
    auto closeTo = [&](qsizetype depth) {
        while (stack.size() > depth) {
            out += stack.last().closer;
            stack.removeLast();
        }
    };
    for (qsizetype i = 0; i < spans.size(); ++i) {
        const Span &s = spans[i];
        // Keep the open marks that this run also has, as long as no mark it adds comes
        // before them in the order.
        qsizetype keep = 0;
        while (keep < stack.size()) {
            const OpenMark &m = stack[keep];
            if (!hasMark(s, m.kind) || (m.kind == Open::Link && m.link != s.link) || m.kind == Open::Code)
                break;
            ++keep;
        }
        {
            // A mark the run needs that sorts before a kept one forces a reopen from there.
            for (qsizetype k = 0; k < keep; ++k) {
                bool conflict = false;
                for (Open o : kOrder) {
                    if (o == stack[k].kind)
                        break;
                    bool open = false;
                    for (qsizetype j = 0; j < keep; ++j)
                        open = open || stack[j].kind == o;
                    if (hasMark(s, o) && !open)
                        conflict = true;
                }
                if (conflict) {
                    keep = k;
                    break;
                }
            }
        }
        const bool closing = keep < stack.size();
        closeTo(keep);
        if (closing || s.image || (s.marks & Html)) {
            out += pendingSpace;
            pendingSpace.clear();
        }
        QString text = s.text;
        if (!s.image && !(s.marks & (Code | Html))) {
            // Marks open after leading white space and close before trailing white space.
            qsizetype lead = 0;
            while (lead < text.size() && (text[lead] == QLatin1Char(' ') || text[lead] == QLatin1Char('\t')))
                ++lead;
            const bool opensMarks = [&] {
                for (Open o : kOrder) {
                    bool open = false;
                    for (const OpenMark &m : stack)
                        open = open || m.kind == o;
                    if (hasMark(s, o) && !open)
                        return true;
                }
                return false;
            }();
            if (opensMarks && lead > 0) {
                out += pendingSpace + text.left(lead);
                pendingSpace.clear();
                text = text.mid(lead);
            }
        }
        out += pendingSpace;
        pendingSpace.clear();
        // Open what is missing, in order.
        bool boldOpening = false;
        for (Open o : kOrder) {
            bool open = false;
            for (const OpenMark &m : stack)
                open = open || m.kind == o;
            if (!hasMark(s, o) || open)
                continue;
            switch (o) {
            case Open::Bold:
                out += QStringLiteral("**");
                stack.append({o, QStringLiteral("**"), {}});
                boldOpening = true;
                break;
            case Open::Italic: {
                // "_" does not work inside a word; "*" does.
                const QChar before = out.isEmpty() ? QChar() : out.back();
                qsizetype end = i;
                while (end < spans.size() && hasMark(spans[end], Open::Italic))
                    ++end;
                const QChar after = end < spans.size() && !spans[end].text.isEmpty() ? spans[end].text.front() : QChar();
                const bool intraword = isAlnum(before) || isAlnum(after) || boldOpening;
                const QString d = intraword ? QStringLiteral("*") : QStringLiteral("_");
                out += d;
                stack.append({o, d, {}});
                break;
            }
            case Open::Strike:
                out += QStringLiteral("~~");
                stack.append({o, QStringLiteral("~~"), {}});
                break;
            case Open::Underline:
                out += QStringLiteral("<u>");
                stack.append({o, QStringLiteral("</u>"), {}});
                break;
            case Open::Link:
                out += QLatin1Char('[');
                stack.append({o, QStringLiteral("](") + linkTarget(s.link) + QLatin1Char(')'), s.link});
                break;
            case Open::Code:
                break; // written whole below
            }
        }
        if (s.image) {
            out += QStringLiteral("![") + s.alt + QStringLiteral("](") + s.url + QLatin1Char(')');
        } else if (s.marks & Html) {
            out += text;
        } else if (s.marks & Code) {
            out += codeSpan(text);
        } else {
            qsizetype trail = text.size();
            while (trail > 0 && (text[trail - 1] == QLatin1Char(' ') || text[trail - 1] == QLatin1Char('\t')))
                --trail;
            const bool lineStart = out.isEmpty() || out.endsWith(QLatin1Char('\n'));
            out += escapeText(QStringView(text).left(trail), lineStart, inTable);
            pendingSpace = text.mid(trail);
        }
    }
    closeTo(0);
    out += pendingSpace;
    return out;
}

QString indentLines(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &l : lines)
        if (!l.isEmpty())
            l.prepend(QLatin1Char('\t'));
    return lines.join(QLatin1Char('\n'));
}

QString encodeBlock(const Block &b, bool last);

QString encodeChildren(const Block &b)
{
    if (b.children.isEmpty())
        return {};
    QString inner;
    for (qsizetype i = 0; i < b.children.size(); ++i)
        inner += encodeBlock(b.children[i], false);
    return indentLines(inner);
}

QString encodeBlock(const Block &b, bool last)
{
    const QString follow = last ? QString() : QStringLiteral("\n");
    if (b.type == QLatin1String("heading"))
        return QString(std::clamp(b.level, 1, 6), QLatin1Char('#')) + QLatin1Char(' ') + encodeInlines(b.spans, false) + follow;
    if (b.type == QLatin1String("bulleted_list"))
        return QStringLiteral("* ") + encodeInlines(b.spans, false) + QLatin1Char('\n') + encodeChildren(b);
    if (b.type == QLatin1String("numbered_list"))
        return QString::number(b.number) + QStringLiteral(". ") + encodeInlines(b.spans, false) + QLatin1Char('\n') +
               encodeChildren(b);
    if (b.type == QLatin1String("todo_list"))
        return (b.checked ? QStringLiteral("- [x] ") : QStringLiteral("- [ ] ")) + encodeInlines(b.spans, false) +
               QLatin1Char('\n') + encodeChildren(b);
    if (b.type == QLatin1String("quote"))
        return QStringLiteral("> ") + encodeInlines(b.spans, false) + QLatin1Char('\n') + encodeChildren(b);
    if (b.type == QLatin1String("code"))
        return QStringLiteral("```") + b.language + QLatin1Char('\n') + b.delta + QStringLiteral("\n```") + follow;
    if (b.type == QLatin1String("image"))
        return QStringLiteral("![") + b.alt + QStringLiteral("](") + b.url + QLatin1Char(')') + follow;
    if (b.type == QLatin1String("divider"))
        return QStringLiteral("---\n");
    if (b.type == QLatin1String("raw"))
        return b.delta + QLatin1Char('\n');
    if (b.type == QLatin1String("table")) {
        QString out;
        for (qsizetype r = 0; r < b.rows.size(); ++r) {
            for (const Cell &cell : b.rows[r]) {
                const QString text = encodeInlines(cell, true);
                out += text.isEmpty() ? QStringLiteral("| ") : QLatin1Char('|') + text;
            }
            out += QStringLiteral("|\n");
            if (r == 0) {
                for (qsizetype c = 0; c < b.rows[0].size(); ++c)
                    out += QStringLiteral("|-");
                out += QStringLiteral("|\n");
            }
        }
        return out;
    }
    // paragraph
    return encodeInlines(b.spans, false) + QLatin1Char('\n') + encodeChildren(b);
}

} // namespace

} // namespace quillon::wysiwyg

namespace quillon::wysiwyg {

QString encode(const QList<Block> &blocks)
{
    QString out;
    for (qsizetype i = 0; i < blocks.size(); ++i)
        out += encodeBlock(blocks[i], i + 1 == blocks.size());
    return out;
}

} // namespace quillon::wysiwyg

namespace quillon::wysiwyg {

namespace {

struct Line {
    QStringView text; // into the note's text, without its line end
};

// Lines as cmark counts them (any of the three line ends). The lines view `text`, which must
// outlive them.
QList<Line> splitLines(const QString &text)
{
    QList<Line> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            lines.append(Line{QStringView(text).mid(start, i - start)});
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    lines.append(Line{QStringView(text).mid(start)});
    return lines;
}

// Lines from..to as the note has them, with the line ends between them: the lines view one
// text, so this is the stretch of it from the first line's start to the last line's end.
QString joinLines(const QList<Line> &lines, qsizetype from, qsizetype to)
{
    const QStringView last = lines[to].text;
    return QStringView(lines[from].text.data(), last.data() + last.size()).toString();
}

bool isListBlock(const Block &b)
{
    return b.type == QLatin1String("bulleted_list") || b.type == QLatin1String("numbered_list") ||
           b.type == QLatin1String("todo_list");
}

// Whether the fence opened at line `from` has no closing line after it.
bool unclosedFence(const QList<Line> &lines, qsizetype from, char fenceChar, int fenceLength)
{
    const QString closer(fenceLength, QLatin1Char(fenceChar));
    for (qsizetype i = from + 1; i < lines.size(); ++i) {
        const QStringView t = lines[i].text.trimmed();
        if (t.startsWith(closer) && t.count(QLatin1Char(fenceChar)) == t.size())
            return false;
    }
    return true;
}

bool containsRaw(const QList<Block> &blocks)
{
    for (const Block &b : blocks)
        if (b.type == QLatin1String("raw") || containsRaw(b.children))
            return true;
    return false;
}

// Texts that cmark reads alike, told without parsing them: equal, or one of them has one line
// feed more at its very end (cmark ends the last line with a line feed when it has none). Most
// blocks a round trip does not change are settled this way, without two parses.
bool readAlike(const QString &a, const QString &b)
{
    if (a.size() == b.size())
        return a == b;
    const QString &longer = a.size() > b.size() ? a : b;
    const QString &shorter = a.size() > b.size() ? b : a;
    return longer.size() == shorter.size() + 1 && longer.endsWith(QLatin1Char('\n')) &&
           !shorter.endsWith(QLatin1Char('\r')) && longer.startsWith(shorter);
}

Block blankParagraph()
{
    // Made once: copies share its strings and lists.
    static const Block blank = [] {
        Block b;
        b.spans.append(Span{QString(kBlankMarker), 0, {}, false, {}, {}});
        return b;
    }();
    return blank;
}

Block rawBlock(const QString &text)
{
    Block b;
    b.type = QStringLiteral("raw");
    b.delta = text;
    return b;
}

} // namespace

namespace {

// Runs of white space outside <pre> become one space, or none next to a tag.
QByteArray comparable(const QByteArray &html)
{
    const qsizetype n = html.size();
    const char *h = html.constData();
    auto isSpace = [](char c) { return c == ' ' || c == '\n' || c == '\t'; };
    // Bytes that end a run of plain bytes: white space and the start of a tag.
    static constexpr auto kStops = [] {
        std::array<bool, 256> stops{};
        stops[' '] = stops['\n'] = stops['\t'] = stops['<'] = true;
        return stops;
    }();
    // The result is never longer than the HTML: bytes are copied or a run of white space
    // becomes at most one space. It is written through a pointer and cut to size at the end.
    QByteArray out(n, Qt::Uninitialized);
    char *const begin = out.data();
    char *o = begin;
    qsizetype i = 0;
    while (i < n) {
        if (h[i] == '<' && QByteArrayView(h + i, n - i).startsWith("<pre")) {
            // Preformatted text keeps every byte up to and including its closing tag.
            const qsizetype end = html.indexOf("</pre>", i);
            const qsizetype stop = end < 0 ? n : end + 6;
            std::memcpy(o, h + i, size_t(stop - i));
            o += stop - i;
            i = stop;
            continue;
        }
        if (isSpace(h[i])) {
            while (i < n && isSpace(h[i]))
                ++i;
            const bool afterTag = o == begin || o[-1] == '>';
            const bool beforeTag = i >= n || h[i] == '<';
            if (!afterTag && !beforeTag)
                *o++ = ' ';
            continue;
        }
        // A run of plain bytes up to the next space or tag goes over whole.
        qsizetype j = i + 1;
        while (j < n && !kStops[static_cast<unsigned char>(h[j])])
            ++j;
        std::memcpy(o, h + i, size_t(j - i));
        o += j - i;
        i = j;
    }
    out.truncate(o - begin);
    return out;
}

} // namespace

QByteArray comparableHtml(const QString &markdown) { return comparable(GfmTree::toHtml(markdown)); }

namespace {

// Many small texts parsed at once: each text's top-level nodes as a parse of that text alone
// gives them. The texts are joined with a blank line between them, and the join is refused
// (none) wherever it could change how one of them reads: a node that runs from one text into
// the next, a text without nodes of its own, a carriage return (a line end to cmark that the
// line count here does not see), or a "]:" that could define a reference for the others.
class TreeOfTexts {
public:
    static std::optional<TreeOfTexts> parse(const QStringList &texts)
    {
        QString joined;
        QList<qsizetype> firstLine; // 1-based, as cmark counts; one more entry past the end
        qsizetype line = 1;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const QString &t = texts[i];
            if (t.contains(QLatin1Char('\r')) || containsPair(t, u']', u':'))
                return std::nullopt;
            firstLine.append(line);
            joined += t;
            line += t.count(QLatin1Char('\n'));
            if (!t.endsWith(QLatin1Char('\n'))) {
                joined += QLatin1Char('\n');
                ++line;
            }
            if (i + 1 < texts.size()) {
                joined += QLatin1Char('\n');
                ++line;
            }
        }
        firstLine.append(line);
        TreeOfTexts out;
        out.tree_ = std::make_unique<GfmTree>(joined, true);
        out.nodes_.resize(texts.size());
        qsizetype region = 0;
        for (cmark_node *c = cmark_node_first_child(out.tree_->root()); c; c = cmark_node_next(c)) {
            const qsizetype start = cmark_node_get_start_line(c);
            qsizetype end = std::max<qsizetype>(cmark_node_get_end_line(c), start);
            if (cmark_node_get_type(c) == CMARK_NODE_HTML_BLOCK) {
                // cmark's end line of an HTML block is not reliable; its text is all its lines.
                const QString literal = GfmTree::literal(c);
                end = start + std::max<qsizetype>(literal.count(QLatin1Char('\n')) - (literal.endsWith(QLatin1Char('\n')) ? 1 : 0), 0);
            }
            while (region + 1 < texts.size() && start >= firstLine[region + 1])
                ++region;
            if (start < firstLine[region] || end >= firstLine[region + 1])
                return std::nullopt;
            out.nodes_[region].append(c);
        }
        for (const QList<cmark_node *> &nodes : out.nodes_)
            if (nodes.isEmpty())
                return std::nullopt;
        return out;
    }

    const QList<cmark_node *> &nodes(qsizetype i) const { return nodes_[i]; }

    // The i-th text's HTML as comparableHtml gives it.
    QByteArray comparableHtml(qsizetype i) const
    {
        QByteArray html;
        for (cmark_node *node : nodes_[i])
            html += tree_->html(node);
        return comparable(html);
    }

private:
    std::unique_ptr<GfmTree> tree_;
    QList<QList<cmark_node *>> nodes_;
};

} // namespace

NoteBlocks noteBlocksFromMarkdown(const QString &markdown, const QString &noteDir)
{
    const QList<Line> lines = splitLines(markdown);
    const qsizetype n = lines.size();

    enum class Kind { Blank, Raw, Markdown };
    struct Unit {
        Kind kind;
        qsizetype from, to;         // line indices, inclusive
        cmark_node *node = nullptr; // the note's node when the lines are exactly its own
    };
    QList<Unit> units;
    qsizetype toEndUnit = -1;
    auto addGap = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i <= to;) {
            const bool blank = isBlank(lines[i].text);
            qsizetype j = i;
            while (j + 1 <= to && isBlank(lines[j + 1].text) == blank)
                ++j;
            units.append({blank ? Kind::Blank : Kind::Raw, i, j});
            i = j + 1;
        }
    };
    // The note's own tree: its top-level nodes cut the note into blocks, and its HTML is what
    // the whole round trip must render.
    auto tree = std::make_unique<const GfmTree>(markdown, true);
    {
        qsizetype next = 0;
        for (cmark_node *c = cmark_node_first_child(tree->root()); c; c = cmark_node_next(c)) {
            qsizetype from = std::max<qsizetype>(cmark_node_get_start_line(c) - 1, next);
            qsizetype end = cmark_node_get_end_line(c) - 1;
            if (cmark_node_get_type(c) == CMARK_NODE_HTML_BLOCK) {
                // cmark's end line of an HTML block is not reliable; its text is all its lines.
                const QString literal = GfmTree::literal(c);
                end = from + std::max<qsizetype>(literal.count(QLatin1Char('\n')) - (literal.endsWith(QLatin1Char('\n')) ? 1 : 0), 0);
            }
            qsizetype to = std::min<qsizetype>(std::max<qsizetype>(end, from), n - 1);
            if (from > n - 1)
                break;
            int fenceLength = 0, fenceOffset = 0;
            char fenceChar = 0;
            const bool fenced = cmark_node_get_type(c) == CMARK_NODE_CODE_BLOCK &&
                                cmark_node_get_fenced(c, &fenceLength, &fenceOffset, &fenceChar) && fenceLength > 0;
            if (fenced && !cmark_node_next(c) && unclosedFence(lines, from, fenceChar, fenceLength)) {
                // A fence left open runs to the end, blank lines included: kept as written.
                addGap(next, from - 1);
                units.append({Kind::Raw, from, n - 1});
                next = n;
                toEndUnit = units.size() - 1;
                break;
            }
            while (to > from && isBlank(lines[to].text))
                --to;
            addGap(next, from - 1);
            const bool ownLines = from == cmark_node_get_start_line(c) - 1 && end <= n - 1 &&
                                  cmark_node_get_type(c) != CMARK_NODE_HTML_BLOCK;
            units.append({Kind::Markdown, from, to, ownLines ? c : nullptr});
            next = to + 1;
        }
        if (next <= n - 1)
            addGap(next, n - 1);
    }

    // Reference definitions live between blocks; every block is read with them in reach. A
    // fence left open at the end is no definition: read after each block, it made every block's
    // round trip differ, and the whole note stayed as written.
    QString definitions;
    for (qsizetype k = 0; k < units.size(); ++k)
        if (units[k].kind == Kind::Raw && k != toEndUnit)
            definitions += QStringLiteral("\n\n") + joinLines(lines, units[k].from, units[k].to);

    // Definitions inside a block (a paragraph that starts with some) reach every other block.
    const bool referencesPossible = !definitions.isEmpty() || containsPair(markdown, u']', u':');

    QList<std::optional<QList<Block>>> decodedUnits(units.size());
    // Each block of the note on its own: taken apart when its round trip renders the same.
    // Without definitions the small texts this needs (decoding, the two sides of the HTML
    // comparison) are parsed together, one parse per step, as long as they stay apart.
    const bool together = !referencesPossible;
    struct Work {
        qsizetype k;
        QString text;
        bool inTree = false;
        QString normalized;                   // the text after relToAbs and normalizeForDoc
        QString decoderText;                  // that with image targets cmark would refuse encoded
        QHash<QString, QString> originals;    // those targets as written
        QList<Block> decoded;
        QString encoded; // encode(decoded)
        QString back;
    };
    QList<Work> work;
    work.reserve(units.size());
    for (qsizetype k = 0; k < units.size(); ++k) {
        const Unit &u = units[k];
        if (u.kind != Kind::Markdown)
            continue;
        Work w{k, joinLines(lines, u.from, u.to)};
        w.normalized = normalizeForDoc(relToAbs(w.text, noteDir));
        w.decoderText = protectImageTargets(w.normalized, w.originals);
        // A block that the rewrites leave as it is (but for the blank line after it) reads alone
        // as its node reads in the note's tree, as long as no reference definition anywhere
        // could resolve differently: its node is decoded and rendered without another parse.
        w.inTree = u.node && !referencesPossible && w.originals.isEmpty() && w.normalized.size() == w.text.size() + 2 &&
                   w.normalized.endsWith(QStringLiteral("\n\n")) && w.normalized.startsWith(w.text);
        if (w.inTree)
            w.decoded = decodeNode(u.node);
        work.append(std::move(w));
    }
    // Decoding what the note's tree cannot give.
    {
        QList<qsizetype> pending;
        QStringList texts;
        for (qsizetype i = 0; i < work.size(); ++i)
            if (!work[i].inTree) {
                pending.append(i);
                texts.append(work[i].decoderText);
            }
        const std::optional<TreeOfTexts> batch =
            together && !texts.isEmpty() ? TreeOfTexts::parse(texts) : std::nullopt;
        for (qsizetype j = 0; j < pending.size(); ++j) {
            Work &w = work[pending[j]];
            if (batch) {
                for (cmark_node *node : batch->nodes(j))
                    w.decoded += decodeNode(node);
                restoreTargets(w.decoded, w.originals);
            } else {
                w.decoded = decode(w.normalized + definitions);
            }
        }
    }
    // What the decoded blocks write back; where it is not the note's own text, both are
    // rendered and compared.
    QList<qsizetype> compare;
    for (qsizetype i = 0; i < work.size(); ++i) {
        Work &w = work[i];
        // Raw HTML is kept whole: taken apart line by line it would still render alike but
        // lose its own spacing.
        if (w.decoded.isEmpty() || containsRaw(w.decoded))
            continue;
        w.encoded = encode(w.decoded);
        w.back = absToRel(restoreFromDoc(w.encoded), noteDir);
        const bool same = definitions.isEmpty() ? readAlike(w.text, w.back) : w.text == w.back;
        if (same)
            decodedUnits[w.k] = std::move(w.decoded);
        else
            compare.append(i);
    }
    {
        // The texts of the comparisons: first the originals not taken from the note's tree,
        // then every written text.
        QStringList texts;
        QList<qsizetype> original(work.size(), -1);
        for (qsizetype i : compare)
            if (!work[i].inTree) {
                original[i] = texts.size();
                texts.append(work[i].text);
            }
        const qsizetype backs = texts.size();
        for (qsizetype i : compare)
            texts.append(work[i].back);
        const std::optional<TreeOfTexts> batch =
            together && !texts.isEmpty() ? TreeOfTexts::parse(texts) : std::nullopt;
        for (qsizetype j = 0; j < compare.size(); ++j) {
            Work &w = work[compare[j]];
            QByteArray before, after;
            if (w.inTree)
                before = comparable(tree->html(units[w.k].node));
            else if (batch)
                before = batch->comparableHtml(original[compare[j]]);
            else
                before = comparableHtml(w.text + definitions);
            after = batch ? batch->comparableHtml(backs + j) : comparableHtml(w.back + definitions);
            if (before == after)
                decodedUnits[w.k] = std::move(w.decoded);
        }
    }
    // Two lists in a row (told apart in the note by their markers) would melt into one when
    // both are written with the same marker: both stay as written.
    qsizetype lastList = -1;
    for (qsizetype k = 0; k < units.size(); ++k) {
        if (units[k].kind == Kind::Blank)
            continue;
        const bool startsList = decodedUnits[k] && isListBlock(decodedUnits[k]->first());
        // Only lists written with the same marker melt: "* ", "1. " and "- [ ] " stay apart.
        if (startsList && lastList >= 0 && decodedUnits[lastList]->last().type == decodedUnits[k]->first().type) {
            decodedUnits[lastList].reset();
            decodedUnits[k].reset();
        }
        lastList = decodedUnits[k] && isListBlock(decodedUnits[k]->last()) ? k : -1;
    }
    // Moves the decoded blocks out: a second assembly happens only after every unit was reset.
    auto assemble = [&] {
        QList<Block> blocks;
        blocks.reserve(units.size() * 2);
        for (qsizetype k = 0; k < units.size(); ++k) {
            const Unit &u = units[k];
            if (u.kind == Kind::Blank) {
                blocks.append(blankParagraph());
            } else if (decodedUnits[k]) {
                for (Block &b : *decodedUnits[k])
                    blocks.append(std::move(b));
            } else {
                blocks.append(rawBlock(joinLines(lines, u.from, u.to)));
                blocks.last().toEnd = k == toEndUnit;
            }
        }
        return blocks;
    };
    // What markdownFromBlocks writes for the assembled blocks, from each unit's text as its
    // comparison wrote it (the blocks are not encoded a second time). Inside a unit every
    // block but the last was written as one followed by more; the last gets the line feed that
    // only the note's very last block goes without.
    QString written;
    {
        QList<const QString *> encodedOf(units.size(), nullptr);
        QList<bool> endsWithFollow(units.size(), false);
        for (const Work &w : work) {
            if (!decodedUnits[w.k])
                continue;
            encodedOf[w.k] = &w.encoded;
            const QString &type = decodedUnits[w.k]->last().type;
            endsWithFollow[w.k] = type == QLatin1String("heading") || type == QLatin1String("code") ||
                                  type == QLatin1String("image");
        }
        const QString blank = encode({blankParagraph()});
        QString run;
        auto flush = [&] {
            written += absToRel(restoreLines(run), noteDir);
            run.clear();
        };
        bool toEnd = false;
        for (qsizetype k = 0; k < units.size() && !toEnd; ++k) {
            if (units[k].kind == Kind::Blank) {
                run += blank;
            } else if (decodedUnits[k]) {
                run += *encodedOf[k];
                if (endsWithFollow[k] && k + 1 < units.size())
                    run += QLatin1Char('\n');
            } else {
                if (!run.isEmpty())
                    flush();
                written += joinLines(lines, units[k].from, units[k].to);
                toEnd = k == toEndUnit && k + 1 == units.size();
                if (!toEnd)
                    written += QLatin1Char('\n');
            }
        }
        if (!run.isEmpty())
            flush();
        if (!toEnd)
            written = dropTrailingLineFeeds(written);
    }
    // The whole note must still render the same; where blocks interact in a way the checks
    // above did not foresee, every block stays as written. The note's HTML is taken now and
    // its tree freed here, before the check parses the written text and before the blocks are
    // assembled, so the trees never take memory at once (memory a conversion touches beyond
    // what the last one left is paid again in page faults; freeing the tree on the check's
    // thread instead made both threads wait on the allocator). The per-block work is freed
    // before the blocks are assembled for the same reason.
    NoteBlocks out;
    if (!readAlike(markdown, written)) {
        out.check = [noteHtml = comparable(tree->html()), written = std::move(written)] {
            return noteHtml == comparableHtml(written);
        };
        // Every unit as the note has it: what assemble() gives once no unit is decoded.
        out.asWritten = [markdown, units, toEndUnit] {
            const QList<Line> lines = splitLines(markdown);
            QList<Block> blocks;
            blocks.reserve(units.size());
            for (qsizetype k = 0; k < units.size(); ++k) {
                if (units[k].kind == Kind::Blank) {
                    blocks.append(blankParagraph());
                } else {
                    blocks.append(rawBlock(joinLines(lines, units[k].from, units[k].to)));
                    blocks.last().toEnd = k == toEndUnit;
                }
            }
            return blocks;
        };
    }
    tree.reset();
    work = {};
    out.blocks = assemble();
    return out;
}

QList<Block> blocksFromMarkdown(const QString &markdown, const QString &noteDir)
{
    NoteBlocks note = noteBlocksFromMarkdown(markdown, noteDir);
    if (!note.check || note.check())
        return std::move(note.blocks);
    return note.asWritten();
}

QString markdownFromBlocks(const QList<Block> &blocks, const QString &noteDir)
{
    QString out;
    QList<Block> run;
    qsizetype runStart = 0;
    auto flush = [&](qsizetype end) {
        QString text;
        for (qsizetype i = 0; i < run.size(); ++i)
            text += encodeBlock(run[i], runStart + i + 1 == end && end == blocks.size());
        out += absToRel(restoreLines(text), noteDir);
        run.clear();
    };
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (blocks[i].type == QLatin1String("raw")) {
            if (!run.isEmpty())
                flush(i);
            if (blocks[i].toEnd && i + 1 == blocks.size())
                return out + blocks[i].delta; // its bytes run to the end of the text
            out += blocks[i].delta + QLatin1Char('\n');
            runStart = i + 1;
        } else {
            if (run.isEmpty())
                runStart = i;
            run.append(blocks[i]);
        }
    }
    if (!run.isEmpty())
        flush(blocks.size());
    return dropTrailingLineFeeds(out);
}

} // namespace quillon::wysiwyg
