<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ar" sourcelanguage="en">
<context>
    <name></name>
    <message id="drawClear">
        <source>Clear</source>
        <translation>مسح الكل</translation>
    </message>
    <message id="profileLicenses">
        <source>Licenses</source>
        <translation>التراخيص</translation>
    </message>
    <message id="mergeLocalLibraryPrompt">
        <source>Add your local notes to the shared cloud library?</source>
        <translation>هل تريد إضافة ملاحظاتك المحلية إلى المكتبة السحابية المشتركة؟</translation>
    </message>
    <message id="tabTrash">
        <source>Trash</source>
        <translation>المهملات</translation>
    </message>
    <message id="tabSync">
        <source>Synchronization</source>
        <translation>المزامنة</translation>
    </message>
    <message id="conflictUseLocal">
        <source>Keep local</source>
        <translation>الاحتفاظ بالنسخة المحلية</translation>
    </message>
    <message id="share">
        <source>Share</source>
        <translation>مشاركة</translation>
    </message>
    <message id="syncNow">
        <source>Sync now</source>
        <translation>المزامنة الآن</translation>
    </message>
    <message id="storageClearCache">
        <source>Clear media cache</source>
        <translation>مسح ذاكرة الوسائط المؤقتة</translation>
    </message>
    <message id="storageFreed">
        <source>Freed: %1 MB</source>
        <extracomment>%1: megabytes</extracomment>
        <translation>تم تحرير %1 ميغابايت</translation>
    </message>
    <message id="newNote">
        <source>New note</source>
        <translation>ملاحظة جديدة</translation>
    </message>
    <message id="insert">
        <source>Insert</source>
        <translation>إدراج</translation>
    </message>
    <message id="storageClearConfirm">
        <source>Delete local media copies? They stay in the cloud and load when a note is opened.</source>
        <translation>هل تريد حذف النسخ المحلية من الوسائط؟ ستبقى في السحابة وتُحمَّل عند فتح الملاحظة.</translation>
    </message>
    <message id="historyToday">
        <source>Today</source>
        <translation>اليوم</translation>
    </message>
    <message id="historyYesterday">
        <source>Yesterday</source>
        <translation>أمس</translation>
    </message>
    <message id="confirmMoveTo">
        <source>Move to “%1”?</source>
        <extracomment>%1: folderName</extracomment>
        <translation>هل تريد النقل إلى «%1»؟</translation>
    </message>
    <message id="unlock">
        <source>Unlock</source>
        <translation>إلغاء القفل</translation>
    </message>
    <message id="actCreate">
        <source>Created</source>
        <translation>تم الإنشاء</translation>
    </message>
    <message id="actEdit">
        <source>Edited</source>
        <translation>تم التعديل</translation>
    </message>
    <message id="actTrash">
        <source>Trashed</source>
        <translation>تم النقل إلى المهملات</translation>
    </message>
    <message id="actRestore">
        <source>Restored</source>
        <translation>تمت الاستعادة</translation>
    </message>
    <message id="diagLabel">
        <source>Label</source>
        <translation>التسمية</translation>
    </message>
    <message id="diagTo">
        <source>To</source>
        <translation>إلى</translation>
    </message>
    <message id="insertDiagram">
        <source>Insert diagram</source>
        <translation>إدراج مخطط</translation>
    </message>
    <message id="actDestroy">
        <source>Deleted forever</source>
        <translation>تم الحذف نهائيًا</translation>
    </message>
    <message id="actMove">
        <source>Moved</source>
        <translation>تم النقل</translation>
    </message>
    <message id="actImport">
        <source>Imported</source>
        <translation>تم الاستيراد</translation>
    </message>
    <message id="actCheck">
        <source>Item checked</source>
        <translation>تم تحديد عنصر</translation>
    </message>
    <message id="actUncheck">
        <source>Item unchecked</source>
        <translation>تم إلغاء تحديد عنصر</translation>
    </message>
    <message id="actFolderCreate">
        <source>Folder created</source>
        <translation>تم إنشاء المجلد</translation>
    </message>
    <message id="actFolderRename">
        <source>Folder renamed</source>
        <translation>تمت إعادة تسمية المجلد</translation>
    </message>
    <message id="actFolderMove">
        <source>Folder moved</source>
        <translation>تم نقل المجلد</translation>
    </message>
    <message id="agreementContinue">
        <source>Continue</source>
        <translation>متابعة</translation>
    </message>
    <message id="appTitle">
        <source>Quillon</source>
        <translation>Quillon</translation>
    </message>
    <message id="historyNoteGone">
        <source>Note unavailable</source>
        <translation>الملاحظة غير متاحة</translation>
    </message>
    <message id="lock">
        <source>Lock</source>
        <translation>قفل</translation>
    </message>
    <message id="actOpen">
        <source>Opened</source>
        <translation>تم الفتح</translation>
    </message>
    <message id="themeTitle">
        <source>Theme</source>
        <translation>المظهر</translation>
    </message>
    <message id="whisperDownloadingModel">
        <source>Downloading the model…</source>
        <translation>جارٍ تنزيل النموذج…</translation>
    </message>
    <message id="whisperInstallFailed">
        <source>Could not install the transcriber</source>
        <translation>تعذّر تثبيت أداة تحويل الكلام إلى نص</translation>
    </message>
    <message id="restore">
        <source>Restore</source>
        <translation>استعادة</translation>
    </message>
    <message id="emptyTrash">
        <source>Empty trash</source>
        <translation>إفراغ المهملات</translation>
    </message>
    <message id="whatsNewTitle">
        <source>What's new</source>
        <translation>ما الجديد</translation>
    </message>
    <message id="whatsNewGotIt">
        <source>Got it</source>
        <translation>حسنًا</translation>
    </message>
    <message id="openSite">
        <source>Open the site</source>
        <translation>فتح الموقع</translation>
    </message>
    <message id="raw">
        <source>Source</source>
        <translation>المصدر</translation>
    </message>
    <message id="confirmEmptyTrash">
        <source>Empty the trash?</source>
        <translation>هل تريد إفراغ المهملات؟</translation>
    </message>
    <message id="preview">
        <source>Preview</source>
        <translation>معاينة</translation>
    </message>
    <message id="confirmDeleteForever">
        <source>Delete permanently?</source>
        <translation>هل تريد الحذف نهائيًا؟</translation>
    </message>
    <message id="confirmDeleteFolder">
        <source>Delete the folder with all its notes? Notes go to the trash.</source>
        <translation>هل تريد حذف المجلد مع كل ملاحظاته؟ ستُنقل الملاحظات إلى المهملات.</translation>
    </message>
    <message id="conflictMessage">
        <source>The file changed both locally and in the cloud. Which version to keep?</source>
        <translation>تغيّر الملف محليًا وفي السحابة معًا. أي نسخة تريد الاحتفاظ بها؟</translation>
    </message>
    <message id="ok">
        <source>OK</source>
        <translation>موافق</translation>
    </message>
    <message id="confirmTrashNote">
        <source>Move the note to trash?</source>
        <translation>هل تريد نقل الملاحظة إلى المهملات؟</translation>
    </message>
    <message id="everyNMinutes">
        <source>Every %1 min</source>
        <extracomment>%1: minutes</extracomment>
        <translation>كل %1 دقيقة</translation>
    </message>
    <message id="addAttachment">
        <source>Attach</source>
        <translation>إرفاق</translation>
    </message>
    <message id="conflictTitle">
        <source>Sync conflict</source>
        <translation>تعارض في المزامنة</translation>
    </message>
    <message id="mediaThresholdLabel">
        <source>Evict local media older than (days)</source>
        <translation>إزالة الوسائط المحلية الأقدم من (أيام)</translation>
    </message>
    <message id="profileClouds">
        <source>Cloud storage</source>
        <translation>التخزين السحابي</translation>
    </message>
    <message id="lastSync">
        <source>Last sync: %1</source>
        <extracomment>%1: when</extracomment>
        <translation>آخر مزامنة: %1</translation>
    </message>
    <message id="whisperInstalling">
        <source>Installing…</source>
        <translation>جارٍ التثبيت…</translation>
    </message>
    <message id="whisperInstall">
        <source>Download</source>
        <translation>تنزيل</translation>
    </message>
    <message id="whisperUseFile">
        <source>Use a model file…</source>
        <translation>استخدام ملف نموذج…</translation>
    </message>
    <message id="sharePdf">
        <source>As PDF</source>
        <translation>بتنسيق PDF</translation>
    </message>
    <message id="profileVersion">
        <source>Version: %1</source>
        <extracomment>%1: version</extracomment>
        <translation>الإصدار: %1</translation>
    </message>
    <message id="connect">
        <source>Connect</source>
        <translation>ربط</translation>
    </message>
    <message id="diagLeftRight">
        <source>Left-right</source>
        <translation>من اليسار إلى اليمين</translation>
    </message>
    <message id="diagTopDown">
        <source>Top-down</source>
        <translation>من الأعلى إلى الأسفل</translation>
    </message>
    <message id="diagDirection">
        <source>Direction</source>
        <translation>الاتجاه</translation>
    </message>
    <message id="diagBlockLabel">
        <source>Block label</source>
        <translation>نص الكتلة</translation>
    </message>
    <message id="diagFrom">
        <source>From</source>
        <translation>من</translation>
    </message>
    <message id="diagAddLink">
        <source>Add link</source>
        <translation>إضافة وصلة</translation>
    </message>
    <message id="diagLinks">
        <source>Links</source>
        <translation>الوصلات</translation>
    </message>
    <message id="diagBlocks">
        <source>Blocks</source>
        <translation>الكتل</translation>
    </message>
    <message id="diagBuilder">
        <source>Diagram builder</source>
        <translation>منشئ المخططات</translation>
    </message>
    <message id="opConflict">
        <source>Conflict</source>
        <translation>تعارض</translation>
    </message>
    <message id="search">
        <source>Search</source>
        <translation>بحث</translation>
    </message>
    <message id="duplicate">
        <source>Duplicate</source>
        <translation>إنشاء نسخة</translation>
    </message>
    <message id="opMkdir">
        <source>Create folder</source>
        <translation>إنشاء مجلد</translation>
    </message>
    <message id="opDeleteLocal">
        <source>Delete locally</source>
        <translation>حذف محلي</translation>
    </message>
    <message id="opDeleteRemote">
        <source>Delete in cloud</source>
        <translation>حذف من السحابة</translation>
    </message>
    <message id="pickNote">
        <source>Pick a note</source>
        <translation>اختر ملاحظة</translation>
    </message>
    <message id="noNotes">
        <source>No notes yet</source>
        <translation>لا توجد ملاحظات بعد</translation>
    </message>
    <message id="opUpload">
        <source>Upload</source>
        <translation>رفع</translation>
    </message>
    <message id="fmtBold">
        <source>Bold</source>
        <translation>غامق</translation>
    </message>
    <message id="transcribing">
        <source>Transcribing…</source>
        <translation>جارٍ تحويل الكلام إلى نص…</translation>
    </message>
    <message id="voiceEmpty">
        <source>There was nothing to record</source>
        <translation>لم يُسجَّل أي شيء</translation>
    </message>
    <message id="opDownload">
        <source>Download</source>
        <translation>تنزيل</translation>
    </message>
    <message id="syncNoTasks">
        <source>No active tasks</source>
        <translation>لا توجد مهام نشطة</translation>
    </message>
    <message id="editNote">
        <source>Edit</source>
        <translation>تعديل</translation>
    </message>
    <message id="fmtItalic">
        <source>Italic</source>
        <translation>مائل</translation>
    </message>
    <message id="fmtStrike">
        <source>Strikethrough</source>
        <translation>يتوسطه خط</translation>
    </message>
    <message id="voiceFailed">
        <source>Could not record</source>
        <translation>تعذّر التسجيل</translation>
    </message>
    <message id="voiceNeedsTools">
        <source>Recording needs these programs</source>
        <translation>يتطلب التسجيل هذه البرامج</translation>
    </message>
    <message id="folderName">
        <source>Folder name</source>
        <translation>اسم المجلد</translation>
    </message>
    <message id="voiceNoAccess">
        <source>No microphone access</source>
        <translation>لا يوجد إذن بالوصول إلى الميكروفون</translation>
    </message>
    <message id="voiceStopAndTranscribe">
        <source>Stop and transcribe</source>
        <translation>إيقاف وتحويل إلى نص</translation>
    </message>
    <message id="voiceRecording">
        <source>Recording</source>
        <translation>جارٍ التسجيل</translation>
    </message>
    <message id="renameFolder">
        <source>Rename</source>
        <translation>إعادة تسمية</translation>
    </message>
    <message id="profileCheckUpdates">
        <source>Check for updates</source>
        <translation>التحقق من وجود تحديثات</translation>
    </message>
    <message id="updateInstall">
        <source>Update now</source>
        <translation>التحديث الآن</translation>
    </message>
    <message id="voiceRecord">
        <source>Dictate</source>
        <translation>إملاء</translation>
    </message>
    <message id="updateFailed">
        <source>Update failed</source>
        <translation>فشل التحديث</translation>
    </message>
    <message id="rootFolder">
        <source>Root</source>
        <translation>المجلد الجذر</translation>
    </message>
    <message id="createFolder">
        <source>New folder</source>
        <translation>مجلد جديد</translation>
    </message>
    <message id="openInEdit">
        <source>Open notes in edit mode</source>
        <translation>فتح الملاحظات في وضع التعديل</translation>
    </message>
    <message id="updateVerifying">
        <source>Verifying…</source>
        <translation>جارٍ التحقق…</translation>
    </message>
    <message id="updateProgress">
        <source>Downloading update…</source>
        <translation>جارٍ تنزيل التحديث…</translation>
    </message>
    <message id="tabNotes">
        <source>Notes</source>
        <translation>الملاحظات</translation>
    </message>
    <message id="tabProfile">
        <source>Profile</source>
        <translation>الملف الشخصي</translation>
    </message>
    <message id="tabHistory">
        <source>History</source>
        <translation>السجل</translation>
    </message>
    <message id="cloudYandex">
        <source>Yandex.Disk</source>
        <translation>Yandex.Disk</translation>
    </message>
    <message id="updateAvailable">
        <source>New version available: %1</source>
        <extracomment>%1: version</extracomment>
        <translation>يتوفر إصدار جديد: %1</translation>
    </message>
    <message id="rescan">
        <source>Rescan folder structure</source>
        <translation>إعادة فحص بنية المجلدات</translation>
    </message>
    <message id="cloudGoogle">
        <source>Google Drive</source>
        <translation>Google Drive</translation>
    </message>
    <message id="updateUpToDate">
        <source>You have the latest version</source>
        <translation>لديك أحدث إصدار</translation>
    </message>
    <message id="updateChecking">
        <source>Checking for updates…</source>
        <translation>جارٍ البحث عن تحديثات…</translation>
    </message>
    <message id="fmtCode">
        <source>Code</source>
        <translation>شيفرة</translation>
    </message>
    <message id="fmtHeading">
        <source>Heading</source>
        <translation>عنوان</translation>
    </message>
    <message id="fmtList">
        <source>List</source>
        <translation>قائمة</translation>
    </message>
    <message id="drawSave">
        <source>Save drawing</source>
        <translation>حفظ الرسم</translation>
    </message>
    <message id="fmtCheck">
        <source>Checklist</source>
        <translation>قائمة مهام</translation>
    </message>
    <message id="drawPen">
        <source>Pen</source>
        <translation>قلم</translation>
    </message>
    <message id="fmtQuote">
        <source>Quote</source>
        <translation>اقتباس</translation>
    </message>
    <message id="fmtLink">
        <source>Link</source>
        <translation>رابط</translation>
    </message>
    <message id="importMd">
        <source>Import from MD</source>
        <translation>استيراد من MD</translation>
    </message>
    <message id="importedCount">
        <source>Imported: %1</source>
        <extracomment>%1: count</extracomment>
        <translation>تم الاستيراد: %1</translation>
    </message>
    <message id="storageTitle">
        <source>Storage</source>
        <translation>التخزين</translation>
    </message>
    <message id="storageSummary">
        <source>%1 files · %2 MB</source>
        <extracomment>%1: files, %2: megabytes</extracomment>
        <translation>الملفات: %1 · %2 ميغابايت</translation>
    </message>
    <message id="drawEraser">
        <source>Eraser</source>
        <translation>ممحاة</translation>
    </message>
    <message id="drawTitle">
        <source>Drawing</source>
        <translation>رسم</translation>
    </message>
    <message id="storageRecalc">
        <source>Recalculate</source>
        <translation>إعادة الحساب</translation>
    </message>
    <message id="conflictUseRemote">
        <source>Use cloud</source>
        <translation>استخدام نسخة السحابة</translation>
    </message>
    <message id="moveFolderTo">
        <source>Move to</source>
        <translation>نقل إلى</translation>
    </message>
    <message id="moveFolder">
        <source>Move</source>
        <translation>نقل</translation>
    </message>
    <message id="trashEmpty">
        <source>Trash is empty</source>
        <translation>المهملات فارغة</translation>
    </message>
    <message id="cancel">
        <source>Cancel</source>
        <translation>إلغاء</translation>
    </message>
    <message id="drawUndo">
        <source>Undo</source>
        <translation>تراجع</translation>
    </message>
    <message id="disconnect">
        <source>Disconnect</source>
        <translation>إلغاء الربط</translation>
    </message>
    <message id="actFolderDelete">
        <source>Folder deleted</source>
        <translation>تم حذف المجلد</translation>
    </message>
    <message id="whisperMissingBody">
        <source>Transcription runs on this computer, with no internet and no keys. The program and the model — about 550 MB — are downloaded once.</source>
        <translation>يجري تحويل الكلام إلى نص على هذا الكمبيوتر، دون إنترنت ودون مفاتيح. يُنزَّل البرنامج والنموذج — نحو 550 ميغابايت — مرة واحدة فقط.</translation>
    </message>
    <message id="neverSynced">
        <source>Never</source>
        <translation>لم تتم بعد</translation>
    </message>
    <message id="agreementTitle">
        <source>User Agreement</source>
        <translation>اتفاقية المستخدم</translation>
    </message>
    <message id="whisperMissingTitle">
        <source>Transcriber needed</source>
        <translation>يلزم تثبيت أداة تحويل الكلام إلى نص</translation>
    </message>
    <message id="agreementAccept">
        <source>I have read and accept</source>
        <translation>لقد قرأت الاتفاقية وأوافق عليها</translation>
    </message>
    <message id="syncOff">
        <source>Off</source>
        <translation>معطّلة</translation>
    </message>
    <message id="syncInterval">
        <source>Auto-sync</source>
        <translation>المزامنة التلقائية</translation>
    </message>
    <message id="transcribeFailed">
        <source>Could not transcribe</source>
        <translation>تعذّر تحويل الكلام إلى نص</translation>
    </message>
    <message id="showDiff">
        <source>Show differences</source>
        <translation>عرض الاختلافات</translation>
    </message>
    <message id="shareMd">
        <source>As Markdown</source>
        <translation>بتنسيق Markdown</translation>
    </message>
    <message id="delete">
        <source>Delete</source>
        <translation>حذف</translation>
    </message>
    <message id="historyEmpty">
        <source>No history yet</source>
        <translation>لا يوجد سجل بعد</translation>
    </message>
    <message id="cloudFolder">
        <source>Folder on this computer</source>
        <translation>مجلد على هذا الكمبيوتر</translation>
    </message>
    <message id="cloudFolderHint">
        <source>A Nextcloud, Syncthing or network-drive folder</source>
        <translation>مجلد Nextcloud أو Syncthing أو قرص شبكي</translation>
    </message>
    <message id="cloudFolderChoose">
        <source>Choose a folder to sync with</source>
        <translation>اختر مجلدًا للمزامنة معه</translation>
    </message>
    <message id="cloudFolderMissing">
        <source>Folder not found</source>
        <translation>المجلد غير موجود</translation>
    </message>
    <message id="licensesIntro">
        <source>Quillon is built with these libraries, each used under its own license.</source>
        <translation>بُني Quillon باستخدام هذه المكتبات، وتُستخدم كل منها بموجب ترخيصها.</translation>
    </message>
    <message id="aboutQt">
        <source>About Qt</source>
        <translation>حول Qt</translation>
    </message>
    <message id="licenseText">
        <source>License text</source>
        <translation>نص الترخيص</translation>
    </message>
    <message id="syncMassDelete">
        <source>Sync with %1 stopped before deleting anything: it would delete %2 of %3 synchronised notes (%4 moved to the library's trash, %5 deleted in the cloud). If the cloud folder is complete and these deletions are wanted, confirm them.</source>
        <extracomment>%1: cloud, %2: deletions, %3: known, %4: inLibrary, %5: inCloud</extracomment>
        <translation>توقفت المزامنة مع %1 قبل حذف أي شيء: كانت ستحذف %2 من %3 ملاحظة متزامنة (%4 إلى سلة مهملات المكتبة، و%5 في السحابة). إذا كان مجلد السحابة كاملًا وكانت عمليات الحذف هذه مقصودة، فأكّدها.</translation>
    </message>
    <message id="savedAsNewNote">
        <source>The note was removed meanwhile; your text is saved as a new note</source>
        <translation>أُزيلت الملاحظة في هذه الأثناء؛ حُفظ نصك كملاحظة جديدة</translation>
    </message>
    <message id="versions">
        <source>Versions</source>
        <translation>الإصدارات</translation>
    </message>
    <message id="versionsEmpty">
        <source>No saved versions of this note</source>
        <translation>لا توجد إصدارات محفوظة لهذه الملاحظة</translation>
    </message>
    <message id="versionRestore">
        <source>Restore this version</source>
        <translation>استعادة هذا الإصدار</translation>
    </message>
    <message id="versionRestoreConfirm">
        <source>Replace the note's text with this version? The current text is kept as a version.</source>
        <translation>هل تريد استبدال نص الملاحظة بهذا الإصدار؟ سيُحفظ النص الحالي كإصدار.</translation>
    </message>
    <message id="versionRestored">
        <source>Version restored</source>
        <translation>تمت استعادة الإصدار</translation>
    </message>
    <message id="versionCurrent">
        <source>Current text</source>
        <translation>النص الحالي</translation>
    </message>
    <message id="versionThis">
        <source>This version</source>
        <translation>هذا الإصدار</translation>
    </message>
    <message id="versionUnlockToRestore">
        <source>Unlock the note to restore a version</source>
        <translation>ألغِ قفل الملاحظة لاستعادة إصدار</translation>
    </message>
    <message id="versionRestoreFromTrash">
        <source>Restore the note from the trash first</source>
        <translation>استعد الملاحظة من المهملات أولاً</translation>
    </message>
    <message id="cloudSignInRefused">
        <source>%1 refused the sign-in, or it has expired. Sign in again.</source>
        <extracomment>%1: service</extracomment>
        <translation>رفض %1 تسجيل الدخول، أو انتهت صلاحيته. سجّل الدخول مرة أخرى.</translation>
    </message>
    <message id="noteUnreadable">
        <source>This note cannot be opened: %1</source>
        <extracomment>%1: error</extracomment>
        <translation>تعذّر فتح هذه الملاحظة: %1</translation>
    </message>
    <message id="unsavedTitle">
        <source>Unsaved text found</source>
        <translation>عُثر على نص غير محفوظ</translation>
    </message>
    <message id="unsavedIntro">
        <source>Quillon closed before this text was saved. Restore it into your notes or discard it?</source>
        <translation>أُغلق Quillon قبل حفظ هذا النص. هل تريد استعادته إلى ملاحظاتك أم تجاهله؟</translation>
    </message>
    <message id="unsavedChangedOnDisk">
        <source>The note changed since; the text is restored beside it as a copy</source>
        <translation>تغيّرت الملاحظة منذ ذلك الحين؛ سيُستعاد النص بجانبها كنسخة</translation>
    </message>
    <message id="unsavedNoteGone">
        <source>The note no longer exists; the text is restored as a new note</source>
        <translation>لم تعد الملاحظة موجودة؛ سيُستعاد النص كملاحظة جديدة</translation>
    </message>
    <message id="unsavedRestore">
        <source>Restore</source>
        <translation>استعادة</translation>
    </message>
    <message id="unsavedDiscard">
        <source>Discard</source>
        <translation>تجاهل</translation>
    </message>
    <message id="unsavedRestored">
        <source>Unsaved text restored</source>
        <translation>استُعيد النص غير المحفوظ</translation>
    </message>
</context>
</TS>
