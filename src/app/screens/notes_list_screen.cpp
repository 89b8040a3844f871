/*
 * Lists either the current folder's subfolders and notes or, while the search field has text, the
 * notes matching it, and runs the folder commands, imports and note creation from that list.
 * folderPath_ is the chain of folders from the root to the one shown; the title, breadcrumbs, menu
 * state and each listing are all derived from it. reload is the path every change goes through: it
 * shows the spinner, asks lister_ for a Listing, adds attachment and cloud-upload marks, and hands
 * the result to the model. Only the newest reload of a screen that still exists may write its
 * result. Every coroutine that waits holds a QPointer to the screen and checks it before touching
 * members again. The constructor subscribes to AppState and, inside the split view, to
 * NotesSplitView so that syncs, restores, refresh ticks and reveal requests all end in reload or
 * revealNote.
 */
#include "screens/notes_list_screen.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <unordered_map>

#include "l10n/app_localizations.h"
#include "theme/material_theme.h"
#include "screens/navigator.h"
#include "screens/notes_split_view.h"
#include "state/app_state.h"
#include "util/detached.h"
#include "util/errors.h"
#include "widgets/breadcrumbs.h"
#include "widgets/confirm_dialog.h"
#include "widgets/dialog_frame.h"
#include "widgets/dialog_await.h"
#include "widgets/material_icons.h"
#include "widgets/move_dialog.h"
#include "widgets/note_tile.h"
#include "widgets/progress_ring.h"
#include "widgets/pull_to_refresh.h"
#include "widgets/snackbar.h"
#include "widgets/top_bar.h"
#include "util/log.h"

