#pragma once
// The note's Markdown source field: a plain-text editor in a monospace face whose formatting
// commands replace text as single undoable edits. The screen's key combinations (save, bold,
// italic, link, strikethrough) arrive as commandKey() while the field has focus, also where
// the field has a binding of its own (Ctrl+K deletes to the end of the line on X11).
#include <QKeySequence>
#include <QPlainTextEdit>

#include "util/markdown_format.h"

namespace quillon {

class MarkdownHighlighter;

class MarkdownSourceEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit MarkdownSourceEdit(QWidget *parent = nullptr);

    TextSelectionState selectionState() const;
    // Applies a formatting command's replacement and selection (no effect when read-only).
    void apply(const TextReplacement &replacement);
    // Ctrl+S, Ctrl+B, Ctrl+I, Ctrl+K, Ctrl+Shift+X.
    static bool isCommandKey(const QKeyEvent *event);

Q_SIGNALS:
    void commandKey(const QKeySequence &keys);

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    MarkdownHighlighter *highlighter_;
};

} // namespace quillon
