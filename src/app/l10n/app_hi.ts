<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="hi" sourcelanguage="en">
<context>
    <name></name>
    <message id="drawClear">
        <source>Clear</source>
        <translation>साफ़ करें</translation>
    </message>
    <message id="profileLicenses">
        <source>Licenses</source>
        <translation>लाइसेंस</translation>
    </message>
    <message id="mergeLocalLibraryPrompt">
        <source>Add your local notes to the shared cloud library?</source>
        <translation>अपने स्थानीय नोट्स साझा क्लाउड लाइब्रेरी में जोड़ें?</translation>
    </message>
    <message id="tabTrash">
        <source>Trash</source>
        <translation>ट्रैश</translation>
    </message>
    <message id="tabSync">
        <source>Synchronization</source>
        <translation>सिंक</translation>
    </message>
    <message id="conflictUseLocal">
        <source>Keep local</source>
        <translation>स्थानीय संस्करण रखें</translation>
    </message>
    <message id="share">
        <source>Share</source>
        <translation>शेयर करें</translation>
    </message>
    <message id="syncNow">
        <source>Sync now</source>
        <translation>अभी सिंक करें</translation>
    </message>
    <message id="storageClearCache">
        <source>Clear media cache</source>
        <translation>मीडिया कैश साफ़ करें</translation>
    </message>
    <message id="storageFreed">
        <source>Freed: %1 MB</source>
        <extracomment>%1: megabytes</extracomment>
        <translation>खाली हुई जगह: %1 MB</translation>
    </message>
    <message id="newNote">
        <source>New note</source>
        <translation>नया नोट</translation>
    </message>
    <message id="insert">
        <source>Insert</source>
        <translation>डालें</translation>
    </message>
    <message id="storageClearConfirm">
        <source>Delete local media copies? They stay in the cloud and load when a note is opened.</source>
        <translation>मीडिया की स्थानीय कॉपियाँ हटाएँ? वे क्लाउड में बनी रहेंगी और नोट खोलने पर लोड हो जाएँगी।</translation>
    </message>
    <message id="historyToday">
        <source>Today</source>
        <translation>आज</translation>
    </message>
    <message id="historyYesterday">
        <source>Yesterday</source>
        <translation>कल</translation>
    </message>
    <message id="confirmMoveTo">
        <source>Move to “%1”?</source>
        <extracomment>%1: folderName</extracomment>
        <translation>“%1” में ले जाएँ?</translation>
    </message>
    <message id="unlock">
        <source>Unlock</source>
        <translation>अनलॉक करें</translation>
    </message>
    <message id="actCreate">
        <source>Created</source>
        <translation>बनाया गया</translation>
    </message>
    <message id="actEdit">
        <source>Edited</source>
        <translation>संपादित किया गया</translation>
    </message>
    <message id="actTrash">
        <source>Trashed</source>
        <translation>ट्रैश में डाला गया</translation>
    </message>
    <message id="actRestore">
        <source>Restored</source>
        <translation>वापस लाया गया</translation>
    </message>
    <message id="diagLabel">
        <source>Label</source>
        <translation>लेबल</translation>
    </message>
    <message id="diagTo">
        <source>To</source>
        <translation>लक्ष्य</translation>
    </message>
    <message id="insertDiagram">
        <source>Insert diagram</source>
        <translation>आरेख डालें</translation>
    </message>
    <message id="actDestroy">
        <source>Deleted forever</source>
        <translation>हमेशा के लिए हटाया गया</translation>
    </message>
    <message id="actMove">
        <source>Moved</source>
        <translation>दूसरी जगह ले जाया गया</translation>
    </message>
    <message id="actImport">
        <source>Imported</source>
        <translation>आयात किया गया</translation>
    </message>
    <message id="actCheck">
        <source>Item checked</source>
        <translation>आइटम पर निशान लगाया गया</translation>
    </message>
    <message id="actUncheck">
        <source>Item unchecked</source>
        <translation>आइटम से निशान हटाया गया</translation>
    </message>
    <message id="actFolderCreate">
        <source>Folder created</source>
        <translation>फ़ोल्डर बनाया गया</translation>
    </message>
    <message id="actFolderRename">
        <source>Folder renamed</source>
        <translation>फ़ोल्डर का नाम बदला गया</translation>
    </message>
    <message id="actFolderMove">
        <source>Folder moved</source>
        <translation>फ़ोल्डर दूसरी जगह ले जाया गया</translation>
    </message>
    <message id="agreementContinue">
        <source>Continue</source>
        <translation>जारी रखें</translation>
    </message>
    <message id="appTitle">
        <source>Quillon</source>
        <translation>Quillon</translation>
    </message>
    <message id="historyNoteGone">
        <source>Note unavailable</source>
        <translation>नोट उपलब्ध नहीं है</translation>
    </message>
    <message id="lock">
        <source>Lock</source>
        <translation>लॉक करें</translation>
    </message>
    <message id="actOpen">
        <source>Opened</source>
        <translation>खोला गया</translation>
    </message>
    <message id="themeTitle">
        <source>Theme</source>
        <translation>थीम</translation>
    </message>
    <message id="whisperDownloadingModel">
        <source>Downloading the model…</source>
        <translation>मॉडल डाउनलोड हो रहा है…</translation>
    </message>
    <message id="whisperInstallFailed">
        <source>Could not install the transcriber</source>
        <translation>ट्रांसक्राइबर इंस्टॉल नहीं हो सका</translation>
    </message>
    <message id="restore">
        <source>Restore</source>
        <translation>वापस लाएँ</translation>
    </message>
    <message id="emptyTrash">
        <source>Empty trash</source>
        <translation>ट्रैश खाली करें</translation>
    </message>
    <message id="whatsNewTitle">
        <source>What's new</source>
        <translation>नया क्या है</translation>
    </message>
    <message id="whatsNewGotIt">
        <source>Got it</source>
        <translation>ठीक है, समझ गए</translation>
    </message>
    <message id="openSite">
        <source>Open the site</source>
        <translation>साइट खोलें</translation>
    </message>
    <message id="raw">
        <source>Source</source>
        <translation>सोर्स</translation>
    </message>
    <message id="confirmEmptyTrash">
        <source>Empty the trash?</source>
        <translation>ट्रैश खाली करें?</translation>
    </message>
    <message id="preview">
        <source>Preview</source>
        <translation>पूर्वावलोकन</translation>
    </message>
    <message id="confirmDeleteForever">
        <source>Delete permanently?</source>
        <translation>हमेशा के लिए हटाएँ?</translation>
    </message>
    <message id="confirmDeleteFolder">
        <source>Delete the folder with all its notes? Notes go to the trash.</source>
        <translation>फ़ोल्डर को उसके सभी नोट्स के साथ हटाएँ? नोट्स ट्रैश में चले जाएँगे।</translation>
    </message>
    <message id="conflictMessage">
        <source>The file changed both locally and in the cloud. Which version to keep?</source>
        <translation>फ़ाइल स्थानीय रूप से और क्लाउड में, दोनों जगह बदली गई है। कौन-सा संस्करण रखना है?</translation>
    </message>
    <message id="ok">
        <source>OK</source>
        <translation>ठीक है</translation>
    </message>
    <message id="confirmTrashNote">
        <source>Move the note to trash?</source>
        <translation>नोट को ट्रैश में ले जाएँ?</translation>
    </message>
    <message id="everyNMinutes">
        <source>Every %1 min</source>
        <extracomment>%1: minutes</extracomment>
        <translation>हर %1 मिनट</translation>
    </message>
    <message id="addAttachment">
        <source>Attach</source>
        <translation>अटैच करें</translation>
    </message>
    <message id="conflictTitle">
        <source>Sync conflict</source>
        <translation>सिंक में टकराव</translation>
    </message>
    <message id="mediaThresholdLabel">
        <source>Evict local media older than (days)</source>
        <translation>इससे पुराना स्थानीय मीडिया हटाएँ (दिन)</translation>
    </message>
    <message id="profileClouds">
        <source>Cloud storage</source>
        <translation>क्लाउड स्टोरेज</translation>
    </message>
    <message id="lastSync">
        <source>Last sync: %1</source>
        <extracomment>%1: when</extracomment>
        <translation>पिछला सिंक: %1</translation>
    </message>
    <message id="whisperInstalling">
        <source>Installing…</source>
        <translation>इंस्टॉल हो रहा है…</translation>
    </message>
    <message id="whisperInstall">
        <source>Download</source>
        <translation>डाउनलोड करें</translation>
    </message>
    <message id="whisperUseFile">
        <source>Use a model file…</source>
        <translation>मॉडल फ़ाइल चुनें…</translation>
    </message>
    <message id="sharePdf">
        <source>As PDF</source>
        <translation>PDF के रूप में</translation>
    </message>
    <message id="profileVersion">
        <source>Version: %1</source>
        <extracomment>%1: version</extracomment>
        <translation>संस्करण: %1</translation>
    </message>
    <message id="connect">
        <source>Connect</source>
        <translation>कनेक्ट करें</translation>
    </message>
    <message id="diagLeftRight">
        <source>Left-right</source>
        <translation>बाएँ से दाएँ</translation>
    </message>
    <message id="diagTopDown">
        <source>Top-down</source>
        <translation>ऊपर से नीचे</translation>
    </message>
    <message id="diagDirection">
        <source>Direction</source>
        <translation>दिशा</translation>
    </message>
    <message id="diagBlockLabel">
        <source>Block label</source>
        <translation>ब्लॉक का लेबल</translation>
    </message>
    <message id="diagFrom">
        <source>From</source>
        <translation>स्रोत</translation>
    </message>
    <message id="diagAddLink">
        <source>Add link</source>
        <translation>कनेक्शन जोड़ें</translation>
    </message>
    <message id="diagLinks">
        <source>Links</source>
        <translation>कनेक्शन</translation>
    </message>
    <message id="diagBlocks">
        <source>Blocks</source>
        <translation>ब्लॉक</translation>
    </message>
    <message id="diagBuilder">
        <source>Diagram builder</source>
        <translation>आरेख बिल्डर</translation>
    </message>
    <message id="opConflict">
        <source>Conflict</source>
        <translation>टकराव</translation>
    </message>
    <message id="search">
        <source>Search</source>
        <translation>खोजें</translation>
    </message>
    <message id="duplicate">
        <source>Duplicate</source>
        <translation>डुप्लिकेट बनाएँ</translation>
    </message>
    <message id="opMkdir">
        <source>Create folder</source>
        <translation>फ़ोल्डर बनाना</translation>
    </message>
    <message id="opDeleteLocal">
        <source>Delete locally</source>
        <translation>स्थानीय रूप से हटाना</translation>
    </message>
    <message id="opDeleteRemote">
        <source>Delete in cloud</source>
        <translation>क्लाउड से हटाना</translation>
    </message>
    <message id="pickNote">
        <source>Pick a note</source>
        <translation>कोई नोट चुनें</translation>
    </message>
    <message id="noNotes">
        <source>No notes yet</source>
        <translation>अभी कोई नोट नहीं है</translation>
    </message>
    <message id="opUpload">
        <source>Upload</source>
        <translation>अपलोड</translation>
    </message>
    <message id="fmtBold">
        <source>Bold</source>
        <translation>बोल्ड</translation>
    </message>
    <message id="transcribing">
        <source>Transcribing…</source>
        <translation>ट्रांसक्राइब हो रहा है…</translation>
    </message>
    <message id="voiceEmpty">
        <source>There was nothing to record</source>
        <translation>रिकॉर्ड करने के लिए कुछ नहीं था</translation>
    </message>
    <message id="opDownload">
        <source>Download</source>
        <translation>डाउनलोड</translation>
    </message>
    <message id="syncNoTasks">
        <source>No active tasks</source>
        <translation>कोई सक्रिय कार्य नहीं</translation>
    </message>
    <message id="editNote">
        <source>Edit</source>
        <translation>संपादित करें</translation>
    </message>
    <message id="fmtItalic">
        <source>Italic</source>
        <translation>इटैलिक</translation>
    </message>
    <message id="fmtStrike">
        <source>Strikethrough</source>
        <translation>स्ट्राइकथ्रू</translation>
    </message>
    <message id="voiceFailed">
        <source>Could not record</source>
        <translation>रिकॉर्ड नहीं हो सका</translation>
    </message>
    <message id="voiceNeedsTools">
        <source>Recording needs these programs</source>
        <translation>रिकॉर्डिंग के लिए ये प्रोग्राम ज़रूरी हैं</translation>
    </message>
    <message id="folderName">
        <source>Folder name</source>
        <translation>फ़ोल्डर का नाम</translation>
    </message>
    <message id="voiceNoAccess">
        <source>No microphone access</source>
        <translation>माइक्रोफ़ोन का ऐक्सेस नहीं है</translation>
    </message>
    <message id="voiceStopAndTranscribe">
        <source>Stop and transcribe</source>
        <translation>रोकें और ट्रांसक्राइब करें</translation>
    </message>
    <message id="voiceRecording">
        <source>Recording</source>
        <translation>रिकॉर्डिंग हो रही है</translation>
    </message>
    <message id="renameFolder">
        <source>Rename</source>
        <translation>नाम बदलें</translation>
    </message>
    <message id="profileCheckUpdates">
        <source>Check for updates</source>
        <translation>अपडेट देखें</translation>
    </message>
    <message id="updateInstall">
        <source>Update now</source>
        <translation>अभी अपडेट करें</translation>
    </message>
    <message id="voiceRecord">
        <source>Dictate</source>
        <translation>बोलकर लिखें</translation>
    </message>
    <message id="updateFailed">
        <source>Update failed</source>
        <translation>अपडेट नहीं हो सका</translation>
    </message>
    <message id="rootFolder">
        <source>Root</source>
        <translation>रूट</translation>
    </message>
    <message id="createFolder">
        <source>New folder</source>
        <translation>नया फ़ोल्डर</translation>
    </message>
    <message id="openInEdit">
        <source>Open notes in edit mode</source>
        <translation>नोट्स संपादन मोड में खोलें</translation>
    </message>
    <message id="updateVerifying">
        <source>Verifying…</source>
        <translation>जाँच हो रही है…</translation>
    </message>
    <message id="updateProgress">
        <source>Downloading update…</source>
        <translation>अपडेट डाउनलोड हो रहा है…</translation>
    </message>
    <message id="tabNotes">
        <source>Notes</source>
        <translation>नोट्स</translation>
    </message>
    <message id="tabProfile">
        <source>Profile</source>
        <translation>प्रोफ़ाइल</translation>
    </message>
    <message id="tabHistory">
        <source>History</source>
        <translation>इतिहास</translation>
    </message>
    <message id="cloudYandex">
        <source>Yandex.Disk</source>
        <translation>Yandex.Disk</translation>
    </message>
    <message id="updateAvailable">
        <source>New version available: %1</source>
        <extracomment>%1: version</extracomment>
        <translation>नया संस्करण उपलब्ध है: %1</translation>
    </message>
    <message id="rescan">
        <source>Rescan folder structure</source>
        <translation>फ़ोल्डर संरचना फिर से स्कैन करें</translation>
    </message>
    <message id="cloudGoogle">
        <source>Google Drive</source>
        <translation>Google Drive</translation>
    </message>
    <message id="updateUpToDate">
        <source>You have the latest version</source>
        <translation>आपके पास नवीनतम संस्करण है</translation>
    </message>
    <message id="updateChecking">
        <source>Checking for updates…</source>
        <translation>अपडेट देखे जा रहे हैं…</translation>
    </message>
    <message id="fmtCode">
        <source>Code</source>
        <translation>कोड</translation>
    </message>
    <message id="fmtHeading">
        <source>Heading</source>
        <translation>शीर्षक</translation>
    </message>
    <message id="fmtList">
        <source>List</source>
        <translation>सूची</translation>
    </message>
    <message id="drawSave">
        <source>Save drawing</source>
        <translation>ड्रॉइंग सहेजें</translation>
    </message>
    <message id="fmtCheck">
        <source>Checklist</source>
        <translation>चेकलिस्ट</translation>
    </message>
    <message id="drawPen">
        <source>Pen</source>
        <translation>पेन</translation>
    </message>
    <message id="fmtQuote">
        <source>Quote</source>
        <translation>उद्धरण</translation>
    </message>
    <message id="fmtLink">
        <source>Link</source>
        <translation>लिंक</translation>
    </message>
    <message id="importMd">
        <source>Import from MD</source>
        <translation>MD से आयात करें</translation>
    </message>
    <message id="importedCount">
        <source>Imported: %1</source>
        <extracomment>%1: count</extracomment>
        <translation>आयात किए गए: %1</translation>
    </message>
    <message id="storageTitle">
        <source>Storage</source>
        <translation>स्टोरेज</translation>
    </message>
    <message id="storageSummary">
        <source>%1 files · %2 MB</source>
        <extracomment>%1: files, %2: megabytes</extracomment>
        <translation>फ़ाइलें: %1 · %2 MB</translation>
    </message>
    <message id="drawEraser">
        <source>Eraser</source>
        <translation>इरेज़र</translation>
    </message>
    <message id="drawTitle">
        <source>Drawing</source>
        <translation>ड्रॉइंग</translation>
    </message>
    <message id="storageRecalc">
        <source>Recalculate</source>
        <translation>फिर से गिनें</translation>
    </message>
    <message id="conflictUseRemote">
        <source>Use cloud</source>
        <translation>क्लाउड वाला संस्करण लें</translation>
    </message>
    <message id="moveFolderTo">
        <source>Move to</source>
        <translation>यहाँ ले जाएँ</translation>
    </message>
    <message id="moveFolder">
        <source>Move</source>
        <translation>ले जाएँ</translation>
    </message>
    <message id="trashEmpty">
        <source>Trash is empty</source>
        <translation>ट्रैश खाली है</translation>
    </message>
    <message id="cancel">
        <source>Cancel</source>
        <translation>रद्द करें</translation>
    </message>
    <message id="drawUndo">
        <source>Undo</source>
        <translation>पूर्ववत करें</translation>
    </message>
    <message id="disconnect">
        <source>Disconnect</source>
        <translation>डिस्कनेक्ट करें</translation>
    </message>
    <message id="actFolderDelete">
        <source>Folder deleted</source>
        <translation>फ़ोल्डर हटाया गया</translation>
    </message>
    <message id="whisperMissingBody">
        <source>Transcription runs on this computer, with no internet and no keys. The program and the model — about 550 MB — are downloaded once.</source>
        <translation>ट्रांसक्रिप्शन इसी कंप्यूटर पर होता है, बिना इंटरनेट और बिना किसी कुंजी के। प्रोग्राम और मॉडल — लगभग 550 MB — सिर्फ़ एक बार डाउनलोड होते हैं।</translation>
    </message>
    <message id="neverSynced">
        <source>Never</source>
        <translation>कभी नहीं</translation>
    </message>
    <message id="agreementTitle">
        <source>User Agreement</source>
        <translation>उपयोगकर्ता अनुबंध</translation>
    </message>
    <message id="whisperMissingTitle">
        <source>Transcriber needed</source>
        <translation>ट्रांसक्राइबर ज़रूरी है</translation>
    </message>
    <message id="agreementAccept">
        <source>I have read and accept</source>
        <translation>मैंने पढ़ लिया है और मैं सहमत हूँ</translation>
    </message>
    <message id="syncOff">
        <source>Off</source>
        <translation>बंद</translation>
    </message>
    <message id="syncInterval">
        <source>Auto-sync</source>
        <translation>ऑटो-सिंक</translation>
    </message>
    <message id="transcribeFailed">
        <source>Could not transcribe</source>
        <translation>ट्रांसक्राइब नहीं हो सका</translation>
    </message>
    <message id="showDiff">
        <source>Show differences</source>
        <translation>अंतर दिखाएँ</translation>
    </message>
    <message id="shareMd">
        <source>As Markdown</source>
        <translation>Markdown के रूप में</translation>
    </message>
    <message id="delete">
        <source>Delete</source>
        <translation>हटाएँ</translation>
    </message>
    <message id="historyEmpty">
        <source>No history yet</source>
        <translation>अभी कोई इतिहास नहीं है</translation>
    </message>
    <message id="cloudFolder">
        <source>Folder on this computer</source>
        <translation>इस कंप्यूटर पर फ़ोल्डर</translation>
    </message>
    <message id="cloudFolderHint">
        <source>A Nextcloud, Syncthing or network-drive folder</source>
        <translation>Nextcloud, Syncthing या नेटवर्क ड्राइव का फ़ोल्डर</translation>
    </message>
    <message id="cloudFolderChoose">
        <source>Choose a folder to sync with</source>
        <translation>सिंक करने के लिए फ़ोल्डर चुनें</translation>
    </message>
    <message id="cloudFolderMissing">
        <source>Folder not found</source>
        <translation>फ़ोल्डर नहीं मिला</translation>
    </message>
    <message id="licensesIntro">
        <source>Quillon is built with these libraries, each used under its own license.</source>
        <translation>Quillon इन लाइब्रेरी से बना है; हर लाइब्रेरी अपने लाइसेंस के तहत इस्तेमाल होती है।</translation>
    </message>
    <message id="aboutQt">
        <source>About Qt</source>
        <translation>Qt के बारे में</translation>
    </message>
    <message id="licenseText">
        <source>License text</source>
        <translation>लाइसेंस का पाठ</translation>
    </message>
    <message id="syncMassDelete">
        <source>Sync with %1 stopped before deleting anything: it would delete %2 of %3 synchronised notes (%4 moved to the library's trash, %5 deleted in the cloud). If the cloud folder is complete and these deletions are wanted, confirm them.</source>
        <extracomment>%1: cloud, %2: deletions, %3: known, %4: inLibrary, %5: inCloud</extracomment>
        <translation>%1 के साथ सिंक कुछ भी हटाने से पहले रुक गया: यह %3 सिंक की गई नोट्स में से %2 हटा देता (%4 लाइब्रेरी के कचरे में, %5 क्लाउड में)। यदि क्लाउड फ़ोल्डर पूरा है और ये हटाना ज़रूरी है, तो इनकी पुष्टि करें।</translation>
    </message>
    <message id="savedAsNewNote">
        <source>The note was removed meanwhile; your text is saved as a new note</source>
        <translation>इस बीच नोट हटा दिया गया; आपका टेक्स्ट नई नोट के रूप में सहेजा गया है</translation>
    </message>
    <message id="versions">
        <source>Versions</source>
        <translation>संस्करण</translation>
    </message>
    <message id="versionsEmpty">
        <source>No saved versions of this note</source>
        <translation>इस नोट का कोई सहेजा गया संस्करण नहीं है</translation>
    </message>
    <message id="versionRestore">
        <source>Restore this version</source>
        <translation>यह संस्करण पुनर्स्थापित करें</translation>
    </message>
    <message id="versionRestoreConfirm">
        <source>Replace the note's text with this version? The current text is kept as a version.</source>
        <translation>नोट के पाठ को इस संस्करण से बदलें? वर्तमान पाठ एक संस्करण के रूप में रखा जाएगा।</translation>
    </message>
    <message id="versionRestored">
        <source>Version restored</source>
        <translation>संस्करण पुनर्स्थापित किया गया</translation>
    </message>
    <message id="versionCurrent">
        <source>Current text</source>
        <translation>वर्तमान पाठ</translation>
    </message>
    <message id="versionThis">
        <source>This version</source>
        <translation>यह संस्करण</translation>
    </message>
    <message id="versionUnlockToRestore">
        <source>Unlock the note to restore a version</source>
        <translation>संस्करण पुनर्स्थापित करने के लिए नोट अनलॉक करें</translation>
    </message>
    <message id="versionRestoreFromTrash">
        <source>Restore the note from the trash first</source>
        <translation>पहले नोट को ट्रैश से वापस लाएँ</translation>
    </message>
    <message id="cloudSignInRefused">
        <source>%1 refused the sign-in, or it has expired. Sign in again.</source>
        <extracomment>%1: service</extracomment>
        <translation>%1 ने साइन-इन अस्वीकार कर दिया, या उसकी अवधि समाप्त हो गई है। फिर से साइन इन करें।</translation>
    </message>
    <message id="noteUnreadable">
        <source>This note cannot be opened: %1</source>
        <extracomment>%1: error</extracomment>
        <translation>यह नोट खोला नहीं जा सकता: %1</translation>
    </message>
    <message id="unsavedTitle">
        <source>Unsaved text found</source>
        <translation>बिना सहेजा पाठ मिला</translation>
    </message>
    <message id="unsavedIntro">
        <source>Quillon closed before this text was saved. Restore it into your notes or discard it?</source>
        <translation>यह पाठ सहेजे जाने से पहले Quillon बंद हो गया। इसे अपने नोट्स में वापस लाएँ या छोड़ दें?</translation>
    </message>
    <message id="unsavedChangedOnDisk">
        <source>The note changed since; the text is restored beside it as a copy</source>
        <translation>तब से नोट बदल गया है; पाठ उसके पास एक प्रति के रूप में वापस लाया जाएगा</translation>
    </message>
    <message id="unsavedNoteGone">
        <source>The note no longer exists; the text is restored as a new note</source>
        <translation>नोट अब मौजूद नहीं है; पाठ एक नए नोट के रूप में वापस लाया जाएगा</translation>
    </message>
    <message id="unsavedRestore">
        <source>Restore</source>
        <translation>वापस लाएँ</translation>
    </message>
    <message id="unsavedDiscard">
        <source>Discard</source>
        <translation>छोड़ दें</translation>
    </message>
    <message id="unsavedRestored">
        <source>Unsaved text restored</source>
        <translation>बिना सहेजा पाठ वापस लाया गया</translation>
    </message>
</context>
</TS>
