#include "data/note_text.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringDecoder>

#include "util/errors.h"

#include <optional>

namespace quillon::notetext {

namespace {

// Cuts s to at most n UTF-16 units without leaving a lone high surrogate at the end.
QString cut(const QString &s, qsizetype n)
{
    if (s.size() <= n)
        return s;
    if (n > 0 && QChar::isHighSurrogate(s.at(n - 1).unicode()))
        --n;
    return s.left(n);
}

QStringList lines(const QString &text) { return text.split(QLatin1Char('\n')); }

} // namespace

bool isWhite(char16_t c)
{
    return (c >= 9 && c <= 13) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000 || c == 0xFEFF;
}

QString trimStart(const QString &s)
{
    qsizetype i = 0;
    while (i < s.size() && isWhite(s.at(i).unicode()))
        ++i;
    return s.mid(i);
}

QString trim(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isWhite(s.at(b).unicode()))
        ++b;
    while (e > b && isWhite(s.at(e - 1).unicode()))
        --e;
    return s.mid(b, e - b);
}

namespace {

// The line starting at `from` (without its "\n") and where the next one starts.
QString lineAt(const QString &s, qsizetype from, qsizetype *next)
{
    qsizetype nl = s.indexOf(QLatin1Char('\n'), from);
    if (nl < 0)
        nl = s.size();
    *next = nl + 1;
    return s.mid(from, nl - from);
}

QString unquote(QString v)
{
    v = trim(v);
    if (v.size() >= 2 && ((v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"'))) ||
                          (v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\''))))) {
        const QChar q = v.at(0);
        v = v.mid(1, v.size() - 2);
        if (q == QLatin1Char('"'))
            v.replace(QStringLiteral("\\\""), QStringLiteral("\""));
        else
            v.replace(QStringLiteral("''"), QStringLiteral("'"));
    }
    return v;
}

// A YAML front-matter block ("---" line, fields, "---" or "..." line) at the start of s: its
// `title:` value (maybe empty) and where the text after the block starts; none when s does
// not begin with a closed block.
std::optional<std::pair<QString, qsizetype>> frontMatter(const QString &s)
{
    qsizetype pos = 0;
    if (trim(lineAt(s, 0, &pos)) != QStringLiteral("---") || !s.startsWith(QStringLiteral("---")))
        return std::nullopt;
    static const QRegularExpression titleField(QStringLiteral("^[Tt]itle\\s*:(.*)$"));
    QString title;
    while (pos < s.size()) {
        qsizetype next = 0;
        const QString line = lineAt(s, pos, &next);
        const QString t = trim(line);
        if (t == QStringLiteral("---") || t == QStringLiteral("..."))
            return std::make_pair(title, next);
        if (title.isEmpty()) {
            const auto m = titleField.match(line);
            if (m.hasMatch()) {
                const QString v = unquote(m.captured(1));
                // Block scalars ("|", ">") and empty values give no title.
                if (!v.startsWith(QLatin1Char('|')) && !v.startsWith(QLatin1Char('>')))
                    title = v;
            }
        }
        pos = next;
    }
    return std::nullopt;
}

// Removes leading blank space and HTML comments ("<!-- … -->"); an unclosed comment is kept.
QString skipComments(QString s)
{
    for (;;) {
        s = trimStart(s);
        if (!s.startsWith(QStringLiteral("<!--")))
            return s;
        const qsizetype end = s.indexOf(QStringLiteral("-->"), 4);
        if (end < 0)
            return s;
        s = s.mid(end + 3);
    }
}

// When the whole line is images and links (badges included), their texts joined by " "
// (maybe ""); none otherwise.
std::optional<QString> linkTexts(const QString &line)
{
    static const QRegularExpression token(
        QStringLiteral("\\G\\s*(?:\\[!\\[([^\\]]*)\\]\\([^)]*\\)\\]\\([^)]*\\)|!?\\[([^\\]]*)\\]\\([^)]*\\))"));
    QStringList texts;
    qsizetype pos = 0;
    bool any = false;
    for (;;) {
        const auto m = token.match(line, pos);
        if (!m.hasMatch() || m.capturedLength() == 0)
            break;
        any = true;
        const QString t = trim(m.captured(1).isNull() ? m.captured(2) : m.captured(1));
        if (!t.isEmpty())
            texts << t;
        pos = m.capturedEnd();
    }
    if (!any || !trim(line.mid(pos)).isEmpty())
        return std::nullopt;
    return texts.join(QLatin1Char(' '));
}

