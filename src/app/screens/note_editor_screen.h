#pragma once
// Shows and edits one note. The Markdown source text is the one truth; this screen edits it in
// the source view (a plain-text field under a formatting toolbar). It saves on Ctrl+S, before
// every note command, when the screen goes away (another note selected, section switched,
// page left) and when the application quits; a failed save keeps the text and says so.
// Locked notes are shown read-only and are never written by this screen. Between saves, a
// copy of unsaved text is kept outside the library shortly after typing stops, so a crash or
// a killed process loses at most that moment; a save drops it. A note whose file cannot be read
// opens as an error, not as an empty text a save would write over the file.
//
// Shown either as a page of its own (no onClosed: it offers a back button and leaves its
// navigation stack) or in the split view's right pane (onClosed empties the pane).
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

#include "data/models.h"

class QAction;
class QKeySequence;
class QLabel;
class QMenu;
class QStackedWidget;
class QTextDocument;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace quillon {

class AppState;
class TopBar;
class MarkdownSourceEdit;
class NoteDictation;
class WysiwygNoteEditor;
class NoteMarkdown;
class EmptyState;

class NoteEditorScreen : public QWidget {
    Q_OBJECT
public:
    NoteEditorScreen(AppState &state, QString noteId, std::function<void()> onClosed,
                     std::function<void()> onChanged, QWidget *parent = nullptr);
    ~NoteEditorScreen() override;

    // How long after the last change the copy of unsaved text is written, in ms.
    static constexpr int kRecoveryDelayMs = 1500;

    // Writes the source text when a note is loaded, unlocked and changed. Answers false only
    // when a write failed (the text stays in the editor and a message says so).
    bool save();
    QCoro::Task<void> toggleLock();
    QCoro::Task<void> moveToFolder();
    QCoro::Task<void> duplicate();
    QCoro::Task<void> deleteNote();
    // Shares the saved note: "md" as Markdown (a ZIP with its attachments when it has any),
    // "pdf" as a PDF; both through a save dialog, with a copy to the clipboard.
    QCoro::Task<void> share(QString kind);
    void wrapSelection(const QString &prefix, const QString &suffix = {});
    void prefixLines(const QString &prefix);

    // The view button: saves, then flips between the source view and the rendered view (the
    // preview, or the WYSIWYG editor once editing was turned on); the WYSIWYG document always
    // starts again from the current source text.
    void switchView();
    // The pencil: the rendered view edits (WYSIWYG) for the rest of the screen's life.
    void startEditing();
    // Keeps `doc` as the WYSIWYG document and listens to its changes.
    void setWysiwyg(std::unique_ptr<QTextDocument> doc);
    bool renderedView() const { return renderedView_; }
    // The read-only preview while the rendered view is not editing, else null.
    NoteMarkdown *preview() const { return preview_; }
    bool wysiwygEditing() const { return wysiwygEditing_; }
    bool wysiwygDirty() const { return wysiwygDirty_; }
    QTextDocument *wysiwygDoc() const { return wysiwygDoc_.get(); }
    WysiwygNoteEditor *wysiwygEditor() const { return wysiwyg_; }
    QToolButton *viewButton() const { return viewButton_; }
    QToolButton *editButton() const { return editButton_; }
    QString noteDir() const;
    double renderedScrollFraction() const;
    void setRenderedScrollFraction(double fraction);

    const std::optional<Note> &note() const { return note_; }
    QString sourceText() const;
    const QString &savedText() const { return savedText_; }
    // Why the note's file could not be read; the screen then shows this instead of the note.
    const std::optional<QString> &loadError() const { return loadError_; }
    MarkdownSourceEdit *sourceField() const { return source_; }
    QWidget *toolbar() const { return toolbar_; }
    QToolButton *lockButton() const { return lockButton_; }
    QAction *menuAction(const QString &command) const;
    QString titleText() const;

    // Where text from outside the keyboard goes. In the source view: at the selection's
    // anchor, replacing nothing, the cursor after it. In the rendered view: at the WYSIWYG
    // caret once the user placed one, else appended as the document's last line. Then saved.
    // Empty text, or no note, does nothing.
    void insertTranscript(const QString &text);
    void insertAtCursor(const QString &text);
    // The source text becomes the WYSIWYG document's Markdown plus `piece` (on a line of its
    // own, with a closing line feed when asked), and the document is rebuilt from it.
    void appendToWysiwyg(const QString &piece, bool closingLineFeed);
    NoteDictation *dictation() const { return dictation_; }

