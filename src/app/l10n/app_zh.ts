<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh" sourcelanguage="en">
<context>
    <name></name>
    <message id="drawClear">
        <source>Clear</source>
        <translation>清除</translation>
    </message>
    <message id="profileLicenses">
        <source>Licenses</source>
        <translation>许可证</translation>
    </message>
    <message id="mergeLocalLibraryPrompt">
        <source>Add your local notes to the shared cloud library?</source>
        <translation>要将本地笔记添加到共享的云端笔记库吗？</translation>
    </message>
    <message id="tabTrash">
        <source>Trash</source>
        <translation>回收站</translation>
    </message>
    <message id="tabSync">
        <source>Synchronization</source>
        <translation>同步</translation>
    </message>
    <message id="conflictUseLocal">
        <source>Keep local</source>
        <translation>保留本地版本</translation>
    </message>
    <message id="share">
        <source>Share</source>
        <translation>分享</translation>
    </message>
    <message id="syncNow">
        <source>Sync now</source>
        <translation>立即同步</translation>
    </message>
    <message id="storageClearCache">
        <source>Clear media cache</source>
        <translation>清除媒体缓存</translation>
    </message>
    <message id="storageFreed">
        <source>Freed: %1 MB</source>
        <extracomment>%1: megabytes</extracomment>
        <translation>已释放 %1 MB</translation>
    </message>
    <message id="newNote">
        <source>New note</source>
        <translation>新建笔记</translation>
    </message>
    <message id="insert">
        <source>Insert</source>
        <translation>插入</translation>
    </message>
    <message id="storageClearConfirm">
        <source>Delete local media copies? They stay in the cloud and load when a note is opened.</source>
        <translation>要删除媒体文件的本地副本吗？它们仍保留在云端，打开笔记时会重新加载。</translation>
    </message>
    <message id="historyToday">
        <source>Today</source>
        <translation>今天</translation>
    </message>
    <message id="historyYesterday">
        <source>Yesterday</source>
        <translation>昨天</translation>
    </message>
    <message id="confirmMoveTo">
        <source>Move to “%1”?</source>
        <extracomment>%1: folderName</extracomment>
        <translation>移动到“%1”？</translation>
    </message>
    <message id="unlock">
        <source>Unlock</source>
        <translation>解锁</translation>
    </message>
    <message id="actCreate">
        <source>Created</source>
        <translation>已创建</translation>
    </message>
    <message id="actEdit">
        <source>Edited</source>
        <translation>已编辑</translation>
    </message>
    <message id="actTrash">
        <source>Trashed</source>
        <translation>已移至回收站</translation>
    </message>
    <message id="actRestore">
        <source>Restored</source>
        <translation>已恢复</translation>
    </message>
    <message id="diagLabel">
        <source>Label</source>
        <translation>标签</translation>
    </message>
    <message id="diagTo">
        <source>To</source>
        <translation>终点</translation>
    </message>
    <message id="insertDiagram">
        <source>Insert diagram</source>
        <translation>插入图表</translation>
    </message>
    <message id="actDestroy">
        <source>Deleted forever</source>
        <translation>已永久删除</translation>
    </message>
    <message id="actMove">
        <source>Moved</source>
        <translation>已移动</translation>
    </message>
    <message id="actImport">
        <source>Imported</source>
        <translation>已导入</translation>
    </message>
    <message id="actCheck">
        <source>Item checked</source>
        <translation>已勾选项目</translation>
    </message>
    <message id="actUncheck">
        <source>Item unchecked</source>
        <translation>已取消勾选项目</translation>
    </message>
    <message id="actFolderCreate">
        <source>Folder created</source>
        <translation>已创建文件夹</translation>
    </message>
    <message id="actFolderRename">
        <source>Folder renamed</source>
        <translation>已重命名文件夹</translation>
    </message>
    <message id="actFolderMove">
        <source>Folder moved</source>
        <translation>已移动文件夹</translation>
    </message>
    <message id="agreementContinue">
        <source>Continue</source>
        <translation>继续</translation>
    </message>
    <message id="appTitle">
        <source>Quillon</source>
        <translation>Quillon</translation>
    </message>
    <message id="historyNoteGone">
        <source>Note unavailable</source>
        <translation>笔记不可用</translation>
    </message>
    <message id="lock">
        <source>Lock</source>
        <translation>锁定</translation>
    </message>
    <message id="actOpen">
        <source>Opened</source>
        <translation>已打开</translation>
    </message>
    <message id="themeTitle">
        <source>Theme</source>
        <translation>主题</translation>
    </message>
    <message id="whisperDownloadingModel">
        <source>Downloading the model…</source>
        <translation>正在下载模型…</translation>
    </message>
    <message id="whisperInstallFailed">
        <source>Could not install the transcriber</source>
        <translation>无法安装语音转写组件</translation>
    </message>
    <message id="restore">
        <source>Restore</source>
        <translation>恢复</translation>
    </message>
    <message id="emptyTrash">
        <source>Empty trash</source>
        <translation>清空回收站</translation>
    </message>
    <message id="whatsNewTitle">
        <source>What's new</source>
        <translation>新功能</translation>
    </message>
    <message id="whatsNewGotIt">
        <source>Got it</source>
        <translation>知道了</translation>
    </message>
    <message id="openSite">
        <source>Open the site</source>
        <translation>打开网站</translation>
    </message>
    <message id="raw">
        <source>Source</source>
        <translation>源码</translation>
    </message>
    <message id="confirmEmptyTrash">
        <source>Empty the trash?</source>
        <translation>要清空回收站吗？</translation>
    </message>
    <message id="preview">
        <source>Preview</source>
        <translation>预览</translation>
    </message>
    <message id="confirmDeleteForever">
        <source>Delete permanently?</source>
        <translation>要永久删除吗？</translation>
    </message>
    <message id="confirmDeleteFolder">
        <source>Delete the folder with all its notes? Notes go to the trash.</source>
        <translation>要删除该文件夹及其中的所有笔记吗？笔记将移至回收站。</translation>
    </message>
    <message id="conflictMessage">
        <source>The file changed both locally and in the cloud. Which version to keep?</source>
        <translation>该文件在本地和云端都已更改。要保留哪个版本？</translation>
    </message>
    <message id="ok">
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message id="confirmTrashNote">
        <source>Move the note to trash?</source>
        <translation>要将笔记移至回收站吗？</translation>
    </message>
    <message id="everyNMinutes">
        <source>Every %1 min</source>
        <extracomment>%1: minutes</extracomment>
        <translation>每 %1 分钟</translation>
    </message>
    <message id="addAttachment">
        <source>Attach</source>
        <translation>添加附件</translation>
    </message>
    <message id="conflictTitle">
        <source>Sync conflict</source>
        <translation>同步冲突</translation>
    </message>
    <message id="mediaThresholdLabel">
        <source>Evict local media older than (days)</source>
        <translation>清除超过此天数的本地媒体（天）</translation>
    </message>
    <message id="profileClouds">
        <source>Cloud storage</source>
        <translation>云存储</translation>
    </message>
    <message id="lastSync">
        <source>Last sync: %1</source>
        <extracomment>%1: when</extracomment>
        <translation>上次同步：%1</translation>
    </message>
    <message id="whisperInstalling">
        <source>Installing…</source>
        <translation>正在安装…</translation>
    </message>
    <message id="whisperInstall">
        <source>Download</source>
        <translation>下载</translation>
    </message>
    <message id="whisperUseFile">
        <source>Use a model file…</source>
        <translation>使用模型文件…</translation>
    </message>
    <message id="sharePdf">
        <source>As PDF</source>
        <translation>PDF 格式</translation>
    </message>
    <message id="profileVersion">
        <source>Version: %1</source>
        <extracomment>%1: version</extracomment>
        <translation>版本：%1</translation>
    </message>
    <message id="connect">
        <source>Connect</source>
        <translation>连接</translation>
    </message>
    <message id="diagLeftRight">
        <source>Left-right</source>
        <translation>从左到右</translation>
    </message>
    <message id="diagTopDown">
        <source>Top-down</source>
        <translation>从上到下</translation>
    </message>
    <message id="diagDirection">
        <source>Direction</source>
        <translation>方向</translation>
    </message>
    <message id="diagBlockLabel">
        <source>Block label</source>
        <translation>节点文字</translation>
    </message>
    <message id="diagFrom">
        <source>From</source>
        <translation>起点</translation>
    </message>
    <message id="diagAddLink">
        <source>Add link</source>
        <translation>添加连线</translation>
    </message>
    <message id="diagLinks">
        <source>Links</source>
        <translation>连线</translation>
    </message>
    <message id="diagBlocks">
        <source>Blocks</source>
        <translation>节点</translation>
    </message>
    <message id="diagBuilder">
        <source>Diagram builder</source>
        <translation>图表编辑器</translation>
    </message>
    <message id="opConflict">
        <source>Conflict</source>
        <translation>冲突</translation>
    </message>
    <message id="search">
        <source>Search</source>
        <translation>搜索</translation>
    </message>
    <message id="duplicate">
        <source>Duplicate</source>
        <translation>创建副本</translation>
    </message>
    <message id="opMkdir">
        <source>Create folder</source>
        <translation>创建文件夹</translation>
    </message>
    <message id="opDeleteLocal">
        <source>Delete locally</source>
        <translation>在本地删除</translation>
    </message>
    <message id="opDeleteRemote">
        <source>Delete in cloud</source>
        <translation>在云端删除</translation>
    </message>
    <message id="pickNote">
        <source>Pick a note</source>
        <translation>请选择一条笔记</translation>
    </message>
    <message id="noNotes">
        <source>No notes yet</source>
        <translation>还没有笔记</translation>
    </message>
    <message id="opUpload">
        <source>Upload</source>
        <translation>上传</translation>
    </message>
    <message id="fmtBold">
        <source>Bold</source>
        <translation>粗体</translation>
    </message>
    <message id="transcribing">
        <source>Transcribing…</source>
        <translation>正在转写…</translation>
    </message>
    <message id="voiceEmpty">
        <source>There was nothing to record</source>
        <translation>没有录到任何内容</translation>
    </message>
    <message id="opDownload">
        <source>Download</source>
        <translation>下载</translation>
    </message>
    <message id="syncNoTasks">
        <source>No active tasks</source>
        <translation>没有进行中的任务</translation>
    </message>
    <message id="editNote">
        <source>Edit</source>
        <translation>编辑</translation>
    </message>
    <message id="fmtItalic">
        <source>Italic</source>
        <translation>斜体</translation>
    </message>
    <message id="fmtStrike">
        <source>Strikethrough</source>
        <translation>删除线</translation>
    </message>
    <message id="voiceFailed">
        <source>Could not record</source>
        <translation>无法录音</translation>
    </message>
    <message id="voiceNeedsTools">
        <source>Recording needs these programs</source>
        <translation>录音需要以下程序</translation>
    </message>
    <message id="folderName">
        <source>Folder name</source>
        <translation>文件夹名称</translation>
    </message>
    <message id="voiceNoAccess">
        <source>No microphone access</source>
        <translation>无法访问麦克风</translation>
    </message>
    <message id="voiceStopAndTranscribe">
        <source>Stop and transcribe</source>
        <translation>停止并转写</translation>
    </message>
    <message id="voiceRecording">
        <source>Recording</source>
        <translation>正在录音</translation>
    </message>
    <message id="renameFolder">
        <source>Rename</source>
        <translation>重命名</translation>
    </message>
    <message id="profileCheckUpdates">
        <source>Check for updates</source>
        <translation>检查更新</translation>
    </message>
    <message id="updateInstall">
        <source>Update now</source>
        <translation>立即更新</translation>
    </message>
    <message id="voiceRecord">
        <source>Dictate</source>
        <translation>语音输入</translation>
    </message>
    <message id="updateFailed">
        <source>Update failed</source>
        <translation>更新失败</translation>
    </message>
    <message id="rootFolder">
        <source>Root</source>
        <translation>根目录</translation>
    </message>
    <message id="createFolder">
        <source>New folder</source>
        <translation>新建文件夹</translation>
    </message>
    <message id="openInEdit">
        <source>Open notes in edit mode</source>
        <translation>以编辑模式打开笔记</translation>
    </message>
    <message id="updateVerifying">
        <source>Verifying…</source>
        <translation>正在验证…</translation>
    </message>
    <message id="updateProgress">
        <source>Downloading update…</source>
        <translation>正在下载更新…</translation>
    </message>
    <message id="tabNotes">
        <source>Notes</source>
        <translation>笔记</translation>
    </message>
    <message id="tabProfile">
        <source>Profile</source>
        <translation>个人资料</translation>
    </message>
    <message id="tabHistory">
        <source>History</source>
        <translation>历史记录</translation>
    </message>
    <message id="cloudYandex">
        <source>Yandex.Disk</source>
        <translation>Yandex.Disk</translation>
    </message>
    <message id="updateAvailable">
        <source>New version available: %1</source>
        <extracomment>%1: version</extracomment>
        <translation>有新版本可用：%1</translation>
    </message>
    <message id="rescan">
        <source>Rescan folder structure</source>
        <translation>重新扫描文件夹结构</translation>
    </message>
    <message id="cloudGoogle">
        <source>Google Drive</source>
        <translation>Google 云端硬盘</translation>
    </message>
    <message id="updateUpToDate">
        <source>You have the latest version</source>
        <translation>已是最新版本</translation>
    </message>
    <message id="updateChecking">
        <source>Checking for updates…</source>
        <translation>正在检查更新…</translation>
    </message>
    <message id="fmtCode">
        <source>Code</source>
        <translation>代码</translation>
    </message>
    <message id="fmtHeading">
        <source>Heading</source>
        <translation>标题</translation>
    </message>
    <message id="fmtList">
        <source>List</source>
        <translation>列表</translation>
    </message>
    <message id="drawSave">
        <source>Save drawing</source>
        <translation>保存绘图</translation>
    </message>
    <message id="fmtCheck">
        <source>Checklist</source>
        <translation>待办清单</translation>
    </message>
    <message id="drawPen">
        <source>Pen</source>
        <translation>画笔</translation>
    </message>
    <message id="fmtQuote">
        <source>Quote</source>
        <translation>引用</translation>
    </message>
    <message id="fmtLink">
        <source>Link</source>
        <translation>链接</translation>
    </message>
    <message id="importMd">
        <source>Import from MD</source>
        <translation>从 MD 导入</translation>
    </message>
    <message id="importedCount">
        <source>Imported: %1</source>
        <extracomment>%1: count</extracomment>
        <translation>已导入：%1</translation>
    </message>
    <message id="storageTitle">
        <source>Storage</source>
        <translation>存储</translation>
    </message>
    <message id="storageSummary">
        <source>%1 files · %2 MB</source>
        <extracomment>%1: files, %2: megabytes</extracomment>
        <translation>%1 个文件 · %2 MB</translation>
    </message>
    <message id="drawEraser">
        <source>Eraser</source>
        <translation>橡皮擦</translation>
    </message>
    <message id="drawTitle">
        <source>Drawing</source>
        <translation>绘图</translation>
    </message>
    <message id="storageRecalc">
        <source>Recalculate</source>
        <translation>重新计算</translation>
    </message>
    <message id="conflictUseRemote">
        <source>Use cloud</source>
        <translation>使用云端版本</translation>
    </message>
    <message id="moveFolderTo">
        <source>Move to</source>
        <translation>移动到</translation>
    </message>
    <message id="moveFolder">
        <source>Move</source>
        <translation>移动</translation>
    </message>
    <message id="trashEmpty">
        <source>Trash is empty</source>
        <translation>回收站为空</translation>
    </message>
    <message id="cancel">
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message id="drawUndo">
        <source>Undo</source>
        <translation>撤销</translation>
    </message>
    <message id="disconnect">
        <source>Disconnect</source>
        <translation>断开连接</translation>
    </message>
    <message id="actFolderDelete">
        <source>Folder deleted</source>
        <translation>已删除文件夹</translation>
    </message>
    <message id="whisperMissingBody">
        <source>Transcription runs on this computer, with no internet and no keys. The program and the model — about 550 MB — are downloaded once.</source>
        <translation>语音转写在本机完成，无需联网，也无需任何密钥。程序和模型（约 550 MB）只需下载一次。</translation>
    </message>
    <message id="neverSynced">
        <source>Never</source>
        <translation>从未</translation>
    </message>
    <message id="agreementTitle">
        <source>User Agreement</source>
        <translation>用户协议</translation>
    </message>
    <message id="whisperMissingTitle">
        <source>Transcriber needed</source>
        <translation>需要语音转写组件</translation>
    </message>
    <message id="agreementAccept">
        <source>I have read and accept</source>
        <translation>我已阅读并接受</translation>
    </message>
    <message id="syncOff">
        <source>Off</source>
        <translation>关闭</translation>
    </message>
    <message id="syncInterval">
        <source>Auto-sync</source>
        <translation>自动同步</translation>
    </message>
    <message id="transcribeFailed">
        <source>Could not transcribe</source>
        <translation>无法转写</translation>
    </message>
    <message id="showDiff">
        <source>Show differences</source>
        <translation>显示差异</translation>
    </message>
    <message id="shareMd">
        <source>As Markdown</source>
        <translation>Markdown 格式</translation>
    </message>
    <message id="delete">
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message id="historyEmpty">
        <source>No history yet</source>
        <translation>还没有历史记录</translation>
    </message>
    <message id="cloudFolder">
        <source>Folder on this computer</source>
        <translation>本机上的文件夹</translation>
    </message>
    <message id="cloudFolderHint">
        <source>A Nextcloud, Syncthing or network-drive folder</source>
        <translation>Nextcloud、Syncthing 或网络驱动器中的文件夹</translation>
    </message>
    <message id="cloudFolderChoose">
        <source>Choose a folder to sync with</source>
        <translation>选择要同步的文件夹</translation>
    </message>
    <message id="cloudFolderMissing">
        <source>Folder not found</source>
        <translation>找不到文件夹</translation>
    </message>
    <message id="licensesIntro">
        <source>Quillon is built with these libraries, each used under its own license.</source>
        <translation>Quillon 使用了以下库，每个库均遵循其各自的许可证。</translation>
    </message>
    <message id="aboutQt">
        <source>About Qt</source>
        <translation>关于 Qt</translation>
    </message>
    <message id="licenseText">
        <source>License text</source>
        <translation>许可证全文</translation>
    </message>
    <message id="syncMassDelete">
        <source>Sync with %1 stopped before deleting anything: it would delete %2 of %3 synchronised notes (%4 moved to the library's trash, %5 deleted in the cloud). If the cloud folder is complete and these deletions are wanted, confirm them.</source>
        <extracomment>%1: cloud, %2: deletions, %3: known, %4: inLibrary, %5: inCloud</extracomment>
        <translation>与 %1 的同步在删除任何内容之前已停止:它将删除 %3 条已同步笔记中的 %2 条(%4 条移入资料库的回收站,%5 条在云端删除)。如果云端文件夹完整且确实要删除这些笔记,请确认。</translation>
    </message>
    <message id="savedAsNewNote">
        <source>The note was removed meanwhile; your text is saved as a new note</source>
        <translation>该笔记在此期间已被删除;您的文本已保存为新笔记</translation>
    </message>
    <message id="versions">
        <source>Versions</source>
        <translation>版本</translation>
    </message>
    <message id="versionsEmpty">
        <source>No saved versions of this note</source>
        <translation>此笔记没有已保存的版本</translation>
    </message>
    <message id="versionRestore">
        <source>Restore this version</source>
        <translation>恢复此版本</translation>
    </message>
    <message id="versionRestoreConfirm">
        <source>Replace the note's text with this version? The current text is kept as a version.</source>
        <translation>用此版本替换笔记的文本？当前文本将保留为一个版本。</translation>
    </message>
    <message id="versionRestored">
        <source>Version restored</source>
        <translation>版本已恢复</translation>
    </message>
    <message id="versionCurrent">
        <source>Current text</source>
        <translation>当前文本</translation>
    </message>
    <message id="versionThis">
        <source>This version</source>
        <translation>此版本</translation>
    </message>
    <message id="versionUnlockToRestore">
        <source>Unlock the note to restore a version</source>
        <translation>解锁笔记以恢复版本</translation>
    </message>
    <message id="versionRestoreFromTrash">
        <source>Restore the note from the trash first</source>
        <translation>请先从回收站恢复这条笔记</translation>
    </message>
    <message id="cloudSignInRefused">
        <source>%1 refused the sign-in, or it has expired. Sign in again.</source>
        <extracomment>%1: service</extracomment>
        <translation>%1 拒绝了登录，或登录已过期。请重新登录。</translation>
    </message>
    <message id="noteUnreadable">
        <source>This note cannot be opened: %1</source>
        <extracomment>%1: error</extracomment>
        <translation>无法打开此笔记：%1</translation>
    </message>
    <message id="unsavedTitle">
        <source>Unsaved text found</source>
        <translation>发现未保存的文本</translation>
    </message>
    <message id="unsavedIntro">
        <source>Quillon closed before this text was saved. Restore it into your notes or discard it?</source>
        <translation>Quillon 在保存此文本之前关闭了。要将其恢复到笔记中还是丢弃？</translation>
    </message>
    <message id="unsavedChangedOnDisk">
        <source>The note changed since; the text is restored beside it as a copy</source>
        <translation>此笔记之后已更改；文本将作为副本恢复在其旁边</translation>
    </message>
    <message id="unsavedNoteGone">
        <source>The note no longer exists; the text is restored as a new note</source>
        <translation>此笔记已不存在；文本将恢复为新笔记</translation>
    </message>
    <message id="unsavedRestore">
        <source>Restore</source>
        <translation>恢复</translation>
    </message>
    <message id="unsavedDiscard">
        <source>Discard</source>
        <translation>丢弃</translation>
    </message>
    <message id="unsavedRestored">
        <source>Unsaved text restored</source>
        <translation>已恢复未保存的文本</translation>
    </message>
</context>
</TS>
