/*
 * Wraps QPlainTextEdit as a monospace Markdown field with its own highlighter, re-coloured when
 * the palette changes. Formatting commands are computed elsewhere from selectionState() and
 * written back through apply(). The command keys are first claimed at ShortcutOverride, then
 * turned into commandKey signals in keyPressEvent.
 */
#include "widgets/markdown_source_edit.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QTextBlock>

#include "theme/material_theme.h"
#include "widgets/markdown_highlighter.h"

namespace quillon {

MarkdownSourceEdit::MarkdownSourceEdit(QWidget *parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("sourceField"));
    setFrameShape(QFrame::NoFrame);
    setPlaceholderText(QStringLiteral("# …"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(14);
    setFont(mono);
    document()->setDocumentMargin(12);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab inserts a tab character instead of moving focus.
    setTabChangesFocus(false);
    // Constructed on the document, which it attaches to and which owns it.
    highlighter_ = new MarkdownHighlighter(document());
    highlighter_->setScheme(MaterialTheme::scheme());
}

void MarkdownSourceEdit::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        highlighter_->setScheme(MaterialTheme::scheme());
}

TextSelectionState MarkdownSourceEdit::selectionState() const
{
    const QTextCursor c = textCursor();
    return {toPlainText(), c.selectionStart(), c.selectionEnd()};
}

void MarkdownSourceEdit::apply(const TextReplacement &r)
{
    if (isReadOnly())
        return;
    // One insertText on one cursor makes the replacement a single undo step; the selection is then
    // set in positions of the new text.
    QTextCursor c(document());
    c.setPosition(r.from);
    c.setPosition(r.from + r.length, QTextCursor::KeepAnchor);
    c.insertText(r.replacement);
    c.setPosition(r.selectionStart);
    c.setPosition(r.selectionEnd, QTextCursor::KeepAnchor);
    setTextCursor(c);
}

bool MarkdownSourceEdit::isCommandKey(const QKeyEvent *e)
{
    // Only these four modifiers are compared, so Ctrl+B from the keypad still counts, while
    // Ctrl+Alt+B does not.
    const auto mods = e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    const int key = e->key();
    return (mods == Qt::ControlModifier &&
            (key == Qt::Key_S || key == Qt::Key_B || key == Qt::Key_I || key == Qt::Key_K)) ||
           (mods == (Qt::ControlModifier | Qt::ShiftModifier) && key == Qt::Key_X);
}

bool MarkdownSourceEdit::event(QEvent *event)
{
    // Claim the combinations so that no shortcut takes them; they come back as key presses.
    if (event->type() == QEvent::ShortcutOverride && isCommandKey(static_cast<QKeyEvent *>(event))) {
        // Accepting the override makes Qt deliver the combination as a key press to this widget
        // instead of firing a shortcut.
        event->accept();
        return true;
    }
    return QPlainTextEdit::event(event);
}

void MarkdownSourceEdit::keyPressEvent(QKeyEvent *event)
{
    if (isCommandKey(event)) {
        Q_EMIT commandKey(QKeySequence(event->keyCombination()));
        // Accepted and not passed on, so the editor's own binding for the key never runs.
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

} // namespace quillon
