/*
 * Shows one note and keeps its text saved. The views are a plain source field, a read-only
 * markdown preview or a WYSIWYG editor over a QTextDocument, chosen by renderedView_ and
 * wysiwygEditing_. The source field holds the working text: editedText folds WYSIWYG edits back
 * into it, and save compares the result with savedText_, the text last known on disk, before
 * AppState writes it. A timer keeps a recovery copy while typing, and saves run on hide, close,
 * view switch and quit. Sync changes, conflicts, attachments, drawings, diagrams, dictation and
 * menu commands end in showNote, which sets every control from note_ and its lock.
 */
#include "screens/note_editor_screen.h"

#include <QHideEvent>

#include <QAction>
#include <algorithm>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QFileInfo>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>


#include "l10n/app_localizations.h"
#include "theme/material_theme.h"
#include "state/app_state.h"
#include "util/detached.h"
#include "util/errors.h"
#include "util/markdown_tree.h"
#include "util/wysiwyg_markdown.h"
#include "widgets/confirm_dialog.h"
#include "widgets/dialog_await.h"
#include "widgets/empty_state.h"
#include "widgets/conflict_dialog.h"
#include "widgets/markdown_source_edit.h"
#include "widgets/material_icons.h"
#include "widgets/move_dialog.h"
#include "widgets/note_markdown.h"
#include "widgets/share_sheet.h"
#include "widgets/progress_ring.h"
#include "widgets/snackbar.h"
#include "widgets/snackbar_on_failure.h"
#include "widgets/top_bar.h"
#include "widgets/wysiwyg_codec.h"
#include "widgets/wysiwyg_editor.h"
#include "screens/note_dictation.h"
#include "screens/navigator.h"
#include "util/files.h"

#include "util/log.h"

namespace quillon {

namespace {
// One button of the format toolbar: an icon name, the getter of its localized tooltip, and the
// markdown added either around the selection or in front of each selected line.
struct FormatButton {
    const char *icon;
    QString (AppL10n::*tooltip)() const;
    bool lines; // prefix lines instead of wrapping the selection
    const char *prefix;
    const char *suffix;
};

// Toolbar order as shown; the entry with a null icon draws a divider instead of a button, and only
// the link entry carries a suffix.
const FormatButton kFormatButtons[] = {
    {"format_bold", &AppL10n::fmtBold, false, "**", ""},
    {"format_italic", &AppL10n::fmtItalic, false, "*", ""},
    {"format_strikethrough", &AppL10n::fmtStrike, false, "~~", ""},
    {"code", &AppL10n::fmtCode, false, "`", ""},
    {nullptr, nullptr, false, nullptr, nullptr}, // divider
    {"title", &AppL10n::fmtHeading, true, "# ", ""},
    {"format_list_bulleted", &AppL10n::fmtList, true, "- ", ""},
    {"check_box", &AppL10n::fmtCheck, true, "- [ ] ", ""},
    {"format_quote", &AppL10n::fmtQuote, true, "> ", ""},
    {"link", &AppL10n::fmtLink, false, "[", "](url)"},
};
} // namespace

// A given onClosed means the host closes the screen itself, so no back button is added; onChanged
// is called after each write so the host can refresh what it shows of the note.
NoteEditorScreen::NoteEditorScreen(AppState &state, QString noteId, std::function<void()> onClosed,
                                   std::function<void()> onChanged, QWidget *parent)
    : QWidget(parent), state_(state), noteId_(std::move(noteId)), onClosed_(std::move(onClosed)),
      onChanged_(std::move(onChanged))
{
    setObjectName(QStringLiteral("noteEditorScreen"));
    // Single-shot and restarted on each text change, so the recovery copy is written
    // kRecoveryDelayMs after typing pauses, not on every keystroke.
    recoveryTimer_ = new QTimer(this);
    recoveryTimer_->setSingleShot(true);
    recoveryTimer_->setInterval(kRecoveryDelayMs);
    connect(recoveryTimer_, &QTimer::timeout, this, &NoteEditorScreen::keepRecoveryCopy);
    buildUi();
    connect(source_, &QPlainTextEdit::textChanged, this, &NoteEditorScreen::scheduleRecoveryCopy);
    // Quitting may not destroy this screen: write what was typed first.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        // Nothing is written for a locked note, before load, or when the text (with WYSIWYG edits
        // folded into the source field by textToSave) equals what was saved.
        if (!note_ || note_->locked || !source_ || textToSave() == savedText_)
            return;
        try {
            // saveWithoutAsking rather than save: no conflict dialog can be answered while
            // quitting, so a changed file keeps its text and the editor's goes to a conflict copy.
            saveWithoutAsking(source_->toPlainText());
        } catch (...) {
            // No one is left to tell: the text stays outside the library and the next launch
            // offers it.
            qCWarning(log::editor, "%s could not be saved on quitting: %s", qUtf8Printable(note_->filePath),
                      qUtf8Printable(currentExceptionText()));
            // The pending timed copy is stopped and the current text is kept at once instead.
            recoveryTimer_->stop();
            state_.keepUnsavedText(*note_, savedText_, source_->toPlainText());
            recoveryKept_ = true;
        }
    });
    // Sync reports changed files by absolute path; onFilesChanged picks out this note's file.
    connect(&state_, &AppState::notesChangedBySync, this, &NoteEditorScreen::onFilesChanged);
    // Loading waits for the event loop so the creator can place the screen first (a missing
    // note closes it, which must not happen inside the creator's call).
    QMetaObject::invokeMethod(this, [this] { load(); }, Qt::QueuedConnection);
}

NoteEditorScreen::~NoteEditorScreen()
{
    // Saving happens while the page is still whole: on leaving (close), when it is hidden or
    // popped (hideEvent) and when the application quits. A destructor runs when the services
    // and the views it would tell may already be gone, so it only says what was not saved.
    // The WYSIWYG editor shows the document: it goes before the document does.
    delete wysiwyg_;
    wysiwyg_ = nullptr;
    if (note_ && !note_->locked && source_ && source_->toPlainText() != savedText_)
        qCWarning(log::editor, "%s was closed with changes that could not be saved", qUtf8Printable(note_->filePath));
}

void NoteEditorScreen::hideEvent(QHideEvent *event)
{
    // Only hides the application causes (pop, close, page switch) save; spontaneous ones from the
    // window system, such as minimizing, do not.
    if (!event->spontaneous())
        save();
    QWidget::hideEvent(event);
}

