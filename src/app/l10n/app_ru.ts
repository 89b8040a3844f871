<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru" sourcelanguage="en">
<context>
    <name></name>
    <message id="drawClear">
        <source>Clear</source>
        <translation>Очистить</translation>
    </message>
    <message id="profileLicenses">
        <source>Licenses</source>
        <translation>Лицензии</translation>
    </message>
    <message id="mergeLocalLibraryPrompt">
        <source>Add your local notes to the shared cloud library?</source>
        <translation>Добавить ваши локальные заметки в общую облачную библиотеку?</translation>
    </message>
    <message id="tabTrash">
        <source>Trash</source>
        <translation>Корзина</translation>
    </message>
    <message id="tabSync">
        <source>Synchronization</source>
        <translation>Синхронизация</translation>
    </message>
    <message id="conflictUseLocal">
        <source>Keep local</source>
        <translation>Оставить локальную</translation>
    </message>
    <message id="share">
        <source>Share</source>
        <translation>Поделиться</translation>
    </message>
    <message id="syncNow">
        <source>Sync now</source>
        <translation>Синхронизировать</translation>
    </message>
    <message id="storageClearCache">
        <source>Clear media cache</source>
        <translation>Очистить кэш медиафайлов</translation>
    </message>
    <message id="storageFreed">
        <source>Freed: %1 MB</source>
        <extracomment>%1: megabytes</extracomment>
        <translation>Освобождено: %1 МБ</translation>
    </message>
    <message id="newNote">
        <source>New note</source>
        <translation>Новая заметка</translation>
    </message>
    <message id="insert">
        <source>Insert</source>
        <translation>Вставить</translation>
    </message>
    <message id="storageClearConfirm">
        <source>Delete local media copies? They stay in the cloud and load when a note is opened.</source>
        <translation>Удалить локальные копии медиафайлов? Они останутся в облаке и скачаются при открытии заметки.</translation>
    </message>
    <message id="historyToday">
        <source>Today</source>
        <translation>Сегодня</translation>
    </message>
    <message id="historyYesterday">
        <source>Yesterday</source>
        <translation>Вчера</translation>
    </message>
    <message id="confirmMoveTo">
        <source>Move to “%1”?</source>
        <extracomment>%1: folderName</extracomment>
        <translation>Переместить в «%1»?</translation>
    </message>
    <message id="unlock">
        <source>Unlock</source>
        <translation>Разблокировать</translation>
    </message>
    <message id="actCreate">
        <source>Created</source>
        <translation>Создана</translation>
    </message>
    <message id="actEdit">
        <source>Edited</source>
        <translation>Изменена</translation>
    </message>
    <message id="actTrash">
        <source>Trashed</source>
        <translation>Перемещена в корзину</translation>
    </message>
    <message id="actRestore">
        <source>Restored</source>
        <translation>Восстановлена</translation>
    </message>
    <message id="diagLabel">
        <source>Label</source>
        <translation>Подпись</translation>
    </message>
    <message id="diagTo">
        <source>To</source>
        <translation>Куда</translation>
    </message>
    <message id="insertDiagram">
        <source>Insert diagram</source>
        <translation>Вставить диаграмму</translation>
    </message>
    <message id="actDestroy">
        <source>Deleted forever</source>
        <translation>Удалена навсегда</translation>
    </message>
    <message id="actMove">
        <source>Moved</source>
        <translation>Перемещена</translation>
    </message>
    <message id="actImport">
        <source>Imported</source>
        <translation>Импортирована</translation>
    </message>
    <message id="actCheck">
        <source>Item checked</source>
        <translation>Пункт отмечен</translation>
    </message>
    <message id="actUncheck">
        <source>Item unchecked</source>
        <translation>Отметка снята</translation>
    </message>
    <message id="actFolderCreate">
        <source>Folder created</source>
        <translation>Папка создана</translation>
    </message>
    <message id="actFolderRename">
        <source>Folder renamed</source>
        <translation>Папка переименована</translation>
    </message>
    <message id="actFolderMove">
        <source>Folder moved</source>
        <translation>Папка перемещена</translation>
    </message>
    <message id="agreementContinue">
        <source>Continue</source>
        <translation>Продолжить</translation>
    </message>
    <message id="appTitle">
        <source>Quillon</source>
        <translation>Quillon</translation>
    </message>
    <message id="historyNoteGone">
        <source>Note unavailable</source>
        <translation>Заметка недоступна</translation>
    </message>
    <message id="lock">
        <source>Lock</source>
        <translation>Заблокировать</translation>
    </message>
    <message id="actOpen">
        <source>Opened</source>
        <translation>Открыта</translation>
    </message>
    <message id="themeTitle">
        <source>Theme</source>
        <translation>Тема</translation>
    </message>
    <message id="whisperDownloadingModel">
        <source>Downloading the model…</source>
        <translation>Скачивание модели…</translation>
    </message>
    <message id="whisperInstallFailed">
        <source>Could not install the transcriber</source>
        <translation>Не удалось установить распознавание речи</translation>
    </message>
    <message id="restore">
        <source>Restore</source>
        <translation>Восстановить</translation>
    </message>
    <message id="emptyTrash">
        <source>Empty trash</source>
        <translation>Очистить корзину</translation>
    </message>
    <message id="whatsNewTitle">
        <source>What's new</source>
        <translation>Что нового</translation>
    </message>
    <message id="whatsNewGotIt">
        <source>Got it</source>
        <translation>Понятно</translation>
    </message>
    <message id="openSite">
        <source>Open the site</source>
        <translation>Открыть сайт</translation>
    </message>
    <message id="raw">
        <source>Source</source>
        <translation>Исходный текст</translation>
    </message>
    <message id="confirmEmptyTrash">
        <source>Empty the trash?</source>
        <translation>Очистить корзину?</translation>
    </message>
    <message id="preview">
        <source>Preview</source>
        <translation>Предпросмотр</translation>
    </message>
    <message id="confirmDeleteForever">
        <source>Delete permanently?</source>
        <translation>Удалить навсегда?</translation>
    </message>
    <message id="confirmDeleteFolder">
        <source>Delete the folder with all its notes? Notes go to the trash.</source>
        <translation>Удалить папку со всеми заметками? Заметки попадут в корзину.</translation>
    </message>
    <message id="conflictMessage">
        <source>The file changed both locally and in the cloud. Which version to keep?</source>
        <translation>Файл изменён и локально, и в облаке. Какую версию оставить?</translation>
    </message>
    <message id="ok">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="confirmTrashNote">
        <source>Move the note to trash?</source>
        <translation>Переместить заметку в корзину?</translation>
    </message>
    <message id="everyNMinutes">
        <source>Every %1 min</source>
        <extracomment>%1: minutes</extracomment>
        <translation>Раз в %1 мин</translation>
    </message>
    <message id="addAttachment">
        <source>Attach</source>
        <translation>Прикрепить</translation>
    </message>
    <message id="conflictTitle">
        <source>Sync conflict</source>
        <translation>Конфликт синхронизации</translation>
    </message>
    <message id="mediaThresholdLabel">
        <source>Evict local media older than (days)</source>
        <translation>Удалять локальные медиафайлы старше (дней)</translation>
    </message>
    <message id="profileClouds">
        <source>Cloud storage</source>
        <translation>Облачные хранилища</translation>
    </message>
    <message id="lastSync">
        <source>Last sync: %1</source>
        <extracomment>%1: when</extracomment>
        <translation>Последняя синхронизация: %1</translation>
    </message>
    <message id="whisperInstalling">
        <source>Installing…</source>
        <translation>Установка…</translation>
    </message>
    <message id="whisperInstall">
        <source>Download</source>
        <translation>Скачать</translation>
    </message>
    <message id="whisperUseFile">
        <source>Use a model file…</source>
        <translation>Выбрать файл модели…</translation>
    </message>
    <message id="sharePdf">
        <source>As PDF</source>
        <translation>В формате PDF</translation>
    </message>
    <message id="profileVersion">
        <source>Version: %1</source>
        <extracomment>%1: version</extracomment>
        <translation>Версия: %1</translation>
    </message>
    <message id="connect">
        <source>Connect</source>
        <translation>Подключить</translation>
    </message>
    <message id="diagLeftRight">
        <source>Left-right</source>
        <translation>Слева направо</translation>
    </message>
    <message id="diagTopDown">
        <source>Top-down</source>
        <translation>Сверху вниз</translation>
    </message>
    <message id="diagDirection">
        <source>Direction</source>
        <translation>Направление</translation>
    </message>
    <message id="diagBlockLabel">
        <source>Block label</source>
        <translation>Текст блока</translation>
    </message>
    <message id="diagFrom">
        <source>From</source>
        <translation>Откуда</translation>
    </message>
    <message id="diagAddLink">
        <source>Add link</source>
        <translation>Добавить связь</translation>
    </message>
    <message id="diagLinks">
        <source>Links</source>
        <translation>Связи</translation>
    </message>
    <message id="diagBlocks">
        <source>Blocks</source>
        <translation>Блоки</translation>
    </message>
    <message id="diagBuilder">
        <source>Diagram builder</source>
        <translation>Конструктор диаграмм</translation>
    </message>
    <message id="opConflict">
        <source>Conflict</source>
        <translation>Конфликт</translation>
    </message>
    <message id="search">
        <source>Search</source>
        <translation>Поиск</translation>
    </message>
    <message id="duplicate">
        <source>Duplicate</source>
        <translation>Дублировать</translation>
    </message>
    <message id="opMkdir">
        <source>Create folder</source>
        <translation>Создание папки</translation>
    </message>
    <message id="opDeleteLocal">
        <source>Delete locally</source>
        <translation>Локальное удаление</translation>
    </message>
    <message id="opDeleteRemote">
        <source>Delete in cloud</source>
        <translation>Удаление в облаке</translation>
    </message>
    <message id="pickNote">
        <source>Pick a note</source>
        <translation>Выберите заметку</translation>
    </message>
    <message id="noNotes">
        <source>No notes yet</source>
        <translation>Заметок пока нет</translation>
    </message>
    <message id="opUpload">
        <source>Upload</source>
        <translation>Отправка в облако</translation>
    </message>
    <message id="fmtBold">
        <source>Bold</source>
        <translation>Жирный</translation>
    </message>
    <message id="transcribing">
        <source>Transcribing…</source>
        <translation>Распознавание речи…</translation>
    </message>
    <message id="voiceEmpty">
        <source>There was nothing to record</source>
        <translation>Ничего не записано</translation>
    </message>
    <message id="opDownload">
        <source>Download</source>
        <translation>Скачивание из облака</translation>
    </message>
    <message id="syncNoTasks">
        <source>No active tasks</source>
        <translation>Нет активных задач</translation>
    </message>
    <message id="editNote">
        <source>Edit</source>
        <translation>Редактировать</translation>
    </message>
    <message id="fmtItalic">
        <source>Italic</source>
        <translation>Курсив</translation>
    </message>
    <message id="fmtStrike">
        <source>Strikethrough</source>
        <translation>Зачёркнутый</translation>
    </message>
    <message id="voiceFailed">
        <source>Could not record</source>
        <translation>Не удалось записать</translation>
    </message>
    <message id="voiceNeedsTools">
        <source>Recording needs these programs</source>
        <translation>Для записи нужны эти программы</translation>
    </message>
    <message id="folderName">
        <source>Folder name</source>
        <translation>Имя папки</translation>
    </message>
    <message id="voiceNoAccess">
        <source>No microphone access</source>
        <translation>Нет доступа к микрофону</translation>
    </message>
    <message id="voiceStopAndTranscribe">
        <source>Stop and transcribe</source>
        <translation>Остановить и распознать</translation>
    </message>
    <message id="voiceRecording">
        <source>Recording</source>
        <translation>Идёт запись</translation>
    </message>
    <message id="renameFolder">
        <source>Rename</source>
        <translation>Переименовать</translation>
    </message>
    <message id="profileCheckUpdates">
        <source>Check for updates</source>
        <translation>Проверить обновления</translation>
    </message>
    <message id="updateInstall">
        <source>Update now</source>
        <translation>Обновить</translation>
    </message>
    <message id="voiceRecord">
        <source>Dictate</source>
        <translation>Надиктовать</translation>
    </message>
    <message id="updateFailed">
        <source>Update failed</source>
        <translation>Не удалось обновить</translation>
    </message>
    <message id="rootFolder">
        <source>Root</source>
        <translation>Корневая папка</translation>
    </message>
    <message id="createFolder">
        <source>New folder</source>
        <translation>Новая папка</translation>
    </message>
    <message id="openInEdit">
        <source>Open notes in edit mode</source>
        <translation>Открывать заметки в режиме редактирования</translation>
    </message>
    <message id="updateVerifying">
        <source>Verifying…</source>
        <translation>Проверка…</translation>
    </message>
    <message id="updateProgress">
        <source>Downloading update…</source>
        <translation>Скачивание обновления…</translation>
    </message>
    <message id="tabNotes">
        <source>Notes</source>
        <translation>Заметки</translation>
    </message>
    <message id="tabProfile">
        <source>Profile</source>
        <translation>Профиль</translation>
    </message>
    <message id="tabHistory">
        <source>History</source>
        <translation>История</translation>
    </message>
    <message id="cloudYandex">
        <source>Yandex.Disk</source>
        <translation>Яндекс.Диск</translation>
    </message>
    <message id="updateAvailable">
        <source>New version available: %1</source>
        <extracomment>%1: version</extracomment>
        <translation>Доступна новая версия: %1</translation>
    </message>
    <message id="rescan">
        <source>Rescan folder structure</source>
        <translation>Пересканировать структуру папок</translation>
    </message>
    <message id="cloudGoogle">
        <source>Google Drive</source>
        <translation>Google Диск</translation>
    </message>
    <message id="updateUpToDate">
        <source>You have the latest version</source>
        <translation>У вас последняя версия</translation>
    </message>
    <message id="updateChecking">
        <source>Checking for updates…</source>
        <translation>Проверка обновлений…</translation>
    </message>
    <message id="fmtCode">
        <source>Code</source>
        <translation>Код</translation>
    </message>
    <message id="fmtHeading">
        <source>Heading</source>
        <translation>Заголовок</translation>
    </message>
    <message id="fmtList">
        <source>List</source>
        <translation>Список</translation>
    </message>
    <message id="drawSave">
        <source>Save drawing</source>
        <translation>Сохранить рисунок</translation>
    </message>
    <message id="fmtCheck">
        <source>Checklist</source>
        <translation>Список задач</translation>
    </message>
    <message id="drawPen">
        <source>Pen</source>
        <translation>Перо</translation>
    </message>
    <message id="fmtQuote">
        <source>Quote</source>
        <translation>Цитата</translation>
    </message>
    <message id="fmtLink">
        <source>Link</source>
        <translation>Ссылка</translation>
    </message>
    <message id="importMd">
        <source>Import from MD</source>
        <translation>Импорт из MD</translation>
    </message>
    <message id="importedCount">
        <source>Imported: %1</source>
        <extracomment>%1: count</extracomment>
        <translation>Импортировано: %1</translation>
    </message>
    <message id="storageTitle">
        <source>Storage</source>
        <translation>Хранилище</translation>
    </message>
    <message id="storageSummary">
        <source>%1 files · %2 MB</source>
        <extracomment>%1: files, %2: megabytes</extracomment>
        <translation>Файлов: %1 · %2 МБ</translation>
    </message>
    <message id="drawEraser">
        <source>Eraser</source>
        <translation>Ластик</translation>
    </message>
    <message id="drawTitle">
        <source>Drawing</source>
        <translation>Рисунок</translation>
    </message>
    <message id="storageRecalc">
        <source>Recalculate</source>
        <translation>Пересчитать</translation>
    </message>
    <message id="conflictUseRemote">
        <source>Use cloud</source>
        <translation>Взять из облака</translation>
    </message>
    <message id="moveFolderTo">
        <source>Move to</source>
        <translation>Переместить в</translation>
    </message>
    <message id="moveFolder">
        <source>Move</source>
        <translation>Переместить</translation>
    </message>
    <message id="trashEmpty">
        <source>Trash is empty</source>
        <translation>Корзина пуста</translation>
    </message>
    <message id="cancel">
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message id="drawUndo">
        <source>Undo</source>
        <translation>Отменить</translation>
    </message>
    <message id="disconnect">
        <source>Disconnect</source>
        <translation>Отключить</translation>
    </message>
    <message id="actFolderDelete">
        <source>Folder deleted</source>
        <translation>Папка удалена</translation>
    </message>
    <message id="whisperMissingBody">
        <source>Transcription runs on this computer, with no internet and no keys. The program and the model — about 550 MB — are downloaded once.</source>
        <translation>Распознавание речи работает на этом компьютере — без интернета и без ключей. Программа и модель (около 550 МБ) скачиваются один раз.</translation>
    </message>
    <message id="neverSynced">
        <source>Never</source>
        <translation>Никогда</translation>
    </message>
    <message id="agreementTitle">
        <source>User Agreement</source>
        <translation>Пользовательское соглашение</translation>
    </message>
    <message id="whisperMissingTitle">
        <source>Transcriber needed</source>
        <translation>Нужен модуль распознавания речи</translation>
    </message>
    <message id="agreementAccept">
        <source>I have read and accept</source>
        <translation>Я прочитал(а) и принимаю</translation>
    </message>
    <message id="syncOff">
        <source>Off</source>
        <translation>Выкл.</translation>
    </message>
    <message id="syncInterval">
        <source>Auto-sync</source>
        <translation>Автосинхронизация</translation>
    </message>
    <message id="transcribeFailed">
        <source>Could not transcribe</source>
        <translation>Не удалось распознать речь</translation>
    </message>
    <message id="showDiff">
        <source>Show differences</source>
        <translation>Показать различия</translation>
    </message>
    <message id="shareMd">
        <source>As Markdown</source>
        <translation>В формате Markdown</translation>
    </message>
    <message id="delete">
        <source>Delete</source>
        <translation>Удалить</translation>
    </message>
    <message id="historyEmpty">
        <source>No history yet</source>
        <translation>История пока пуста</translation>
    </message>
    <message id="cloudFolder">
        <source>Folder on this computer</source>
        <translation>Папка на этом компьютере</translation>
    </message>
    <message id="cloudFolderHint">
        <source>A Nextcloud, Syncthing or network-drive folder</source>
        <translation>Папка Nextcloud, Syncthing или сетевого диска</translation>
    </message>
    <message id="cloudFolderChoose">
        <source>Choose a folder to sync with</source>
        <translation>Выберите папку для синхронизации</translation>
    </message>
    <message id="cloudFolderMissing">
        <source>Folder not found</source>
        <translation>Папка не найдена</translation>
    </message>
    <message id="licensesIntro">
        <source>Quillon is built with these libraries, each used under its own license.</source>
        <translation>Quillon использует эти библиотеки, каждую — на условиях её лицензии.</translation>
    </message>
    <message id="aboutQt">
        <source>About Qt</source>
        <translation>О Qt</translation>
    </message>
    <message id="licenseText">
        <source>License text</source>
        <translation>Текст лицензии</translation>
    </message>
    <message id="syncMassDelete">
        <source>Sync with %1 stopped before deleting anything: it would delete %2 of %3 synchronised notes (%4 moved to the library's trash, %5 deleted in the cloud). If the cloud folder is complete and these deletions are wanted, confirm them.</source>
        <extracomment>%1: cloud, %2: deletions, %3: known, %4: inLibrary, %5: inCloud</extracomment>
        <translation>Синхронизация с %1 остановлена до удаления: она удалила бы %2 из %3 синхронизированных заметок (%4 — в корзину библиотеки, %5 — в облаке). Если папка в облаке полная и эти удаления нужны, подтвердите их.</translation>
    </message>
    <message id="savedAsNewNote">
        <source>The note was removed meanwhile; your text is saved as a new note</source>
        <translation>Заметка тем временем была удалена; ваш текст сохранён как новая заметка</translation>
    </message>
    <message id="versions">
        <source>Versions</source>
        <translation>Версии</translation>
    </message>
    <message id="versionsEmpty">
        <source>No saved versions of this note</source>
        <translation>У этой заметки нет сохранённых версий</translation>
    </message>
    <message id="versionRestore">
        <source>Restore this version</source>
        <translation>Восстановить эту версию</translation>
    </message>
    <message id="versionRestoreConfirm">
        <source>Replace the note's text with this version? The current text is kept as a version.</source>
        <translation>Заменить текст заметки этой версией? Текущий текст сохранится как версия.</translation>
    </message>
    <message id="versionRestored">
        <source>Version restored</source>
        <translation>Версия восстановлена</translation>
    </message>
    <message id="versionCurrent">
        <source>Current text</source>
        <translation>Текущий текст</translation>
    </message>
    <message id="versionThis">
        <source>This version</source>
        <translation>Эта версия</translation>
    </message>
    <message id="versionUnlockToRestore">
        <source>Unlock the note to restore a version</source>
        <translation>Разблокируйте заметку, чтобы восстановить версию</translation>
    </message>
    <message id="versionRestoreFromTrash">
        <source>Restore the note from the trash first</source>
        <translation>Сначала восстановите заметку из корзины</translation>
    </message>
    <message id="cloudSignInRefused">
        <source>%1 refused the sign-in, or it has expired. Sign in again.</source>
        <extracomment>%1: service</extracomment>
        <translation>%1 не принимает вход, или срок входа истёк. Войдите снова.</translation>
    </message>
    <message id="noteUnreadable">
        <source>This note cannot be opened: %1</source>
        <extracomment>%1: error</extracomment>
        <translation>Эту заметку нельзя открыть: %1</translation>
    </message>
    <message id="unsavedTitle">
        <source>Unsaved text found</source>
        <translation>Найден несохранённый текст</translation>
    </message>
    <message id="unsavedIntro">
        <source>Quillon closed before this text was saved. Restore it into your notes or discard it?</source>
        <translation>Quillon закрылся до того, как этот текст был сохранён. Восстановить его в заметках или отбросить?</translation>
    </message>
    <message id="unsavedChangedOnDisk">
        <source>The note changed since; the text is restored beside it as a copy</source>
        <translation>Заметка с тех пор изменилась; текст будет восстановлен рядом с ней как копия</translation>
    </message>
    <message id="unsavedNoteGone">
        <source>The note no longer exists; the text is restored as a new note</source>
        <translation>Заметки больше нет; текст будет восстановлен как новая заметка</translation>
    </message>
    <message id="unsavedRestore">
        <source>Restore</source>
        <translation>Восстановить</translation>
    </message>
    <message id="unsavedDiscard">
        <source>Discard</source>
        <translation>Отбросить</translation>
    </message>
    <message id="unsavedRestored">
        <source>Unsaved text restored</source>
        <translation>Несохранённый текст восстановлен</translation>
    </message>
</context>
</TS>