namespace quillon {

namespace {
// Header heights in pixels: the taller one holds the search field and the breadcrumbs, the shorter
// one the search field alone; showState picks one by whether query_ is empty.
constexpr int kHeaderWithCrumbs = 92;
constexpr int kHeaderSearching = 56;
constexpr int kSearchHeight = 44;

// The folder-name question: a title, one focused field, Cancel and OK. Enter answers too.
class FolderNameDialog : public DialogFrame {
public:
    // A present `initial` makes this the rename question, with the old name prefilled and fully
    // selected so typing replaces it; an absent one makes it the create question with an empty
    // field.
    FolderNameDialog(const std::optional<QString> &initial, QWidget *parent) : DialogFrame(parent)
    {
        const AppL10n &t = AppL10n::of();
        setObjectName(QStringLiteral("folderNameDialog"));
        setWindowTitle(initial ? t.renameFolder() : t.createFolder());
        QWidget *card = this->card();
        QVBoxLayout *layout = cardColumn(windowTitle());
        field = new QLineEdit(initial.value_or(QString()), card);
        field->setObjectName(QStringLiteral("folderNameField"));
        field->setPlaceholderText(t.folderName());
        field->setMinimumWidth(280);
        layout->addWidget(field);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto *cancel = new QPushButton(t.cancel(), card);
        cancel->setProperty("variant", QStringLiteral("text"));
        auto *ok = new QPushButton(t.ok(), card);
        ok->setProperty("variant", QStringLiteral("filled"));
        ok->setDefault(true);
        buttons->addWidget(cancel);
        buttons->addWidget(ok);
        layout->addLayout(buttons);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        // Enter in the field accepts the dialog just as OK does, so the trimmed text is read the
        // same way by askName.
        connect(field, &QLineEdit::returnPressed, this, &QDialog::accept);
        field->selectAll();
    }
    QWidget *initialFocus() const override { return field; }
    QLineEdit *field;
};

// Gives the library-relative path with '/' separators, the form of the keys in the sync status
// index; for example, root "/lib" and file "/lib/a/b.md" give "a/b.md".
QString relativeKey(const QString &root, const QString &filePath)
{
    return QDir::fromNativeSeparators(QDir(root).relativeFilePath(filePath));
}
} // namespace

// lister_ is set before anything can reload, so every listing goes through it. lastSyncSeen_ is
// read before the connection, so a sync that finished earlier does not trigger a second reload.
NotesListScreen::NotesListScreen(AppState &state, NotesListContext context, QWidget *parent)
    : QWidget(parent), state_(state), context_(std::move(context))
{
    setObjectName(QStringLiteral("notesListScreen"));
    lister_ = [this](QString query, std::optional<QString> folderId) {
        return defaultListing(std::move(query), std::move(folderId));
    };
    buildUi();
    lastSyncSeen_ = state_.lastSyncAt();
    connect(&state_, &AppState::changed, this, &NotesListScreen::onStateChanged);
    connect(&state_, &AppState::notesRestored, this, [this] { reload(); });
    // Inside the split view the current refresh tick and reveal request are taken as seen, so
    // followSplit reacts only to later ones; the split's selection is highlighted from the start.
    if (context_.split) {
        lastTick_ = context_.split->listRefreshTick();
        lastReveal_ = context_.split->revealRequest();
        model_->setSelectedNoteId(context_.split->listSelection());
        connect(context_.split, &NotesSplitView::changed, this, &NotesListScreen::followSplit);
    }
    showState();
    // A notice the launch raised before this screen existed is shown once it is placed.
    QMetaObject::invokeMethod(this, [this] { onStateChanged(); }, Qt::QueuedConnection);
    // A pending reveal request builds its own folder chain and reloads, so exactly one of the two
    // first listings runs.
    if (lastReveal_)
        revealNote(lastReveal_->noteId);
    else
        reload();
}

// Stops a pending search, so no reload fires while the screen is being torn down.
NotesListScreen::~NotesListScreen() { debounce_->stop(); }

void NotesListScreen::setSearchDelay(int ms) { debounce_->setInterval(ms); }
int NotesListScreen::searchDelay() const { return debounce_->interval(); }
// True while typed text is still waiting out the delay before it is searched.
bool NotesListScreen::searchPending() const { return debounce_->isActive(); }

void NotesListScreen::buildUi()
{
    const AppL10n &t = AppL10n::of();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Top bar: the folder's name and the folder menu.
    bar_ = new TopBar(QString(), this);
    menu_ = new QMenu(bar_);
    menu_->setObjectName(QStringLiteral("folderMenu"));
    // Each action stores its command in its data, where menuAction and runCommand find it. It
    // stores its icon name as a property, which applyTheme reads to recolor the icon.
    struct Entry {
        const char *command, *icon;
        QString label;
    };
    const Entry entries[] = {
        {"create", "create_new_folder", t.createFolder()}, {"import", "file_upload", t.importMd()},
        {"rename", "drive_file_rename_outline", t.renameFolder()}, {"move", "drive_file_move", t.moveFolder()},
        {"delete", "delete", t.delete_()},
    };
    for (const Entry &e : entries) {
        QAction *a = menu_->addAction(e.label);
        a->setData(QString::fromLatin1(e.command));
        a->setProperty("iconName", QString::fromLatin1(e.icon));
        connect(a, &QAction::triggered, this, [this, c = QString::fromLatin1(e.command)] { runCommand(c); });
    }
    menuButton_ = bar_->addMenu(menu_, QString(), QStringLiteral("folderMenuButton"));
    layout->addWidget(bar_);

    // Search field and breadcrumbs.
    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("notesListHeader"));
    auto *headerLayout = new QVBoxLayout(header_);
    headerLayout->setContentsMargins(12, 0, 12, 6);
    headerLayout->setSpacing(6);
    search_ = new QLineEdit(header_);
    search_->setObjectName(QStringLiteral("notesSearch"));
    search_->setPlaceholderText(t.search());
    search_->setClearButtonEnabled(true);
    search_->setFixedHeight(kSearchHeight);
    // The leading search icon starts empty; applyTheme gives it the palette's color.
    searchIcon_ = search_->addAction(QIcon(), QLineEdit::LeadingPosition);
    headerLayout->addWidget(search_);
    breadcrumbs_ = new Breadcrumbs(header_);
    headerLayout->addWidget(breadcrumbs_);
    layout->addWidget(header_);
    // Typing restarts this single-shot timer, so the search runs kSearchDebounceMs after the last
    // keystroke rather than once per key.
    debounce_ = new QTimer(this);
    debounce_->setSingleShot(true);
    debounce_->setInterval(kSearchDebounceMs);
    connect(debounce_, &QTimer::timeout, this, [this] { reload(); });
    // query_ and the header change at once (breadcrumbs hidden, shorter header), while the listing
    // itself waits for the timer.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString &text) {
        query_ = text;
        debounce_->start(); // restarting cancels the pending run
        showState();
    });
    // The filter handles Escape and Down in the search field, Return and Backspace in the list,
    // and drag, drop and resize on the body.
    search_->installEventFilter(this);
    connect(breadcrumbs_, &Breadcrumbs::jumpTo, this, &NotesListScreen::jumpTo);

    // Body: error, spinner or list; the whole body takes dropped files.
    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("notesListBody"));
    body_->setAcceptDrops(true);
    body_->installEventFilter(this);
    auto *bodyLayout = new QVBoxLayout(body_);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyStack_ = new QStackedWidget(body_);
    errorLabel_ = new QLabel(bodyStack_);
    errorLabel_->setObjectName(QStringLiteral("listError"));
    errorLabel_->setAlignment(Qt::AlignCenter);
    errorLabel_->setWordWrap(true);
    errorLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    errorLabel_->setContentsMargins(24, 24, 24, 24);
    auto *spinnerPage = new QWidget(bodyStack_);
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    spinner_ = new ProgressRing(40, 4, spinnerPage);
    spinnerLayout->addWidget(spinner_, 0, Qt::AlignCenter);
    list_ = new QListView;
    list_->setObjectName(QStringLiteral("notesList"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setMouseTracking(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setUniformItemSizes(false);
    model_ = new LibraryListModel(this);
    model_->setEmptyText(t.noNotes());
    list_->setModel(model_);
    list_->setItemDelegate(new NoteTile(list_));
    list_->installEventFilter(this);
    // A single click opens a folder or a note; Return in the list goes the same way through
    // eventFilter.
    connect(list_, &QListView::clicked, this, [this](const QModelIndex &i) { onRowActivated(i.row()); });
    pull_ = new PullToRefresh(list_, bodyStack_);
    // Pulling the list down syncs first and then lists again.
    pull_->setOnRefresh([this] { return syncAndReload(); });
    // The stack holds three pages: the error label, the spinner page and the pull-to-refresh list;
    // showState picks one.
    bodyStack_->addWidget(errorLabel_);
    bodyStack_->addWidget(spinnerPage);
    bodyStack_->addWidget(pull_);
    bodyLayout->addWidget(bodyStack_);
    layout->addWidget(body_, 1);

    // The new-note button is a child of the body but in no layout, so it floats over the list;
    // showState places it whenever the body resizes.
    fab_ = new QToolButton(body_);
    fab_->setObjectName(QStringLiteral("newNoteButton"));
    fab_->setToolTip(t.newNote());
    fab_->setFixedSize(56, 56);
    fab_->setIconSize(QSize(24, 24));
    fab_->setCursor(Qt::PointingHandCursor);
    connect(fab_, &QToolButton::clicked, this, [this] { startDetached(newNote(), log::task, "newNote"); });

    // WidgetWithChildrenShortcut keeps both shortcuts to this screen and its children, so another
    // screen's Ctrl+N is not taken.
    auto *newShortcut = new QShortcut(QKeySequence::New, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(newShortcut, &QShortcut::activated, this, [this] { startDetached(newNote(), log::task, "newNote"); });
    auto *findShortcut = new QShortcut(QKeySequence::Find, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(findShortcut, &QShortcut::activated, this, [this] {
        search_->setFocus();
        search_->selectAll();
    });
    applyTheme();
}

// Recolors everything painted from the color scheme; it runs once at build time and again on every
// palette change.
void NotesListScreen::applyTheme()
{
    const ColorScheme &c = MaterialTheme::scheme();
    searchIcon_->setIcon(materialIcons::icon(QStringLiteral("search"), c.onSurfaceVariant));
    for (QAction *a : menu_->actions())
        if (!a->isSeparator())
            a->setIcon(materialIcons::icon(a->property("iconName").toString(), c.onSurfaceVariant));
    menu_->setStyleSheet(QStringLiteral("QMenu::item { min-height: 40px; padding: 4px 24px 4px 12px; }"));
    search_->setStyleSheet(QStringLiteral("QLineEdit#notesSearch { background: %1; color: %2; border: none; "
                                          "border-radius: 12px; padding: 0 8px; }")
                               .arg(c.surfaceContainerHighest.name(), c.onSurface.name()));
    errorLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(c.error.name()));
    fab_->setIcon(materialIcons::icon(QStringLiteral("add"), c.onPrimaryContainer));
    fab_->setStyleSheet(QStringLiteral("QToolButton#newNoteButton { background: %1; border: none; border-radius: 16px; }"
                                       "QToolButton#newNoteButton:hover { background: %2; }")
                            .arg(c.primaryContainer.name(), blend(c.primaryContainer, c.onPrimaryContainer, 0.08).name()));
    // The tiles are painted by the delegate, so the viewport is repainted to pick up the new
    // colors.
    list_->viewport()->update();
}

void NotesListScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyTheme();
}

std::optional<QString> NotesListScreen::currentFolderId() const
{
    // An empty path means the root, which has no folder id.
    if (folderPath_.empty())
        return std::nullopt;
    return folderPath_.back().id;
}

QString NotesListScreen::title() const
{
    return folderPath_.empty() ? AppL10n::of().tabNotes() : folderPath_.back().name;
}

// Finds an action by the command stored in its data; an unknown command gives null.
QAction *NotesListScreen::menuAction(const QString &command) const
{
    for (QAction *a : menu_->actions())
        if (a->data().toString() == command)
            return a;
    return nullptr;
}

// Brings every control in line with the screen state.
void NotesListScreen::showState()
{
    bar_->setTitle(title());
    const bool inFolder = !folderPath_.empty();
    // Rename, move and delete act on the folder being shown, so they are disabled at the root.
    for (const char *c : {"rename", "move", "delete"})
        menuAction(QString::fromLatin1(c))->setEnabled(inFolder);
    QStringList names;
    for (const Folder &f : folderPath_)
        names << f.name;
    breadcrumbs_->setPath(names);
    // The breadcrumbs describe a folder, and a search spans the library, so they only show while
    // the query is empty.
    const bool crumbs = query_.isEmpty();
    breadcrumbs_->setVisible(crumbs);
    header_->setFixedHeight(crumbs ? kHeaderWithCrumbs : kHeaderSearching);
    // An error wins over loading, and loading wins over the list.
    if (error_) {
        errorLabel_->setText(*error_);
        bodyStack_->setCurrentWidget(errorLabel_);
    } else if (loading_) {
        bodyStack_->setCurrentWidget(spinner_->parentWidget());
    } else {
        bodyStack_->setCurrentWidget(pull_);
    }
    // Keeps the button 16 px from the body's bottom-right corner: a 400×600 body puts the 56 px
    // button at (328, 528). raise keeps it above the stack.
    fab_->move(body_->width() - fab_->width() - 16, body_->height() - fab_->height() - 16);
    fab_->raise();
}

// With a query, only matching notes come back and the folder id is not used; without one, the
// folder's subfolders and notes come back (a null id means the root).
QCoro::Task<NotesListScreen::Listing> NotesListScreen::defaultListing(QString query, std::optional<QString> folderId)
{
    Listing out;
    if (!query.isEmpty()) {
        auto searching = state_.searchNotes(query);
        out.notes = co_await std::move(searching);
    } else {
        out.folders = state_.childFolders(folderId);
        out.notes = state_.notesInFolder(folderId);
    }
    co_return out;
}

QCoro::Task<void> NotesListScreen::reload()
{
    // Each call takes a new number; a call whose number is no longer the newest drops its result.
    // For example, reload 1 is still waiting when the user types and reload 2 starts; when reload
    // 1 wakes, 1 != 2 and it returns without writing.
    const int seq = ++reloadSeq_;
    loading_ = true;
    error_.reset();
    showState();
    QPointer<NotesListScreen> self(this);
    auto latest = [&] { return self && seq == reloadSeq_; };

    Listing listing;
    try {
        // Coroutine calls are made outside co_await expressions: GCC 12 destroys
        // temporaries of a co_await full-expression twice.
        auto listing_ = lister_(query_, currentFolderId());
        listing = co_await std::move(listing_);
    } catch (...) {
        const QString text = currentExceptionText();
        if (!latest())
            co_return;
        loading_ = false;
        error_ = text;
        showState();
        Q_EMIT reloaded();
        co_return;
    }
    if (!latest())
        co_return;

    LibraryListModel::Content content;
    content.folders = std::move(listing.folders);
    content.notes = std::move(listing.notes);
    QStringList ids;
    ids.reserve(qsizetype(content.notes.size()));
    for (const Note &n : content.notes)
        ids << n.id;
    // A failed attachment lookup only loses the paper-clip marks; the listing still shows.
    try {
        content.withAttachments = state_.noteIdsWithAttachments(ids);
    } catch (...) {
        content.withAttachments.clear(); // the paper clips stay off
    }
    // Upload marks are worked out only when either cloud account is connected.
    content.cloudOn = state_.yandexConnected() || state_.googleConnected();
    if (content.cloudOn) {
        try {
            auto asking = state_.syncStatusIndex();
            const auto [synced, dirs] = co_await std::move(asking);
            if (!latest())
                co_return;
            const QString root = state_.libraryRoot();
            // A note counts as waiting for upload when its relative path is missing from the
            // index, its file is missing, or the file's modification time in ms differs from the
            // recorded one. Recorded 5000 against a file now at 5200 marks the note.
            for (const Note &n : content.notes) {
                const auto it = synced.find(relativeKey(root, n.filePath));
                const QFileInfo info(n.filePath);
                if (it == synced.end() || !info.exists() ||
                    info.lastModified().toMSecsSinceEpoch() != it->second)
                    content.pendingUpload.insert(n.id);
            }
            content.syncedFolders = dirs;
        } catch (...) {
            // If the index cannot be read, every cloud mark is dropped rather than some being
            // shown wrong.
            content.cloudOn = false; // no cloud marks rather than wrong ones
            content.pendingUpload.clear();
        }
    }
    // Checked again because the sync index was awaited after the last check.
    if (!latest())
        co_return;
    model_->setContent(std::move(content));
    loading_ = false;
    showState();
    Q_EMIT reloaded();
}

void NotesListScreen::enter(const Folder &folder)
{
    // Opening a folder adds it to the end of the chain; the breadcrumbs and title follow on the
    // next showState.
    folderPath_.push_back(folder);
    reload();
}

// Keeps the first n folders of the chain: with [A, B, C], jumpTo(0) goes to the root and jumpTo(1)
// to A. n equal to the chain's length is the folder already shown and is ignored.
void NotesListScreen::jumpTo(int n)
{
    if (n < 0 || n >= int(folderPath_.size()))
        return;
    folderPath_.resize(size_t(n));
    reload();
}

// Follows parentId links up from the given folder and inserts each folder at the front, so the
// chain runs root first. No id gives an empty chain (the root). An id missing from the folder list
// ends the walk, leaving only the part below it.
std::vector<Folder> NotesListScreen::chainTo(const std::optional<QString> &folderId)
{
    std::unordered_map<QString, Folder> byId;
    for (Folder &f : state_.allFolders())
        byId.emplace(f.id, std::move(f));
    std::vector<Folder> chain;
    std::optional<QString> id = folderId;
    while (id) {
        const auto it = byId.find(*id);
        // With a parent loop among 3 folders, the walk stops once the chain holds more entries
        // than there are folders.
        if (it == byId.end() || chain.size() > byId.size()) // a damaged parent loop must not hang
            break;
        chain.insert(chain.begin(), it->second);
        id = it->second.parentId;
    }
    return chain;
}

// Opens the folder chain that leads to the note, clears any search, lists again and scrolls the
// note into view. A missing note, or a failed lookup, changes nothing.
QCoro::Task<void> NotesListScreen::revealNote(QString noteId)
{
    std::optional<Note> note;
    std::vector<Folder> chain;
    try {
        note = state_.noteById(noteId);
        if (!note)
            co_return;
        chain = chainTo(note->folderId);
    } catch (...) {
        co_return;
    }
    // With signals blocked, clearing the field does not start the timer; query_ and the timer are
    // then reset by hand, which also cancels a search typed earlier.
    const QSignalBlocker block(search_);
    search_->clear();
    query_.clear();
    debounce_->stop();
    folderPath_ = std::move(chain);
    QPointer<NotesListScreen> self(this);
    co_await reload();
    // The reload is awaited, so the screen may be gone before the row is looked up.
    if (self) {
        const int row = model_->rowOfNote(noteId);
        if (row >= 0)
            list_->scrollTo(model_->index(row));
    }
}

void NotesListScreen::onStateChanged()
{
    // Files the rescan could not read keep their notes in the list; the user is told which
    // ones and why, once per change of that list.
    const QStringList &unreadable = state_.unreadableFiles();
    if (unreadable != unreadableSeen_) {
        unreadableSeen_ = unreadable;
        if (!unreadable.isEmpty()) {
            // At most five names are listed, then a count of the rest: eight unreadable files show
            // five names and "… and 3 more".
            QStringList shown = unreadable.mid(0, 5);
            if (unreadable.size() > shown.size())
                shown << QStringLiteral("… and %1 more").arg(unreadable.size() - shown.size());
            Snackbar::showMessage(this, QStringLiteral("%1 item(s) of the library could not be read and were skipped:\n%2")
                                     .arg(unreadable.size())
                                     .arg(shown.join(QLatin1Char('\n'))));
        }
    }
    const auto last = state_.lastSyncAt();
    // Only a newer sync time causes a reload; other state changes leave the listing alone.
    if (last == lastSyncSeen_)
        return;
    lastSyncSeen_ = last;
    reload();
}

void NotesListScreen::followSplit()
{
    NotesSplitView *split = context_.split;
    // The highlighted note always follows the split view's selection, even when nothing else
    // changed.
    model_->setSelectedNoteId(split->listSelection());
    if (split->listRefreshTick() != lastTick_) {
        lastTick_ = split->listRefreshTick();
        reload();
    }
    const auto &reveal = split->revealRequest();
    // A reveal request is acted on once; a repeat of the same request is ignored.
    if (reveal && reveal != lastReveal_) {
        lastReveal_ = reveal;
        revealNote(reveal->noteId);
    }
}

void NotesListScreen::onRowActivated(int row)
{
    switch (model_->kindAt(row)) {
    case LibraryListModel::Kind::Folder:
        enter(*model_->folderAt(row));
        break;
    case LibraryListModel::Kind::Note:
        openNote(*model_->noteAt(row));
        break;
    // The placeholder row shown for an empty listing opens nothing.
    case LibraryListModel::Kind::Empty:
        break;
    }
}

void NotesListScreen::openEditor(const QString &noteId)
{
    // In the split view the editor opens in the right pane; the list reloads when it closes,
    // since the note may have changed or left.
    QWidget *page = navigator::noteEditor(this, state_, noteId, context_.split ? context_.split->rightPane() : nullptr);
    // The editor page may outlive this screen, so the reload on its destruction checks the screen
    // first.
    QPointer<NotesListScreen> self(this);
    connect(page, &QObject::destroyed, this, [self] {
        if (self)
            self->reload();
    });
}

void NotesListScreen::openNote(const Note &note)
{
    // A context that opens notes itself takes over, and no editor is opened here.
    if (context_.onOpenNote) {
        context_.onOpenNote(note);
        return;
    }
    openEditor(note.id);
}

// Creates the note in the folder shown (none at the root). With an onOpenNote hook, the list
// reloads first so the new note is already listed when the hook sees it; otherwise the editor
// opens, and the list reloads when the editor goes.
QCoro::Task<void> NotesListScreen::newNote()
{
    QPointer<NotesListScreen> self(this);
    std::optional<Note> note;
    try {
        auto creating = state_.createNote(currentFolderId());
        note = co_await std::move(creating);
    } catch (...) {
        const QString text = currentExceptionText();
        if (self)
            showError(text);
        co_return;
    }
    if (!self)
        co_return;
    if (context_.onOpenNote) {
        co_await reload();
        if (self)
            context_.onOpenNote(*note);
        co_return;
    }
    openEditor(note->id);
}

void NotesListScreen::showError(const QString &text) { Snackbar::showMessage(this, text); }

// A null `initial` asks for a new name; a non-null one, even an empty one, asks to rename. The
// answer is the trimmed text, or nothing when the dialog was cancelled or destroyed while waiting.
QCoro::Task<std::optional<QString>> NotesListScreen::askName(QString initial)
{
    QPointer<FolderNameDialog> dialog =
        new FolderNameDialog(initial.isNull() ? std::nullopt : std::optional<QString>(initial), this);
    const int result = co_await awaitDialog(dialog);
    if (!dialog)
        co_return std::nullopt;
    const QString text = dialog->field->text().trimmed();
    dialog->deleteLater();
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return text;
}

QCoro::Task<void> NotesListScreen::newFolder()
{
    QPointer<NotesListScreen> self(this);
    auto asking = askName(QString());
    const auto name = co_await std::move(asking);
    // An empty or cancelled name creates nothing; a failed create is reported and the list still
    // reloads.
    if (!self || !name || name->isEmpty())
        co_return;
    try {
        auto creating = state_.createFolder(*name, currentFolderId());
        co_await std::move(creating);
    } catch (...) {
        const QString text = currentExceptionText();
        if (!self)
            co_return;
        showError(text);
    }
    if (self)
        co_await reload();
}

QCoro::Task<void> NotesListScreen::renameCurrent()
{
    if (folderPath_.empty())
        co_return;
    // The folder is copied because the chain may change while the dialog is open; the rename
    // applies to the folder the dialog was opened on.
    const Folder current = folderPath_.back();
    QPointer<NotesListScreen> self(this);
    auto asking = askName(current.name);
    const auto name = co_await std::move(asking);
    if (!self || !name || name->isEmpty() || *name == current.name)
        co_return;
    try {
        auto renaming = state_.renameFolder(current, *name);
        const Folder renamed = co_await std::move(renaming);
        if (!self)
            co_return;
        // The renamed folder replaces the last chain entry only if the user is still inside it.
        if (!folderPath_.empty() && folderPath_.back().id == current.id)
            folderPath_.back() = renamed;
    } catch (...) {
        const QString text = currentExceptionText();
        if (!self)
            co_return;
        showError(text);
    }
    co_await reload();
}

QCoro::Task<void> NotesListScreen::moveCurrent()
{
    if (folderPath_.empty())
        co_return;
    const Folder current = folderPath_.back();
    QPointer<NotesListScreen> self(this);
    std::vector<Folder> candidates;
    try {
        candidates = MoveDialog::candidatesForFolder(state_.allFolders(), current);
    } catch (...) {
        showError(currentExceptionText());
        co_return;
    }
    auto asking = MoveDialog::ask(this, candidates);
    const auto choice = co_await std::move(asking);
    if (!self || !choice)
        co_return;
    const AppL10n &t = AppL10n::of();
    // The dialog answers with a folder id, where an empty id means the root; the name for the
    // confirmation is looked up among the candidates and defaults to the root's name.
    QString targetName = t.rootFolder();
    for (const Folder &f : candidates)
        if (f.id == *choice)
            targetName = f.name;
    auto confirming = confirmAction(this, t.confirmMoveTo(targetName), false);
    const bool confirmed = co_await std::move(confirming);
    if (!confirmed || !self)
        co_return;
    const std::optional<QString> target = choice->isEmpty() ? std::nullopt : std::optional<QString>(*choice);
    try {
        auto moving = state_.moveFolder(current, target);
        const Folder moved = co_await std::move(moving);
        if (!self)
            co_return;
        // Stay inside the moved folder, at its new place.
        folderPath_ = chainTo(moved.id);
    } catch (...) {
        const QString text = currentExceptionText();
        if (!self)
            co_return;
        showError(text);
    }
    co_await reload();
}

QCoro::Task<void> NotesListScreen::deleteCurrent()
{
    if (folderPath_.empty())
        co_return;
    const Folder current = folderPath_.back();
    QPointer<NotesListScreen> self(this);
    auto confirming = confirmAction(this, AppL10n::of().confirmDeleteFolder(), true);
    const bool confirmed = co_await std::move(confirming);
    if (!confirmed || !self)
        co_return;
    try {
        auto removing = state_.deleteFolder(current);
        co_await std::move(removing);
        if (!self)
            co_return;
        // After the delete the view goes up one level, but only if the deleted folder is still the
        // one shown.
        if (!folderPath_.empty() && folderPath_.back().id == current.id)
            folderPath_.pop_back();
    } catch (...) {
        const QString text = currentExceptionText();
        if (!self)
            co_return;
        showError(text);
    }
    co_await reload();
}

QCoro::Task<void> NotesListScreen::importPaths(QStringList paths)
{
    // Taken before the first wait: after it the screen may be gone, and only these copies
    // (and the application state, which outlives every screen) are used until it is checked.
    QPointer<NotesListScreen> self(this);
    AppState &state = state_;
    const auto folderId = currentFolderId();
    QStringList markdown;
    // Only .md and .markdown files are passed on, in any letter case ("Notes.MD" passes); other
    // files are dropped without appearing among the failures.
    for (const QString &path : paths) {
        const QString lower = path.toLower();
        if (lower.endsWith(QStringLiteral(".md")) || lower.endsWith(QStringLiteral(".markdown")))
            markdown << path;
    }
    auto importing = state.importMarkdownFiles(markdown, folderId);
    const auto results = co_await std::move(importing);
    int count = 0;
    QStringList failed;
    // Each result either carries the imported note or the error for its path; failures are logged
    // and their errors appended to the summary message.
    for (const auto &r : results) {
        if (r.note) {
            ++count;
        } else {
            failed << r.error;
            qCWarning(log::import, "skipped %s: %s", qUtf8Printable(r.path), qUtf8Printable(r.error));
        }
    }
    // The import itself runs even if the screen goes away; only the message and the reload need
    // the screen.
    if (!self)
        co_return;
    QString message = AppL10n::of().importedCount(QString::number(count));
    if (!failed.isEmpty())
        message += QStringLiteral("\n") + failed.join(QLatin1Char('\n'));
    Snackbar::showMessage(this, message);
    co_await reload();
}

QCoro::Task<void> NotesListScreen::importFromMd()
{
    QPointer<QFileDialog> dialog = new QFileDialog(this, AppL10n::of().importMd());
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilter(QStringLiteral("Markdown (*.md *.markdown *.MD *.MARKDOWN)"));
    QPointer<NotesListScreen> self(this);
    const int result = co_await awaitDialog(dialog);
    if (!dialog)
        co_return;
    // The selection is read before the dialog is scheduled for deletion; a cancelled dialog or an
    // empty selection imports nothing.
    const QStringList files = dialog->selectedFiles();
    dialog->deleteLater();
    if (result != QDialog::Accepted || !self || files.isEmpty())
        co_return;
    auto importing = importPaths(files);
    co_await std::move(importing);
}

QCoro::Task<void> NotesListScreen::syncAndReload()
{
    QPointer<NotesListScreen> self(this);
    try {
        auto syncing = state_.manualSync();
        co_await std::move(syncing);
    } catch (...) {
        // A failed sync still refreshes the list; the sync screen shows what went wrong.
    }
    if (self)
        co_await reload();
}

// Each command runs as a detached task whose failures go to the task log; an unknown command does
// nothing.
void NotesListScreen::runCommand(const QString &command)
{
    if (command == QLatin1String("create"))
        startDetached(newFolder(), log::task, "newFolder");
    else if (command == QLatin1String("import"))
        startDetached(importFromMd(), log::task, "importFromMd");
    else if (command == QLatin1String("rename"))
        startDetached(renameCurrent(), log::task, "renameCurrent");
    else if (command == QLatin1String("move"))
        startDetached(moveCurrent(), log::task, "moveCurrent");
    else if (command == QLatin1String("delete"))
        startDetached(deleteCurrent(), log::task, "deleteCurrent");
}

bool NotesListScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == body_) {
        switch (event->type()) {
        // A drag is accepted only when it carries URLs; DragMove then keeps accepting it.
        case QEvent::DragEnter: {
            auto *e = static_cast<QDragEnterEvent *>(event);
            if (e->mimeData()->hasUrls()) {
                e->acceptProposedAction();
                return true;
            }
            break;
        }
        case QEvent::DragMove:
            static_cast<QDragMoveEvent *>(event)->acceptProposedAction();
            return true;
        case QEvent::Drop: {
            // Only local files are imported; other URLs in the drop are skipped.
            auto *e = static_cast<QDropEvent *>(event);
            QStringList paths;
            for (const QUrl &url : e->mimeData()->urls())
                if (url.isLocalFile())
                    paths << url.toLocalFile();
            e->acceptProposedAction();
            importPaths(paths);
            return true;
        }
        // On a resize the floating button is placed again; the event still goes on to the body.
        case QEvent::Resize:
            showState();
            break;
        default:
            break;
        }
    } else if (watched == search_ && event->type() == QEvent::KeyPress) {
        auto *e = static_cast<QKeyEvent *>(event);
        // Escape clears a non-empty search and is consumed; with an empty field it passes on.
        if (e->key() == Qt::Key_Escape && !search_->text().isEmpty()) {
            search_->clear();
            return true;
        }
        // Down moves the focus from the search field into the list.
        if (e->key() == Qt::Key_Down) {
            list_->setFocus();
            return true;
        }
    } else if (watched == list_ && event->type() == QEvent::KeyPress) {
        auto *e = static_cast<QKeyEvent *>(event);
        // Return or Enter opens the current row, the same way a click does; with no current row,
        // the key is still consumed.
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            if (list_->currentIndex().isValid())
                onRowActivated(list_->currentIndex().row());
            return true;
        }
        // Backspace goes up one folder, but only when the list is not showing search results.
        if (e->key() == Qt::Key_Backspace && !folderPath_.empty() && query_.isEmpty()) {
            jumpTo(int(folderPath_.size()) - 1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quillon
