#pragma once
// The message catalogue: every text the user sees in the application's own screens, in ten
// languages. The texts live as data in Qt Linguist files (l10n/app_<code>.ts,
// one per language, the keys below as message ids), compiled to .qm at build time and
// embedded as resources under ":/i18n/". Each language carries every key; none falls back
// to another for a single text.
//
// Keys that take arguments take them as text: numbers are formatted by the caller (with
// QLocale(), which install() sets to the chosen language) before they are passed.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillon {

class AppL10n {
public:
    // One key of the catalogue and the names of its arguments, in the order %1, %2 take them.
    struct Key {
        QString id;
        QStringList arguments;
    };

    // The 178 keys, in catalogue order.
    static const QList<Key> &keys();

    // The ten language codes, in the order in which a language is matched against them.
    static const QStringList &supportedLanguages();

    // The language code of a locale name ("ru_RU", "pt-BR", "zh_Hant_TW", "iw", "de_DE.UTF-8"):
    // the language subtag only, lower case, with deprecated codes mapped to their current
    // ones ("iw" -> "he", "in" -> "id", "ji" -> "yi", "jw" -> "jv", "mo" -> "ro").
    static QString languageCode(const QString &locale);
    // Whether the locale's (mapped) language code is one of the ten.
    static bool isSupported(const QString &locale);
    // The first of the user's preferred locales (most preferred first) that is supported, as
    // its language code; "en" when none is.
    static QString resolve(const QStringList &preferredLocales);
    // The language the application runs in: the override QUILLON_LANG (environment, or "lang"
    // in build.ini) when set, else the system's preferred UI languages; resolved as above.
    static QString preferredLanguage();

    // The catalogue of a supported locale's language, loaded once and kept for the life of
    // the process. Throws Error naming the locale when it is not supported.
    static const AppL10n &load(const QString &locale);

    // Makes a language the application's: its catalogue becomes of(), Qt's own translations
    // of its standard dialogs and controls are loaded for it (where Qt ships them), QLocale's
    // default becomes that language, and the layout runs right to left for Arabic. Call
    // before the main window shows; calling again switches (tests do).
    static const AppL10n &install(const QString &locale = preferredLanguage());

    // The installed catalogue. Throws Error when install() has not run.
    static const AppL10n &of();

    QString language() const { return language_; }
    Qt::LayoutDirection layoutDirection() const;

    // Keyed lookup with the arguments put in place of %1, %2 (in one pass, so an argument
    // that itself holds "%1" stays as it is). An unknown key answers the key itself.
    QString text(const QString &key, const QStringList &arguments = {}) const;
    // The raw catalogue text of a key, none when this language lacks it.
    std::optional<QString> find(const QString &key) const;

