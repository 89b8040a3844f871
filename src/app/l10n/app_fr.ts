<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr" sourcelanguage="en">
<context>
    <name></name>
    <message id="drawClear">
        <source>Clear</source>
        <translation>Effacer</translation>
    </message>
    <message id="profileLicenses">
        <source>Licenses</source>
        <translation>Licences</translation>
    </message>
    <message id="mergeLocalLibraryPrompt">
        <source>Add your local notes to the shared cloud library?</source>
        <translation>Ajouter vos notes locales à la bibliothèque partagée dans le cloud ?</translation>
    </message>
    <message id="tabTrash">
        <source>Trash</source>
        <translation>Corbeille</translation>
    </message>
    <message id="tabSync">
        <source>Synchronization</source>
        <translation>Synchronisation</translation>
    </message>
    <message id="conflictUseLocal">
        <source>Keep local</source>
        <translation>Garder la version locale</translation>
    </message>
    <message id="share">
        <source>Share</source>
        <translation>Partager</translation>
    </message>
    <message id="syncNow">
        <source>Sync now</source>
        <translation>Synchroniser</translation>
    </message>
    <message id="storageClearCache">
        <source>Clear media cache</source>
        <translation>Vider le cache des médias</translation>
    </message>
    <message id="storageFreed">
        <source>Freed: %1 MB</source>
        <extracomment>%1: megabytes</extracomment>
        <translation>Libéré : %1 Mo</translation>
    </message>
    <message id="newNote">
        <source>New note</source>
        <translation>Nouvelle note</translation>
    </message>
    <message id="insert">
        <source>Insert</source>
        <translation>Insérer</translation>
    </message>
    <message id="storageClearConfirm">
        <source>Delete local media copies? They stay in the cloud and load when a note is opened.</source>
        <translation>Supprimer les copies locales des médias ? Elles restent dans le cloud et se chargent à l’ouverture d’une note.</translation>
    </message>
    <message id="historyToday">
        <source>Today</source>
        <translation>Aujourd’hui</translation>
    </message>
    <message id="historyYesterday">
        <source>Yesterday</source>
        <translation>Hier</translation>
    </message>
    <message id="confirmMoveTo">
        <source>Move to “%1”?</source>
        <extracomment>%1: folderName</extracomment>
        <translation>Déplacer vers « %1 » ?</translation>
    </message>
    <message id="unlock">
        <source>Unlock</source>
        <translation>Déverrouiller</translation>
    </message>
    <message id="actCreate">
        <source>Created</source>
        <translation>Créée</translation>
    </message>
    <message id="actEdit">
        <source>Edited</source>
        <translation>Modifiée</translation>
    </message>
    <message id="actTrash">
        <source>Trashed</source>
        <translation>Mise à la corbeille</translation>
    </message>
    <message id="actRestore">
        <source>Restored</source>
        <translation>Restaurée</translation>
    </message>
    <message id="diagLabel">
        <source>Label</source>
        <translation>Libellé</translation>
    </message>
    <message id="diagTo">
        <source>To</source>
        <translation>Vers</translation>
    </message>
    <message id="insertDiagram">
        <source>Insert diagram</source>
        <translation>Insérer un diagramme</translation>
    </message>
    <message id="actDestroy">
        <source>Deleted forever</source>
        <translation>Supprimée définitivement</translation>
    </message>
    <message id="actMove">
        <source>Moved</source>
        <translation>Déplacée</translation>
    </message>
    <message id="actImport">
        <source>Imported</source>
        <translation>Importée</translation>
    </message>
    <message id="actCheck">
        <source>Item checked</source>
        <translation>Élément coché</translation>
    </message>
    <message id="actUncheck">
        <source>Item unchecked</source>
        <translation>Élément décoché</translation>
    </message>
    <message id="actFolderCreate">
        <source>Folder created</source>
        <translation>Dossier créé</translation>
    </message>
    <message id="actFolderRename">
        <source>Folder renamed</source>
        <translation>Dossier renommé</translation>
    </message>
    <message id="actFolderMove">
        <source>Folder moved</source>
        <translation>Dossier déplacé</translation>
    </message>
    <message id="agreementContinue">
        <source>Continue</source>
        <translation>Continuer</translation>
    </message>
    <message id="appTitle">
        <source>Quillon</source>
        <translation>Quillon</translation>
    </message>
    <message id="historyNoteGone">
        <source>Note unavailable</source>
        <translation>Note indisponible</translation>
    </message>
    <message id="lock">
        <source>Lock</source>
        <translation>Verrouiller</translation>
    </message>
    <message id="actOpen">
        <source>Opened</source>
        <translation>Ouverte</translation>
    </message>
    <message id="themeTitle">
        <source>Theme</source>
        <translation>Thème</translation>
    </message>
    <message id="whisperDownloadingModel">
        <source>Downloading the model…</source>
        <translation>Téléchargement du modèle…</translation>
    </message>
    <message id="whisperInstallFailed">
        <source>Could not install the transcriber</source>
        <translation>Impossible d’installer le module de transcription</translation>
    </message>
    <message id="restore">
        <source>Restore</source>
        <translation>Restaurer</translation>
    </message>
    <message id="emptyTrash">
        <source>Empty trash</source>
        <translation>Vider la corbeille</translation>
    </message>
    <message id="whatsNewTitle">
        <source>What's new</source>
        <translation>Nouveautés</translation>
    </message>
    <message id="whatsNewGotIt">
        <source>Got it</source>
        <translation>J’ai compris</translation>
    </message>
    <message id="openSite">
        <source>Open the site</source>
        <translation>Ouvrir le site</translation>
    </message>
    <message id="raw">
        <source>Source</source>
        <translation>Source</translation>
    </message>
    <message id="confirmEmptyTrash">
        <source>Empty the trash?</source>
        <translation>Vider la corbeille ?</translation>
    </message>
    <message id="preview">
        <source>Preview</source>
        <translation>Aperçu</translation>
    </message>
    <message id="confirmDeleteForever">
        <source>Delete permanently?</source>
        <translation>Supprimer définitivement ?</translation>
    </message>
    <message id="confirmDeleteFolder">
        <source>Delete the folder with all its notes? Notes go to the trash.</source>
        <translation>Supprimer le dossier et toutes ses notes ? Les notes iront à la corbeille.</translation>
    </message>
    <message id="conflictMessage">
        <source>The file changed both locally and in the cloud. Which version to keep?</source>
        <translation>Le fichier a été modifié à la fois localement et dans le cloud. Quelle version conserver ?</translation>
    </message>
    <message id="ok">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="confirmTrashNote">
        <source>Move the note to trash?</source>
        <translation>Mettre la note à la corbeille ?</translation>
    </message>
    <message id="everyNMinutes">
        <source>Every %1 min</source>
        <extracomment>%1: minutes</extracomment>
        <translation>Toutes les %1 min</translation>
    </message>
    <message id="addAttachment">
        <source>Attach</source>
        <translation>Joindre</translation>
    </message>
    <message id="conflictTitle">
        <source>Sync conflict</source>
        <translation>Conflit de synchronisation</translation>
    </message>
    <message id="mediaThresholdLabel">
        <source>Evict local media older than (days)</source>
        <translation>Libérer les médias locaux de plus de (jours)</translation>
    </message>
    <message id="profileClouds">
        <source>Cloud storage</source>
        <translation>Stockage cloud</translation>
    </message>
    <message id="lastSync">
        <source>Last sync: %1</source>
        <extracomment>%1: when</extracomment>
        <translation>Dernière synchronisation : %1</translation>
    </message>
    <message id="whisperInstalling">
        <source>Installing…</source>
        <translation>Installation…</translation>
    </message>
    <message id="whisperInstall">
        <source>Download</source>
        <translation>Télécharger</translation>
    </message>
    <message id="whisperUseFile">
        <source>Use a model file…</source>
        <translation>Utiliser un fichier de modèle…</translation>
    </message>
    <message id="sharePdf">
        <source>As PDF</source>
        <translation>En PDF</translation>
    </message>
    <message id="profileVersion">
        <source>Version: %1</source>
        <extracomment>%1: version</extracomment>
        <translation>Version : %1</translation>
    </message>
    <message id="connect">
        <source>Connect</source>
        <translation>Connecter</translation>
    </message>
    <message id="diagLeftRight">
        <source>Left-right</source>
        <translation>De gauche à droite</translation>
    </message>
    <message id="diagTopDown">
        <source>Top-down</source>
        <translation>De haut en bas</translation>
    </message>
    <message id="diagDirection">
        <source>Direction</source>
        <translation>Orientation</translation>
    </message>
    <message id="diagBlockLabel">
        <source>Block label</source>
        <translation>Texte du bloc</translation>
    </message>
    <message id="diagFrom">
        <source>From</source>
        <translation>De</translation>
    </message>
    <message id="diagAddLink">
        <source>Add link</source>
        <translation>Ajouter un lien</translation>
    </message>
    <message id="diagLinks">
        <source>Links</source>
        <translation>Liens</translation>
    </message>
    <message id="diagBlocks">
        <source>Blocks</source>
        <translation>Blocs</translation>
    </message>
    <message id="diagBuilder">
        <source>Diagram builder</source>
        <translation>Éditeur de diagrammes</translation>
    </message>
    <message id="opConflict">
        <source>Conflict</source>
        <translation>Conflit</translation>
    </message>
    <message id="search">
        <source>Search</source>
        <translation>Rechercher</translation>
    </message>
    <message id="duplicate">
        <source>Duplicate</source>
        <translation>Dupliquer</translation>
    </message>
    <message id="opMkdir">
        <source>Create folder</source>
        <translation>Création de dossier</translation>
    </message>
    <message id="opDeleteLocal">
        <source>Delete locally</source>
        <translation>Suppression locale</translation>
    </message>
    <message id="opDeleteRemote">
        <source>Delete in cloud</source>
        <translation>Suppression dans le cloud</translation>
    </message>
    <message id="pickNote">
        <source>Pick a note</source>
        <translation>Choisissez une note</translation>
    </message>
    <message id="noNotes">
        <source>No notes yet</source>
        <translation>Aucune note pour l’instant</translation>
    </message>
    <message id="opUpload">
        <source>Upload</source>
        <translation>Envoi</translation>
    </message>
    <message id="fmtBold">
        <source>Bold</source>
        <translation>Gras</translation>
    </message>
    <message id="transcribing">
        <source>Transcribing…</source>
        <translation>Transcription…</translation>
    </message>
    <message id="voiceEmpty">
        <source>There was nothing to record</source>
        <translation>Rien n’a été enregistré</translation>
    </message>
    <message id="opDownload">
        <source>Download</source>
        <translation>Téléchargement</translation>
    </message>
    <message id="syncNoTasks">
        <source>No active tasks</source>
        <translation>Aucune tâche en cours</translation>
    </message>
    <message id="editNote">
        <source>Edit</source>
        <translation>Modifier</translation>
    </message>
    <message id="fmtItalic">
        <source>Italic</source>
        <translation>Italique</translation>
    </message>
    <message id="fmtStrike">
        <source>Strikethrough</source>
        <translation>Barré</translation>
    </message>
    <message id="voiceFailed">
        <source>Could not record</source>
        <translation>Impossible d’enregistrer</translation>
    </message>
    <message id="voiceNeedsTools">
        <source>Recording needs these programs</source>
        <translation>L’enregistrement nécessite ces programmes</translation>
    </message>
    <message id="folderName">
        <source>Folder name</source>
        <translation>Nom du dossier</translation>
    </message>
    <message id="voiceNoAccess">
        <source>No microphone access</source>
        <translation>Pas d’accès au microphone</translation>
    </message>
    <message id="voiceStopAndTranscribe">
        <source>Stop and transcribe</source>
        <translation>Arrêter et transcrire</translation>
    </message>
    <message id="voiceRecording">
        <source>Recording</source>
        <translation>Enregistrement en cours</translation>
    </message>
    <message id="renameFolder">
        <source>Rename</source>
        <translation>Renommer</translation>
    </message>
    <message id="profileCheckUpdates">
        <source>Check for updates</source>
        <translation>Rechercher des mises à jour</translation>
    </message>
    <message id="updateInstall">
        <source>Update now</source>
        <translation>Mettre à jour</translation>
    </message>
    <message id="voiceRecord">
        <source>Dictate</source>
        <translation>Dicter</translation>
    </message>
    <message id="updateFailed">
        <source>Update failed</source>
        <translation>Échec de la mise à jour</translation>
    </message>
    <message id="rootFolder">
        <source>Root</source>
        <translation>Racine</translation>
    </message>
    <message id="createFolder">
        <source>New folder</source>
        <translation>Nouveau dossier</translation>
    </message>
    <message id="openInEdit">
        <source>Open notes in edit mode</source>
        <translation>Ouvrir les notes en mode édition</translation>
    </message>
    <message id="updateVerifying">
        <source>Verifying…</source>
        <translation>Vérification…</translation>
    </message>
    <message id="updateProgress">
        <source>Downloading update…</source>
        <translation>Téléchargement de la mise à jour…</translation>
    </message>
    <message id="tabNotes">
        <source>Notes</source>
        <translation>Notes</translation>
    </message>
    <message id="tabProfile">
        <source>Profile</source>
        <translation>Profil</translation>
    </message>
    <message id="tabHistory">
        <source>History</source>
        <translation>Historique</translation>
    </message>
    <message id="cloudYandex">
        <source>Yandex.Disk</source>
        <translation>Yandex.Disk</translation>
    </message>
    <message id="updateAvailable">
        <source>New version available: %1</source>
        <extracomment>%1: version</extracomment>
        <translation>Nouvelle version disponible : %1</translation>
    </message>
    <message id="rescan">
        <source>Rescan folder structure</source>
        <translation>Réanalyser l’arborescence des dossiers</translation>
    </message>
    <message id="cloudGoogle">
        <source>Google Drive</source>
        <translation>Google Drive</translation>
    </message>
    <message id="updateUpToDate">
        <source>You have the latest version</source>
        <translation>Vous avez la dernière version</translation>
    </message>
    <message id="updateChecking">
        <source>Checking for updates…</source>
        <translation>Recherche de mises à jour…</translation>
    </message>
    <message id="fmtCode">
        <source>Code</source>
        <translation>Code</translation>
    </message>
    <message id="fmtHeading">
        <source>Heading</source>
        <translation>Titre</translation>
    </message>
    <message id="fmtList">
        <source>List</source>
        <translation>Liste</translation>
    </message>
    <message id="drawSave">
        <source>Save drawing</source>
        <translation>Enregistrer le dessin</translation>
    </message>
    <message id="fmtCheck">
        <source>Checklist</source>
        <translation>Liste de tâches</translation>
    </message>
    <message id="drawPen">
        <source>Pen</source>
        <translation>Stylo</translation>
    </message>
    <message id="fmtQuote">
        <source>Quote</source>
        <translation>Citation</translation>
    </message>
    <message id="fmtLink">
        <source>Link</source>
        <translation>Lien</translation>
    </message>
    <message id="importMd">
        <source>Import from MD</source>
        <translation>Importer depuis MD</translation>
    </message>
    <message id="importedCount">
        <source>Imported: %1</source>
        <extracomment>%1: count</extracomment>
        <translation>Importées : %1</translation>
    </message>
    <message id="storageTitle">
        <source>Storage</source>
        <translation>Stockage</translation>
    </message>
    <message id="storageSummary">
        <source>%1 files · %2 MB</source>
        <extracomment>%1: files, %2: megabytes</extracomment>
        <translation>Fichiers : %1 · %2 Mo</translation>
    </message>
    <message id="drawEraser">
        <source>Eraser</source>
        <translation>Gomme</translation>
    </message>
    <message id="drawTitle">
        <source>Drawing</source>
        <translation>Dessin</translation>
    </message>
    <message id="storageRecalc">
        <source>Recalculate</source>
        <translation>Recalculer</translation>
    </message>
    <message id="conflictUseRemote">
        <source>Use cloud</source>
        <translation>Utiliser la version du cloud</translation>
    </message>
    <message id="moveFolderTo">
        <source>Move to</source>
        <translation>Déplacer vers</translation>
    </message>
    <message id="moveFolder">
        <source>Move</source>
        <translation>Déplacer</translation>
    </message>
    <message id="trashEmpty">
        <source>Trash is empty</source>
        <translation>La corbeille est vide</translation>
    </message>
    <message id="cancel">
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message id="drawUndo">
        <source>Undo</source>
        <translation>Défaire</translation>
    </message>
    <message id="disconnect">
        <source>Disconnect</source>
        <translation>Déconnecter</translation>
    </message>
    <message id="actFolderDelete">
        <source>Folder deleted</source>
        <translation>Dossier supprimé</translation>
    </message>
    <message id="whisperMissingBody">
        <source>Transcription runs on this computer, with no internet and no keys. The program and the model — about 550 MB — are downloaded once.</source>
        <translation>La transcription se fait sur cet ordinateur, sans internet et sans clés. Le programme et le modèle (environ 550 Mo) ne sont téléchargés qu’une seule fois.</translation>
    </message>
    <message id="neverSynced">
        <source>Never</source>
        <translation>Jamais</translation>
    </message>
    <message id="agreementTitle">
        <source>User Agreement</source>
        <translation>Contrat d’utilisation</translation>
    </message>
    <message id="whisperMissingTitle">
        <source>Transcriber needed</source>
        <translation>Module de transcription requis</translation>
    </message>
    <message id="agreementAccept">
        <source>I have read and accept</source>
        <translation>J’ai lu et j’accepte</translation>
    </message>
    <message id="syncOff">
        <source>Off</source>
        <translation>Désactivée</translation>
    </message>
    <message id="syncInterval">
        <source>Auto-sync</source>
        <translation>Synchronisation automatique</translation>
    </message>
    <message id="transcribeFailed">
        <source>Could not transcribe</source>
        <translation>Impossible de transcrire</translation>
    </message>
    <message id="showDiff">
        <source>Show differences</source>
        <translation>Afficher les différences</translation>
    </message>
    <message id="shareMd">
        <source>As Markdown</source>
        <translation>En Markdown</translation>
    </message>
    <message id="delete">
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
    <message id="historyEmpty">
        <source>No history yet</source>
        <translation>Aucun historique pour l’instant</translation>
    </message>
    <message id="cloudFolder">
        <source>Folder on this computer</source>
        <translation>Dossier sur cet ordinateur</translation>
    </message>
    <message id="cloudFolderHint">
        <source>A Nextcloud, Syncthing or network-drive folder</source>
        <translation>Un dossier Nextcloud, Syncthing ou sur un lecteur réseau</translation>
    </message>
    <message id="cloudFolderChoose">
        <source>Choose a folder to sync with</source>
        <translation>Choisir un dossier à synchroniser</translation>
    </message>
    <message id="cloudFolderMissing">
        <source>Folder not found</source>
        <translation>Dossier introuvable</translation>
    </message>
    <message id="licensesIntro">
        <source>Quillon is built with these libraries, each used under its own license.</source>
        <translation>Quillon utilise ces bibliothèques, chacune sous sa propre licence.</translation>
    </message>
    <message id="aboutQt">
        <source>About Qt</source>
        <translation>À propos de Qt</translation>
    </message>
    <message id="licenseText">
        <source>License text</source>
        <translation>Texte de la licence</translation>
    </message>
    <message id="syncMassDelete">
        <source>Sync with %1 stopped before deleting anything: it would delete %2 of %3 synchronised notes (%4 moved to the library's trash, %5 deleted in the cloud). If the cloud folder is complete and these deletions are wanted, confirm them.</source>
        <extracomment>%1: cloud, %2: deletions, %3: known, %4: inLibrary, %5: inCloud</extracomment>
        <translation>La synchronisation avec %1 s'est arrêtée avant toute suppression : elle supprimerait %2 des %3 notes synchronisées (%4 dans la corbeille de la bibliothèque, %5 dans le cloud). Si le dossier cloud est complet et que ces suppressions sont voulues, confirmez-les.</translation>
    </message>
    <message id="savedAsNewNote">
        <source>The note was removed meanwhile; your text is saved as a new note</source>
        <translation>La note a été supprimée entre-temps ; votre texte est enregistré comme nouvelle note</translation>
    </message>
    <message id="versions">
        <source>Versions</source>
        <translation>Versions</translation>
    </message>
    <message id="versionsEmpty">
        <source>No saved versions of this note</source>
        <translation>Aucune version enregistrée de cette note</translation>
    </message>
    <message id="versionRestore">
        <source>Restore this version</source>
        <translation>Restaurer cette version</translation>
    </message>
    <message id="versionRestoreConfirm">
        <source>Replace the note's text with this version? The current text is kept as a version.</source>
        <translation>Remplacer le texte de la note par cette version ? Le texte actuel est conservé comme version.</translation>
    </message>
    <message id="versionRestored">
        <source>Version restored</source>
        <translation>Version restaurée</translation>
    </message>
    <message id="versionCurrent">
        <source>Current text</source>
        <translation>Texte actuel</translation>
    </message>
    <message id="versionThis">
        <source>This version</source>
        <translation>Cette version</translation>
    </message>
    <message id="versionUnlockToRestore">
        <source>Unlock the note to restore a version</source>
        <translation>Déverrouillez la note pour restaurer une version</translation>
    </message>
    <message id="versionRestoreFromTrash">
        <source>Restore the note from the trash first</source>
        <translation>Restaurez d'abord la note depuis la corbeille</translation>
    </message>
    <message id="cloudSignInRefused">
        <source>%1 refused the sign-in, or it has expired. Sign in again.</source>
        <extracomment>%1: service</extracomment>
        <translation>%1 a refusé la connexion, ou celle-ci a expiré. Reconnectez-vous.</translation>
    </message>
    <message id="noteUnreadable">
        <source>This note cannot be opened: %1</source>
        <extracomment>%1: error</extracomment>
        <translation>Impossible d’ouvrir cette note : %1</translation>
    </message>
    <message id="unsavedTitle">
        <source>Unsaved text found</source>
        <translation>Texte non enregistré retrouvé</translation>
    </message>
    <message id="unsavedIntro">
        <source>Quillon closed before this text was saved. Restore it into your notes or discard it?</source>
        <translation>Quillon s’est fermé avant l’enregistrement de ce texte. Le restaurer dans vos notes ou l’abandonner ?</translation>
    </message>
    <message id="unsavedChangedOnDisk">
        <source>The note changed since; the text is restored beside it as a copy</source>
        <translation>La note a changé depuis ; le texte est restauré à côté, en copie</translation>
    </message>
    <message id="unsavedNoteGone">
        <source>The note no longer exists; the text is restored as a new note</source>
        <translation>La note n’existe plus ; le texte est restauré dans une nouvelle note</translation>
    </message>
    <message id="unsavedRestore">
        <source>Restore</source>
        <translation>Restaurer</translation>
    </message>
    <message id="unsavedDiscard">
        <source>Discard</source>
        <translation>Abandonner</translation>
    </message>
    <message id="unsavedRestored">
        <source>Unsaved text restored</source>
        <translation>Texte non enregistré restauré</translation>
    </message>
</context>
</TS>