void NoteEditorScreen::buildUi()
{
    const AppL10n &t = AppL10n::of();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    bar_ = new TopBar(t.newNote(), this);
    // A host that closes the screen itself provides the way back, so only a screen without
    // onClosed gets a back button.
    if (!onClosed_) {
        backButton_ = bar_->addNavigation(QString());
        connect(bar_, &TopBar::navigationClicked, this, [this] { closeScreen(); });
    }
    lockMark_ = new QLabel(bar_);
    lockMark_->hide();
    bar_->addLeading(lockMark_);
    // The view button's icon and tooltip are set by showNote, which flips them with renderedView_.
    viewButton_ = bar_->addIconAction(QStringLiteral("visibility"), QString(), QStringLiteral("viewButton"));
    viewButton_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    connect(viewButton_, &QToolButton::clicked, this, [this] { switchView(); });
    editButton_ = bar_->addIconAction(QStringLiteral("edit"), t.editNote(), QStringLiteral("editButton"));
    connect(editButton_, &QToolButton::clicked, this, [this] { startEditing(); });
    // The dictation object builds its own mic button, placed in the bar here, and its voice bar,
    // added under the body further down.
    dictation_ = new NoteDictation(*this);
    bar_->addTrailing(dictation_->micButton());
    attachButton_ = bar_->addIconAction(QStringLiteral("attach_file"), t.addAttachment(), QStringLiteral("attachButton"));
    // Attach and lock stay disabled until load has a note; showNote enables them.
    attachButton_->setEnabled(false);
    connect(attachButton_, &QToolButton::clicked, this, [this] { startDetached(attach(), log::task, "attach"); });
    lockButton_ = bar_->addIconAction(QStringLiteral("lock_open"), QString(), QStringLiteral("lockButton"));
    lockButton_->setEnabled(false);
    connect(lockButton_, &QToolButton::clicked, this, [this] { startDetached(toggleLock(), log::task, "toggleLock"); });
    menu_ = new QMenu(this);
    // Each menu entry keeps its command name in data(), which menuAction looks up and runCommand
    // dispatches on; the icon name is kept as a property so applyTheme can recolour it.
    auto add = [this](const QString &label, const char *command, const char *icon) {
        QAction *a = menu_->addAction(label);
        a->setData(QString::fromLatin1(command));
        a->setProperty("iconName", QString::fromLatin1(icon));
        connect(a, &QAction::triggered, this, [this, c = QString::fromLatin1(command)] { runCommand(c); });
        return a;
    };
    // Entries that need a loaded note start disabled; showNote enables them.
    add(t.insertDiagram(), "diagram", "account_tree")->setEnabled(false);
    add(t.drawTitle(), "draw", "draw")->setEnabled(false);
    menu_->addSeparator();
    add(t.share() + QStringLiteral(": ") + t.sharePdf(), "pdf", "picture_as_pdf")->setEnabled(false);
    add(t.share() + QStringLiteral(": ") + t.shareMd(), "md", "share")->setEnabled(false);
    menu_->addSeparator();
    add(t.duplicate(), "duplicate", "content_copy");
    add(t.moveFolder(), "move", "drive_file_move");
    add(t.versions(), "versions", "history");
    menu_->addSeparator();
    add(t.delete_(), "delete", "delete");
    menuButton_ = bar_->addMenu(menu_, QString(), QStringLiteral("noteMenuButton"));
    layout->addWidget(bar_);

    body_ = new QStackedWidget(this);
    // Page 0 of the stack is the loading spinner; showNote falls back to it while there is no note
    // and no error page.
    auto *loading = new QWidget(body_);
    auto *loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new ProgressRing(40, 4, loading), 0, Qt::AlignCenter);
    body_->addWidget(loading);

    editorPage_ = new QWidget(body_);
    auto *editorLayout = new QVBoxLayout(editorPage_);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    editorLayout->setSpacing(0);
    auto *toolbarScroll = new QScrollArea(editorPage_);
    toolbarScroll->setObjectName(QStringLiteral("formatToolbar"));
    toolbarScroll->setFrameShape(QFrame::NoFrame);
    // One row of fixed height with both scroll bars off: buttons that do not fit are cut off at
    // the edge rather than wrapping.
    toolbarScroll->setFixedHeight(42);
    toolbarScroll->setWidgetResizable(true);
    toolbarScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    toolbarScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *row = new QWidget(toolbarScroll);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(8, 0, 8, 0);
    rowLayout->setSpacing(2);
    for (const FormatButton &b : kFormatButtons) {
        if (!b.icon) {
            rowLayout->addSpacing(6);
            auto *line = new QFrame(row);
            line->setObjectName(QStringLiteral("divider"));
            line->setFixedSize(1, 20);
            rowLayout->addWidget(line);
            rowLayout->addSpacing(6);
            continue;
        }
        auto *button = new QToolButton(row);
        button->setProperty("variant", QStringLiteral("icon"));
        button->setProperty("iconName", QString::fromLatin1(b.icon));
        button->setAutoRaise(true);
        button->setIconSize(QSize(20, 20));
        button->setFixedSize(34, 34);
        button->setToolTip((t.*b.tooltip)());
        button->setFocusPolicy(Qt::NoFocus); // keep the selection in the text field
        // The strings are converted once per button and copied into its lambda, so each click
        // handler owns its own prefix and suffix.
        const QString prefix = QString::fromUtf8(b.prefix), suffix = QString::fromUtf8(b.suffix);
        if (b.lines)
            connect(button, &QToolButton::clicked, this, [this, prefix] { prefixLines(prefix); });
        else
            connect(button, &QToolButton::clicked, this, [this, prefix, suffix] { wrapSelection(prefix, suffix); });
        formatButtons_ << button;
        rowLayout->addWidget(button);
    }
    rowLayout->addStretch(1);
    toolbarScroll->setWidget(row);
    toolbar_ = toolbarScroll;
    editorLayout->addWidget(toolbar_);
    toolbarDivider_ = new QFrame(editorPage_);
    toolbarDivider_->setObjectName(QStringLiteral("divider"));
    toolbarDivider_->setFixedHeight(1);
    editorLayout->addWidget(toolbarDivider_);
    source_ = new MarkdownSourceEdit(editorPage_);
    editorLayout->addWidget(source_, 1);
    body_->addWidget(editorPage_);
    renderedPage_ = new QWidget(body_);
    renderedLayout_ = new QVBoxLayout(renderedPage_);
    renderedLayout_->setContentsMargins(0, 0, 0, 0);
    body_->addWidget(renderedPage_);
    layout->addWidget(body_, 1);
    // The voice bar sits under the stacked pages, outside them, so it shows whichever view is
    // current.
    layout->addWidget(dictation_->voiceBar());

    // The keys work wherever the focus is in the screen: the source field hands them over
    // itself, and from other controls they reach keyPressEvent below.
    connect(source_, &MarkdownSourceEdit::commandKey, this, &NoteEditorScreen::commandKey);
    // applyTheme ends in showNote, so the controls start in their no-note state until load runs.
    applyTheme();
    showNote();
}

