<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt" sourcelanguage="en">
<context>
    <name></name>
    <message id="drawClear">
        <source>Clear</source>
        <translation>Limpar</translation>
    </message>
    <message id="profileLicenses">
        <source>Licenses</source>
        <translation>Licenças</translation>
    </message>
    <message id="mergeLocalLibraryPrompt">
        <source>Add your local notes to the shared cloud library?</source>
        <translation>Adicionar suas notas locais à biblioteca compartilhada na nuvem?</translation>
    </message>
    <message id="tabTrash">
        <source>Trash</source>
        <translation>Lixeira</translation>
    </message>
    <message id="tabSync">
        <source>Synchronization</source>
        <translation>Sincronização</translation>
    </message>
    <message id="conflictUseLocal">
        <source>Keep local</source>
        <translation>Manter a local</translation>
    </message>
    <message id="share">
        <source>Share</source>
        <translation>Compartilhar</translation>
    </message>
    <message id="syncNow">
        <source>Sync now</source>
        <translation>Sincronizar agora</translation>
    </message>
    <message id="storageClearCache">
        <source>Clear media cache</source>
        <translation>Limpar o cache de mídia</translation>
    </message>
    <message id="storageFreed">
        <source>Freed: %1 MB</source>
        <extracomment>%1: megabytes</extracomment>
        <translation>Liberado: %1 MB</translation>
    </message>
    <message id="newNote">
        <source>New note</source>
        <translation>Nova nota</translation>
    </message>
    <message id="insert">
        <source>Insert</source>
        <translation>Inserir</translation>
    </message>
    <message id="storageClearConfirm">
        <source>Delete local media copies? They stay in the cloud and load when a note is opened.</source>
        <translation>Excluir as cópias locais das mídias? Elas continuam na nuvem e são baixadas quando uma nota é aberta.</translation>
    </message>
    <message id="historyToday">
        <source>Today</source>
        <translation>Hoje</translation>
    </message>
    <message id="historyYesterday">
        <source>Yesterday</source>
        <translation>Ontem</translation>
    </message>
    <message id="confirmMoveTo">
        <source>Move to “%1”?</source>
        <extracomment>%1: folderName</extracomment>
        <translation>Mover para “%1”?</translation>
    </message>
    <message id="unlock">
        <source>Unlock</source>
        <translation>Desbloquear</translation>
    </message>
    <message id="actCreate">
        <source>Created</source>
        <translation>Criada</translation>
    </message>
    <message id="actEdit">
        <source>Edited</source>
        <translation>Editada</translation>
    </message>
    <message id="actTrash">
        <source>Trashed</source>
        <translation>Movida para a lixeira</translation>
    </message>
    <message id="actRestore">
        <source>Restored</source>
        <translation>Restaurada</translation>
    </message>
    <message id="diagLabel">
        <source>Label</source>
        <translation>Rótulo</translation>
    </message>
    <message id="diagTo">
        <source>To</source>
        <translation>Para</translation>
    </message>
    <message id="insertDiagram">
        <source>Insert diagram</source>
        <translation>Inserir diagrama</translation>
    </message>
    <message id="actDestroy">
        <source>Deleted forever</source>
        <translation>Excluída permanentemente</translation>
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
        <translation>Item marcado</translation>
    </message>
    <message id="actUncheck">
        <source>Item unchecked</source>
        <translation>Item desmarcado</translation>
    </message>
    <message id="actFolderCreate">
        <source>Folder created</source>
        <translation>Pasta criada</translation>
    </message>
    <message id="actFolderRename">
        <source>Folder renamed</source>
        <translation>Pasta renomeada</translation>
    </message>
    <message id="actFolderMove">
        <source>Folder moved</source>
        <translation>Pasta movida</translation>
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
        <translation>Nota indisponível</translation>
    </message>
    <message id="lock">
        <source>Lock</source>
        <translation>Bloquear</translation>
    </message>
    <message id="actOpen">
        <source>Opened</source>
        <translation>Aberta</translation>
    </message>
    <message id="themeTitle">
        <source>Theme</source>
        <translation>Tema</translation>
    </message>
    <message id="whisperDownloadingModel">
        <source>Downloading the model…</source>
        <translation>Baixando o modelo…</translation>
    </message>
    <message id="whisperInstallFailed">
        <source>Could not install the transcriber</source>
        <translation>Não foi possível instalar o transcritor</translation>
    </message>
    <message id="restore">
        <source>Restore</source>
        <translation>Restaurar</translation>
    </message>
    <message id="emptyTrash">
        <source>Empty trash</source>
        <translation>Esvaziar a lixeira</translation>
    </message>
    <message id="whatsNewTitle">
        <source>What's new</source>
        <translation>Novidades</translation>
    </message>
    <message id="whatsNewGotIt">
        <source>Got it</source>
        <translation>Entendi</translation>
    </message>
    <message id="openSite">
        <source>Open the site</source>
        <translation>Abrir o site</translation>
    </message>
    <message id="raw">
        <source>Source</source>
        <translation>Código-fonte</translation>
    </message>
    <message id="confirmEmptyTrash">
        <source>Empty the trash?</source>
        <translation>Esvaziar a lixeira?</translation>
    </message>
    <message id="preview">
        <source>Preview</source>
        <translation>Visualização</translation>
    </message>
    <message id="confirmDeleteForever">
        <source>Delete permanently?</source>
        <translation>Excluir permanentemente?</translation>
    </message>
    <message id="confirmDeleteFolder">
        <source>Delete the folder with all its notes? Notes go to the trash.</source>
        <translation>Excluir a pasta com todas as notas? As notas irão para a lixeira.</translation>
    </message>
    <message id="conflictMessage">
        <source>The file changed both locally and in the cloud. Which version to keep?</source>
        <translation>O arquivo foi alterado tanto localmente quanto na nuvem. Qual versão manter?</translation>
    </message>
    <message id="ok">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="confirmTrashNote">
        <source>Move the note to trash?</source>
        <translation>Mover a nota para a lixeira?</translation>
    </message>
    <message id="everyNMinutes">
        <source>Every %1 min</source>
        <extracomment>%1: minutes</extracomment>
        <translation>A cada %1 min</translation>
    </message>
    <message id="addAttachment">
        <source>Attach</source>
        <translation>Anexar</translation>
    </message>
    <message id="conflictTitle">
        <source>Sync conflict</source>
        <translation>Conflito de sincronização</translation>
    </message>
    <message id="mediaThresholdLabel">
        <source>Evict local media older than (days)</source>
        <translation>Remover mídias locais com mais de (dias)</translation>
    </message>
    <message id="profileClouds">
        <source>Cloud storage</source>
        <translation>Armazenamento em nuvem</translation>
    </message>
    <message id="lastSync">
        <source>Last sync: %1</source>
        <extracomment>%1: when</extracomment>
        <translation>Última sincronização: %1</translation>
    </message>
    <message id="whisperInstalling">
        <source>Installing…</source>
        <translation>Instalando…</translation>
    </message>
    <message id="whisperInstall">
        <source>Download</source>
        <translation>Baixar</translation>
    </message>
    <message id="whisperUseFile">
        <source>Use a model file…</source>
        <translation>Usar um arquivo de modelo…</translation>
    </message>
    <message id="sharePdf">
        <source>As PDF</source>
        <translation>Como PDF</translation>
    </message>
    <message id="profileVersion">
        <source>Version: %1</source>
        <extracomment>%1: version</extracomment>
        <translation>Versão: %1</translation>
    </message>
    <message id="connect">
        <source>Connect</source>
        <translation>Conectar</translation>
    </message>
    <message id="diagLeftRight">
        <source>Left-right</source>
        <translation>Da esquerda para a direita</translation>
    </message>
    <message id="diagTopDown">
        <source>Top-down</source>
        <translation>De cima para baixo</translation>
    </message>
    <message id="diagDirection">
        <source>Direction</source>
        <translation>Direção</translation>
    </message>
    <message id="diagBlockLabel">
        <source>Block label</source>
        <translation>Texto do bloco</translation>
    </message>
    <message id="diagFrom">
        <source>From</source>
        <translation>De</translation>
    </message>
    <message id="diagAddLink">
        <source>Add link</source>
        <translation>Adicionar conexão</translation>
    </message>
    <message id="diagLinks">
        <source>Links</source>
        <translation>Conexões</translation>
    </message>
    <message id="diagBlocks">
        <source>Blocks</source>
        <translation>Blocos</translation>
    </message>
    <message id="diagBuilder">
        <source>Diagram builder</source>
        <translation>Editor de diagramas</translation>
    </message>
    <message id="opConflict">
        <source>Conflict</source>
        <translation>Conflito</translation>
    </message>
    <message id="search">
        <source>Search</source>
        <translation>Pesquisar</translation>
    </message>
    <message id="duplicate">
        <source>Duplicate</source>
        <translation>Duplicar</translation>
    </message>
    <message id="opMkdir">
        <source>Create folder</source>
        <translation>Criar pasta</translation>
    </message>
    <message id="opDeleteLocal">
        <source>Delete locally</source>
        <translation>Excluir localmente</translation>
    </message>
    <message id="opDeleteRemote">
        <source>Delete in cloud</source>
        <translation>Excluir na nuvem</translation>
    </message>
    <message id="pickNote">
        <source>Pick a note</source>
        <translation>Escolha uma nota</translation>
    </message>
    <message id="noNotes">
        <source>No notes yet</source>
        <translation>Nenhuma nota ainda</translation>
    </message>
    <message id="opUpload">
        <source>Upload</source>
        <translation>Enviar</translation>
    </message>
    <message id="fmtBold">
        <source>Bold</source>
        <translation>Negrito</translation>
    </message>
    <message id="transcribing">
        <source>Transcribing…</source>
        <translation>Transcrevendo…</translation>
    </message>
    <message id="voiceEmpty">
        <source>There was nothing to record</source>
        <translation>Nada foi gravado</translation>
    </message>
    <message id="opDownload">
        <source>Download</source>
        <translation>Baixar</translation>
    </message>
    <message id="syncNoTasks">
        <source>No active tasks</source>
        <translation>Nenhuma tarefa ativa</translation>
    </message>
    <message id="editNote">
        <source>Edit</source>
        <translation>Editar</translation>
    </message>
    <message id="fmtItalic">
        <source>Italic</source>
        <translation>Itálico</translation>
    </message>
    <message id="fmtStrike">
        <source>Strikethrough</source>
        <translation>Tachado</translation>
    </message>
    <message id="voiceFailed">
        <source>Could not record</source>
        <translation>Não foi possível gravar</translation>
    </message>
    <message id="voiceNeedsTools">
        <source>Recording needs these programs</source>
        <translation>A gravação precisa destes programas</translation>
    </message>
    <message id="folderName">
        <source>Folder name</source>
        <translation>Nome da pasta</translation>
    </message>
    <message id="voiceNoAccess">
        <source>No microphone access</source>
        <translation>Sem acesso ao microfone</translation>
    </message>
    <message id="voiceStopAndTranscribe">
        <source>Stop and transcribe</source>
        <translation>Parar e transcrever</translation>
    </message>
    <message id="voiceRecording">
        <source>Recording</source>
        <translation>Gravando</translation>
    </message>
    <message id="renameFolder">
        <source>Rename</source>
        <translation>Renomear</translation>
    </message>
    <message id="profileCheckUpdates">
        <source>Check for updates</source>
        <translation>Verificar atualizações</translation>
    </message>
    <message id="updateInstall">
        <source>Update now</source>
        <translation>Atualizar agora</translation>
    </message>
    <message id="voiceRecord">
        <source>Dictate</source>
        <translation>Ditar</translation>
    </message>
    <message id="updateFailed">
        <source>Update failed</source>
        <translation>Falha na atualização</translation>
    </message>
    <message id="rootFolder">
        <source>Root</source>
        <translation>Raiz</translation>
    </message>
    <message id="createFolder">
        <source>New folder</source>
        <translation>Nova pasta</translation>
    </message>
    <message id="openInEdit">
        <source>Open notes in edit mode</source>
        <translation>Abrir notas no modo de edição</translation>
    </message>
    <message id="updateVerifying">
        <source>Verifying…</source>
        <translation>Verificando…</translation>
    </message>
    <message id="updateProgress">
        <source>Downloading update…</source>
        <translation>Baixando a atualização…</translation>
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
        <translation>Histórico</translation>
    </message>
    <message id="cloudYandex">
        <source>Yandex.Disk</source>
        <translation>Yandex.Disk</translation>
    </message>
    <message id="updateAvailable">
        <source>New version available: %1</source>
        <extracomment>%1: version</extracomment>
        <translation>Nova versão disponível: %1</translation>
    </message>
    <message id="rescan">
        <source>Rescan folder structure</source>
        <translation>Verificar novamente a estrutura de pastas</translation>
    </message>
    <message id="cloudGoogle">
        <source>Google Drive</source>
        <translation>Google Drive</translation>
    </message>
    <message id="updateUpToDate">
        <source>You have the latest version</source>
        <translation>Você está com a versão mais recente</translation>
    </message>
    <message id="updateChecking">
        <source>Checking for updates…</source>
        <translation>Verificando atualizações…</translation>
    </message>
    <message id="fmtCode">
        <source>Code</source>
        <translation>Código</translation>
    </message>
    <message id="fmtHeading">
        <source>Heading</source>
        <translation>Título</translation>
    </message>
    <message id="fmtList">
        <source>List</source>
        <translation>Lista</translation>
    </message>
    <message id="drawSave">
        <source>Save drawing</source>
        <translation>Salvar desenho</translation>
    </message>
    <message id="fmtCheck">
        <source>Checklist</source>
        <translation>Lista de tarefas</translation>
    </message>
    <message id="drawPen">
        <source>Pen</source>
        <translation>Caneta</translation>
    </message>
    <message id="fmtQuote">
        <source>Quote</source>
        <translation>Citação</translation>
    </message>
    <message id="fmtLink">
        <source>Link</source>
        <translation>Link</translation>
    </message>
    <message id="importMd">
        <source>Import from MD</source>
        <translation>Importar de MD</translation>
    </message>
    <message id="importedCount">
        <source>Imported: %1</source>
        <extracomment>%1: count</extracomment>
        <translation>Importadas: %1</translation>
    </message>
    <message id="storageTitle">
        <source>Storage</source>
        <translation>Armazenamento</translation>
    </message>
    <message id="storageSummary">
        <source>%1 files · %2 MB</source>
        <extracomment>%1: files, %2: megabytes</extracomment>
        <translation>Arquivos: %1 · %2 MB</translation>
    </message>
    <message id="drawEraser">
        <source>Eraser</source>
        <translation>Borracha</translation>
    </message>
    <message id="drawTitle">
        <source>Drawing</source>
        <translation>Desenho</translation>
    </message>
    <message id="storageRecalc">
        <source>Recalculate</source>
        <translation>Recalcular</translation>
    </message>
    <message id="conflictUseRemote">
        <source>Use cloud</source>
        <translation>Usar a da nuvem</translation>
    </message>
    <message id="moveFolderTo">
        <source>Move to</source>
        <translation>Mover para</translation>
    </message>
    <message id="moveFolder">
        <source>Move</source>
        <translation>Mover</translation>
    </message>
    <message id="trashEmpty">
        <source>Trash is empty</source>
        <translation>A lixeira está vazia</translation>
    </message>
    <message id="cancel">
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message id="drawUndo">
        <source>Undo</source>
        <translation>Desfazer</translation>
    </message>
    <message id="disconnect">
        <source>Disconnect</source>
        <translation>Desconectar</translation>
    </message>
    <message id="actFolderDelete">
        <source>Folder deleted</source>
        <translation>Pasta excluída</translation>
    </message>
    <message id="whisperMissingBody">
        <source>Transcription runs on this computer, with no internet and no keys. The program and the model — about 550 MB — are downloaded once.</source>
        <translation>A transcrição é feita neste computador, sem internet e sem chaves. O programa e o modelo (cerca de 550 MB) são baixados uma única vez.</translation>
    </message>
    <message id="neverSynced">
        <source>Never</source>
        <translation>Nunca</translation>
    </message>
    <message id="agreementTitle">
        <source>User Agreement</source>
        <translation>Contrato de usuário</translation>
    </message>
    <message id="whisperMissingTitle">
        <source>Transcriber needed</source>
        <translation>É preciso instalar o transcritor</translation>
    </message>
    <message id="agreementAccept">
        <source>I have read and accept</source>
        <translation>Li e aceito</translation>
    </message>
    <message id="syncOff">
        <source>Off</source>
        <translation>Desativada</translation>
    </message>
    <message id="syncInterval">
        <source>Auto-sync</source>
        <translation>Sincronização automática</translation>
    </message>
    <message id="transcribeFailed">
        <source>Could not transcribe</source>
        <translation>Não foi possível transcrever</translation>
    </message>
    <message id="showDiff">
        <source>Show differences</source>
        <translation>Mostrar diferenças</translation>
    </message>
    <message id="shareMd">
        <source>As Markdown</source>
        <translation>Como Markdown</translation>
    </message>
    <message id="delete">
        <source>Delete</source>
        <translation>Excluir</translation>
    </message>
    <message id="historyEmpty">
        <source>No history yet</source>
        <translation>Ainda não há histórico</translation>
    </message>
    <message id="cloudFolder">
        <source>Folder on this computer</source>
        <translation>Pasta neste computador</translation>
    </message>
    <message id="cloudFolderHint">
        <source>A Nextcloud, Syncthing or network-drive folder</source>
        <translation>Uma pasta do Nextcloud, do Syncthing ou de uma unidade de rede</translation>
    </message>
    <message id="cloudFolderChoose">
        <source>Choose a folder to sync with</source>
        <translation>Escolha uma pasta para sincronizar</translation>
    </message>
    <message id="cloudFolderMissing">
        <source>Folder not found</source>
        <translation>Pasta não encontrada</translation>
    </message>
    <message id="licensesIntro">
        <source>Quillon is built with these libraries, each used under its own license.</source>
        <translation>O Quillon usa estas bibliotecas, cada uma sob sua própria licença.</translation>
    </message>
    <message id="aboutQt">
        <source>About Qt</source>
        <translation>Sobre o Qt</translation>
    </message>
    <message id="licenseText">
        <source>License text</source>
        <translation>Texto da licença</translation>
    </message>
    <message id="syncMassDelete">
        <source>Sync with %1 stopped before deleting anything: it would delete %2 of %3 synchronised notes (%4 moved to the library's trash, %5 deleted in the cloud). If the cloud folder is complete and these deletions are wanted, confirm them.</source>
        <extracomment>%1: cloud, %2: deletions, %3: known, %4: inLibrary, %5: inCloud</extracomment>
        <translation>A sincronização com %1 parou antes de excluir qualquer coisa: ela excluiria %2 de %3 notas sincronizadas (%4 para a lixeira da biblioteca, %5 na nuvem). Se a pasta na nuvem estiver completa e essas exclusões forem desejadas, confirme-as.</translation>
    </message>
    <message id="savedAsNewNote">
        <source>The note was removed meanwhile; your text is saved as a new note</source>
        <translation>A nota foi removida nesse meio-tempo; seu texto foi salvo como uma nova nota</translation>
    </message>
    <message id="versions">
        <source>Versions</source>
        <translation>Versões</translation>
    </message>
    <message id="versionsEmpty">
        <source>No saved versions of this note</source>
        <translation>Nenhuma versão guardada desta nota</translation>
    </message>
    <message id="versionRestore">
        <source>Restore this version</source>
        <translation>Restaurar esta versão</translation>
    </message>
    <message id="versionRestoreConfirm">
        <source>Replace the note's text with this version? The current text is kept as a version.</source>
        <translation>Substituir o texto da nota por esta versão? O texto atual fica guardado como versão.</translation>
    </message>
    <message id="versionRestored">
        <source>Version restored</source>
        <translation>Versão restaurada</translation>
    </message>
    <message id="versionCurrent">
        <source>Current text</source>
        <translation>Texto atual</translation>
    </message>
    <message id="versionThis">
        <source>This version</source>
        <translation>Esta versão</translation>
    </message>
    <message id="versionUnlockToRestore">
        <source>Unlock the note to restore a version</source>
        <translation>Desbloqueie a nota para restaurar uma versão</translation>
    </message>
    <message id="versionRestoreFromTrash">
        <source>Restore the note from the trash first</source>
        <translation>Primeiro restaure a nota da lixeira</translation>
    </message>
    <message id="cloudSignInRefused">
        <source>%1 refused the sign-in, or it has expired. Sign in again.</source>
        <extracomment>%1: service</extracomment>
        <translation>%1 recusou o login, ou ele expirou. Entre novamente.</translation>
    </message>
    <message id="noteUnreadable">
        <source>This note cannot be opened: %1</source>
        <extracomment>%1: error</extracomment>
        <translation>Não é possível abrir esta nota: %1</translation>
    </message>
    <message id="unsavedTitle">
        <source>Unsaved text found</source>
        <translation>Texto não salvo encontrado</translation>
    </message>
    <message id="unsavedIntro">
        <source>Quillon closed before this text was saved. Restore it into your notes or discard it?</source>
        <translation>O Quillon fechou antes de este texto ser salvo. Restaurá-lo nas suas notas ou descartá-lo?</translation>
    </message>
    <message id="unsavedChangedOnDisk">
        <source>The note changed since; the text is restored beside it as a copy</source>
        <translation>A nota mudou desde então; o texto é restaurado ao lado dela como cópia</translation>
    </message>
    <message id="unsavedNoteGone">
        <source>The note no longer exists; the text is restored as a new note</source>
        <translation>A nota já não existe; o texto é restaurado como uma nota nova</translation>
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
        <translation>Texto não salvo restaurado</translation>
    </message>
</context>
</TS>