QString stripHeading(const QString &line)
{
    qsizetype i = 0;
    if (!line.startsWith(QLatin1Char('#')))
        return line;
    while (i < line.size() && line.at(i) == QLatin1Char('#'))
        ++i;
    while (i < line.size() && isWhite(line.at(i).unicode()))
        ++i;
    return line.mid(i);
}

} // namespace

QString firstLine(const QString &text)
{
    QString s = trimStart(text);
    // Front matter as Obsidian, Jekyll and Hugo notes carry it: its title wins, else the
    // text after the block is what the note begins with. The file itself is never changed.
    if (const auto fm = frontMatter(s)) {
        if (!trim(fm->first).isEmpty())
            return cut(trim(fm->first), 200);
        s = s.mid(fm->second);
    }
    s = skipComments(s);
    // A first line that is only a picture or a link stands for its text; one whose links
    // have no text at all gives way to the next line (a few at most).
    for (int guard = 0; guard < 8; ++guard) {
        qsizetype next = 0;
        const QString line = trim(stripHeading(lineAt(s, 0, &next)));
        const auto texts = linkTexts(line);
        if (!texts)
            return cut(line, 200);
        if (!texts->isEmpty())
            return cut(trim(*texts), 200);
        if (next >= s.size())
            return {};
        s = skipComments(s.mid(next));
    }
    return {};
}

QString titleFor(const QString &line) { return line.isEmpty() ? QStringLiteral("Untitled") : line; }

QString slugForFile(const QString &text)
{
    const QString lower = text.toLower();
    QString out;
    for (char32_t cp : lower.toUcs4()) {
        if ((cp >= U'a' && cp <= U'z') || (cp >= U'0' && cp <= U'9') || (cp >= 0x430 && cp <= 0x44F) || cp == 0x451)
            out.append(QChar(char16_t(cp)));
        else if (cp == U' ' || cp == U'-' || cp == U'_')
            out.append(QLatin1Char('-'));
        if (out.size() >= 16)
            break;
    }
    QString collapsed;
    for (QChar c : out) {
        if (c == QLatin1Char('-') && collapsed.endsWith(QLatin1Char('-')))
            continue;
        collapsed.append(c);
    }
    if (collapsed.startsWith(QLatin1Char('-')))
        collapsed.remove(0, 1);
    if (collapsed.endsWith(QLatin1Char('-')))
        collapsed.chop(1);
    return collapsed.isEmpty() ? QStringLiteral("note") : collapsed;
}

QString stamp(int64_t ms)
{
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    const QDate d = t.date();
    return QStringLiteral("%1%2%3_%4%5")
        .arg(d.year())
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'))
        .arg(t.time().hour(), 2, 10, QLatin1Char('0'))
        .arg(t.time().minute(), 2, 10, QLatin1Char('0'));
}

std::vector<Toggle> detectToggles(const QString &oldText, const QString &newText)
{
    static const QString open = QStringLiteral("- [ ]");
    static const QString done = QStringLiteral("- [x]");
    const QStringList oldLines = lines(oldText);
    const QStringList newLines = lines(newText);
    std::vector<Toggle> out;
    for (qsizetype j = 0; j < newLines.size() && out.size() < 5; ++j) {
        const QString now = trimStart(newLines[j]);
        const QString before = j < oldLines.size() ? trimStart(oldLines[j]) : QString();
        QString action;
        if (before.startsWith(open) && now.startsWith(done))
            action = QStringLiteral("check");
        else if (before.startsWith(done) && now.startsWith(open))
            action = QStringLiteral("uncheck");
        if (!action.isEmpty())
            out.push_back({action, trim(now.mid(5))});
    }
    return out;
}

QString editSnippet(const QString &oldText, const QString &newText)
{
    const QStringList oldLines = lines(oldText);
    const QStringList newLines = lines(newText);
    for (qsizetype k = 0; k < newLines.size(); ++k) {
        const QString before = k < oldLines.size() ? oldLines[k] : QString();
        if (newLines[k] != before) {
            const QString s = trim(newLines[k]);
            return s.size() > 80 ? cut(s, 80) + QStringLiteral("…") : s;
        }
    }
    return {};
}

QString decodeUtf8(const QByteArray &bytes, const QString &what)
{
    // An initial byte-order mark is kept as U+FEFF so a save writes the file back unchanged.
    QStringDecoder dec(QStringDecoder::Utf8,
                       QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString s = dec.decode(bytes);
    if (dec.hasError())
        throw Error(what + QStringLiteral(" is not valid UTF-8 text"));
    return s;
}

} // namespace quillon::notetext
