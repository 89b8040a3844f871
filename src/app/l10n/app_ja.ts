<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja" sourcelanguage="en">
<context>
    <name></name>
    <message id="drawClear">
        <source>Clear</source>
        <translation>クリア</translation>
    </message>
    <message id="profileLicenses">
        <source>Licenses</source>
        <translation>ライセンス</translation>
    </message>
    <message id="mergeLocalLibraryPrompt">
        <source>Add your local notes to the shared cloud library?</source>
        <translation>ローカルのノートを共有のクラウドライブラリに追加しますか？</translation>
    </message>
    <message id="tabTrash">
        <source>Trash</source>
        <translation>ゴミ箱</translation>
    </message>
    <message id="tabSync">
        <source>Synchronization</source>
        <translation>同期</translation>
    </message>
    <message id="conflictUseLocal">
        <source>Keep local</source>
        <translation>ローカル版を残す</translation>
    </message>
    <message id="share">
        <source>Share</source>
        <translation>共有</translation>
    </message>
    <message id="syncNow">
        <source>Sync now</source>
        <translation>今すぐ同期</translation>
    </message>
    <message id="storageClearCache">
        <source>Clear media cache</source>
        <translation>メディアキャッシュを消去</translation>
    </message>
    <message id="storageFreed">
        <source>Freed: %1 MB</source>
        <extracomment>%1: megabytes</extracomment>
        <translation>%1 MB を解放しました</translation>
    </message>
    <message id="newNote">
        <source>New note</source>
        <translation>新規ノート</translation>
    </message>
    <message id="insert">
        <source>Insert</source>
        <translation>挿入</translation>
    </message>
    <message id="storageClearConfirm">
        <source>Delete local media copies? They stay in the cloud and load when a note is opened.</source>
        <translation>メディアのローカルコピーを削除しますか？クラウドには残り、ノートを開いたときに読み込まれます。</translation>
    </message>
    <message id="historyToday">
        <source>Today</source>
        <translation>今日</translation>
    </message>
    <message id="historyYesterday">
        <source>Yesterday</source>
        <translation>昨日</translation>
    </message>
    <message id="confirmMoveTo">
        <source>Move to “%1”?</source>
        <extracomment>%1: folderName</extracomment>
        <translation>「%1」に移動しますか？</translation>
    </message>
    <message id="unlock">
        <source>Unlock</source>
        <translation>ロック解除</translation>
    </message>
    <message id="actCreate">
        <source>Created</source>
        <translation>作成</translation>
    </message>
    <message id="actEdit">
        <source>Edited</source>
        <translation>編集</translation>
    </message>
    <message id="actTrash">
        <source>Trashed</source>
        <translation>ゴミ箱に移動</translation>
    </message>
    <message id="actRestore">
        <source>Restored</source>
        <translation>復元</translation>
    </message>
    <message id="diagLabel">
        <source>Label</source>
        <translation>ラベル</translation>
    </message>
    <message id="diagTo">
        <source>To</source>
        <translation>接続先</translation>
    </message>
    <message id="insertDiagram">
        <source>Insert diagram</source>
        <translation>ダイアグラムを挿入</translation>
    </message>
    <message id="actDestroy">
        <source>Deleted forever</source>
        <translation>完全に削除</translation>
    </message>
    <message id="actMove">
        <source>Moved</source>
        <translation>移動</translation>
    </message>
    <message id="actImport">
        <source>Imported</source>
        <translation>インポート</translation>
    </message>
    <message id="actCheck">
        <source>Item checked</source>
        <translation>項目をチェック</translation>
    </message>
    <message id="actUncheck">
        <source>Item unchecked</source>
        <translation>項目のチェックを解除</translation>
    </message>
    <message id="actFolderCreate">
        <source>Folder created</source>
        <translation>フォルダーを作成</translation>
    </message>
    <message id="actFolderRename">
        <source>Folder renamed</source>
        <translation>フォルダー名を変更</translation>
    </message>
    <message id="actFolderMove">
        <source>Folder moved</source>
        <translation>フォルダーを移動</translation>
    </message>
    <message id="agreementContinue">
        <source>Continue</source>
        <translation>続行</translation>
    </message>
    <message id="appTitle">
        <source>Quillon</source>
        <translation>Quillon</translation>
    </message>
    <message id="historyNoteGone">
        <source>Note unavailable</source>
        <translation>ノートを利用できません</translation>
    </message>
    <message id="lock">
        <source>Lock</source>
        <translation>ロック</translation>
    </message>
    <message id="actOpen">
        <source>Opened</source>
        <translation>閲覧</translation>
    </message>
    <message id="themeTitle">
        <source>Theme</source>
        <translation>テーマ</translation>
    </message>
    <message id="whisperDownloadingModel">
        <source>Downloading the model…</source>
        <translation>モデルをダウンロード中…</translation>
    </message>
    <message id="whisperInstallFailed">
        <source>Could not install the transcriber</source>
        <translation>文字起こし機能をインストールできませんでした</translation>
    </message>
    <message id="restore">
        <source>Restore</source>
        <translation>復元</translation>
    </message>
    <message id="emptyTrash">
        <source>Empty trash</source>
        <translation>ゴミ箱を空にする</translation>
    </message>
    <message id="whatsNewTitle">
        <source>What's new</source>
        <translation>新機能</translation>
    </message>
    <message id="whatsNewGotIt">
        <source>Got it</source>
        <translation>了解</translation>
    </message>
    <message id="openSite">
        <source>Open the site</source>
        <translation>サイトを開く</translation>
    </message>
    <message id="raw">
        <source>Source</source>
        <translation>ソース</translation>
    </message>
    <message id="confirmEmptyTrash">
        <source>Empty the trash?</source>
        <translation>ゴミ箱を空にしますか？</translation>
    </message>
    <message id="preview">
        <source>Preview</source>
        <translation>プレビュー</translation>
    </message>
    <message id="confirmDeleteForever">
        <source>Delete permanently?</source>
        <translation>完全に削除しますか？</translation>
    </message>
    <message id="confirmDeleteFolder">
        <source>Delete the folder with all its notes? Notes go to the trash.</source>
        <translation>フォルダーとその中のすべてのノートを削除しますか？ノートはゴミ箱に移動します。</translation>
    </message>
    <message id="conflictMessage">
        <source>The file changed both locally and in the cloud. Which version to keep?</source>
        <translation>ファイルがローカルとクラウドの両方で変更されました。どちらのバージョンを残しますか？</translation>
    </message>
    <message id="ok">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="confirmTrashNote">
        <source>Move the note to trash?</source>
        <translation>ノートをゴミ箱に移動しますか？</translation>
    </message>
    <message id="everyNMinutes">
        <source>Every %1 min</source>
        <extracomment>%1: minutes</extracomment>
        <translation>%1 分ごと</translation>
    </message>
    <message id="addAttachment">
        <source>Attach</source>
        <translation>添付</translation>
    </message>
    <message id="conflictTitle">
        <source>Sync conflict</source>
        <translation>同期の競合</translation>
    </message>
    <message id="mediaThresholdLabel">
        <source>Evict local media older than (days)</source>
        <translation>指定日数より古いローカルメディアを削除（日）</translation>
    </message>
    <message id="profileClouds">
        <source>Cloud storage</source>
        <translation>クラウドストレージ</translation>
    </message>
    <message id="lastSync">
        <source>Last sync: %1</source>
        <extracomment>%1: when</extracomment>
        <translation>最終同期: %1</translation>
    </message>
    <message id="whisperInstalling">
        <source>Installing…</source>
        <translation>インストール中…</translation>
    </message>
    <message id="whisperInstall">
        <source>Download</source>
        <translation>ダウンロード</translation>
    </message>
    <message id="whisperUseFile">
        <source>Use a model file…</source>
        <translation>モデルファイルを使う…</translation>
    </message>
    <message id="sharePdf">
        <source>As PDF</source>
        <translation>PDF として</translation>
    </message>
    <message id="profileVersion">
        <source>Version: %1</source>
        <extracomment>%1: version</extracomment>
        <translation>バージョン: %1</translation>
    </message>
    <message id="connect">
        <source>Connect</source>
        <translation>接続</translation>
    </message>
    <message id="diagLeftRight">
        <source>Left-right</source>
        <translation>左から右</translation>
    </message>
    <message id="diagTopDown">
        <source>Top-down</source>
        <translation>上から下</translation>
    </message>
    <message id="diagDirection">
        <source>Direction</source>
        <translation>方向</translation>
    </message>
    <message id="diagBlockLabel">
        <source>Block label</source>
        <translation>ブロックのラベル</translation>
    </message>
    <message id="diagFrom">
        <source>From</source>
        <translation>接続元</translation>
    </message>
    <message id="diagAddLink">
        <source>Add link</source>
        <translation>接続を追加</translation>
    </message>
    <message id="diagLinks">
        <source>Links</source>
        <translation>接続</translation>
    </message>
    <message id="diagBlocks">
        <source>Blocks</source>
        <translation>ブロック</translation>
    </message>
    <message id="diagBuilder">
        <source>Diagram builder</source>
        <translation>ダイアグラムビルダー</translation>
    </message>
    <message id="opConflict">
        <source>Conflict</source>
        <translation>競合</translation>
    </message>
    <message id="search">
        <source>Search</source>
        <translation>検索</translation>
    </message>
    <message id="duplicate">
        <source>Duplicate</source>
        <translation>複製</translation>
    </message>
    <message id="opMkdir">
        <source>Create folder</source>
        <translation>フォルダーを作成</translation>
    </message>
    <message id="opDeleteLocal">
        <source>Delete locally</source>
        <translation>ローカルで削除</translation>
    </message>
    <message id="opDeleteRemote">
        <source>Delete in cloud</source>
        <translation>クラウドで削除</translation>
    </message>
    <message id="pickNote">
        <source>Pick a note</source>
        <translation>ノートを選択してください</translation>
    </message>
    <message id="noNotes">
        <source>No notes yet</source>
        <translation>ノートはまだありません</translation>
    </message>
    <message id="opUpload">
        <source>Upload</source>
        <translation>アップロード</translation>
    </message>
    <message id="fmtBold">
        <source>Bold</source>
        <translation>太字</translation>
    </message>
    <message id="transcribing">
        <source>Transcribing…</source>
        <translation>文字起こし中…</translation>
    </message>
    <message id="voiceEmpty">
        <source>There was nothing to record</source>
        <translation>録音された音声がありません</translation>
    </message>
    <message id="opDownload">
        <source>Download</source>
        <translation>ダウンロード</translation>
    </message>
    <message id="syncNoTasks">
        <source>No active tasks</source>
        <translation>実行中のタスクはありません</translation>
    </message>
    <message id="editNote">
        <source>Edit</source>
        <translation>編集</translation>
    </message>
    <message id="fmtItalic">
        <source>Italic</source>
        <translation>斜体</translation>
    </message>
    <message id="fmtStrike">
        <source>Strikethrough</source>
        <translation>取り消し線</translation>
    </message>
    <message id="voiceFailed">
        <source>Could not record</source>
        <translation>録音できませんでした</translation>
    </message>
    <message id="voiceNeedsTools">
        <source>Recording needs these programs</source>
        <translation>録音には次のプログラムが必要です</translation>
    </message>
    <message id="folderName">
        <source>Folder name</source>
        <translation>フォルダー名</translation>
    </message>
    <message id="voiceNoAccess">
        <source>No microphone access</source>
        <translation>マイクにアクセスできません</translation>
    </message>
    <message id="voiceStopAndTranscribe">
        <source>Stop and transcribe</source>
        <translation>停止して文字起こし</translation>
    </message>
    <message id="voiceRecording">
        <source>Recording</source>
        <translation>録音中</translation>
    </message>
    <message id="renameFolder">
        <source>Rename</source>
        <translation>名前を変更</translation>
    </message>
    <message id="profileCheckUpdates">
        <source>Check for updates</source>
        <translation>アップデートを確認</translation>
    </message>
    <message id="updateInstall">
        <source>Update now</source>
        <translation>今すぐアップデート</translation>
    </message>
    <message id="voiceRecord">
        <source>Dictate</source>
        <translation>音声入力</translation>
    </message>
    <message id="updateFailed">
        <source>Update failed</source>
        <translation>アップデートに失敗しました</translation>
    </message>
    <message id="rootFolder">
        <source>Root</source>
        <translation>ルート</translation>
    </message>
    <message id="createFolder">
        <source>New folder</source>
        <translation>新規フォルダー</translation>
    </message>
    <message id="openInEdit">
        <source>Open notes in edit mode</source>
        <translation>ノートを編集モードで開く</translation>
    </message>
    <message id="updateVerifying">
        <source>Verifying…</source>
        <translation>検証中…</translation>
    </message>
    <message id="updateProgress">
        <source>Downloading update…</source>
        <translation>アップデートをダウンロード中…</translation>
    </message>
    <message id="tabNotes">
        <source>Notes</source>
        <translation>ノート</translation>
    </message>
    <message id="tabProfile">
        <source>Profile</source>
        <translation>プロフィール</translation>
    </message>
    <message id="tabHistory">
        <source>History</source>
        <translation>履歴</translation>
    </message>
    <message id="cloudYandex">
        <source>Yandex.Disk</source>
        <translation>Yandex.Disk</translation>
    </message>
    <message id="updateAvailable">
        <source>New version available: %1</source>
        <extracomment>%1: version</extracomment>
        <translation>新しいバージョンがあります: %1</translation>
    </message>
    <message id="rescan">
        <source>Rescan folder structure</source>
        <translation>フォルダー構成を再スキャン</translation>
    </message>
    <message id="cloudGoogle">
        <source>Google Drive</source>
        <translation>Google ドライブ</translation>
    </message>
    <message id="updateUpToDate">
        <source>You have the latest version</source>
        <translation>最新バージョンです</translation>
    </message>
    <message id="updateChecking">
        <source>Checking for updates…</source>
        <translation>アップデートを確認中…</translation>
    </message>
    <message id="fmtCode">
        <source>Code</source>
        <translation>コード</translation>
    </message>
    <message id="fmtHeading">
        <source>Heading</source>
        <translation>見出し</translation>
    </message>
    <message id="fmtList">
        <source>List</source>
        <translation>リスト</translation>
    </message>
    <message id="drawSave">
        <source>Save drawing</source>
        <translation>描画を保存</translation>
    </message>
    <message id="fmtCheck">
        <source>Checklist</source>
        <translation>チェックリスト</translation>
    </message>
    <message id="drawPen">
        <source>Pen</source>
        <translation>ペン</translation>
    </message>
    <message id="fmtQuote">
        <source>Quote</source>
        <translation>引用</translation>
    </message>
    <message id="fmtLink">
        <source>Link</source>
        <translation>リンク</translation>
    </message>
    <message id="importMd">
        <source>Import from MD</source>
        <translation>MD からインポート</translation>
    </message>
    <message id="importedCount">
        <source>Imported: %1</source>
        <extracomment>%1: count</extracomment>
        <translation>%1 件をインポートしました</translation>
    </message>
    <message id="storageTitle">
        <source>Storage</source>
        <translation>ストレージ</translation>
    </message>
    <message id="storageSummary">
        <source>%1 files · %2 MB</source>
        <extracomment>%1: files, %2: megabytes</extracomment>
        <translation>%1 ファイル · %2 MB</translation>
    </message>
    <message id="drawEraser">
        <source>Eraser</source>
        <translation>消しゴム</translation>
    </message>
    <message id="drawTitle">
        <source>Drawing</source>
        <translation>描画</translation>
    </message>
    <message id="storageRecalc">
        <source>Recalculate</source>
        <translation>再計算</translation>
    </message>
    <message id="conflictUseRemote">
        <source>Use cloud</source>
        <translation>クラウド版を使う</translation>
    </message>
    <message id="moveFolderTo">
        <source>Move to</source>
        <translation>移動先</translation>
    </message>
    <message id="moveFolder">
        <source>Move</source>
        <translation>移動</translation>
    </message>
    <message id="trashEmpty">
        <source>Trash is empty</source>
        <translation>ゴミ箱は空です</translation>
    </message>
    <message id="cancel">
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message id="drawUndo">
        <source>Undo</source>
        <translation>元に戻す</translation>
    </message>
    <message id="disconnect">
        <source>Disconnect</source>
        <translation>切断</translation>
    </message>
    <message id="actFolderDelete">
        <source>Folder deleted</source>
        <translation>フォルダーを削除</translation>
    </message>
    <message id="whisperMissingBody">
        <source>Transcription runs on this computer, with no internet and no keys. The program and the model — about 550 MB — are downloaded once.</source>
        <translation>文字起こしはこのコンピューター上で行われ、インターネット接続もキーも必要ありません。プログラムとモデル（約 550 MB）のダウンロードは最初の 1 回だけです。</translation>
    </message>
    <message id="neverSynced">
        <source>Never</source>
        <translation>なし</translation>
    </message>
    <message id="agreementTitle">
        <source>User Agreement</source>
        <translation>利用規約</translation>
    </message>
    <message id="whisperMissingTitle">
        <source>Transcriber needed</source>
        <translation>文字起こし機能が必要です</translation>
    </message>
    <message id="agreementAccept">
        <source>I have read and accept</source>
        <translation>内容を読み、同意します</translation>
    </message>
    <message id="syncOff">
        <source>Off</source>
        <translation>オフ</translation>
    </message>
    <message id="syncInterval">
        <source>Auto-sync</source>
        <translation>自動同期</translation>
    </message>
    <message id="transcribeFailed">
        <source>Could not transcribe</source>
        <translation>文字起こしできませんでした</translation>
    </message>
    <message id="showDiff">
        <source>Show differences</source>
        <translation>差分を表示</translation>
    </message>
    <message id="shareMd">
        <source>As Markdown</source>
        <translation>Markdown として</translation>
    </message>
    <message id="delete">
        <source>Delete</source>
        <translation>削除</translation>
    </message>
    <message id="historyEmpty">
        <source>No history yet</source>
        <translation>履歴はまだありません</translation>
    </message>
    <message id="cloudFolder">
        <source>Folder on this computer</source>
        <translation>このコンピューター上のフォルダー</translation>
    </message>
    <message id="cloudFolderHint">
        <source>A Nextcloud, Syncthing or network-drive folder</source>
        <translation>Nextcloud、Syncthing、ネットワークドライブのフォルダー</translation>
    </message>
    <message id="cloudFolderChoose">
        <source>Choose a folder to sync with</source>
        <translation>同期するフォルダーを選択</translation>
    </message>
    <message id="cloudFolderMissing">
        <source>Folder not found</source>
        <translation>フォルダーが見つかりません</translation>
    </message>
    <message id="licensesIntro">
        <source>Quillon is built with these libraries, each used under its own license.</source>
        <translation>Quillon は以下のライブラリを、それぞれのライセンスに従って使用しています。</translation>
    </message>
    <message id="aboutQt">
        <source>About Qt</source>
        <translation>Qt について</translation>
    </message>
    <message id="licenseText">
        <source>License text</source>
        <translation>ライセンス全文</translation>
    </message>
    <message id="syncMassDelete">
        <source>Sync with %1 stopped before deleting anything: it would delete %2 of %3 synchronised notes (%4 moved to the library's trash, %5 deleted in the cloud). If the cloud folder is complete and these deletions are wanted, confirm them.</source>
        <extracomment>%1: cloud, %2: deletions, %3: known, %4: inLibrary, %5: inCloud</extracomment>
        <translation>%1 との同期は削除の前に停止しました: 同期済みのノート %3 件のうち %2 件が削除されます(%4 件はライブラリのゴミ箱へ、%5 件はクラウドで削除)。クラウドのフォルダーが完全で、これらの削除が意図したものなら確認してください。</translation>
    </message>
    <message id="savedAsNewNote">
        <source>The note was removed meanwhile; your text is saved as a new note</source>
        <translation>その間にノートが削除されました。テキストは新しいノートとして保存されています</translation>
    </message>
    <message id="versions">
        <source>Versions</source>
        <translation>バージョン</translation>
    </message>
    <message id="versionsEmpty">
        <source>No saved versions of this note</source>
        <translation>このノートの保存されたバージョンはありません</translation>
    </message>
    <message id="versionRestore">
        <source>Restore this version</source>
        <translation>このバージョンを復元</translation>
    </message>
    <message id="versionRestoreConfirm">
        <source>Replace the note's text with this version? The current text is kept as a version.</source>
        <translation>ノートのテキストをこのバージョンに置き換えますか？現在のテキストはバージョンとして残ります。</translation>
    </message>
    <message id="versionRestored">
        <source>Version restored</source>
        <translation>バージョンを復元しました</translation>
    </message>
    <message id="versionCurrent">
        <source>Current text</source>
        <translation>現在のテキスト</translation>
    </message>
    <message id="versionThis">
        <source>This version</source>
        <translation>このバージョン</translation>
    </message>
    <message id="versionUnlockToRestore">
        <source>Unlock the note to restore a version</source>
        <translation>バージョンを復元するにはノートのロックを解除してください</translation>
    </message>
    <message id="versionRestoreFromTrash">
        <source>Restore the note from the trash first</source>
        <translation>先にゴミ箱からノートを復元してください</translation>
    </message>
    <message id="cloudSignInRefused">
        <source>%1 refused the sign-in, or it has expired. Sign in again.</source>
        <extracomment>%1: service</extracomment>
        <translation>%1 がサインインを拒否したか、サインインの有効期限が切れました。もう一度サインインしてください。</translation>
    </message>
    <message id="noteUnreadable">
        <source>This note cannot be opened: %1</source>
        <extracomment>%1: error</extracomment>
        <translation>このノートを開けません: %1</translation>
    </message>
    <message id="unsavedTitle">
        <source>Unsaved text found</source>
        <translation>保存されていないテキストが見つかりました</translation>
    </message>
    <message id="unsavedIntro">
        <source>Quillon closed before this text was saved. Restore it into your notes or discard it?</source>
        <translation>このテキストが保存される前に Quillon が終了しました。ノートに復元しますか、それとも破棄しますか？</translation>
    </message>
    <message id="unsavedChangedOnDisk">
        <source>The note changed since; the text is restored beside it as a copy</source>
        <translation>その後ノートが変更されたため、テキストは横にコピーとして復元されます</translation>
    </message>
    <message id="unsavedNoteGone">
        <source>The note no longer exists; the text is restored as a new note</source>
        <translation>ノートはもう存在しないため、テキストは新しいノートとして復元されます</translation>
    </message>
    <message id="unsavedRestore">
        <source>Restore</source>
        <translation>復元</translation>
    </message>
    <message id="unsavedDiscard">
        <source>Discard</source>
        <translation>破棄</translation>
    </message>
    <message id="unsavedRestored">
        <source>Unsaved text restored</source>
        <translation>保存されていなかったテキストを復元しました</translation>
    </message>
</context>
</TS>
