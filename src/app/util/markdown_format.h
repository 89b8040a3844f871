#pragma once
// The source editor's formatting commands as pure functions over a text and its selection.
// Each answers the one replacement to apply (so an editor can apply it as a single undoable
// edit) and the selection afterwards. Positions are QString indices (UTF-16 code units).
#include <QString>

#include <optional>

namespace quillon {

struct TextSelectionState {
    QString text;
    int selectionStart = -1; // -1: no selection (the field has no cursor)
    int selectionEnd = -1;
};

struct TextReplacement {
    int from = 0;
    int length = 0; // characters of the old text replaced
    QString replacement;
    int selectionStart = 0; // in the new text
    int selectionEnd = 0;

    QString applyTo(const QString &text) const { return QString(text).replace(from, length, replacement); }
};

// Puts prefix before and suffix after the selection, or removes them when the selection
// already starts with prefix and ends with suffix, or lies right between them (the selection
// an earlier wrap left). An empty suffix means "same as prefix".
// A non-empty selection stays selected (without the marks); an empty one leaves the cursor
// right after the prefix. Answers none when there is no selection.
std::optional<TextReplacement> wrapSelection(const TextSelectionState &state, const QString &prefix,
                                             const QString &suffix = {});

// Toggles prefix at the start of every line the selection touches: removed from all of them
// when each already has it, otherwise added to each (also to those that have it). The cursor
// ends after the rewritten lines. Answers none when there is no selection.
std::optional<TextReplacement> prefixLines(const TextSelectionState &state, const QString &prefix);

} // namespace quillon