void NoteEditorScreen::applyTheme()
{
    const ColorScheme &c = MaterialTheme::scheme();
    const QColor icon = c.onSurfaceVariant;
    for (QAction *a : menu_->actions())
        if (!a->isSeparator())
            a->setIcon(materialIcons::icon(a->property("iconName").toString(), icon));
    menu_->setStyleSheet(QStringLiteral("QMenu::item { min-height: 40px; padding: 4px 24px 4px 12px; }"));
    for (QToolButton *b : formatButtons_)
        b->setIcon(materialIcons::icon(b->property("iconName").toString(), icon, 20));
    lockMark_->setPixmap(materialIcons::pixmap(QStringLiteral("lock"), 18, icon));
    source_->setStyleSheet(QStringLiteral("QPlainTextEdit#sourceField { background: %1; color: %2; border: none; "
                                          "selection-background-color: %3; }")
                               .arg(c.surface.name(), c.onSurface.name(), c.primaryContainer.name()));
    dictation_->applyTheme();
    showNote();
}

void NoteEditorScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A palette change is taken as a theme change: icons and style sheets are rebuilt from the new
    // scheme.
    if (event->type() == QEvent::PaletteChange)
        applyTheme();
}

// Title bar, lock button, menu and view follow the note and its lock.
void NoteEditorScreen::showNote()
{
    const AppL10n &t = AppL10n::of();
    const bool loaded = note_.has_value();
    const bool locked = loaded && note_->locked;
    // After a load error the title load set from the note is kept instead of being reset to the
    // new-note title.
    if (loaded || !loadError_)
        bar_->setTitle(loaded ? note_->title : t.newNote());
    lockMark_->setVisible(locked);
    lockButton_->setEnabled(loaded);
    lockButton_->setToolTip(locked ? t.unlock() : t.lock());
    bar_->setActionIcon(lockButton_, locked ? QStringLiteral("lock") : QStringLiteral("lock_open"));
    // Commands that read the note need it loaded; inserting a diagram or drawing also needs it
    // unlocked.
    for (const char *c : {"duplicate", "move", "versions", "delete", "pdf", "md"})
        menuAction(QString::fromLatin1(c))->setEnabled(loaded);
    for (const char *c : {"diagram", "draw"})
        menuAction(QString::fromLatin1(c))->setEnabled(loaded && !locked);
    attachButton_->setVisible(!locked);
    attachButton_->setEnabled(loaded && !locked);
    toolbar_->setVisible(!locked);
    toolbarDivider_->setVisible(!locked);
    source_->setReadOnly(locked);
    // A locked note's text stays selectable and copyable but takes no edits.
    source_->setTextInteractionFlags(locked ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                            : Qt::TextEditorInteraction);
    bar_->setActionIcon(viewButton_, renderedView_ ? QStringLiteral("code") : QStringLiteral("visibility"));
    viewButton_->setToolTip(renderedView_ ? t.raw() : t.preview());
    // The edit button shows only in the rendered view of an unlocked note not yet being edited
    // there; it switches that view to the WYSIWYG editor.
    editButton_->setVisible(renderedView_ && !locked && !wysiwygEditing_);
    editButton_->setEnabled(loaded);
    dictation_->refresh();
    if (!loaded) {
        // With no note: the error page when load failed, else the loading page at index 0.
        body_->setCurrentWidget(errorPage_ ? static_cast<QWidget *>(errorPage_) : body_->widget(0));
        return;
    }
    if (!renderedView_) {
        body_->setCurrentWidget(editorPage_);
        return;
    }
    showRendered();
    body_->setCurrentWidget(renderedPage_);
}

// The rendered view: the WYSIWYG editor on the document of an unlocked note being edited,
// else the read-only preview of the source text.
void NoteEditorScreen::showRendered()
{
    // All four must hold; otherwise the rendered page shows the preview even while wysiwygEditing_
    // is set, as for a locked note.
    const bool editing = wysiwygEditing_ && note_ && !note_->locked && wysiwygDoc_;
    if (editing) {
        // The rendered page holds either the preview or the WYSIWYG editor, never both; the one
        // leaving is deleted later rather than at once, as it may be handling an event.
        if (preview_) {
            preview_->deleteLater();
            preview_ = nullptr;
        }
        if (!wysiwyg_) {
            wysiwyg_ = new WysiwygNoteEditor(wysiwygDoc_.get(), noteDir(), renderedPage_);
            wysiwyg_->setProperty("key", QStringLiteral("wysiwyg-0-1"));
            connect(wysiwyg_, &WysiwygNoteEditor::diagramTapped, this, &NoteEditorScreen::editDiagram);
            // The block index the tap reports is not used; the drawing is found by its path.
            connect(wysiwyg_, &WysiwygNoteEditor::drawingTapped, this, [this](int, const QString &path) {
                startDetached(editDrawing(path), log::task, "editDrawing");
            });
            renderedLayout_->addWidget(wysiwyg_);
        } else {
            // An existing editor is moved to the current document rather than rebuilt.
            wysiwyg_->setDocumentState(wysiwygDoc_.get());
        }
        return;
    }
    if (wysiwyg_) {
        wysiwyg_->deleteLater();
        wysiwyg_ = nullptr;
    }
    // The preview stays while only the view flips: it is rebuilt when the text or the note's
    // directory changed.
    const QString text = source_->toPlainText();
    // The preview is built once and then only refilled when its text or base directory differ from
    // what it last showed.
    if (!preview_) {
        preview_ = new NoteMarkdown(text, noteDir(), renderedPage_);
        preview_->setObjectName(QStringLiteral("notePreview"));
        renderedLayout_->addWidget(preview_);
    } else if (text != previewText_ || noteDir() != preview_->baseDir()) {
        preview_->setMarkdown(text, noteDir());
    }
    previewText_ = text;
}

// The scroll position of the rendered view as a share of its height (0 at the top).
double NoteEditorScreen::renderedScrollFraction() const
{
    // The preview works out its own fraction; for the WYSIWYG editor it is value over maximum, 0
    // when nothing scrolls. Example: value 300 of maximum 1200 gives 0.25.
    if (preview_)
        return preview_->scrollFraction();
    if (wysiwyg_) {
        const QScrollBar *bar = wysiwyg_->verticalScrollBar();
        return bar->maximum() > 0 ? double(bar->value()) / bar->maximum() : 0.0;
    }
    return 0.0;
}

