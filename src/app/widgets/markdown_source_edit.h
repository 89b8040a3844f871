#pragma once
// The note's Markdown source field: a plain-text editor in a monospace face whose formatting
// commands replace text as single undoable edits. Key combinations the screen binds (save,
// bold, italic, link, strikethrough) are left to the screen's shortcuts even where the text
// field has a binding of its own (Ctrl+K deletes to the end of the line on X11).
#include <QPlainTextEdit>

#include "util/markdown_format.h"

namespace quillon {

class MarkdownSourceEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit MarkdownSourceEdit(QWidget *parent = nullptr);

    TextSelectionState selectionState() const;
    // Applies a formatting command's replacement and selection (no effect when read-only).
    void apply(const TextReplacement &replacement);

protected:
    bool event(QEvent *event) override;
};

} // namespace quillon