    // One accessor per key, named after it; the comment gives the English text.
    QString drawClear() const; // "Clear"
    QString profileLicenses() const; // "Licenses"
    QString mergeLocalLibraryPrompt() const; // "Add your local notes to the shared cloud library?"
    QString tabTrash() const; // "Trash"
    QString tabSync() const; // "Synchronization"
    QString conflictUseLocal() const; // "Keep local"
    QString share() const; // "Share"
    QString syncNow() const; // "Sync now"
    QString storageClearCache() const; // "Clear media cache"
    QString storageFreed(const QString &megabytes) const; // "Freed: {megabytes} MB"
    QString newNote() const; // "New note"
    QString insert() const; // "Insert"
    QString storageClearConfirm() const; // "Delete local media copies? They stay in the cloud and load when a note is opened."
    QString historyToday() const; // "Today"
    QString historyYesterday() const; // "Yesterday"
    QString confirmMoveTo(const QString &folderName) const; // "Move to “{folderName}”?"
    QString unlock() const; // "Unlock"
    QString actCreate() const; // "Created"
    QString actEdit() const; // "Edited"
    QString actTrash() const; // "Trashed"
    QString actRestore() const; // "Restored"
    QString diagLabel() const; // "Label"
    QString diagTo() const; // "To"
    QString insertDiagram() const; // "Insert diagram"
    QString actDestroy() const; // "Deleted forever"
    QString actMove() const; // "Moved"
    QString actImport() const; // "Imported"
    QString actCheck() const; // "Item checked"
    QString actUncheck() const; // "Item unchecked"
    QString actFolderCreate() const; // "Folder created"
    QString actFolderRename() const; // "Folder renamed"
    QString actFolderMove() const; // "Folder moved"
    QString agreementContinue() const; // "Continue"
    QString appTitle() const; // "Quillon"
    QString historyNoteGone() const; // "Note unavailable"
    QString lock() const; // "Lock"
    QString actOpen() const; // "Opened"
    QString themeTitle() const; // "Theme"
    QString whisperDownloadingModel() const; // "Downloading the model…"
    QString whisperInstallFailed() const; // "Could not install the transcriber"
    QString restore() const; // "Restore"
    QString emptyTrash() const; // "Empty trash"
    QString whatsNewTitle() const; // "What's new"
    QString whatsNewGotIt() const; // "Got it"
    QString openSite() const; // "Open the site"
    QString raw() const; // "Source"
    QString confirmEmptyTrash() const; // "Empty the trash?"
    QString preview() const; // "Preview"
    QString confirmDeleteForever() const; // "Delete permanently?"
    QString confirmDeleteFolder() const; // "Delete the folder with all its notes? Notes go to the trash."
    QString conflictMessage() const; // "The file changed both locally and in the cloud. Which version to keep?"
    QString ok() const; // "OK"
    QString confirmTrashNote() const; // "Move the note to trash?"
    QString everyNMinutes(const QString &minutes) const; // "Every {minutes} min"
    QString addAttachment() const; // "Attach"
    QString conflictTitle() const; // "Sync conflict"
    QString mediaThresholdLabel() const; // "Evict local media older than (days)"
    QString profileClouds() const; // "Cloud storage"
    QString lastSync(const QString &when) const; // "Last sync: {when}"
    QString whisperInstalling() const; // "Installing…"
    QString whisperInstall() const; // "Download"
    QString whisperUseFile() const; // "Use a model file…" (a model the user already has)
    QString sharePdf() const; // "As PDF"
    QString profileVersion(const QString &version) const; // "Version: {version}"
    QString connect() const; // "Connect"
    QString diagLeftRight() const; // "Left-right"
    QString diagTopDown() const; // "Top-down"
    QString diagDirection() const; // "Direction"
    QString diagBlockLabel() const; // "Block label"
    QString diagFrom() const; // "From"
    QString diagAddLink() const; // "Add link"
    QString diagLinks() const; // "Links"
    QString diagBlocks() const; // "Blocks"
    QString diagBuilder() const; // "Diagram builder"
    QString opConflict() const; // "Conflict"
    QString search() const; // "Search"
    QString duplicate() const; // "Duplicate"
    QString opMkdir() const; // "Create folder"
    QString opDeleteLocal() const; // "Delete locally"
    QString opDeleteRemote() const; // "Delete in cloud"
    QString pickNote() const; // "Pick a note"
    QString noNotes() const; // "No notes yet"
    QString opUpload() const; // "Upload"
    QString fmtBold() const; // "Bold"
    QString transcribing() const; // "Transcribing…"
    QString voiceEmpty() const; // "There was nothing to record"
    QString opDownload() const; // "Download"
    QString syncNoTasks() const; // "No active tasks"
    QString editNote() const; // "Edit"
    QString fmtItalic() const; // "Italic"
    QString fmtStrike() const; // "Strikethrough"
    QString voiceFailed() const; // "Could not record"
    QString voiceNeedsTools() const; // "Recording needs these programs"
    QString folderName() const; // "Folder name"
    QString voiceNoAccess() const; // "No microphone access"
    QString voiceStopAndTranscribe() const; // "Stop and transcribe"
    QString voiceRecording() const; // "Recording"
    QString renameFolder() const; // "Rename"
    QString profileCheckUpdates() const; // "Check for updates"
    QString updateInstall() const; // "Update now"
    QString voiceRecord() const; // "Dictate"
    QString updateFailed() const; // "Update failed"
    QString rootFolder() const; // "Root"
    QString createFolder() const; // "New folder"
    QString openInEdit() const; // "Open notes in edit mode"
    QString updateVerifying() const; // "Verifying…"
    QString updateProgress() const; // "Downloading update…"
    QString tabNotes() const; // "Notes"
    QString tabProfile() const; // "Profile"
    QString tabHistory() const; // "History"
    QString cloudYandex() const; // "Yandex.Disk"
    QString updateAvailable(const QString &version) const; // "New version available: {version}"
    QString rescan() const; // "Rescan folder structure"
    QString cloudGoogle() const; // "Google Drive"
    QString updateUpToDate() const; // "You have the latest version"
    QString updateChecking() const; // "Checking for updates…"
    QString fmtCode() const; // "Code"
    QString fmtHeading() const; // "Heading"
    QString fmtList() const; // "List"
    QString drawSave() const; // "Save drawing"
    QString fmtCheck() const; // "Checklist"
    QString drawPen() const; // "Pen"
    QString fmtQuote() const; // "Quote"
    QString fmtLink() const; // "Link"
    QString importMd() const; // "Import from MD"
    QString importedCount(const QString &count) const; // "Imported: {count}"
    QString storageTitle() const; // "Storage"
    QString storageSummary(const QString &files, const QString &megabytes) const; // "{files} files · {megabytes} MB"
    QString drawEraser() const; // "Eraser"
    QString drawTitle() const; // "Drawing"
    QString storageRecalc() const; // "Recalculate"
    QString conflictUseRemote() const; // "Use cloud"
    QString moveFolderTo() const; // "Move to"
    QString moveFolder() const; // "Move"
    QString trashEmpty() const; // "Trash is empty"
    QString cancel() const; // "Cancel"
    QString drawUndo() const; // "Undo"
    QString disconnect() const; // "Disconnect"
    QString actFolderDelete() const; // "Folder deleted"
    QString whisperMissingBody() const; // "Transcription runs on this computer, with no internet and no keys. The program and the model — about 550 MB — are downloaded once."
    QString neverSynced() const; // "Never"
    QString agreementTitle() const; // "User Agreement"
    QString whisperMissingTitle() const; // "Transcriber needed"
    QString agreementAccept() const; // "I have read and accept"
    QString syncOff() const; // "Off"
    QString syncInterval() const; // "Auto-sync"
    QString transcribeFailed() const; // "Could not transcribe"
    QString showDiff() const; // "Show differences"
    QString shareMd() const; // "As Markdown"
    QString delete_() const; // key "delete", a C++ keyword: "Delete"
    QString historyEmpty() const; // "No history yet"
    QString cloudFolder() const; // "Folder on this computer"
    QString cloudFolderHint() const; // "A Nextcloud, Syncthing or network-drive folder"
    QString cloudFolderChoose() const; // "Choose a folder to sync with"
    QString cloudFolderMissing() const; // "Folder not found"
    QString licensesIntro() const; // "Quillon is built with these libraries, each used under its own license."
    QString aboutQt() const; // "About Qt"
    QString licenseText() const; // "License text"
    // "Sync with {cloud} stopped before deleting anything: it would delete {deletions} of {known}
    // synchronised notes ({inLibrary} moved to the library's trash, {inCloud} deleted in the
    // cloud). If the cloud folder is complete and these deletions are wanted, confirm them."
    QString syncMassDelete(const QString &cloud, const QString &deletions, const QString &known,
                           const QString &inLibrary, const QString &inCloud) const;
    QString savedAsNewNote() const; // "The note was removed meanwhile; your text is saved as a new note"
    QString versions() const; // "Versions"
    QString versionsEmpty() const; // "No saved versions of this note"
    QString versionRestore() const; // "Restore this version"
    QString versionRestoreConfirm() const; // "Replace the note's text with this version? The current text is kept as a version."
    QString versionRestored() const; // "Version restored"
    QString versionCurrent() const; // "Current text"
    QString versionThis() const; // "This version"
    QString versionUnlockToRestore() const; // "Unlock the note to restore a version"
    QString versionRestoreFromTrash() const; // "Restore the note from the trash first"
    QString cloudSignInRefused(const QString &service) const; // "{service} refused the sign-in, or it has expired. Sign in again."
    QString noteUnreadable(const QString &error) const; // "This note cannot be opened: {error}"
    QString unsavedTitle() const; // "Unsaved text found"
    QString unsavedIntro() const; // "Quillon closed before this text was saved. Restore it into your notes or discard it?"
    QString unsavedChangedOnDisk() const; // "The note changed since; the text is restored beside it as a copy"
    QString unsavedNoteGone() const; // "The note no longer exists; the text is restored as a new note"
    QString unsavedRestore() const; // "Restore"
    QString unsavedDiscard() const; // "Discard"
    QString unsavedRestored() const; // "Unsaved text restored"
    // A stored history action ("edit", "folder_move", …) in words; an unknown one as it is.
    QString historyAction(const QString &action) const;

private:
    AppL10n() = default;

    QString language_;
    QHash<QString, QString> texts_;
};

} // namespace quillon