void NoteEditorScreen::setRenderedScrollFraction(double fraction)
{
    // The fraction maps back onto the current maximum: 0.25 of a maximum of 800 lands at 200.
    if (preview_)
        preview_->setScrollFraction(fraction);
    else if (wysiwyg_)
        wysiwyg_->verticalScrollBar()->setValue(int(fraction * wysiwyg_->verticalScrollBar()->maximum()));
}

// Empty without a note; images and links in the views resolve against this directory.
QString NoteEditorScreen::noteDir() const { return note_ ? QFileInfo(note_->filePath).absolutePath() : QString(); }

void NoteEditorScreen::setWysiwyg(std::unique_ptr<QTextDocument> doc)
{
    // Signals of the outgoing document stop reaching this screen before it is replaced.
    if (wysiwygDoc_)
        wysiwygDoc_->disconnect(this);
    if (doc) {
        // Any edit in the document marks it dirty and restarts the recovery timer, so WYSIWYG
        // typing also gets a recovery copy.
        connect(doc.get(), &QTextDocument::contentsChanged, this, [this] {
            wysiwygDirty_ = true;
            scheduleRecoveryCopy();
        });
        // What the document writes as it opened; a save compares against it.
        doc->setProperty("quillonBaseline", markdownFrom(*doc, noteDir()));
    }
    // The editor moves to the new document before the old one goes.
    if (wysiwyg_ && doc)
        wysiwyg_->setDocumentState(doc.get());
    // Assigning destroys the previous document, after the editor has already moved off it.
    wysiwygDoc_ = std::move(doc);
}

void NoteEditorScreen::switchView()
{
    // A failed save keeps the current view, so the unsaved text stays where the user sees it along
    // with the error message.
    if (!save())
        return;
    // The other view opens at the same share of the text.
    if (renderedView_) {
        // Leaving the rendered view: save has already folded WYSIWYG edits into the source field,
        // which is then scrolled to the same fraction.
        const double f = renderedScrollFraction();
        renderedView_ = false;
        showNote();
        QScrollBar *bar = source_->verticalScrollBar();
        bar->setValue(int(f * bar->maximum()));
        if (note_ && !note_->locked)
            source_->setFocus();
        return;
    }
    const QScrollBar *bar = source_->verticalScrollBar();
    const double f = bar->maximum() > 0 ? double(bar->value()) / bar->maximum() : 0.0;
    renderedView_ = true;
    // Entering the rendered view builds a fresh document from the source text, which also gives it
    // a fresh baseline.
    if (note_)
        setWysiwyg(stateFromMarkdown(source_->toPlainText(), noteDir()));
    showNote();
    // The rendered view lays out its blocks on the next pass; the position follows then.
    QTimer::singleShot(0, this, [this, f, self = QPointer<NoteEditorScreen>(this)] {
        if (self && renderedView_)
            setRenderedScrollFraction(f);
    });
    if (preview_)
        preview_->setFocus();
    else if (wysiwyg_)
        wysiwyg_->setFocus();
}

QCoro::Task<void> NoteEditorScreen::share(QString kind)
{
    // Sharing exports the saved text, so it saves first; a note that failed to save is not
    // exported.
    if (!note_ || !save())
        co_return;
    QPointer<NoteEditorScreen> self(this);
    std::vector<Attachment> attachments;
    try {
        attachments = state_.noteAttachments(note_->id);
    } catch (...) {
        Snackbar::showMessage(this, currentExceptionText());
        co_return;
    }
    // Note and text are copied before any await, so what is shared is the state at the moment of
    // the request.
    const Note note = *note_;
    const QString text = source_->toPlainText();
    if (kind == QLatin1String("md")) {
        co_await shareNoteAsMarkdown(this, note, text, attachments);
        co_return;
    }
    // The PDF needs the mermaid diagrams as images, collected first; the screen may close
    // meanwhile, hence the check after.
    DiagramImages diagrams = co_await collectDiagramImages(text);
    if (!self)
        co_return;
    co_await shareNoteAsPdf(this, note, text, attachments, std::move(diagrams));
}

void NoteEditorScreen::startEditing()
{
    if (!note_ || note_->locked)
        return;
    // Only the flag flips; showNote then puts the WYSIWYG editor over the current document in
    // place of the preview.
    wysiwygEditing_ = true;
    showNote();
    if (wysiwyg_)
        wysiwyg_->setFocus();
}

QString NoteEditorScreen::editedText() const
{
    // Each early return hands back the source field's text, so an unchanged view never rewrites
    // the file with converted markdown.
    const QString source = source_->toPlainText();
    // Nothing edited in the rendered view (or every edit undone): the file stays as it is.
    if (!renderedView_ || !wysiwygDoc_ || !wysiwygDirty_)
        return source;
    // Writing the document back to markdown is the only way WYSIWYG edits reach the text.
    const QString converted = markdownFrom(*wysiwygDoc_, noteDir());
    // A document that writes what it wrote when it opened was not really edited (every
    // edit undone, or only its look changed): the file keeps its own bytes.
    if (converted == wysiwygDoc_->property("quillonBaseline").toString())
        return source;
    // Converted text that differs from the source only in leading or trailing whitespace is not
    // taken as an edit either.
    return converted.trimmed() != source.trimmed() ? converted : source;
}

QString NoteEditorScreen::textToSave()
{
    // The folded text also goes into the source field, so field and saved file agree and later
    // views and saves start from it.
    const QString text = editedText();
    if (text != source_->toPlainText())
        source_->setPlainText(text);
    return text;
}

void NoteEditorScreen::scheduleRecoveryCopy()
{
    // A locked or unloaded note gets no recovery copy; otherwise each call restarts the delay.
    if (note_ && !note_->locked)
        recoveryTimer_->start();
}

void NoteEditorScreen::keepRecoveryCopy()
{
    if (!note_ || note_->locked)
        return;
    const QString text = editedText();
    if (text == savedText_) {
        dropRecoveryCopy(); // every change undone
        return;
    }
    // The copy carries savedText_ as its base next to the edited text; recoveryKept_ records that
    // there is one to drop later.
    state_.keepUnsavedText(*note_, savedText_, text);
    recoveryKept_ = true;
}

void NoteEditorScreen::dropRecoveryCopy()
{
    recoveryTimer_->stop();
    // Without a kept copy only the timer stops; dropping one needs the note's id.
    if (!recoveryKept_ || !note_)
        return;
    state_.dropUnsavedText(note_->id);
    recoveryKept_ = false;
}

