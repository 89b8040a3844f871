<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name></name>
    <message id="drawClear">
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
    <message id="profileLicenses">
        <source>Licenses</source>
        <translation>Lizenzen</translation>
    </message>
    <message id="mergeLocalLibraryPrompt">
        <source>Add your local notes to the shared cloud library?</source>
        <translation>Ihre lokalen Notizen zur gemeinsamen Cloud-Bibliothek hinzufügen?</translation>
    </message>
    <message id="tabTrash">
        <source>Trash</source>
        <translation>Papierkorb</translation>
    </message>
    <message id="tabSync">
        <source>Synchronization</source>
        <translation>Synchronisierung</translation>
    </message>
    <message id="conflictUseLocal">
        <source>Keep local</source>
        <translation>Lokale Version behalten</translation>
    </message>
    <message id="share">
        <source>Share</source>
        <translation>Teilen</translation>
    </message>
    <message id="syncNow">
        <source>Sync now</source>
        <translation>Jetzt synchronisieren</translation>
    </message>
    <message id="storageClearCache">
        <source>Clear media cache</source>
        <translation>Medien-Cache leeren</translation>
    </message>
    <message id="storageFreed">
        <source>Freed: %1 MB</source>
        <extracomment>%1: megabytes</extracomment>
        <translation>Freigegeben: %1 MB</translation>
    </message>
    <message id="newNote">
        <source>New note</source>
        <translation>Neue Notiz</translation>
    </message>
    <message id="insert">
        <source>Insert</source>
        <translation>Einfügen</translation>
    </message>
    <message id="storageClearConfirm">
        <source>Delete local media copies? They stay in the cloud and load when a note is opened.</source>
        <translation>Lokale Medienkopien löschen? Sie bleiben in der Cloud und werden geladen, wenn eine Notiz geöffnet wird.</translation>
    </message>
    <message id="historyToday">
        <source>Today</source>
        <translation>Heute</translation>
    </message>
    <message id="historyYesterday">
        <source>Yesterday</source>
        <translation>Gestern</translation>
    </message>
    <message id="confirmMoveTo">
        <source>Move to “%1”?</source>
        <extracomment>%1: folderName</extracomment>
        <translation>Nach „%1“ verschieben?</translation>
    </message>
    <message id="unlock">
        <source>Unlock</source>
        <translation>Entsperren</translation>
    </message>
    <message id="actCreate">
        <source>Created</source>
        <translation>Erstellt</translation>
    </message>
    <message id="actEdit">
        <source>Edited</source>
        <translation>Bearbeitet</translation>
    </message>
    <message id="actTrash">
        <source>Trashed</source>
        <translation>In den Papierkorb verschoben</translation>
    </message>
    <message id="actRestore">
        <source>Restored</source>
        <translation>Wiederhergestellt</translation>
    </message>
    <message id="diagLabel">
        <source>Label</source>
        <translation>Beschriftung</translation>
    </message>
    <message id="diagTo">
        <source>To</source>
        <translation>Nach</translation>
    </message>
    <message id="insertDiagram">
        <source>Insert diagram</source>
        <translation>Diagramm einfügen</translation>
    </message>
    <message id="actDestroy">
        <source>Deleted forever</source>
        <translation>Endgültig gelöscht</translation>
    </message>
    <message id="actMove">
        <source>Moved</source>
        <translation>Verschoben</translation>
    </message>
    <message id="actImport">
        <source>Imported</source>
        <translation>Importiert</translation>
    </message>
    <message id="actCheck">
        <source>Item checked</source>
        <translation>Eintrag abgehakt</translation>
    </message>
    <message id="actUncheck">
        <source>Item unchecked</source>
        <translation>Haken entfernt</translation>
    </message>
    <message id="actFolderCreate">
        <source>Folder created</source>
        <translation>Ordner erstellt</translation>
    </message>
    <message id="actFolderRename">
        <source>Folder renamed</source>
        <translation>Ordner umbenannt</translation>
    </message>
    <message id="actFolderMove">
        <source>Folder moved</source>
        <translation>Ordner verschoben</translation>
    </message>
    <message id="agreementContinue">
        <source>Continue</source>
        <translation>Weiter</translation>
    </message>
    <message id="appTitle">
        <source>Quillon</source>
        <translation>Quillon</translation>
    </message>
    <message id="historyNoteGone">
        <source>Note unavailable</source>
        <translation>Notiz nicht verfügbar</translation>
    </message>
    <message id="lock">
        <source>Lock</source>
        <translation>Sperren</translation>
    </message>
    <message id="actOpen">
        <source>Opened</source>
        <translation>Geöffnet</translation>
    </message>
    <message id="themeTitle">
        <source>Theme</source>
        <translation>Design</translation>
    </message>
    <message id="whisperDownloadingModel">
        <source>Downloading the model…</source>
        <translation>Modell wird heruntergeladen…</translation>
    </message>
    <message id="whisperInstallFailed">
        <source>Could not install the transcriber</source>
        <translation>Die Transkription konnte nicht installiert werden</translation>
    </message>
    <message id="restore">
        <source>Restore</source>
        <translation>Wiederherstellen</translation>
    </message>
    <message id="emptyTrash">
        <source>Empty trash</source>
        <translation>Papierkorb leeren</translation>
    </message>
    <message id="whatsNewTitle">
        <source>What's new</source>
        <translation>Neuigkeiten</translation>
    </message>
    <message id="whatsNewGotIt">
        <source>Got it</source>
        <translation>Verstanden</translation>
    </message>
    <message id="openSite">
        <source>Open the site</source>
        <translation>Website öffnen</translation>
    </message>
    <message id="raw">
        <source>Source</source>
        <translation>Quelltext</translation>
    </message>
    <message id="confirmEmptyTrash">
        <source>Empty the trash?</source>
        <translation>Papierkorb leeren?</translation>
    </message>
    <message id="preview">
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message id="confirmDeleteForever">
        <source>Delete permanently?</source>
        <translation>Endgültig löschen?</translation>
    </message>
    <message id="confirmDeleteFolder">
        <source>Delete the folder with all its notes? Notes go to the trash.</source>
        <translation>Den Ordner mit allen Notizen löschen? Die Notizen kommen in den Papierkorb.</translation>
    </message>
    <message id="conflictMessage">
        <source>The file changed both locally and in the cloud. Which version to keep?</source>
        <translation>Die Datei wurde sowohl lokal als auch in der Cloud geändert. Welche Version soll behalten werden?</translation>
    </message>
    <message id="ok">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="confirmTrashNote">
        <source>Move the note to trash?</source>
        <translation>Notiz in den Papierkorb verschieben?</translation>
    </message>
    <message id="everyNMinutes">
        <source>Every %1 min</source>
        <extracomment>%1: minutes</extracomment>
        <translation>Alle %1 Min.</translation>
    </message>
    <message id="addAttachment">
        <source>Attach</source>
        <translation>Anhängen</translation>
    </message>
    <message id="conflictTitle">
        <source>Sync conflict</source>
        <translation>Synchronisierungskonflikt</translation>
    </message>
    <message id="mediaThresholdLabel">
        <source>Evict local media older than (days)</source>
        <translation>Lokale Medien entfernen, wenn älter als (Tage)</translation>
    </message>
    <message id="profileClouds">
        <source>Cloud storage</source>
        <translation>Cloud-Speicher</translation>
    </message>
    <message id="lastSync">
        <source>Last sync: %1</source>
        <extracomment>%1: when</extracomment>
        <translation>Letzte Synchronisierung: %1</translation>
    </message>
    <message id="whisperInstalling">
        <source>Installing…</source>
        <translation>Wird installiert…</translation>
    </message>
    <message id="whisperInstall">
        <source>Download</source>
        <translation>Herunterladen</translation>
    </message>
    <message id="whisperUseFile">
        <source>Use a model file…</source>
        <translation>Modelldatei verwenden…</translation>
    </message>
    <message id="sharePdf">
        <source>As PDF</source>
        <translation>Als PDF</translation>
    </message>
    <message id="profileVersion">
        <source>Version: %1</source>
        <extracomment>%1: version</extracomment>
        <translation>Version: %1</translation>
    </message>
    <message id="connect">
        <source>Connect</source>
        <translation>Verbinden</translation>
    </message>
    <message id="diagLeftRight">
        <source>Left-right</source>
        <translation>Von links nach rechts</translation>
    </message>
    <message id="diagTopDown">
        <source>Top-down</source>
        <translation>Von oben nach unten</translation>
    </message>
    <message id="diagDirection">
        <source>Direction</source>
        <translation>Richtung</translation>
    </message>
    <message id="diagBlockLabel">
        <source>Block label</source>
        <translation>Blockbeschriftung</translation>
    </message>
    <message id="diagFrom">
        <source>From</source>
        <translation>Von</translation>
    </message>
    <message id="diagAddLink">
        <source>Add link</source>
        <translation>Verbindung hinzufügen</translation>
    </message>
    <message id="diagLinks">
        <source>Links</source>
        <translation>Verbindungen</translation>
    </message>
    <message id="diagBlocks">
        <source>Blocks</source>
        <translation>Blöcke</translation>
    </message>
    <message id="diagBuilder">
        <source>Diagram builder</source>
        <translation>Diagramm-Editor</translation>
    </message>
    <message id="opConflict">
        <source>Conflict</source>
        <translation>Konflikt</translation>
    </message>
    <message id="search">
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message id="duplicate">
        <source>Duplicate</source>
        <translation>Duplizieren</translation>
    </message>
    <message id="opMkdir">
        <source>Create folder</source>
        <translation>Ordner erstellen</translation>
    </message>
    <message id="opDeleteLocal">
        <source>Delete locally</source>
        <translation>Lokal löschen</translation>
    </message>
    <message id="opDeleteRemote">
        <source>Delete in cloud</source>
        <translation>In der Cloud löschen</translation>
    </message>
    <message id="pickNote">
        <source>Pick a note</source>
        <translation>Wählen Sie eine Notiz aus</translation>
    </message>
    <message id="noNotes">
        <source>No notes yet</source>
        <translation>Noch keine Notizen</translation>
    </message>
    <message id="opUpload">
        <source>Upload</source>
        <translation>Hochladen</translation>
    </message>
    <message id="fmtBold">
        <source>Bold</source>
        <translation>Fett</translation>
    </message>
    <message id="transcribing">
        <source>Transcribing…</source>
        <translation>Wird transkribiert…</translation>
    </message>
    <message id="voiceEmpty">
        <source>There was nothing to record</source>
        <translation>Es wurde nichts aufgenommen</translation>
    </message>
    <message id="opDownload">
        <source>Download</source>
        <translation>Herunterladen</translation>
    </message>
    <message id="syncNoTasks">
        <source>No active tasks</source>
        <translation>Keine aktiven Aufgaben</translation>
    </message>
    <message id="editNote">
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message id="fmtItalic">
        <source>Italic</source>
        <translation>Kursiv</translation>
    </message>
    <message id="fmtStrike">
        <source>Strikethrough</source>
        <translation>Durchgestrichen</translation>
    </message>
    <message id="voiceFailed">
        <source>Could not record</source>
        <translation>Aufnahme fehlgeschlagen</translation>
    </message>
    <message id="voiceNeedsTools">
        <source>Recording needs these programs</source>
        <translation>Für die Aufnahme werden diese Programme benötigt</translation>
    </message>
    <message id="folderName">
        <source>Folder name</source>
        <translation>Ordnername</translation>
    </message>
    <message id="voiceNoAccess">
        <source>No microphone access</source>
        <translation>Kein Zugriff auf das Mikrofon</translation>
    </message>
    <message id="voiceStopAndTranscribe">
        <source>Stop and transcribe</source>
        <translation>Stoppen und transkribieren</translation>
    </message>
    <message id="voiceRecording">
        <source>Recording</source>
        <translation>Aufnahme läuft</translation>
    </message>
    <message id="renameFolder">
        <source>Rename</source>
        <translation>Umbenennen</translation>
    </message>
    <message id="profileCheckUpdates">
        <source>Check for updates</source>
        <translation>Nach Updates suchen</translation>
    </message>
    <message id="updateInstall">
        <source>Update now</source>
        <translation>Jetzt aktualisieren</translation>
    </message>
    <message id="voiceRecord">
        <source>Dictate</source>
        <translation>Diktieren</translation>
    </message>
    <message id="updateFailed">
        <source>Update failed</source>
        <translation>Update fehlgeschlagen</translation>
    </message>
    <message id="rootFolder">
        <source>Root</source>
        <translation>Stammordner</translation>
    </message>
    <message id="createFolder">
        <source>New folder</source>
        <translation>Neuer Ordner</translation>
    </message>
    <message id="openInEdit">
        <source>Open notes in edit mode</source>
        <translation>Notizen im Bearbeitungsmodus öffnen</translation>
    </message>
    <message id="updateVerifying">
        <source>Verifying…</source>
        <translation>Wird überprüft…</translation>
    </message>
    <message id="updateProgress">
        <source>Downloading update…</source>
        <translation>Update wird heruntergeladen…</translation>
    </message>
    <message id="tabNotes">
        <source>Notes</source>
        <translation>Notizen</translation>
    </message>
    <message id="tabProfile">
        <source>Profile</source>
        <translation>Profil</translation>
    </message>
    <message id="tabHistory">
        <source>History</source>
        <translation>Verlauf</translation>
    </message>
    <message id="cloudYandex">
        <source>Yandex.Disk</source>
        <translation>Yandex.Disk</translation>
    </message>
    <message id="updateAvailable">
        <source>New version available: %1</source>
        <extracomment>%1: version</extracomment>
        <translation>Neue Version verfügbar: %1</translation>
    </message>
    <message id="rescan">
        <source>Rescan folder structure</source>
        <translation>Ordnerstruktur neu einlesen</translation>
    </message>
    <message id="cloudGoogle">
        <source>Google Drive</source>
        <translation>Google Drive</translation>
    </message>
    <message id="updateUpToDate">
        <source>You have the latest version</source>
        <translation>Sie haben die neueste Version</translation>
    </message>
    <message id="updateChecking">
        <source>Checking for updates…</source>
        <translation>Suche nach Updates…</translation>
    </message>
    <message id="fmtCode">
        <source>Code</source>
        <translation>Code</translation>
    </message>
    <message id="fmtHeading">
        <source>Heading</source>
        <translation>Überschrift</translation>
    </message>
    <message id="fmtList">
        <source>List</source>
        <translation>Liste</translation>
    </message>
    <message id="drawSave">
        <source>Save drawing</source>
        <translation>Zeichnung speichern</translation>
    </message>
    <message id="fmtCheck">
        <source>Checklist</source>
        <translation>Checkliste</translation>
    </message>
    <message id="drawPen">
        <source>Pen</source>
        <translation>Stift</translation>
    </message>
    <message id="fmtQuote">
        <source>Quote</source>
        <translation>Zitat</translation>
    </message>
    <message id="fmtLink">
        <source>Link</source>
        <translation>Link</translation>
    </message>
    <message id="importMd">
        <source>Import from MD</source>
        <translation>Aus MD importieren</translation>
    </message>
    <message id="importedCount">
        <source>Imported: %1</source>
        <extracomment>%1: count</extracomment>
        <translation>Importiert: %1</translation>
    </message>
    <message id="storageTitle">
        <source>Storage</source>
        <translation>Speicher</translation>
    </message>
    <message id="storageSummary">
        <source>%1 files · %2 MB</source>
        <extracomment>%1: files, %2: megabytes</extracomment>
        <translation>Dateien: %1 · %2 MB</translation>
    </message>
    <message id="drawEraser">
        <source>Eraser</source>
        <translation>Radiergummi</translation>
    </message>
    <message id="drawTitle">
        <source>Drawing</source>
        <translation>Zeichnung</translation>
    </message>
    <message id="storageRecalc">
        <source>Recalculate</source>
        <translation>Neu berechnen</translation>
    </message>
    <message id="conflictUseRemote">
        <source>Use cloud</source>
        <translation>Cloud-Version verwenden</translation>
    </message>
    <message id="moveFolderTo">
        <source>Move to</source>
        <translation>Verschieben nach</translation>
    </message>
    <message id="moveFolder">
        <source>Move</source>
        <translation>Verschieben</translation>
    </message>
    <message id="trashEmpty">
        <source>Trash is empty</source>
        <translation>Der Papierkorb ist leer</translation>
    </message>
    <message id="cancel">
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message id="drawUndo">
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message id="disconnect">
        <source>Disconnect</source>
        <translation>Trennen</translation>
    </message>
    <message id="actFolderDelete">
        <source>Folder deleted</source>
        <translation>Ordner gelöscht</translation>
    </message>
    <message id="whisperMissingBody">
        <source>Transcription runs on this computer, with no internet and no keys. The program and the model — about 550 MB — are downloaded once.</source>
        <translation>Die Transkription läuft auf diesem Computer – ohne Internet und ohne Schlüssel. Programm und Modell (etwa 550 MB) werden einmalig heruntergeladen.</translation>
    </message>
    <message id="neverSynced">
        <source>Never</source>
        <translation>Nie</translation>
    </message>
    <message id="agreementTitle">
        <source>User Agreement</source>
        <translation>Nutzungsvereinbarung</translation>
    </message>
    <message id="whisperMissingTitle">
        <source>Transcriber needed</source>
        <translation>Transkription muss installiert werden</translation>
    </message>
    <message id="agreementAccept">
        <source>I have read and accept</source>
        <translation>Ich habe die Vereinbarung gelesen und stimme zu</translation>
    </message>
    <message id="syncOff">
        <source>Off</source>
        <translation>Aus</translation>
    </message>
    <message id="syncInterval">
        <source>Auto-sync</source>
        <translation>Automatische Synchronisierung</translation>
    </message>
    <message id="transcribeFailed">
        <source>Could not transcribe</source>
        <translation>Transkription fehlgeschlagen</translation>
    </message>
    <message id="showDiff">
        <source>Show differences</source>
        <translation>Unterschiede anzeigen</translation>
    </message>
    <message id="shareMd">
        <source>As Markdown</source>
        <translation>Als Markdown</translation>
    </message>
    <message id="delete">
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message id="historyEmpty">
        <source>No history yet</source>
        <translation>Noch kein Verlauf</translation>
    </message>
    <message id="cloudFolder">
        <source>Folder on this computer</source>
        <translation>Ordner auf diesem Computer</translation>
    </message>
    <message id="cloudFolderHint">
        <source>A Nextcloud, Syncthing or network-drive folder</source>
        <translation>Ein Nextcloud-, Syncthing- oder Netzlaufwerkordner</translation>
    </message>
    <message id="cloudFolderChoose">
        <source>Choose a folder to sync with</source>
        <translation>Ordner zum Synchronisieren wählen</translation>
    </message>
    <message id="cloudFolderMissing">
        <source>Folder not found</source>
        <translation>Ordner nicht gefunden</translation>
    </message>
    <message id="licensesIntro">
        <source>Quillon is built with these libraries, each used under its own license.</source>
        <translation>Quillon verwendet diese Bibliotheken, jede unter ihrer eigenen Lizenz.</translation>
    </message>
    <message id="aboutQt">
        <source>About Qt</source>
        <translation>Über Qt</translation>
    </message>
    <message id="licenseText">
        <source>License text</source>
        <translation>Lizenztext</translation>
    </message>
    <message id="syncMassDelete">
        <source>Sync with %1 stopped before deleting anything: it would delete %2 of %3 synchronised notes (%4 moved to the library's trash, %5 deleted in the cloud). If the cloud folder is complete and these deletions are wanted, confirm them.</source>
        <extracomment>%1: cloud, %2: deletions, %3: known, %4: inLibrary, %5: inCloud</extracomment>
        <translation>Die Synchronisierung mit %1 wurde angehalten, bevor etwas gelöscht wurde: Sie würde %2 von %3 synchronisierten Notizen löschen (%4 in den Papierkorb der Bibliothek, %5 in der Cloud). Wenn der Cloud-Ordner vollständig ist und diese Löschungen gewollt sind, bestätigen Sie sie.</translation>
    </message>
    <message id="savedAsNewNote">
        <source>The note was removed meanwhile; your text is saved as a new note</source>
        <translation>Die Notiz wurde inzwischen entfernt; Ihr Text ist als neue Notiz gespeichert</translation>
    </message>
    <message id="versions">
        <source>Versions</source>
        <translation>Versionen</translation>
    </message>
    <message id="versionsEmpty">
        <source>No saved versions of this note</source>
        <translation>Keine gespeicherten Versionen dieser Notiz</translation>
    </message>
    <message id="versionRestore">
        <source>Restore this version</source>
        <translation>Diese Version wiederherstellen</translation>
    </message>
    <message id="versionRestoreConfirm">
        <source>Replace the note's text with this version? The current text is kept as a version.</source>
        <translation>Den Text der Notiz durch diese Version ersetzen? Der aktuelle Text bleibt als Version erhalten.</translation>
    </message>
    <message id="versionRestored">
        <source>Version restored</source>
        <translation>Version wiederhergestellt</translation>
    </message>
    <message id="versionCurrent">
        <source>Current text</source>
        <translation>Aktueller Text</translation>
    </message>
    <message id="versionThis">
        <source>This version</source>
        <translation>Diese Version</translation>
    </message>
    <message id="versionUnlockToRestore">
        <source>Unlock the note to restore a version</source>
        <translation>Entsperren Sie die Notiz, um eine Version wiederherzustellen</translation>
    </message>
    <message id="versionRestoreFromTrash">
        <source>Restore the note from the trash first</source>
        <translation>Stellen Sie die Notiz zuerst aus dem Papierkorb wieder her</translation>
    </message>
    <message id="cloudSignInRefused">
        <source>%1 refused the sign-in, or it has expired. Sign in again.</source>
        <extracomment>%1: service</extracomment>
        <translation>%1 hat die Anmeldung abgelehnt, oder sie ist abgelaufen. Melden Sie sich erneut an.</translation>
    </message>
    <message id="noteUnreadable">
        <source>This note cannot be opened: %1</source>
        <extracomment>%1: error</extracomment>
        <translation>Diese Notiz kann nicht geöffnet werden: %1</translation>
    </message>
    <message id="unsavedTitle">
        <source>Unsaved text found</source>
        <translation>Ungespeicherter Text gefunden</translation>
    </message>
    <message id="unsavedIntro">
        <source>Quillon closed before this text was saved. Restore it into your notes or discard it?</source>
        <translation>Quillon wurde beendet, bevor dieser Text gespeichert war. In die Notizen wiederherstellen oder verwerfen?</translation>
    </message>
    <message id="unsavedChangedOnDisk">
        <source>The note changed since; the text is restored beside it as a copy</source>
        <translation>Die Notiz hat sich seitdem geändert; der Text wird als Kopie daneben wiederhergestellt</translation>
    </message>
    <message id="unsavedNoteGone">
        <source>The note no longer exists; the text is restored as a new note</source>
        <translation>Die Notiz existiert nicht mehr; der Text wird als neue Notiz wiederhergestellt</translation>
    </message>
    <message id="unsavedRestore">
        <source>Restore</source>
        <translation>Wiederherstellen</translation>
    </message>
    <message id="unsavedDiscard">
        <source>Discard</source>
        <translation>Verwerfen</translation>
    </message>
    <message id="unsavedRestored">
        <source>Unsaved text restored</source>
        <translation>Ungespeicherter Text wiederhergestellt</translation>
    </message>
</context>
</TS>
