<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es" sourcelanguage="en">
<context>
    <name></name>
    <message id="drawClear">
        <source>Clear</source>
        <translation>Borrar todo</translation>
    </message>
    <message id="profileLicenses">
        <source>Licenses</source>
        <translation>Licencias</translation>
    </message>
    <message id="mergeLocalLibraryPrompt">
        <source>Add your local notes to the shared cloud library?</source>
        <translation>¿Añadir tus notas locales a la biblioteca compartida en la nube?</translation>
    </message>
    <message id="tabTrash">
        <source>Trash</source>
        <translation>Papelera</translation>
    </message>
    <message id="tabSync">
        <source>Synchronization</source>
        <translation>Sincronización</translation>
    </message>
    <message id="conflictUseLocal">
        <source>Keep local</source>
        <translation>Conservar la local</translation>
    </message>
    <message id="share">
        <source>Share</source>
        <translation>Compartir</translation>
    </message>
    <message id="syncNow">
        <source>Sync now</source>
        <translation>Sincronizar ahora</translation>
    </message>
    <message id="storageClearCache">
        <source>Clear media cache</source>
        <translation>Borrar la caché multimedia</translation>
    </message>
    <message id="storageFreed">
        <source>Freed: %1 MB</source>
        <extracomment>%1: megabytes</extracomment>
        <translation>Liberado: %1 MB</translation>
    </message>
    <message id="newNote">
        <source>New note</source>
        <translation>Nueva nota</translation>
    </message>
    <message id="insert">
        <source>Insert</source>
        <translation>Insertar</translation>
    </message>
    <message id="storageClearConfirm">
        <source>Delete local media copies? They stay in the cloud and load when a note is opened.</source>
        <translation>¿Eliminar las copias locales de los archivos multimedia? Seguirán en la nube y se descargarán al abrir una nota.</translation>
    </message>
    <message id="historyToday">
        <source>Today</source>
        <translation>Hoy</translation>
    </message>
    <message id="historyYesterday">
        <source>Yesterday</source>
        <translation>Ayer</translation>
    </message>
    <message id="confirmMoveTo">
        <source>Move to “%1”?</source>
        <extracomment>%1: folderName</extracomment>
        <translation>¿Mover a «%1»?</translation>
    </message>
    <message id="unlock">
        <source>Unlock</source>
        <translation>Desbloquear</translation>
    </message>
    <message id="actCreate">
        <source>Created</source>
        <translation>Creada</translation>
    </message>
    <message id="actEdit">
        <source>Edited</source>
        <translation>Editada</translation>
    </message>
    <message id="actTrash">
        <source>Trashed</source>
        <translation>Movida a la papelera</translation>
    </message>
    <message id="actRestore">
        <source>Restored</source>
        <translation>Restaurada</translation>
    </message>
    <message id="diagLabel">
        <source>Label</source>
        <translation>Etiqueta</translation>
    </message>
    <message id="diagTo">
        <source>To</source>
        <translation>Destino</translation>
    </message>
    <message id="insertDiagram">
        <source>Insert diagram</source>
        <translation>Insertar diagrama</translation>
    </message>
    <message id="actDestroy">
        <source>Deleted forever</source>
        <translation>Eliminada definitivamente</translation>
    </message>
    <message id="actMove">
        <source>Moved</source>
        <translation>Movida</translation>
    </message>
    <message id="actImport">
        <source>Imported</source>
        <translation>Importada</translation>
    </message>
    <message id="actCheck">
        <source>Item checked</source>
        <translation>Elemento marcado</translation>
    </message>
    <message id="actUncheck">
        <source>Item unchecked</source>
        <translation>Elemento desmarcado</translation>
    </message>
    <message id="actFolderCreate">
        <source>Folder created</source>
        <translation>Carpeta creada</translation>
    </message>
    <message id="actFolderRename">
        <source>Folder renamed</source>
        <translation>Carpeta renombrada</translation>
    </message>
    <message id="actFolderMove">
        <source>Folder moved</source>
        <translation>Carpeta movida</translation>
    </message>
    <message id="agreementContinue">
        <source>Continue</source>
        <translation>Continuar</translation>
    </message>
    <message id="appTitle">
        <source>Quillon</source>
        <translation>Quillon</translation>
    </message>
    <message id="historyNoteGone">
        <source>Note unavailable</source>
        <translation>Nota no disponible</translation>
    </message>
    <message id="lock">
        <source>Lock</source>
        <translation>Bloquear</translation>
    </message>
    <message id="actOpen">
        <source>Opened</source>
        <translation>Abierta</translation>
    </message>
    <message id="themeTitle">
        <source>Theme</source>
        <translation>Tema</translation>
    </message>
    <message id="whisperDownloadingModel">
        <source>Downloading the model…</source>
        <translation>Descargando el modelo…</translation>
    </message>
    <message id="whisperInstallFailed">
        <source>Could not install the transcriber</source>
        <translation>No se pudo instalar el transcriptor</translation>
    </message>
    <message id="restore">
        <source>Restore</source>
        <translation>Restaurar</translation>
    </message>
    <message id="emptyTrash">
        <source>Empty trash</source>
        <translation>Vaciar la papelera</translation>
    </message>
    <message id="whatsNewTitle">
        <source>What's new</source>
        <translation>Novedades</translation>
    </message>
    <message id="whatsNewGotIt">
        <source>Got it</source>
        <translation>Entendido</translation>
    </message>
    <message id="openSite">
        <source>Open the site</source>
        <translation>Abrir el sitio web</translation>
    </message>
    <message id="raw">
        <source>Source</source>
        <translation>Código fuente</translation>
    </message>
    <message id="confirmEmptyTrash">
        <source>Empty the trash?</source>
        <translation>¿Vaciar la papelera?</translation>
    </message>
    <message id="preview">
        <source>Preview</source>
        <translation>Vista previa</translation>
    </message>
    <message id="confirmDeleteForever">
        <source>Delete permanently?</source>
        <translation>¿Eliminar definitivamente?</translation>
    </message>
    <message id="confirmDeleteFolder">
        <source>Delete the folder with all its notes? Notes go to the trash.</source>
        <translation>¿Eliminar la carpeta con todas sus notas? Las notas irán a la papelera.</translation>
    </message>
    <message id="conflictMessage">
        <source>The file changed both locally and in the cloud. Which version to keep?</source>
        <translation>El archivo ha cambiado tanto en local como en la nube. ¿Qué versión quieres conservar?</translation>
    </message>
    <message id="ok">
        <source>OK</source>
        <translation>Aceptar</translation>
    </message>
    <message id="confirmTrashNote">
        <source>Move the note to trash?</source>
        <translation>¿Mover la nota a la papelera?</translation>
    </message>
    <message id="everyNMinutes">
        <source>Every %1 min</source>
        <extracomment>%1: minutes</extracomment>
        <translation>Cada %1 min</translation>
    </message>
    <message id="addAttachment">
        <source>Attach</source>
        <translation>Adjuntar</translation>
    </message>
    <message id="conflictTitle">
        <source>Sync conflict</source>
        <translation>Conflicto de sincronización</translation>
    </message>
    <message id="mediaThresholdLabel">
        <source>Evict local media older than (days)</source>
        <translation>Liberar los archivos multimedia locales con más de (días)</translation>
    </message>
    <message id="profileClouds">
        <source>Cloud storage</source>
        <translation>Almacenamiento en la nube</translation>
    </message>
    <message id="lastSync">
        <source>Last sync: %1</source>
        <extracomment>%1: when</extracomment>
        <translation>Última sincronización: %1</translation>
    </message>
    <message id="whisperInstalling">
        <source>Installing…</source>
        <translation>Instalando…</translation>
    </message>
    <message id="whisperInstall">
        <source>Download</source>
        <translation>Descargar</translation>
    </message>
    <message id="whisperUseFile">
        <source>Use a model file…</source>
        <translation>Usar un archivo de modelo…</translation>
    </message>
    <message id="sharePdf">
        <source>As PDF</source>
        <translation>Como PDF</translation>
    </message>
    <message id="profileVersion">
        <source>Version: %1</source>
        <extracomment>%1: version</extracomment>
        <translation>Versión: %1</translation>
    </message>
    <message id="connect">
        <source>Connect</source>
        <translation>Conectar</translation>
    </message>
    <message id="diagLeftRight">
        <source>Left-right</source>
        <translation>De izquierda a derecha</translation>
    </message>
    <message id="diagTopDown">
        <source>Top-down</source>
        <translation>De arriba abajo</translation>
    </message>
    <message id="diagDirection">
        <source>Direction</source>
        <translation>Dirección</translation>
    </message>
    <message id="diagBlockLabel">
        <source>Block label</source>
        <translation>Texto del bloque</translation>
    </message>
    <message id="diagFrom">
        <source>From</source>
        <translation>Origen</translation>
    </message>
    <message id="diagAddLink">
        <source>Add link</source>
        <translation>Añadir conexión</translation>
    </message>
    <message id="diagLinks">
        <source>Links</source>
        <translation>Conexiones</translation>
    </message>
    <message id="diagBlocks">
        <source>Blocks</source>
        <translation>Bloques</translation>
    </message>
    <message id="diagBuilder">
        <source>Diagram builder</source>
        <translation>Editor de diagramas</translation>
    </message>
    <message id="opConflict">
        <source>Conflict</source>
        <translation>Conflicto</translation>
    </message>
    <message id="search">
        <source>Search</source>
        <translation>Buscar</translation>
    </message>
    <message id="duplicate">
        <source>Duplicate</source>
        <translation>Duplicar</translation>
    </message>
    <message id="opMkdir">
        <source>Create folder</source>
        <translation>Crear carpeta</translation>
    </message>
    <message id="opDeleteLocal">
        <source>Delete locally</source>
        <translation>Eliminar en local</translation>
    </message>
    <message id="opDeleteRemote">
        <source>Delete in cloud</source>
        <translation>Eliminar en la nube</translation>
    </message>
    <message id="pickNote">
        <source>Pick a note</source>
        <translation>Elige una nota</translation>
    </message>
    <message id="noNotes">
        <source>No notes yet</source>
        <translation>Aún no hay notas</translation>
    </message>
    <message id="opUpload">
        <source>Upload</source>
        <translation>Subir</translation>
    </message>
    <message id="fmtBold">
        <source>Bold</source>
        <translation>Negrita</translation>
    </message>
    <message id="transcribing">
        <source>Transcribing…</source>
        <translation>Transcribiendo…</translation>
    </message>
    <message id="voiceEmpty">
        <source>There was nothing to record</source>
        <translation>No se grabó nada</translation>
    </message>
    <message id="opDownload">
        <source>Download</source>
        <translation>Descargar</translation>
    </message>
    <message id="syncNoTasks">
        <source>No active tasks</source>
        <translation>No hay tareas activas</translation>
    </message>
    <message id="editNote">
        <source>Edit</source>
        <translation>Editar</translation>
    </message>
    <message id="fmtItalic">
        <source>Italic</source>
        <translation>Cursiva</translation>
    </message>
    <message id="fmtStrike">
        <source>Strikethrough</source>
        <translation>Tachado</translation>
    </message>
    <message id="voiceFailed">
        <source>Could not record</source>
        <translation>No se pudo grabar</translation>
    </message>
    <message id="voiceNeedsTools">
        <source>Recording needs these programs</source>
        <translation>Para grabar se necesitan estos programas</translation>
    </message>
    <message id="folderName">
        <source>Folder name</source>
        <translation>Nombre de la carpeta</translation>
    </message>
    <message id="voiceNoAccess">
        <source>No microphone access</source>
        <translation>Sin acceso al micrófono</translation>
    </message>
    <message id="voiceStopAndTranscribe">
        <source>Stop and transcribe</source>
        <translation>Detener y transcribir</translation>
    </message>
    <message id="voiceRecording">
        <source>Recording</source>
        <translation>Grabando</translation>
    </message>
    <message id="renameFolder">
        <source>Rename</source>
        <translation>Cambiar nombre</translation>
    </message>
    <message id="profileCheckUpdates">
        <source>Check for updates</source>
        <translation>Buscar actualizaciones</translation>
    </message>
    <message id="updateInstall">
        <source>Update now</source>
        <translation>Actualizar ahora</translation>
    </message>
    <message id="voiceRecord">
        <source>Dictate</source>
        <translation>Dictar</translation>
    </message>
    <message id="updateFailed">
        <source>Update failed</source>
        <translation>No se pudo actualizar</translation>
    </message>
    <message id="rootFolder">
        <source>Root</source>
        <translation>Raíz</translation>
    </message>
    <message id="createFolder">
        <source>New folder</source>
        <translation>Nueva carpeta</translation>
    </message>
    <message id="openInEdit">
        <source>Open notes in edit mode</source>
        <translation>Abrir las notas en modo de edición</translation>
    </message>
    <message id="updateVerifying">
        <source>Verifying…</source>
        <translation>Verificando…</translation>
    </message>
    <message id="updateProgress">
        <source>Downloading update…</source>
        <translation>Descargando la actualización…</translation>
    </message>
    <message id="tabNotes">
        <source>Notes</source>
        <translation>Notas</translation>
    </message>
    <message id="tabProfile">
        <source>Profile</source>
        <translation>Perfil</translation>
    </message>
    <message id="tabHistory">
        <source>History</source>
        <translation>Historial</translation>
    </message>
    <message id="cloudYandex">
        <source>Yandex.Disk</source>
        <translation>Yandex.Disk</translation>
    </message>
    <message id="updateAvailable">
        <source>New version available: %1</source>
        <extracomment>%1: version</extracomment>
        <translation>Nueva versión disponible: %1</translation>
    </message>
    <message id="rescan">
        <source>Rescan folder structure</source>
        <translation>Volver a analizar la estructura de carpetas</translation>
    </message>
    <message id="cloudGoogle">
        <source>Google Drive</source>
        <translation>Google Drive</translation>
    </message>
    <message id="updateUpToDate">
        <source>You have the latest version</source>
        <translation>Tienes la última versión</translation>
    </message>
    <message id="updateChecking">
        <source>Checking for updates…</source>
        <translation>Buscando actualizaciones…</translation>
    </message>
    <message id="fmtCode">
        <source>Code</source>
        <translation>Código</translation>
    </message>
    <message id="fmtHeading">
        <source>Heading</source>
        <translation>Encabezado</translation>
    </message>
    <message id="fmtList">
        <source>List</source>
        <translation>Lista</translation>
    </message>
    <message id="drawSave">
        <source>Save drawing</source>
        <translation>Guardar dibujo</translation>
    </message>
    <message id="fmtCheck">
        <source>Checklist</source>
        <translation>Lista de tareas</translation>
    </message>
    <message id="drawPen">
        <source>Pen</source>
        <translation>Lápiz</translation>
    </message>
    <message id="fmtQuote">
        <source>Quote</source>
        <translation>Cita</translation>
    </message>
    <message id="fmtLink">
        <source>Link</source>
        <translation>Enlace</translation>
    </message>
    <message id="importMd">
        <source>Import from MD</source>
        <translation>Importar desde MD</translation>
    </message>
    <message id="importedCount">
        <source>Imported: %1</source>
        <extracomment>%1: count</extracomment>
        <translation>Importadas: %1</translation>
    </message>
    <message id="storageTitle">
        <source>Storage</source>
        <translation>Almacenamiento</translation>
    </message>
    <message id="storageSummary">
        <source>%1 files · %2 MB</source>
        <extracomment>%1: files, %2: megabytes</extracomment>
        <translation>Archivos: %1 · %2 MB</translation>
    </message>
    <message id="drawEraser">
        <source>Eraser</source>
        <translation>Borrador</translation>
    </message>
    <message id="drawTitle">
        <source>Drawing</source>
        <translation>Dibujo</translation>
    </message>
    <message id="storageRecalc">
        <source>Recalculate</source>
        <translation>Recalcular</translation>
    </message>
    <message id="conflictUseRemote">
        <source>Use cloud</source>
        <translation>Usar la de la nube</translation>
    </message>
    <message id="moveFolderTo">
        <source>Move to</source>
        <translation>Mover a</translation>
    </message>
    <message id="moveFolder">
        <source>Move</source>
        <translation>Mover</translation>
    </message>
    <message id="trashEmpty">
        <source>Trash is empty</source>
        <translation>La papelera está vacía</translation>
    </message>
    <message id="cancel">
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message id="drawUndo">
        <source>Undo</source>
        <translation>Deshacer</translation>
    </message>
    <message id="disconnect">
        <source>Disconnect</source>
        <translation>Desconectar</translation>
    </message>
    <message id="actFolderDelete">
        <source>Folder deleted</source>
        <translation>Carpeta eliminada</translation>
    </message>
    <message id="whisperMissingBody">
        <source>Transcription runs on this computer, with no internet and no keys. The program and the model — about 550 MB — are downloaded once.</source>
        <translation>La transcripción se hace en este ordenador, sin internet y sin claves. El programa y el modelo (unos 550 MB) se descargan una sola vez.</translation>
    </message>
    <message id="neverSynced">
        <source>Never</source>
        <translation>Nunca</translation>
    </message>
    <message id="agreementTitle">
        <source>User Agreement</source>
        <translation>Acuerdo de usuario</translation>
    </message>
    <message id="whisperMissingTitle">
        <source>Transcriber needed</source>
        <translation>Se necesita el transcriptor</translation>
    </message>
    <message id="agreementAccept">
        <source>I have read and accept</source>
        <translation>He leído y acepto</translation>
    </message>
    <message id="syncOff">
        <source>Off</source>
        <translation>Desactivada</translation>
    </message>
    <message id="syncInterval">
        <source>Auto-sync</source>
        <translation>Sincronización automática</translation>
    </message>
    <message id="transcribeFailed">
        <source>Could not transcribe</source>
        <translation>No se pudo transcribir</translation>
    </message>
    <message id="showDiff">
        <source>Show differences</source>
        <translation>Mostrar diferencias</translation>
    </message>
    <message id="shareMd">
        <source>As Markdown</source>
        <translation>Como Markdown</translation>
    </message>
    <message id="delete">
        <source>Delete</source>
        <translation>Eliminar</translation>
    </message>
    <message id="historyEmpty">
        <source>No history yet</source>
        <translation>Aún no hay historial</translation>
    </message>
    <message id="cloudFolder">
        <source>Folder on this computer</source>
        <translation>Carpeta en este equipo</translation>
    </message>
    <message id="cloudFolderHint">
        <source>A Nextcloud, Syncthing or network-drive folder</source>
        <translation>Una carpeta de Nextcloud, Syncthing o una unidad de red</translation>
    </message>
    <message id="cloudFolderChoose">
        <source>Choose a folder to sync with</source>
        <translation>Elige una carpeta para sincronizar</translation>
    </message>
    <message id="cloudFolderMissing">
        <source>Folder not found</source>
        <translation>No se encuentra la carpeta</translation>
    </message>
    <message id="licensesIntro">
        <source>Quillon is built with these libraries, each used under its own license.</source>
        <translation>Quillon usa estas bibliotecas, cada una bajo su propia licencia.</translation>
    </message>
    <message id="aboutQt">
        <source>About Qt</source>
        <translation>Acerca de Qt</translation>
    </message>
    <message id="licenseText">
        <source>License text</source>
        <translation>Texto de la licencia</translation>
    </message>
    <message id="syncMassDelete">
        <source>Sync with %1 stopped before deleting anything: it would delete %2 of %3 synchronised notes (%4 moved to the library's trash, %5 deleted in the cloud). If the cloud folder is complete and these deletions are wanted, confirm them.</source>
        <extracomment>%1: cloud, %2: deletions, %3: known, %4: inLibrary, %5: inCloud</extracomment>
        <translation>La sincronización con %1 se detuvo antes de eliminar nada: eliminaría %2 de %3 notas sincronizadas (%4 a la papelera de la biblioteca, %5 en la nube). Si la carpeta de la nube está completa y quiere estas eliminaciones, confírmelas.</translation>
    </message>
    <message id="savedAsNewNote">
        <source>The note was removed meanwhile; your text is saved as a new note</source>
        <translation>La nota se eliminó mientras tanto; su texto se guardó como una nota nueva</translation>
    </message>
    <message id="versions">
        <source>Versions</source>
        <translation>Versiones</translation>
    </message>
    <message id="versionsEmpty">
        <source>No saved versions of this note</source>
        <translation>No hay versiones guardadas de esta nota</translation>
    </message>
    <message id="versionRestore">
        <source>Restore this version</source>
        <translation>Restaurar esta versión</translation>
    </message>
    <message id="versionRestoreConfirm">
        <source>Replace the note's text with this version? The current text is kept as a version.</source>
        <translation>¿Reemplazar el texto de la nota por esta versión? El texto actual se conserva como versión.</translation>
    </message>
    <message id="versionRestored">
        <source>Version restored</source>
        <translation>Versión restaurada</translation>
    </message>
    <message id="versionCurrent">
        <source>Current text</source>
        <translation>Texto actual</translation>
    </message>
    <message id="versionThis">
        <source>This version</source>
        <translation>Esta versión</translation>
    </message>
    <message id="versionUnlockToRestore">
        <source>Unlock the note to restore a version</source>
        <translation>Desbloquea la nota para restaurar una versión</translation>
    </message>
    <message id="versionRestoreFromTrash">
        <source>Restore the note from the trash first</source>
        <translation>Primero restaura la nota desde la papelera</translation>
    </message>
    <message id="cloudSignInRefused">
        <source>%1 refused the sign-in, or it has expired. Sign in again.</source>
        <extracomment>%1: service</extracomment>
        <translation>%1 rechazó el inicio de sesión o este ha caducado. Vuelva a iniciar sesión.</translation>
    </message>
    <message id="noteUnreadable">
        <source>This note cannot be opened: %1</source>
        <extracomment>%1: error</extracomment>
        <translation>No se puede abrir esta nota: %1</translation>
    </message>
    <message id="unsavedTitle">
        <source>Unsaved text found</source>
        <translation>Se encontró texto sin guardar</translation>
    </message>
    <message id="unsavedIntro">
        <source>Quillon closed before this text was saved. Restore it into your notes or discard it?</source>
        <translation>Quillon se cerró antes de guardar este texto. ¿Restaurarlo en tus notas o descartarlo?</translation>
    </message>
    <message id="unsavedChangedOnDisk">
        <source>The note changed since; the text is restored beside it as a copy</source>
        <translation>La nota cambió desde entonces; el texto se restaura junto a ella como copia</translation>
    </message>
    <message id="unsavedNoteGone">
        <source>The note no longer exists; the text is restored as a new note</source>
        <translation>La nota ya no existe; el texto se restaura como una nota nueva</translation>
    </message>
    <message id="unsavedRestore">
        <source>Restore</source>
        <translation>Restaurar</translation>
    </message>
    <message id="unsavedDiscard">
        <source>Discard</source>
        <translation>Descartar</translation>
    </message>
    <message id="unsavedRestored">
        <source>Unsaved text restored</source>
        <translation>Texto sin guardar restaurado</translation>
    </message>
</context>
</TS>