void NoteEditorScreen::editDiagram(int position, const QString &source)
{
    QPointer<NoteEditorScreen> self(this);
    // The builder starts from the diagram's current mermaid source; on insert its fenced block
    // comes back and is stripped to the bare source before it replaces the tapped block.
    navigator::diagramBuilder(this, source, [self, position](std::optional<QString> result) {
        if (!result || !self || !self->wysiwyg_)
            return;
        // Example: "```mermaid\nflowchart TD\n  A-->B\n```\n" trims to end at the fence, loses its
        // opening line and closing fence, then its trailing line feed, and ends as "flowchart TD\n
        // A-->B".
        static const QRegularExpression opening(QStringLiteral("^```mermaid\\s*\n"));
        static const QRegularExpression closing(QStringLiteral("```\\s*$"));
        QString text = result->trimmed();
        text.remove(opening);
        text.remove(closing);
        while (!text.isEmpty() && text.back().isSpace())
            text.chop(1);
        // The block at the tapped position is given the language "mermaid" and the stripped
        // source.
        self->wysiwyg_->replaceBlockAttributes(position, QStringLiteral("mermaid"), text);
    });
}

// The drawing's file is read and, once saved, rewritten through AppState: on workers, the
// writing under the sync lock.
QCoro::Task<void> NoteEditorScreen::editDrawing(QString path)
{
    QPointer<NoteEditorScreen> self(this);
    // A read that failed yields no bytes, and the edit ends here.
    auto reading = snackbarOnFailure(this, state_.readLibraryFile(path));
    const std::optional<QByteArray> bytes = co_await std::move(reading);
    if (!bytes)
        co_return;
    const QString svg = QString::fromUtf8(*bytes);
    // The callback can run after the screen is gone, so it takes the state by pointer and the
    // screen by QPointer rather than this.
    AppState *state = &state_;
    navigator::drawing(this, svg, [self, state, path](std::optional<QString> result) {
        if (!result)
            return;
        // A coroutine lambda without captures whose inputs are all parameters: parameters are
        // copied into the coroutine frame, while captures would die with the callback that returns
        // before the write ends.
        auto save = [](QPointer<NoteEditorScreen> self, AppState *state, QString path, QByteArray bytes) -> QCoro::Task<void> {
            auto writing = snackbarOnFailure(self, state->rewriteLibraryFile(path, bytes));
            if (!co_await std::move(writing))
                co_return;
            if (self->note_)
                startDetached(state->uploadAttachmentToClouds(*self->note_, QFileInfo(path).fileName()), log::editor,
                              "uploadAttachmentToClouds");
            if (self->wysiwyg_)
                self->wysiwyg_->reloadImage(path);
        };
        // The SVG text is written back as UTF-8 bytes.
        startDetached(save(self, state, path, result->toUtf8()), log::editor, "saveDrawing");
    });
}

void NoteEditorScreen::insertAtCursor(const QString &text)
{
    QTextCursor cursor = source_->textCursor();
    // The text goes in at the selection's anchor with the selection collapsed, so selected text is
    // not replaced; the clamp keeps it within 0 and the document's last position, characterCount()
    // - 1.
    const int at = std::clamp(cursor.anchor(), 0, int(source_->document()->characterCount() - 1));
    cursor.setPosition(at);
    cursor.insertText(text);
    // The caret ends after the inserted text.
    source_->setTextCursor(cursor);
}

void NoteEditorScreen::appendToWysiwyg(const QString &piece, bool closingLineFeed)
{
    // Appending goes through markdown: the document is written out, the piece added and a new
    // document built from the result.
    QString markdown = markdownFrom(*wysiwygDoc_, noteDir());
    // Example: "- item" becomes "- item\n"; a list takes the next line, so one more line feed
    // makes "- item\n\n" before the piece.
    if (!markdown.isEmpty() && !markdown.endsWith(QLatin1Char('\n')))
        markdown += QLatin1Char('\n');
    // The piece is a block of its own on screen; under a list, quote or table it would be
    // read back (and previewed, exported) as part of that block's last item or row.
    if (!piece.startsWith(QLatin1Char('\n')) && !markdown.endsWith(QLatin1String("\n\n"))
        && markdown::lastBlockTakesNextLine(markdown))
        markdown += QLatin1Char('\n');
    markdown += piece;
    if (closingLineFeed)
        markdown += QLatin1Char('\n');
    source_->setPlainText(markdown);
    // wysiwygDirty_ is set on both sides of setWysiwyg, so the flag holds whatever the rebuild
    // does in between.
    wysiwygDirty_ = true;
    setWysiwyg(stateFromMarkdown(markdown, noteDir()));
    // The rebuilt document is a change of its own, even though it opened from this text.
    wysiwygDirty_ = true;
    // Clearing the baseline keeps editedText from taking the rebuilt document for an unedited one,
    // so save writes it.
    wysiwygDoc_->setProperty("quillonBaseline", QString());
}

void NoteEditorScreen::insertTranscript(const QString &text)
{
    // Empty words, no note or a locked note: nothing is inserted.
    if (text.isEmpty() || !note_ || note_->locked)
        return;
    if (renderedView_ && wysiwygDoc_) {
        // A caret the user placed (anywhere but the untouched start) takes the words there.
        const bool caret = wysiwyg_ && (wysiwyg_->textCursor().position() > 0 || wysiwyg_->textCursor().hasSelection());
        if (caret)
            wysiwyg_->insertPlainTextAtSelection(text);
        else
            appendToWysiwyg(text, true);
        wysiwygDirty_ = true;
    } else {
        insertAtCursor(text);
    }
    // Dictated words are saved at once.
    save();
    // The read-only preview shows the saved text with the words in it.
    if (renderedView_ && preview_)
        showRendered();
}

QString NoteEditorScreen::titleText() const { return bar_->title(); }

QString NoteEditorScreen::sourceText() const { return source_->toPlainText(); }

// A linear search over the menu by command name; null for a name no action carries.
QAction *NoteEditorScreen::menuAction(const QString &command) const
{
    for (QAction *a : menu_->actions())
        if (a->data().toString() == command)
            return a;
    return nullptr;
}

