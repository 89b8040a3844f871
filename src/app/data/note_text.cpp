#include "data/note_text.h"

#include <QDateTime>
#include <QStringDecoder>

#include "util/errors.h"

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

QString firstLine(const QString &text)
{
    QString s = trimStart(text);
    const qsizetype nl = s.indexOf(QLatin1Char('\n'));
    if (nl >= 0)
        s.truncate(nl);
    qsizetype i = 0;
    if (i < s.size() && s.at(0) == QLatin1Char('#')) {
        while (i < s.size() && s.at(i) == QLatin1Char('#'))
            ++i;
        while (i < s.size() && isWhite(s.at(i).unicode()))
            ++i;
        s = s.mid(i);
    }
    return cut(trim(s), 200);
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
