#pragma once
// WysiwygNoteEditor: edits a note as formatted blocks on a QTextDocument built by
// stateFromMarkdown. Code blocks, mermaid diagrams, raw blocks and images are atomic block
// views (one object character each, drawn by BlockObjectView); a floating toolbar over a
// selection formats text and blocks; the boxes of to-do items toggle on a click.
//
// The document belongs to the caller (the note editor screen); every edit reaches its
// change stream (QTextDocument::contentsChange), which is how the screen knows the note was
// edited. Tapping a diagram or an SVG drawing asks the caller through the two signals.
#include <QPointer>
#include <QTextEdit>

class QTextDocument;
class QToolButton;

namespace quillon {

class BlockObjectView;
class WysiwygToolbar;

class WysiwygNoteEditor : public QTextEdit {
    Q_OBJECT
public:
    WysiwygNoteEditor(QTextDocument *doc, QString noteDir, QWidget *parent = nullptr);
    ~WysiwygNoteEditor() override;

    // A different document state gets a fresh scroll position.
    void setDocumentState(QTextDocument *doc);
    QTextDocument *documentState() const { return document(); }
    const QString &noteDir() const { return noteDir_; }

    // Inserts plain text at the selection (replacing it).
    void insertPlainTextAtSelection(const QString &text);
    // Replaces the attributes of the atomic block at `position` as one undoable change.
    void replaceBlockAttributes(int position, const QString &language, const QString &delta);
    // No picture of the document is being read (they are read on workers).
    bool picturesSettled() const;
    // Forgets the picture of an image file so it is read again (after the drawing changed).
    void reloadImage(const QString &path);

    QWidget *floatingToolbar() const;
    BlockObjectView *objectView() const { return objects_; }

    // Styling sizes.
    static constexpr int kHorizontalMargin = 16;
    static constexpr int kVerticalMargin = 12;
    static constexpr int kBodySize = 15;

Q_SIGNALS:
    // A mermaid diagram block at `position` was tapped; its text is `source`.
    void diagramTapped(int position, const QString &source);
    // An SVG drawing at `position` was tapped; `path` is its file.
    void drawingTapped(int position, const QString &path);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyTheme();
    void updateToolbar();
    int objectAt(const QPoint &viewportPos) const;
    bool toggleCheckAt(const QPoint &viewportPos);
    // Markdown typed into the formatted view becomes the formatting it stands for: "# " at the
    // start of a paragraph makes a heading, "- " a list, "**x**" bold text. Called after the
    // character went in; each conversion is an edit of its own, so one undo gives the
    // characters back as typed.
    void convertTypedMarkdown(QChar typed);
    // Puts the caret at c, typing on in body text.
    void startPlainText(QTextCursor c);
    bool convertBlockMarker();
    bool convertInlineMark();
    // "---", "***" or "___" alone in a paragraph, at Enter: a divider.
    bool convertDivider();

    QString noteDir_;
    BlockObjectView *objects_ = nullptr;
    WysiwygToolbar *toolbar_ = nullptr;
    QPoint pressPos_;
    bool pressToggledBox_ = false; // the last left press toggled a task box
};

} // namespace quillon