void NoteEditorScreen::load()
{
    std::optional<Note> note;
    try {
        note = state_.noteById(noteId_);
    } catch (...) {
        qCWarning(log::editor, "%s", qUtf8Printable(currentExceptionText()));
    }
    // A note that is gone, could not be looked up or is in the trash closes the screen; the queued
    // call means this runs only after the constructor's caller placed the screen.
    if (!note || note->isTrashed()) {
        closeScreen();
        return;
    }
    QString body;
    try {
        body = state_.readNoteBody(*note);
    } catch (...) {
        // An empty editor here would let a save write over the text the file still holds:
        // the screen says why the note cannot be opened and offers nothing to edit.
        loadError_ = currentExceptionText();
        qCWarning(log::editor, "%s", qUtf8Printable(*loadError_));
        bar_->setTitle(note->title);
        if (!errorPage_) {
            errorPage_ = new EmptyState(QStringLiteral("error"), AppL10n::of().noteUnreadable(*loadError_), body_);
            errorPage_->setObjectName(QStringLiteral("noteLoadError"));
            body_->addWidget(errorPage_);
        }
        body_->setCurrentWidget(errorPage_);
        return;
    }
    note_ = note;
    source_->setPlainText(body);
    savedText_ = body;
    // openInEdit decides whether the rendered view opens in the WYSIWYG editor.
    wysiwygEditing_ = state_.openInEdit();
    // The document's baseline is the markdown it writes for the body as loaded.
    setWysiwyg(stateFromMarkdown(body, noteDir()));
    showNote();
    // The caret goes into the view on screen, so a new note can be typed into at once.
    if (renderedView_ && wysiwyg_)
        wysiwyg_->setFocus();
    else if (renderedView_ && preview_)
        preview_->setFocus();
    else
        source_->setFocus();
    state_.noteOpened(*note);
    // Attachments not yet on this device are fetched in the background; fetchAttachments refreshes
    // the views when any arrive.
    startDetached(fetchAttachments(*note), log::editor, "ensureAttachmentsLocal");
    Q_EMIT loaded();
}

QCoro::Task<void> NoteEditorScreen::fetchAttachments(Note note)
{
    QPointer<NoteEditorScreen> self(this);
    auto fetching = state_.ensureAttachmentsLocal(note);
    const int fetched = co_await std::move(fetching);
    // Nothing fetched, screen gone, or another note now open: nothing to refresh.
    if (!self || fetched == 0 || !note_ || note_->id != note.id)
        co_return;
    showNote();
    // The fetched pictures appear in the rendered view unless it holds edits not yet in the text.
    if (renderedView_ && !wysiwygDirty_)
        setWysiwyg(stateFromMarkdown(source_->toPlainText(), noteDir()));
}

void NoteEditorScreen::saveWithoutAsking(const QString &text)
{
    // A file changed meanwhile keeps its text and the editor's goes into a conflict copy.
    const NoteDiskState disk = state_.saveEditorText(*note_, savedText_, text, NoteDiskState::changed);
    // The copy is named by the note it was kept for, which a gone note's new one is not.
    dropRecoveryCopy();
    // note_ takes the note AppState returns, which for a gone note is the new one holding the
    // text.
    note_ = disk.note;
    savedText_ = text;
    if (onChanged_)
        onChanged_();
}

void NoteEditorScreen::onFilesChanged(const QStringList &absolutePaths)
{
    // Only changes to this note's own file matter, and none while the conflict dialog for it is
    // open.
    if (!note_ || !source_ || !absolutePaths.contains(note_->filePath) || askingAboutFile_)
        return;
    if (textToSave() != savedText_)
        return; // unsaved edits: the next save asks
    try {
        // The disk state is judged against savedText_, the text this screen last loaded or wrote.
        const NoteDiskState disk = state_.noteDiskState(note_->id, savedText_);
        if (disk.kind == NoteDiskState::gone)
            return; // an edit typed from now on is saved as a new note
        note_ = disk.note;
        if (disk.kind == NoteDiskState::changed) {
            // With no unsaved edits (checked above) the file's new text is taken without asking.
            source_->setPlainText(disk.text);
            savedText_ = disk.text;
            // The WYSIWYG document follows the text sync brought in.
            if (renderedView_)
                setWysiwyg(stateFromMarkdown(disk.text, noteDir()));
        }
        showNote();
    } catch (...) {
        qCWarning(log::editor, "could not reload %s: %s", qUtf8Printable(note_->filePath),
                  qUtf8Printable(currentExceptionText()));
    }
}

QCoro::Task<void> NoteEditorScreen::resolveChangedFile(QString fileText)
{
    // While set, save and onFilesChanged do nothing, so no second dialog or write can start during
    // the question.
    askingAboutFile_ = true;
    QPointer<NoteEditorScreen> self(this);
    // The dialog shows the library-relative path, the editor's time as now, the file's
    // modification time and both texts.
    const QString path = state_.libraryRelativePath(note_->filePath);
    const int64_t fileMs = QFileInfo(note_->filePath).lastModified().toMSecsSinceEpoch();
    const QString editorText = source_->toPlainText();
    auto asking = ConflictDialog::pickConflictVersion(this, path, QDateTime::currentMSecsSinceEpoch(), fileMs,
                                                      editorText, fileText);
    std::optional<ConflictChoice> choice;
    try {
        // A dialog that throws counts as no answer.
        choice = co_await std::move(asking);
    } catch (...) {
    }
    if (!self)
        co_return;
    // Reset only once the dialog is done and the screen still exists.
    askingAboutFile_ = false;
    if (!note_)
        co_return;
    try {
        if (!choice) {
            // No answer could be had: both texts stay.
            saveWithoutAsking(source_->toPlainText());
        } else if (*choice == ConflictChoice::useLocal) {
            // Keeping the editor's version writes its text over the file with saveNoteNow.
            note_ = state_.saveNoteNow(*note_, source_->toPlainText());
            savedText_ = source_->toPlainText();
            dropRecoveryCopy();
            if (onChanged_)
                onChanged_();
        } else {
            // The user chose the file's text: the editor's is given up.
            source_->setPlainText(fileText);
            // savedText_ follows the file, so the next save has nothing to write.
            savedText_ = fileText;
            dropRecoveryCopy();
        }
    } catch (...) {
        Snackbar::showMessage(this, currentExceptionText());
    }
    showNote();
}

