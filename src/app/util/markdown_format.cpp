#include "util/markdown_format.h"

#include <QStringList>

#include <algorithm>

namespace quillon {

namespace {
// Selection bounds ordered and clamped to the text; none when the field has no selection.
std::optional<std::pair<int, int>> bounds(const TextSelectionState &s)
{
    if (s.selectionStart < 0 || s.selectionEnd < 0)
        return std::nullopt;
    const int len = int(s.text.size());
    int a = std::min(s.selectionStart, len);
    int b = std::min(s.selectionEnd, len);
    if (a > b)
        std::swap(a, b);
    return std::make_pair(a, b);
}
} // namespace

std::optional<TextReplacement> wrapSelection(const TextSelectionState &state, const QString &prefix,
                                             const QString &suffixIn)
{
    const auto b = bounds(state);
    if (!b)
        return std::nullopt;
    const QString suffix = suffixIn.isEmpty() ? prefix : suffixIn;
    const auto [start, end] = *b;
    const QString selected = state.text.mid(start, end - start);
    TextReplacement r;
    r.from = start;
    r.length = end - start;
    if (selected.size() >= prefix.size() + suffix.size() && selected.startsWith(prefix) &&
        selected.endsWith(suffix)) {
        r.replacement = selected.mid(prefix.size(), selected.size() - prefix.size() - suffix.size());
        r.selectionStart = start;
        r.selectionEnd = start + int(r.replacement.size());
        return r;
    }
    // The selection made by an earlier wrap lies between the marks: the same command removes
    // them again. A single-character mark that is half of a doubled one ("*" of "**bold**")
    // is not taken for a mark of its own.
    const int before = start - int(prefix.size());
    const int after = end + int(suffix.size());
    if (before >= 0 && after <= int(state.text.size()) && state.text.mid(before, prefix.size()) == prefix &&
        state.text.mid(end, suffix.size()) == suffix) {
        const bool halfOfDouble = prefix.size() == 1 && suffix == prefix && before > 0 &&
                                  after < int(state.text.size()) && state.text[before - 1] == prefix[0] &&
                                  state.text[after] == suffix[0];
        if (!halfOfDouble) {
            r.from = before;
            r.length = after - before;
            r.replacement = selected;
            r.selectionStart = before;
            r.selectionEnd = before + int(selected.size());
            return r;
        }
    }
    r.replacement = prefix + selected + suffix;
    r.selectionStart = start + int(prefix.size());
    r.selectionEnd = r.selectionStart + int(selected.size());
    return r;
}

std::optional<TextReplacement> prefixLines(const TextSelectionState &state, const QString &prefix)
{
    const auto b = bounds(state);
    if (!b)
        return std::nullopt;
    const auto [start, end] = *b;
    const QString &text = state.text;
    // QString::lastIndexOf treats a negative start as "from the end", so the first line is
    // handled explicitly.
    const int lineStart = start == 0 ? 0 : int(text.lastIndexOf(QLatin1Char('\n'), start - 1)) + 1;
    int lineEnd = int(text.indexOf(QLatin1Char('\n'), end));
    if (lineEnd < 0)
        lineEnd = int(text.size());
    QStringList lines = text.mid(lineStart, lineEnd - lineStart).split(QLatin1Char('\n'));
    const bool all = std::all_of(lines.cbegin(), lines.cend(),
                                 [&](const QString &l) { return l.startsWith(prefix); });
    for (QString &line : lines) {
        if (all)
            line.remove(0, prefix.size());
        else
            line.prepend(prefix);
    }
    TextReplacement r;
    r.from = lineStart;
    r.length = lineEnd - lineStart;
    r.replacement = lines.join(QLatin1Char('\n'));
    r.selectionStart = r.selectionEnd = lineStart + int(r.replacement.size());
    return r;
}

} // namespace quillon
