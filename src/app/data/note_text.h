#pragma once
// Pure text rules of note files: the first line and title, file-name slugs and stamps, and
// what a save changed (ticked task items, the first edited line). No file or database access.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace quillon::notetext {

// White space for trimming note text: characters 9-13, space, U+0085, U+00A0, U+1680,
// U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000 and U+FEFF.
bool isWhite(char16_t c);
QString trimStart(const QString &s);
QString trim(const QString &s);

// The first non-blank line without a leading "#…" heading marker, trimmed, at most 200
// UTF-16 units (never ending in half of a surrogate pair).
QString firstLine(const QString &text);
// The first line, or "Untitled" when it is empty.
QString titleFor(const QString &firstLine);
// Up to 16 characters of a-z, 0-9, Cyrillic а-я and ё, with single "-" for spaces, "-" and
// "_"; "note" when nothing is left.
QString slugForFile(const QString &text);
// Local date and time of ms as "yyyyMMdd_HHmm".
QString stamp(int64_t ms);

// A task item ticked or unticked by a save: action "check" or "uncheck" and the item text.
struct Toggle {
    QString action;
    QString snippet;
};
// At most 5 toggles, matched line by line at equal positions; only a lower-case "x" counts.
std::vector<Toggle> detectToggles(const QString &oldText, const QString &newText);
// The first line that differs from the old text at the same position, trimmed and cut to
// 80 UTF-16 units plus "…"; "" when no line of the new text differs.
QString editSnippet(const QString &oldText, const QString &newText);

// Decodes UTF-8, throwing Error("<what> is not valid UTF-8 text") on malformed bytes.
QString decodeUtf8(const QByteArray &bytes, const QString &what);

} // namespace quillon::notetext