bool NoteEditorScreen::save()
{
    // true lets the caller go on: nothing to save, or a conflict question already open that will
    // settle the text.
    if (!note_ || note_->locked || askingAboutFile_)
        return true;
    const QString text = textToSave();
    if (text == savedText_) {
        dropRecoveryCopy(); // the changes were undone
        return true;
    }
    try {
        // asLoaded: a file changed since it was loaded is not written, and its text comes back
        // instead.
        const NoteDiskState disk = state_.saveEditorText(*note_, savedText_, text, NoteDiskState::asLoaded);
        if (disk.kind == NoteDiskState::changed) {
            // Someone else wrote the file since it was loaded: nothing was written, the user chooses.
            note_ = disk.note;
            // The conflict goes to resolveChangedFile with the file's text; save returns true
            // without waiting for the answer.
            auto resolving = resolveChangedFile(disk.text);
            return true;
        }
        dropRecoveryCopy();
        note_ = disk.note;
        if (disk.kind == NoteDiskState::gone) {
            // Trashed or deleted meanwhile: the text lives on as a new note.
            noteId_ = note_->id;
            Snackbar::showMessage(this, AppL10n::of().savedAsNewNote());
        }
    } catch (...) {
        Snackbar::showMessage(this, currentExceptionText());
        // false tells callers such as closeScreen and switchView to stay where they are; the
        // message is already shown.
        return false;
    }
    savedText_ = text;
    showNote();
    if (onChanged_)
        onChanged_();
    return true;
}