    // Insertions from outside the keyboard; each saves the note at once. The link of an
    // attachment N is "![N](encodeURI(N))": in the source view a line of its own at the
    // cursor, in the WYSIWYG view appended as the last line.
    // The paper clip: picks a file with the desktop's file picker, then attachPicked.
    QCoro::Task<void> attach();
    // Copies the file beside the note, records it, starts its upload and links it.
    QCoro::Task<void> attachPicked(QString path);
    // "draw": the drawing screen; what it returns is written as drawing_<ms>.svg and linked.
    void insertDrawing();
    QCoro::Task<void> addDrawing(QString svg);
    // "diagram": the diagram builder; the fenced block it returns goes in unchanged.
    void insertDiagram();
    void insertDiagramText(const QString &block);
    QToolButton *attachButton() const { return attachButton_; }

Q_SIGNALS:
    void loaded();

protected:
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The file changed under the editor (a sync pass, another program): with no unsaved edits
    // the editor takes the new text; otherwise the next save asks which version stays.
    void onFilesChanged(const QStringList &absolutePaths);
    // Saves text while the file holds another text than the one loaded: asks with the
    // conflict picker (and its line diff) which version stays.
    QCoro::Task<void> resolveChangedFile(QString fileText);
    // Saves where no one can be asked (closing, quitting): a file changed meanwhile keeps its
    // text and the editor's goes into a conflict copy; a note gone meanwhile becomes a new one.
    void saveWithoutAsking(const QString &text);
    void buildUi();
    void applyTheme();
    void showNote();
    // Fetches the note's attachment files that are only on a cloud; when any came, shows the
    // note again so they appear.
    QCoro::Task<void> fetchAttachments(Note note);
    void load();
    void closeScreen();
    void runCommand(const QString &command);
    void openVersions();
    void takeRestored(const Note &note);
    bool formattingAllowed() const;
    void commandKey(const QKeySequence &keys);
    // The text a save would write: the source text, or the WYSIWYG document converted when
    // it was really edited (a document undone back to how it opened counts as unedited).
    QString textToSave();
    // What a save would write, without touching the source text.
    QString editedText() const;
    // Unsaved text kept outside the library: written kRecoveryDelayMs after the last change
    // while the text differs from savedText_, dropped once it does not.
    void scheduleRecoveryCopy();
    void keepRecoveryCopy();
    void dropRecoveryCopy();
    void showRendered();
    void editDiagram(int position, const QString &source);
    QCoro::Task<void> editDrawing(QString path);
    void insertAttachmentLink(const QString &fileName);
    // Writes a file beside the loaded note through `write` (which answers its name), starts its
    // upload and links it in the text, while that note is still the one shown and unlocked.
    QCoro::Task<void> addAttachment(std::function<QCoro::Task<QString>(const Note &)> write);
    // After text went into the source: the preview shows it (the WYSIWYG view rebuilds itself).
    void refreshPreview();

    AppState &state_;
    QString noteId_;
    std::function<void()> onClosed_;
    std::function<void()> onChanged_;
    std::optional<Note> note_;
    QString savedText_;
    bool askingAboutFile_ = false;
    std::optional<QString> loadError_;
    EmptyState *errorPage_ = nullptr;
    QTimer *recoveryTimer_ = nullptr;
    bool recoveryKept_ = false; // a copy of this screen's unsaved text may be on disk

    QToolButton *backButton_ = nullptr;
    QLabel *lockMark_ = nullptr;
    TopBar *bar_ = nullptr;
    QToolButton *attachButton_ = nullptr;
    QToolButton *lockButton_ = nullptr;
    QToolButton *menuButton_ = nullptr;
    QMenu *menu_ = nullptr;
    QStackedWidget *body_ = nullptr;
    QWidget *editorPage_ = nullptr;
    QWidget *toolbar_ = nullptr;
    QWidget *toolbarDivider_ = nullptr;
    MarkdownSourceEdit *source_ = nullptr;
    QList<QToolButton *> formatButtons_;

    bool renderedView_ = true;
    bool wysiwygEditing_ = false;
    bool wysiwygDirty_ = false;
    std::unique_ptr<QTextDocument> wysiwygDoc_;
    QToolButton *viewButton_ = nullptr;
    QToolButton *editButton_ = nullptr;
    QWidget *renderedPage_ = nullptr;
    QVBoxLayout *renderedLayout_ = nullptr;
    NoteMarkdown *preview_ = nullptr;
    QString previewText_; // the text the preview shows
    WysiwygNoteEditor *wysiwyg_ = nullptr;
    NoteDictation *dictation_ = nullptr;
};

} // namespace quillon
