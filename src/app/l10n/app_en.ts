<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name></name>
    <message id="drawClear">
        <source>Clear</source>
        <translation>Clear</translation>
    </message>
    <message id="profileLicenses">
        <source>Licenses</source>
        <translation>Licenses</translation>
    </message>
    <message id="mergeLocalLibraryPrompt">
        <source>Add your local notes to the shared cloud library?</source>
        <translation>Add your local notes to the shared cloud library?</translation>
    </message>
    <message id="tabTrash">
        <source>Trash</source>
        <translation>Trash</translation>
    </message>
    <message id="tabSync">
        <source>Synchronization</source>
        <translation>Synchronization</translation>
    </message>
    <message id="conflictUseLocal">
        <source>Keep local</source>
        <translation>Keep local</translation>
    </message>
    <message id="share">
        <source>Share</source>
        <translation>Share</translation>
    </message>
    <message id="syncNow">
        <source>Sync now</source>
        <translation>Sync now</translation>
    </message>
    <message id="storageClearCache">
        <source>Clear media cache</source>
        <translation>Clear media cache</translation>
    </message>
    <message id="storageFreed">
        <source>Freed: %1 MB</source>
        <extracomment>%1: megabytes</extracomment>
        <translation>Freed: %1 MB</translation>
    </message>
    <message id="newNote">
        <source>New note</source>
        <translation>New note</translation>
    </message>
    <message id="insert">
        <source>Insert</source>
        <translation>Insert</translation>
    </message>
    <message id="storageClearConfirm">
        <source>Delete local media copies? They stay in the cloud and load when a note is opened.</source>
        <translation>Delete local media copies? They stay in the cloud and load when a note is opened.</translation>
    </message>
    <message id="historyToday">
        <source>Today</source>
        <translation>Today</translation>
    </message>
    <message id="historyYesterday">
        <source>Yesterday</source>
        <translation>Yesterday</translation>
    </message>
    <message id="confirmMoveTo">
        <source>Move to “%1”?</source>
        <extracomment>%1: folderName</extracomment>
        <translation>Move to “%1”?</translation>
    </message>
    <message id="unlock">
        <source>Unlock</source>
        <translation>Unlock</translation>
    </message>
    <message id="actCreate">
        <source>Created</source>
        <translation>Created</translation>
    </message>
    <message id="actEdit">
        <source>Edited</source>
        <translation>Edited</translation>
    </message>
    <message id="actTrash">
        <source>Trashed</source>
        <translation>Trashed</translation>
    </message>
    <message id="actRestore">
        <source>Restored</source>
        <translation>Restored</translation>
    </message>
    <message id="diagLabel">
        <source>Label</source>
        <translation>Label</translation>
    </message>
    <message id="diagTo">
        <source>To</source>
        <translation>To</translation>
    </message>
    <message id="insertDiagram">
        <source>Insert diagram</source>
        <translation>Insert diagram</translation>
    </message>
    <message id="actDestroy">
        <source>Deleted forever</source>
        <translation>Deleted forever</translation>
    </message>
    <message id="actMove">
        <source>Moved</source>
        <translation>Moved</translation>
    </message>
    <message id="actImport">
        <source>Imported</source>
        <translation>Imported</translation>
    </message>
    <message id="actCheck">
        <source>Item checked</source>
        <translation>Item checked</translation>
    </message>
    <message id="actUncheck">
        <source>Item unchecked</source>
        <translation>Item unchecked</translation>
    </message>
    <message id="actFolderCreate">
        <source>Folder created</source>
        <translation>Folder created</translation>
    </message>
    <message id="actFolderRename">
        <source>Folder renamed</source>
        <translation>Folder renamed</translation>
    </message>
    <message id="actFolderMove">
        <source>Folder moved</source>
        <translation>Folder moved</translation>
    </message>
    <message id="agreementContinue">
        <source>Continue</source>
        <translation>Continue</translation>
    </message>
    <message id="appTitle">
        <source>Quillon</source>
        <translation>Quillon</translation>
    </message>
    <message id="historyNoteGone">
        <source>Note unavailable</source>
        <translation>Note unavailable</translation>
    </message>
    <message id="lock">
        <source>Lock</source>
        <translation>Lock</translation>
    </message>
    <message id="actOpen">
        <source>Opened</source>
        <translation>Opened</translation>
    </message>
    <message id="themeTitle">
        <source>Theme</source>
        <translation>Theme</translation>
    </message>
    <message id="whisperDownloadingModel">
        <source>Downloading the model…</source>
        <translation>Downloading the model…</translation>
    </message>
    <message id="whisperInstallFailed">
        <source>Could not install the transcriber</source>
        <translation>Could not install the transcriber</translation>
    </message>
    <message id="restore">
        <source>Restore</source>
        <translation>Restore</translation>
    </message>
    <message id="emptyTrash">
        <source>Empty trash</source>
        <translation>Empty trash</translation>
    </message>
    <message id="whatsNewTitle">
        <source>What's new</source>
        <translation>What's new</translation>
    </message>
    <message id="whatsNewGotIt">
        <source>Got it</source>
        <translation>Got it</translation>
    </message>
    <message id="openSite">
        <source>Open the site</source>
        <translation>Open the site</translation>
    </message>
    <message id="raw">
        <source>Source</source>
        <translation>Source</translation>
    </message>
    <message id="confirmEmptyTrash">
        <source>Empty the trash?</source>
        <translation>Empty the trash?</translation>
    </message>
    <message id="preview">
        <source>Preview</source>
        <translation>Preview</translation>
    </message>
    <message id="confirmDeleteForever">
        <source>Delete permanently?</source>
        <translation>Delete permanently?</translation>
    </message>
    <message id="confirmDeleteFolder">
        <source>Delete the folder with all its notes? Notes go to the trash.</source>
        <translation>Delete the folder with all its notes? Notes go to the trash.</translation>
    </message>
    <message id="conflictMessage">
        <source>The file changed both locally and in the cloud. Which version to keep?</source>
        <translation>The file changed both locally and in the cloud. Which version to keep?</translation>
    </message>
    <message id="ok">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="confirmTrashNote">
        <source>Move the note to trash?</source>
        <translation>Move the note to trash?</translation>
    </message>
    <message id="everyNMinutes">
        <source>Every %1 min</source>
        <extracomment>%1: minutes</extracomment>
        <translation>Every %1 min</translation>
    </message>
    <message id="addAttachment">
        <source>Attach</source>
        <translation>Attach</translation>
    </message>
    <message id="conflictTitle">
        <source>Sync conflict</source>
        <translation>Sync conflict</translation>
    </message>
    <message id="mediaThresholdLabel">
        <source>Evict local media older than (days)</source>
        <translation>Evict local media older than (days)</translation>
    </message>
    <message id="profileClouds">
        <source>Cloud storage</source>
        <translation>Cloud storage</translation>
    </message>
    <message id="lastSync">
        <source>Last sync: %1</source>
        <extracomment>%1: when</extracomment>
        <translation>Last sync: %1</translation>
    </message>
    <message id="whisperInstalling">
        <source>Installing…</source>
        <translation>Installing…</translation>
    </message>
    <message id="whisperInstall">
        <source>Download</source>
        <translation>Download</translation>
    </message>
    <message id="whisperUseFile">
        <source>Use a model file…</source>
        <translation>Use a model file…</translation>
    </message>
    <message id="sharePdf">
        <source>As PDF</source>
        <translation>As PDF</translation>
    </message>
    <message id="profileVersion">
        <source>Version: %1</source>
        <extracomment>%1: version</extracomment>
        <translation>Version: %1</translation>
    </message>
    <message id="connect">
        <source>Connect</source>
        <translation>Connect</translation>
    </message>
    <message id="diagLeftRight">
        <source>Left-right</source>
        <translation>Left-right</translation>
    </message>
    <message id="diagTopDown">
        <source>Top-down</source>
        <translation>Top-down</translation>
    </message>
    <message id="diagDirection">
        <source>Direction</source>
        <translation>Direction</translation>
    </message>
    <message id="diagBlockLabel">
        <source>Block label</source>
        <translation>Block label</translation>
    </message>
    <message id="diagFrom">
        <source>From</source>
        <translation>From</translation>
    </message>
    <message id="diagAddLink">
        <source>Add link</source>
        <translation>Add link</translation>
    </message>
    <message id="diagLinks">
        <source>Links</source>
        <translation>Links</translation>
    </message>
    <message id="diagBlocks">
        <source>Blocks</source>
        <translation>Blocks</translation>
    </message>
    <message id="diagBuilder">
        <source>Diagram builder</source>
        <translation>Diagram builder</translation>
    </message>
    <message id="opConflict">
        <source>Conflict</source>
        <translation>Conflict</translation>
    </message>
    <message id="search">
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message id="duplicate">
        <source>Duplicate</source>
        <translation>Duplicate</translation>
    </message>
    <message id="opMkdir">
        <source>Create folder</source>
        <translation>Create folder</translation>
    </message>
    <message id="opDeleteLocal">
        <source>Delete locally</source>
        <translation>Delete locally</translation>
    </message>
    <message id="opDeleteRemote">
        <source>Delete in cloud</source>
        <translation>Delete in cloud</translation>
    </message>
    <message id="pickNote">
        <source>Pick a note</source>
        <translation>Pick a note</translation>
    </message>
    <message id="noNotes">
        <source>No notes yet</source>
        <translation>No notes yet</translation>
    </message>
    <message id="opUpload">
        <source>Upload</source>
        <translation>Upload</translation>
    </message>
    <message id="fmtBold">
        <source>Bold</source>
        <translation>Bold</translation>
    </message>
    <message id="transcribing">
        <source>Transcribing…</source>
        <translation>Transcribing…</translation>
    </message>
    <message id="voiceEmpty">
        <source>There was nothing to record</source>
        <translation>There was nothing to record</translation>
    </message>
    <message id="opDownload">
        <source>Download</source>
        <translation>Download</translation>
    </message>
    <message id="syncNoTasks">
        <source>No active tasks</source>
        <translation>No active tasks</translation>
    </message>
    <message id="editNote">
        <source>Edit</source>
        <translation>Edit</translation>
    </message>
    <message id="fmtItalic">
        <source>Italic</source>
        <translation>Italic</translation>
    </message>
    <message id="fmtStrike">
        <source>Strikethrough</source>
        <translation>Strikethrough</translation>
    </message>
    <message id="voiceFailed">
        <source>Could not record</source>
        <translation>Could not record</translation>
    </message>
    <message id="voiceNeedsTools">
        <source>Recording needs these programs</source>
        <translation>Recording needs these programs</translation>
    </message>
    <message id="folderName">
        <source>Folder name</source>
        <translation>Folder name</translation>
    </message>
    <message id="voiceNoAccess">
        <source>No microphone access</source>
        <translation>No microphone access</translation>
    </message>
    <message id="voiceStopAndTranscribe">
        <source>Stop and transcribe</source>
        <translation>Stop and transcribe</translation>
    </message>
    <message id="voiceRecording">
        <source>Recording</source>
        <translation>Recording</translation>
    </message>
    <message id="renameFolder">
        <source>Rename</source>
        <translation>Rename</translation>
    </message>
    <message id="profileCheckUpdates">
        <source>Check for updates</source>
        <translation>Check for updates</translation>
    </message>
    <message id="updateInstall">
        <source>Update now</source>
        <translation>Update now</translation>
    </message>
    <message id="voiceRecord">
        <source>Dictate</source>
        <translation>Dictate</translation>
    </message>
    <message id="updateFailed">
        <source>Update failed</source>
        <translation>Update failed</translation>
    </message>
    <message id="rootFolder">
        <source>Root</source>
        <translation>Root</translation>
    </message>
    <message id="createFolder">
        <source>New folder</source>
        <translation>New folder</translation>
    </message>
    <message id="openInEdit">
        <source>Open notes in edit mode</source>
        <translation>Open notes in edit mode</translation>
    </message>
    <message id="updateVerifying">
        <source>Verifying…</source>
        <translation>Verifying…</translation>
    </message>
    <message id="updateProgress">
        <source>Downloading update…</source>
        <translation>Downloading update…</translation>
    </message>
    <message id="tabNotes">
        <source>Notes</source>
        <translation>Notes</translation>
    </message>
    <message id="tabProfile">
        <source>Profile</source>
        <translation>Profile</translation>
    </message>
    <message id="tabHistory">
        <source>History</source>
        <translation>History</translation>
    </message>
    <message id="cloudYandex">
        <source>Yandex.Disk</source>
        <translation>Yandex.Disk</translation>
    </message>
    <message id="updateAvailable">
        <source>New version available: %1</source>
        <extracomment>%1: version</extracomment>
        <translation>New version available: %1</translation>
    </message>
    <message id="rescan">
        <source>Rescan folder structure</source>
        <translation>Rescan folder structure</translation>
    </message>
    <message id="cloudGoogle">
        <source>Google Drive</source>
        <translation>Google Drive</translation>
    </message>
    <message id="updateUpToDate">
        <source>You have the latest version</source>
        <translation>You have the latest version</translation>
    </message>
    <message id="updateChecking">
        <source>Checking for updates…</source>
        <translation>Checking for updates…</translation>
    </message>
    <message id="fmtCode">
        <source>Code</source>
        <translation>Code</translation>
    </message>
    <message id="fmtHeading">
        <source>Heading</source>
        <translation>Heading</translation>
    </message>
    <message id="fmtList">
        <source>List</source>
        <translation>List</translation>
    </message>
    <message id="drawSave">
        <source>Save drawing</source>
        <translation>Save drawing</translation>
    </message>
    <message id="fmtCheck">
        <source>Checklist</source>
        <translation>Checklist</translation>
    </message>
    <message id="drawPen">
        <source>Pen</source>
        <translation>Pen</translation>
    </message>
    <message id="fmtQuote">
        <source>Quote</source>
        <translation>Quote</translation>
    </message>
    <message id="fmtLink">
        <source>Link</source>
        <translation>Link</translation>
    </message>
    <message id="importMd">
        <source>Import from MD</source>
        <translation>Import from MD</translation>
    </message>
    <message id="importedCount">
        <source>Imported: %1</source>
        <extracomment>%1: count</extracomment>
        <translation>Imported: %1</translation>
    </message>
    <message id="storageTitle">
        <source>Storage</source>
        <translation>Storage</translation>
    </message>
    <message id="storageSummary">
        <source>%1 files · %2 MB</source>
        <extracomment>%1: files, %2: megabytes</extracomment>
        <translation>%1 files · %2 MB</translation>
    </message>
    <message id="drawEraser">
        <source>Eraser</source>
        <translation>Eraser</translation>
    </message>
    <message id="drawTitle">
        <source>Drawing</source>
        <translation>Drawing</translation>
    </message>
    <message id="storageRecalc">
        <source>Recalculate</source>
        <translation>Recalculate</translation>
    </message>
    <message id="conflictUseRemote">
        <source>Use cloud</source>
        <translation>Use cloud</translation>
    </message>
    <message id="moveFolderTo">
        <source>Move to</source>
        <translation>Move to</translation>
    </message>
    <message id="moveFolder">
        <source>Move</source>
        <translation>Move</translation>
    </message>
    <message id="trashEmpty">
        <source>Trash is empty</source>
        <translation>Trash is empty</translation>
    </message>
    <message id="cancel">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="drawUndo">
        <source>Undo</source>
        <translation>Undo</translation>
    </message>
    <message id="disconnect">
        <source>Disconnect</source>
        <translation>Disconnect</translation>
    </message>
    <message id="actFolderDelete">
        <source>Folder deleted</source>
        <translation>Folder deleted</translation>
    </message>
    <message id="whisperMissingBody">
        <source>Transcription runs on this computer, with no internet and no keys. The program and the model — about 550 MB — are downloaded once.</source>
        <translation>Transcription runs on this computer, with no internet and no keys. The program and the model — about 550 MB — are downloaded once.</translation>
    </message>
    <message id="neverSynced">
        <source>Never</source>
        <translation>Never</translation>
    </message>
    <message id="agreementTitle">
        <source>User Agreement</source>
        <translation>User Agreement</translation>
    </message>
    <message id="whisperMissingTitle">
        <source>Transcriber needed</source>
        <translation>Transcriber needed</translation>
    </message>
    <message id="agreementAccept">
        <source>I have read and accept</source>
        <translation>I have read and accept</translation>
    </message>
    <message id="syncOff">
        <source>Off</source>
        <translation>Off</translation>
    </message>
    <message id="syncInterval">
        <source>Auto-sync</source>
        <translation>Auto-sync</translation>
    </message>
    <message id="transcribeFailed">
        <source>Could not transcribe</source>
        <translation>Could not transcribe</translation>
    </message>
    <message id="showDiff">
        <source>Show differences</source>
        <translation>Show differences</translation>
    </message>
    <message id="shareMd">
        <source>As Markdown</source>
        <translation>As Markdown</translation>
    </message>
    <message id="delete">
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message id="historyEmpty">
        <source>No history yet</source>
        <translation>No history yet</translation>
    </message>
    <message id="cloudFolder">
        <source>Folder on this computer</source>
        <translation>Folder on this computer</translation>
    </message>
    <message id="cloudFolderHint">
        <source>A Nextcloud, Syncthing or network-drive folder</source>
        <translation>A Nextcloud, Syncthing or network-drive folder</translation>
    </message>
    <message id="cloudFolderChoose">
        <source>Choose a folder to sync with</source>
        <translation>Choose a folder to sync with</translation>
    </message>
    <message id="cloudFolderMissing">
        <source>Folder not found</source>
        <translation>Folder not found</translation>
    </message>
    <message id="licensesIntro">
        <source>Quillon is built with these libraries, each used under its own license.</source>
        <translation>Quillon is built with these libraries, each used under its own license.</translation>
    </message>
    <message id="aboutQt">
        <source>About Qt</source>
        <translation>About Qt</translation>
    </message>
    <message id="licenseText">
        <source>License text</source>
        <translation>License text</translation>
    </message>
    <message id="syncMassDelete">
        <source>Sync with %1 stopped before deleting anything: it would delete %2 of %3 synchronised notes (%4 moved to the library's trash, %5 deleted in the cloud). If the cloud folder is complete and these deletions are wanted, confirm them.</source>
        <extracomment>%1: cloud, %2: deletions, %3: known, %4: inLibrary, %5: inCloud</extracomment>
        <translation>Sync with %1 stopped before deleting anything: it would delete %2 of %3 synchronised notes (%4 moved to the library's trash, %5 deleted in the cloud). If the cloud folder is complete and these deletions are wanted, confirm them.</translation>
    </message>
    <message id="savedAsNewNote">
        <source>The note was removed meanwhile; your text is saved as a new note</source>
        <translation>The note was removed meanwhile; your text is saved as a new note</translation>
    </message>
    <message id="versions">
        <source>Versions</source>
        <translation>Versions</translation>
    </message>
    <message id="versionsEmpty">
        <source>No saved versions of this note</source>
        <translation>No saved versions of this note</translation>
    </message>
    <message id="versionRestore">
        <source>Restore this version</source>
        <translation>Restore this version</translation>
    </message>
    <message id="versionRestoreConfirm">
        <source>Replace the note's text with this version? The current text is kept as a version.</source>
        <translation>Replace the note's text with this version? The current text is kept as a version.</translation>
    </message>
    <message id="versionRestored">
        <source>Version restored</source>
        <translation>Version restored</translation>
    </message>
    <message id="versionCurrent">
        <source>Current text</source>
        <translation>Current text</translation>
    </message>
    <message id="versionThis">
        <source>This version</source>
        <translation>This version</translation>
    </message>
    <message id="versionUnlockToRestore">
        <source>Unlock the note to restore a version</source>
        <translation>Unlock the note to restore a version</translation>
    </message>
    <message id="versionRestoreFromTrash">
        <source>Restore the note from the trash first</source>
        <translation>Restore the note from the trash first</translation>
    </message>
    <message id="cloudSignInRefused">
        <source>%1 refused the sign-in, or it has expired. Sign in again.</source>
        <extracomment>%1: service</extracomment>
        <translation>%1 refused the sign-in, or it has expired. Sign in again.</translation>
    </message>
    <message id="noteUnreadable">
        <source>This note cannot be opened: %1</source>
        <extracomment>%1: error</extracomment>
        <translation>This note cannot be opened: %1</translation>
    </message>
    <message id="unsavedTitle">
        <source>Unsaved text found</source>
        <translation>Unsaved text found</translation>
    </message>
    <message id="unsavedIntro">
        <source>Quillon closed before this text was saved. Restore it into your notes or discard it?</source>
        <translation>Quillon closed before this text was saved. Restore it into your notes or discard it?</translation>
    </message>
    <message id="unsavedChangedOnDisk">
        <source>The note changed since; the text is restored beside it as a copy</source>
        <translation>The note changed since; the text is restored beside it as a copy</translation>
    </message>
    <message id="unsavedNoteGone">
        <source>The note no longer exists; the text is restored as a new note</source>
        <translation>The note no longer exists; the text is restored as a new note</translation>
    </message>
    <message id="unsavedRestore">
        <source>Restore</source>
        <translation>Restore</translation>
    </message>
    <message id="unsavedDiscard">
        <source>Discard</source>
        <translation>Discard</translation>
    </message>
    <message id="unsavedRestored">
        <source>Unsaved text restored</source>
        <translation>Unsaved text restored</translation>
    </message>
</context>
</TS>