void NoteEditorScreen::keyPressEvent(QKeyEvent *event)
{
    if (MarkdownSourceEdit::isCommandKey(event)) {
        // Command keys from other controls in the screen take the same path as those the source
        // field forwards.
        commandKey(QKeySequence(event->keyCombination()));
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void NoteEditorScreen::commandKey(const QKeySequence &keys)
{
    if (keys == QKeySequence(Qt::CTRL | Qt::Key_S))
        save(); // reports its own failure
    else if (keys == QKeySequence(Qt::CTRL | Qt::Key_B))
        wrapSelection(QStringLiteral("**"));
    else if (keys == QKeySequence(Qt::CTRL | Qt::Key_I))
        wrapSelection(QStringLiteral("*"));
    else if (keys == QKeySequence(Qt::CTRL | Qt::Key_K))
        wrapSelection(QStringLiteral("["), QStringLiteral("](url)"));
    else if (keys == QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_X))
        wrapSelection(QStringLiteral("~~"));
}

bool NoteEditorScreen::formattingAllowed() const
{
    // Formatting acts only on the source field's page; in the rendered view or for a locked note,
    // toolbar and keys do nothing.
    return note_ && !note_->locked && body_->currentWidget() == editorPage_;
}

void NoteEditorScreen::wrapSelection(const QString &prefix, const QString &suffix)
{
    if (!formattingAllowed())
        return;
    // Only a result the helper returns is applied to the field.
    if (const auto r = quillon::wrapSelection(source_->selectionState(), prefix, suffix))
        source_->apply(*r);
}

void NoteEditorScreen::prefixLines(const QString &prefix)
{
    if (!formattingAllowed())
        return;
    if (const auto r = quillon::prefixLines(source_->selectionState(), prefix))
        source_->apply(*r);
}

QCoro::Task<void> NoteEditorScreen::toggleLock()
{
    if (!note_)
        co_return;
    QPointer<NoteEditorScreen> self(this);
    // Edits are saved before the lock changes; a failed save leaves the lock as it is.
    if (!save() || !self || !note_)
        co_return;
    Note copy;
    try {
        // The note that comes back carries its new lock; showNote then sets the read-only state
        // and controls from it.
        auto changing = state_.setNoteLocked(*note_, !note_->locked);
        copy = co_await std::move(changing);
    } catch (...) {
        const QString error = currentExceptionText();
        if (self)
            Snackbar::showMessage(this, error);
        co_return;
    }
    if (!self)
        co_return;
    note_ = copy;
    showNote();
    if (onChanged_)
        onChanged_(); // the list shows the lock mark
}

QCoro::Task<void> NoteEditorScreen::moveToFolder()
{
    if (!note_)
        co_return;
    QPointer<NoteEditorScreen> self(this);
    if (!save() || !self || !note_)
        co_return;
    std::vector<Folder> folders;
    try {
        folders = state_.allFolders();
    } catch (...) {
        Snackbar::showMessage(this, currentExceptionText());
        co_return;
    }
    // Coroutine calls are made outside co_await expressions: GCC 12 destroys temporaries
    // of a co_await full-expression twice.
    auto asking = MoveDialog::ask(this, folders);
    const auto choice = co_await std::move(asking);
    if (!self || !choice || !note_)
        co_return;
    const AppL10n &t = AppL10n::of();
    // The name only feeds the confirmation text; an id that matches no folder, such as the empty
    // one, keeps the root folder's name.
    QString name = t.rootFolder();
    for (const Folder &f : folders)
        if (f.id == *choice)
            name = f.name;
    auto confirming = confirmAction(this, t.confirmMoveTo(name), false);
    const bool confirmed = co_await std::move(confirming);
    if (!confirmed || !self || !note_)
        co_return;
    // An empty id moves the note to the root, passed as no folder.
    const std::optional<QString> target = choice->isEmpty() ? std::nullopt : std::optional<QString>(*choice);
    try {
        auto moving = state_.moveNoteTo(*note_, target);
        const Note moved = co_await std::move(moving);
        if (!self)
            co_return;
        note_ = moved;
        showNote();
        if (onChanged_)
            onChanged_(); // the list no longer holds it where it was
    } catch (...) {
        const QString text = currentExceptionText();
        if (self)
            Snackbar::showMessage(this, text);
    }
}

QCoro::Task<void> NoteEditorScreen::duplicate()
{
    if (!note_)
        co_return;
    QPointer<NoteEditorScreen> self(this);
    if (!save() || !self || !note_)
        co_return;
    try {
        auto copying = state_.duplicateNote(*note_);
        const Note copy = co_await std::move(copying);
        if (!self)
            co_return;
        Snackbar::showMessage(this, copy.title);
        if (onChanged_)
            onChanged_();
    } catch (...) {
        const QString text = currentExceptionText();
        if (self)
            Snackbar::showMessage(this, text);
    }
}

QCoro::Task<void> NoteEditorScreen::deleteNote()
{
    if (!note_)
        co_return;
    QPointer<NoteEditorScreen> self(this);
    auto confirming = confirmAction(this, AppL10n::of().confirmTrashNote(), true);
    const bool confirmed = co_await std::move(confirming);
    if (!confirmed || !self || !note_)
        co_return;
    try {
        auto trashing = state_.trashNote(*note_);
        co_await std::move(trashing);
    } catch (...) {
        const QString error = currentExceptionText();
        if (self)
            Snackbar::showMessage(this, error);
        co_return;
    }
    if (!self)
        co_return;
    // Edits since the last save go to the trash unwritten, as the user asked to discard it.
    dropRecoveryCopy();
    // savedText_ takes the field's text and note_ is cleared, so the save closeScreen runs finds
    // nothing to write.
    savedText_ = source_->toPlainText();
    note_.reset();
    wysiwygDirty_ = false;
    if (onChanged_)
        onChanged_();
    if (self)
        closeScreen();
}

void NoteEditorScreen::closeScreen()
{
    // Leaving saves first; a failed save keeps the page open with the text and the message.
    if (!save())
        return;
    // A host-given close replaces navigation.
    if (onClosed_) {
        onClosed_();
        return;
    }
    navigator::close(this);
}

void NoteEditorScreen::refreshPreview()
{
    // Only the read-only preview is rebuilt here; callers with a WYSIWYG document rebuild that
    // themselves.
    if (renderedView_ && !wysiwygDoc_)
        showRendered();
}

void NoteEditorScreen::insertAttachmentLink(const QString &fileName)
{
    // The alt text is the file name as it is; the link target is the name passed through
    // wysiwyg::encodeUri.
    const QString link = QStringLiteral("![") + fileName + QStringLiteral("](") + wysiwyg::encodeUri(fileName) + QLatin1Char(')');
    if (renderedView_ && wysiwygDoc_) {
        appendToWysiwyg(link, true);
    } else {
        // In the source field the link gets a line of its own.
        insertAtCursor(QLatin1Char('\n') + link + QLatin1Char('\n'));
        refreshPreview();
    }
    save();
}

QCoro::Task<void> NoteEditorScreen::attach()
{
    if (!note_ || note_->locked)
        co_return;
    QPointer<QFileDialog> dialog = new QFileDialog(this, AppL10n::of().addAttachment());
    dialog->setFileMode(QFileDialog::ExistingFile);
    QPointer<NoteEditorScreen> self(this);
    // The dialog may be deleted while it waits; the QPointer is checked before its files are read.
    const int result = co_await awaitDialog(dialog);
    if (!dialog)
        co_return;
    const QStringList picked = dialog->selectedFiles();
    dialog->deleteLater();
    if (result != QDialog::Accepted || !self || picked.isEmpty())
        co_return;
    co_await self->attachPicked(picked.first());
}

QCoro::Task<void> NoteEditorScreen::attachPicked(QString path)
{
    // Attaching a file and adding a drawing share addAttachment; only the writing step differs.
    return addAttachment([this, path](const Note &note) { return state_.attachFile(note, path); });
}

QCoro::Task<void> NoteEditorScreen::addAttachment(std::function<QCoro::Task<QString>(const Note &)> write)
{
    if (!note_ || note_->locked)
        co_return;
    QPointer<NoteEditorScreen> self(this);
    // The note is copied before the await, so the file is written for, and uploaded with, the note
    // open at the start.
    const Note note = *note_;
    QString fileName;
    try {
        auto writing = write(note);
        fileName = co_await std::move(writing);
    } catch (...) {
        if (self)
            Snackbar::showMessage(self, currentExceptionText());
        co_return;
    }
    // The upload starts even if the screen has gone meanwhile, since the file already lies beside
    // the note.
    startDetached(state_.uploadAttachmentToClouds(note, fileName), log::editor, "uploadAttachmentToClouds");
    // The note may have changed meanwhile (another note opened, locked): the file stays
    // recorded beside the note it was attached to, and only that note's text gets the link.
    if (!self || !self->note_ || self->note_->id != note.id || self->note_->locked)
        co_return;
    self->insertAttachmentLink(fileName);
}

void NoteEditorScreen::insertDrawing()
{
    if (!note_ || note_->locked)
        return;
    QPointer<NoteEditorScreen> self(this);
    // No SVG opens a blank sheet; a saved drawing becomes an attachment through addDrawing.
    navigator::drawing(this, std::nullopt, [self](std::optional<QString> svg) {
        if (svg && self)
            startDetached(self->addDrawing(*svg), log::task, "addDrawing");
    });
}

QCoro::Task<void> NoteEditorScreen::addDrawing(QString svg)
{
    return addAttachment([this, svg](const Note &note) { return state_.addDrawing(note, svg); });
}

void NoteEditorScreen::insertDiagram()
{
    if (!note_ || note_->locked)
        return;
    QPointer<NoteEditorScreen> self(this);
    navigator::diagramBuilder(this, std::nullopt, [self](std::optional<QString> block) {
        if (block && self)
            self->insertDiagramText(*block);
    });
}

void NoteEditorScreen::insertDiagramText(const QString &block)
{
    if (!note_ || note_->locked || block.isEmpty())
        return;
    // The builder's block begins and ends with a line feed of its own.
    if (renderedView_ && wysiwygDoc_) {
        // Since the block brings its own line feeds, no closing line feed is added on either path.
        appendToWysiwyg(block, false);
    } else {
        insertAtCursor(block);
        refreshPreview();
    }
    save();
}

// The names are those buildUi stored in each action's data(); an unknown name does nothing.
void NoteEditorScreen::runCommand(const QString &command)
{
    if (command == QLatin1String("diagram"))
        insertDiagram();
    else if (command == QLatin1String("draw"))
        insertDrawing();
    else if (command == QLatin1String("duplicate"))
        startDetached(duplicate(), log::task, "duplicate");
    else if (command == QLatin1String("move"))
        startDetached(moveToFolder(), log::task, "moveToFolder");
    else if (command == QLatin1String("delete"))
        startDetached(deleteNote(), log::task, "deleteNote");
    else if (command == QLatin1String("versions"))
        openVersions();
    else if (command == QLatin1String("pdf") || command == QLatin1String("md"))
        startDetached(share(command), log::task, "share");
}

void NoteEditorScreen::openVersions()
{
    // The text being typed is saved first, so it is the current text the versions compare
    // with, and itself a version.
    if (!note_ || !save())
        return;
    // The restored note comes back through takeRestored; navigator connects it with this screen as
    // context, so it stops when the screen is gone.
    navigator::versions(this, state_, note_->id, std::nullopt, [this](const Note &note) { takeRestored(note); });
}

void NoteEditorScreen::takeRestored(const Note &note)
{
    // Only a restore of the note still open here is taken.
    if (!note_ || note_->id != note.id)
        return;
    QString body;
    try {
        body = state_.readNoteBody(note);
    } catch (...) {
        Snackbar::showMessage(this, currentExceptionText());
        return;
    }
    // The restored text is what is on disk, so it becomes both the field's text and savedText_;
    // edits made before versions opened were saved then.
    note_ = note;
    source_->setPlainText(body);
    savedText_ = body;
    showNote();
    if (onChanged_)
        onChanged_();
}

} // namespace quillon
