/*
 * Turns message keys into text in the chosen language for a fixed set of ten languages, and
 * installs that language for the whole application. load reads a language's compiled catalogue
 * from the Qt resources once and caches it for the life of the process. install takes a cached
 * catalogue, replaces the previously installed application and Qt translators with new ones for
 * that language, and sets the default QLocale and the layout direction. of then hands out the
 * catalogue that install last put in place, so install must run before of. Every accessor passes a
 * fixed key, plus any arguments, to text, which substitutes %1…%n placeholders.
 */
#include "l10n/app_localizations.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTranslator>

#include <map>
#include <utility>
#include <memory>

#include "util/config.h"
#include "util/errors.h"
#include "util/log.h"

namespace quillon {

namespace {

// Language codes withdrawn from ISO 639 that systems still report, mapped to their
// replacements before a code is matched.
QString currentLanguageCode(const QString &code)
{
    static const QHash<QString, QString> replaced{
        {QStringLiteral("iw"), QStringLiteral("he")}, {QStringLiteral("in"), QStringLiteral("id")},
        {QStringLiteral("ji"), QStringLiteral("yi")}, {QStringLiteral("jw"), QStringLiteral("jv")},
        {QStringLiteral("mo"), QStringLiteral("ro")},
    };
    // A code with no entry comes back unchanged, so "iw" becomes "he" while "de" or an empty
    // string pass through as they are.
    return replaced.value(code, code);
}

// What install last put in place, kept for the whole process. QCoreApplication::installTranslator
// takes a translator without owning it, so this struct owns both translators and keeps them alive
// while they are installed. catalogue points into load's cache, which never erases an entry, so
// the pointer stays valid once set.
struct Installed {
    const AppL10n *catalogue = nullptr;
    std::unique_ptr<QTranslator> own;   // serves qtTrId() with the same texts
    std::unique_ptr<QTranslator> qtBase; // Qt's standard dialogs and controls
};

Installed &installed()
{
    // A function-local static is built on first use, so install and of can reach it without any
    // setup order.
    static Installed state;
    return state;
}

} // namespace

// Every message key with the names of its placeholder arguments, in the order they fill %1, %2 and
// so on; for example storageSummary takes files as %1 and megabytes as %2, matching the order its
// accessor passes them. load asks the translator only for the ids listed here. A key missing from
// this list is therefore never loaded, and text shows the bare key id for it.
const QList<AppL10n::Key> &AppL10n::keys()
{
    static const QList<Key> all{
    {QStringLiteral("drawClear"), {}},
    {QStringLiteral("profileLicenses"), {}},
    {QStringLiteral("mergeLocalLibraryPrompt"), {}},
    {QStringLiteral("tabTrash"), {}},
    {QStringLiteral("tabSync"), {}},
    {QStringLiteral("conflictUseLocal"), {}},
    {QStringLiteral("share"), {}},
    {QStringLiteral("syncNow"), {}},
    {QStringLiteral("storageClearCache"), {}},
    {QStringLiteral("storageFreed"), {QStringLiteral("megabytes")}},
    {QStringLiteral("newNote"), {}},
    {QStringLiteral("insert"), {}},
    {QStringLiteral("storageClearConfirm"), {}},
    {QStringLiteral("historyToday"), {}},
    {QStringLiteral("historyYesterday"), {}},
    {QStringLiteral("confirmMoveTo"), {QStringLiteral("folderName")}},
    {QStringLiteral("unlock"), {}},
    {QStringLiteral("actCreate"), {}},
    {QStringLiteral("actEdit"), {}},
    {QStringLiteral("actTrash"), {}},
    {QStringLiteral("actRestore"), {}},
    {QStringLiteral("diagLabel"), {}},
    {QStringLiteral("diagTo"), {}},
    {QStringLiteral("insertDiagram"), {}},
    {QStringLiteral("actDestroy"), {}},
    {QStringLiteral("actMove"), {}},
    {QStringLiteral("actImport"), {}},
    {QStringLiteral("actCheck"), {}},
    {QStringLiteral("actUncheck"), {}},
    {QStringLiteral("actFolderCreate"), {}},
    {QStringLiteral("actFolderRename"), {}},
    {QStringLiteral("actFolderMove"), {}},
    {QStringLiteral("agreementContinue"), {}},
    {QStringLiteral("appTitle"), {}},
    {QStringLiteral("historyNoteGone"), {}},
    {QStringLiteral("lock"), {}},
    {QStringLiteral("actOpen"), {}},
    {QStringLiteral("themeTitle"), {}},
    {QStringLiteral("whisperDownloadingModel"), {}},
    {QStringLiteral("whisperInstallFailed"), {}},
    {QStringLiteral("restore"), {}},
    {QStringLiteral("emptyTrash"), {}},
    {QStringLiteral("whatsNewTitle"), {}},
    {QStringLiteral("whatsNewGotIt"), {}},
    {QStringLiteral("openSite"), {}},
    {QStringLiteral("raw"), {}},
    {QStringLiteral("confirmEmptyTrash"), {}},
    {QStringLiteral("preview"), {}},
    {QStringLiteral("confirmDeleteForever"), {}},
    {QStringLiteral("confirmDeleteFolder"), {}},
    {QStringLiteral("conflictMessage"), {}},
    {QStringLiteral("ok"), {}},
    {QStringLiteral("confirmTrashNote"), {}},
    {QStringLiteral("everyNMinutes"), {QStringLiteral("minutes")}},
    {QStringLiteral("addAttachment"), {}},
    {QStringLiteral("conflictTitle"), {}},
    {QStringLiteral("mediaThresholdLabel"), {}},
    {QStringLiteral("profileClouds"), {}},
    {QStringLiteral("lastSync"), {QStringLiteral("when")}},
    {QStringLiteral("whisperInstalling"), {}},
    {QStringLiteral("whisperInstall"), {}},
    {QStringLiteral("whisperUseFile"), {}},
    {QStringLiteral("sharePdf"), {}},
    {QStringLiteral("profileVersion"), {QStringLiteral("version")}},
    {QStringLiteral("connect"), {}},
    {QStringLiteral("diagLeftRight"), {}},
    {QStringLiteral("diagTopDown"), {}},
    {QStringLiteral("diagDirection"), {}},
    {QStringLiteral("diagBlockLabel"), {}},
    {QStringLiteral("diagFrom"), {}},
    {QStringLiteral("diagAddLink"), {}},
    {QStringLiteral("diagLinks"), {}},
    {QStringLiteral("diagBlocks"), {}},
    {QStringLiteral("diagBuilder"), {}},
    {QStringLiteral("opConflict"), {}},
    {QStringLiteral("search"), {}},
    {QStringLiteral("duplicate"), {}},
    {QStringLiteral("opMkdir"), {}},
    {QStringLiteral("opDeleteLocal"), {}},
    {QStringLiteral("opDeleteRemote"), {}},
    {QStringLiteral("pickNote"), {}},
    {QStringLiteral("noNotes"), {}},
    {QStringLiteral("opUpload"), {}},
    {QStringLiteral("fmtBold"), {}},
    {QStringLiteral("transcribing"), {}},
    {QStringLiteral("voiceEmpty"), {}},
    {QStringLiteral("opDownload"), {}},
    {QStringLiteral("syncNoTasks"), {}},
    {QStringLiteral("editNote"), {}},
    {QStringLiteral("fmtItalic"), {}},
    {QStringLiteral("fmtStrike"), {}},
    {QStringLiteral("voiceFailed"), {}},
    {QStringLiteral("voiceNeedsTools"), {}},
    {QStringLiteral("folderName"), {}},
    {QStringLiteral("voiceNoAccess"), {}},
    {QStringLiteral("voiceStopAndTranscribe"), {}},
    {QStringLiteral("voiceRecording"), {}},
    {QStringLiteral("renameFolder"), {}},
    {QStringLiteral("profileCheckUpdates"), {}},
    {QStringLiteral("updateInstall"), {}},
    {QStringLiteral("voiceRecord"), {}},
    {QStringLiteral("updateFailed"), {}},
    {QStringLiteral("rootFolder"), {}},
    {QStringLiteral("createFolder"), {}},
    {QStringLiteral("openInEdit"), {}},
    {QStringLiteral("updateVerifying"), {}},
    {QStringLiteral("updateProgress"), {}},
    {QStringLiteral("tabNotes"), {}},
    {QStringLiteral("tabProfile"), {}},
    {QStringLiteral("tabHistory"), {}},
    {QStringLiteral("cloudYandex"), {}},
    {QStringLiteral("updateAvailable"), {QStringLiteral("version")}},
    {QStringLiteral("rescan"), {}},
    {QStringLiteral("cloudGoogle"), {}},
    {QStringLiteral("updateUpToDate"), {}},
    {QStringLiteral("updateChecking"), {}},
    {QStringLiteral("fmtCode"), {}},
    {QStringLiteral("fmtHeading"), {}},
    {QStringLiteral("fmtList"), {}},
    {QStringLiteral("drawSave"), {}},
    {QStringLiteral("fmtCheck"), {}},
    {QStringLiteral("drawPen"), {}},
    {QStringLiteral("fmtQuote"), {}},
    {QStringLiteral("fmtLink"), {}},
    {QStringLiteral("importMd"), {}},
    {QStringLiteral("importedCount"), {QStringLiteral("count")}},
    {QStringLiteral("storageTitle"), {}},
    {QStringLiteral("storageSummary"), {QStringLiteral("files"), QStringLiteral("megabytes")}},
    {QStringLiteral("drawEraser"), {}},
    {QStringLiteral("drawTitle"), {}},
    {QStringLiteral("storageRecalc"), {}},
    {QStringLiteral("conflictUseRemote"), {}},
    {QStringLiteral("moveFolderTo"), {}},
    {QStringLiteral("moveFolder"), {}},
    {QStringLiteral("trashEmpty"), {}},
    {QStringLiteral("cancel"), {}},
    {QStringLiteral("drawUndo"), {}},
    {QStringLiteral("disconnect"), {}},
    {QStringLiteral("actFolderDelete"), {}},
    {QStringLiteral("whisperMissingBody"), {}},
    {QStringLiteral("neverSynced"), {}},
    {QStringLiteral("agreementTitle"), {}},
    {QStringLiteral("whisperMissingTitle"), {}},
    {QStringLiteral("agreementAccept"), {}},
    {QStringLiteral("syncOff"), {}},
    {QStringLiteral("syncInterval"), {}},
    {QStringLiteral("transcribeFailed"), {}},
    {QStringLiteral("showDiff"), {}},
    {QStringLiteral("shareMd"), {}},
    {QStringLiteral("delete"), {}},
    {QStringLiteral("historyEmpty"), {}},
    {QStringLiteral("cloudFolder"), {}},
    {QStringLiteral("cloudFolderHint"), {}},
    {QStringLiteral("cloudFolderChoose"), {}},
    {QStringLiteral("cloudFolderMissing"), {}},
    {QStringLiteral("licensesIntro"), {}},
    {QStringLiteral("aboutQt"), {}},
    {QStringLiteral("licenseText"), {}},
    {QStringLiteral("syncMassDelete"),
     {QStringLiteral("cloud"), QStringLiteral("deletions"), QStringLiteral("known"), QStringLiteral("inLibrary"),
      QStringLiteral("inCloud")}},
    {QStringLiteral("savedAsNewNote"), {}},
    {QStringLiteral("versions"), {}},
    {QStringLiteral("versionsEmpty"), {}},
    {QStringLiteral("versionRestore"), {}},
    {QStringLiteral("versionRestoreConfirm"), {}},
    {QStringLiteral("versionRestored"), {}},
    {QStringLiteral("versionCurrent"), {}},
    {QStringLiteral("versionThis"), {}},
    {QStringLiteral("versionUnlockToRestore"), {}},
    {QStringLiteral("versionRestoreFromTrash"), {}},
    {QStringLiteral("cloudSignInRefused"), {QStringLiteral("service")}},
    {QStringLiteral("noteUnreadable"), {QStringLiteral("error")}},
    {QStringLiteral("unsavedTitle"), {}},
    {QStringLiteral("unsavedIntro"), {}},
    {QStringLiteral("unsavedChangedOnDisk"), {}},
    {QStringLiteral("unsavedNoteGone"), {}},
    {QStringLiteral("unsavedRestore"), {}},
    {QStringLiteral("unsavedDiscard"), {}},
    {QStringLiteral("unsavedRestored"), {}},
    };
    return all;
}

const QStringList &AppL10n::supportedLanguages()
{
    // The order of this list does not affect resolve. Resolve loops over the caller's preferences
    // on the outside, so the user's order decides which language is picked.
    static const QStringList codes{
        QStringLiteral("ar"), QStringLiteral("de"), QStringLiteral("en"), QStringLiteral("es"),
        QStringLiteral("fr"), QStringLiteral("hi"), QStringLiteral("ja"), QStringLiteral("pt"),
        QStringLiteral("ru"), QStringLiteral("zh"),
    };
    return codes;
}

QString AppL10n::languageCode(const QString &locale)
{
    // BCP 47 ("pt-BR") and POSIX ("pt_BR.UTF-8@euro") names: the language is the first subtag.
    const qsizetype end = locale.indexOf(QRegularExpression(QStringLiteral("[-_.@]")));
    // When there is no separator, indexOf gives -1 and left(-1) returns the whole string. So "EN"
    // becomes "en", "pt_BR.UTF-8@euro" becomes "pt" (end is 2), and "" stays "". The
    // withdrawn-code mapping is applied after lower-casing, so "IW-IL" also becomes "he".
    return currentLanguageCode(locale.left(end).trimmed().toLower());
}

bool AppL10n::isSupported(const QString &locale)
{
    return supportedLanguages().contains(languageCode(locale));
}

// The first preferred locale whose language is supported wins. For {"uk-UA", "de-AT", "en-US"},
// "uk" is not in the list, so the answer is "de". Region and script subtags are dropped, so
// "zh-TW" also resolves to "zh". An empty list, or one with no supported language, gives "en".
QString AppL10n::resolve(const QStringList &preferredLocales)
{
    for (const QString &locale : preferredLocales) {
        const QString code = languageCode(locale);
        for (const QString &supported : supportedLanguages())
            if (code == supported)
                return supported;
    }
    return QStringLiteral("en");
}

QString AppL10n::preferredLanguage()
{
    // A non-empty "lang" setting replaces the system languages outright. If it names an
    // unsupported language, the answer is "en" and the system's list is not consulted.
    const QString chosen = config::value(QStringLiteral("lang"));
    if (!chosen.isEmpty())
        return resolve({chosen});
    return resolve(QLocale::system().uiLanguages());
}

// Throws Error before touching the cache when the locale's language is not one of the supported
// codes.
const AppL10n &AppL10n::load(const QString &locale)
{
    const QString code = languageCode(locale);
    if (!supportedLanguages().contains(code))
        throw Error(QStringLiteral("No message catalogue for locale \"%1\"").arg(locale));

    // One catalogue per language code, never erased, so the returned reference stays valid until
    // exit and later calls for the same code ("pt-BR" or "pt_PT") return the same object.
    static std::map<QString, std::unique_ptr<AppL10n>> loaded;
    // operator[] inserts an empty slot on first sight of a code. If loading then throws, the slot
    // stays null and a later call tries again instead of returning a half-built catalogue.
    auto &slot = loaded[code];
    if (slot)
        return *slot;

    QTranslator translator;
    // A Qt resource path, so the catalogue is read from data compiled into the binary, e.g.
    // ":/i18n/app_de.qm".
    const QString file = QStringLiteral(":/i18n/app_%1.qm").arg(code);
    if (!translator.load(file))
        throw Error(QStringLiteral("Cannot load the message catalogue %1").arg(file));
    auto catalogue = std::unique_ptr<AppL10n>(new AppL10n);
    catalogue->language_ = code;
    for (const Key &key : keys()) {
        // Each text is looked up with an empty context and the key id as source text; ids are
        // ASCII, so toLatin1 keeps them intact. The translator returns an empty string for an id
        // it lacks.
        const QString text = translator.translate("", key.id.toLatin1().constData());
        // Ids without a translation are left out of texts_, so find reports them as absent and
        // text falls back to the id itself.
        if (!text.isEmpty())
            catalogue->texts_.insert(key.id, text);
    }
    slot = std::move(catalogue);
    return *slot;
}

// Calls load first so an unsupported locale or an unreadable catalogue throws before the running
// translators are disturbed. Calling it again with another language swaps everything over, and the
// old catalogue stays cached.
const AppL10n &AppL10n::install(const QString &locale)
{
    const AppL10n &catalogue = load(locale);
    Installed &state = installed();

    // The old translators are removed from the application before the unique_ptrs delete them,
    // because QCoreApplication still holds raw pointers to them until removal.
    for (auto *old : {state.own.get(), state.qtBase.get()})
        if (old)
            QCoreApplication::removeTranslator(old);
    state.own.reset();
    state.qtBase.reset();

    const QLocale qlocale(catalogue.language());
    // Default-constructed QLocale objects created from here on use this language, so number and
    // date formatting follow the chosen language.
    QLocale::setDefault(qlocale);

    // Qt ships its own texts for most of the ten languages (Portuguese as pt_BR, Chinese as
    // zh_CN; none for Hindi): the locale's UI-language list finds the right file.
    auto qtBase = std::make_unique<QTranslator>();
    // On success the translator moves into state and stays installed. On failure the unique_ptr
    // deletes it at the end of the scope and only the application's own texts are installed.
    if (qtBase->load(qlocale, QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(qtBase.get());
        state.qtBase = std::move(qtBase);
    } else if (catalogue.language() != QLatin1String("en")) {
        qCInfo(log::l10n, "Qt has no translations of its dialogs for \"%s\"", qUtf8Printable(catalogue.language()));
    }

    // Installed after Qt's translator, and Qt searches the most recently installed translator
    // first, so the application's texts win when both files hold the same source text. If the
    // resource fails to load here, nothing is installed and nothing is thrown, because load
    // already read the same file successfully.
    auto own = std::make_unique<QTranslator>();
    if (own->load(QStringLiteral(":/i18n/app_%1.qm").arg(catalogue.language()))) {
        QCoreApplication::installTranslator(own.get());
        state.own = std::move(own);
    }

    // Set after the translators, and before the pointer is published, so of and the layout both
    // change to the new language in the same call.
    QGuiApplication::setLayoutDirection(catalogue.layoutDirection());
    state.catalogue = &catalogue;
    return catalogue;
}

// Throws until install has succeeded once. After that it returns the catalogue from the most
// recent install.
const AppL10n &AppL10n::of()
{
    if (!installed().catalogue)
        throw Error(QStringLiteral("No message catalogue is installed"));
    return *installed().catalogue;
}

Qt::LayoutDirection AppL10n::layoutDirection() const
{
    // Arabic is the only supported language laid out right to left; every other code, including an
    // unrecognised one, is left to right.
    return language_ == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight;
}

// Unlike text, reports a missing translation as nullopt instead of falling back to the key id, so
// a caller can tell the two apart.
std::optional<QString> AppL10n::find(const QString &key) const
{
    const auto it = texts_.constFind(key);
    if (it == texts_.constEnd())
        return std::nullopt;
    return *it;
}

QString AppL10n::text(const QString &key, const QStringList &arguments) const
{
    // The translation, or the key id itself when the catalogue lacks one.
    const QString pattern = texts_.value(key, key);
    // With no arguments the pattern is returned untouched, so a literal "%1" in a message without
    // parameters is shown as written.
    if (arguments.isEmpty())
        return pattern;
    QString out;
    out.reserve(pattern.size() + 32);
    // Placeholders are a % followed by a single digit. "Freed %1 MB" with {"12"} gives "Freed 12
    // MB". "%10" is read as %1 followed by "0". Substituted arguments are not scanned again, so an
    // argument holding "%2" stays literal.
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        // isDigit accepts any Unicode decimal digit and digitValue gives its numeric value, so a
        // non-ASCII digit after % is treated like its ASCII counterpart.
        if (c == u'%' && i + 1 < pattern.size() && pattern.at(i + 1).isDigit()) {
            const int n = pattern.at(i + 1).digitValue();
            // %0 and any digit beyond the number of arguments fall through and are copied as they
            // stand. With two arguments, "%3" stays "%3".
            if (n >= 1 && n <= arguments.size()) {
                out += arguments.at(n - 1);
                // Skips the digit that was just consumed together with the %.
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// Each accessor fixes its key. Those taking parameters pass them in the order the key list gives,
// so they fill %1, %2 and so on.
QString AppL10n::drawClear() const { return text(QStringLiteral("drawClear")); }
QString AppL10n::profileLicenses() const { return text(QStringLiteral("profileLicenses")); }
QString AppL10n::mergeLocalLibraryPrompt() const { return text(QStringLiteral("mergeLocalLibraryPrompt")); }
QString AppL10n::tabTrash() const { return text(QStringLiteral("tabTrash")); }
QString AppL10n::tabSync() const { return text(QStringLiteral("tabSync")); }
QString AppL10n::conflictUseLocal() const { return text(QStringLiteral("conflictUseLocal")); }
QString AppL10n::share() const { return text(QStringLiteral("share")); }
QString AppL10n::syncNow() const { return text(QStringLiteral("syncNow")); }
QString AppL10n::storageClearCache() const { return text(QStringLiteral("storageClearCache")); }
QString AppL10n::storageFreed(const QString &megabytes) const { return text(QStringLiteral("storageFreed"), {megabytes}); }
QString AppL10n::newNote() const { return text(QStringLiteral("newNote")); }
QString AppL10n::insert() const { return text(QStringLiteral("insert")); }
QString AppL10n::storageClearConfirm() const { return text(QStringLiteral("storageClearConfirm")); }
QString AppL10n::historyToday() const { return text(QStringLiteral("historyToday")); }
QString AppL10n::historyYesterday() const { return text(QStringLiteral("historyYesterday")); }
QString AppL10n::confirmMoveTo(const QString &folderName) const { return text(QStringLiteral("confirmMoveTo"), {folderName}); }
QString AppL10n::unlock() const { return text(QStringLiteral("unlock")); }
QString AppL10n::actCreate() const { return text(QStringLiteral("actCreate")); }
QString AppL10n::actEdit() const { return text(QStringLiteral("actEdit")); }
QString AppL10n::actTrash() const { return text(QStringLiteral("actTrash")); }
QString AppL10n::actRestore() const { return text(QStringLiteral("actRestore")); }
QString AppL10n::diagLabel() const { return text(QStringLiteral("diagLabel")); }
QString AppL10n::diagTo() const { return text(QStringLiteral("diagTo")); }
QString AppL10n::insertDiagram() const { return text(QStringLiteral("insertDiagram")); }
QString AppL10n::actDestroy() const { return text(QStringLiteral("actDestroy")); }
QString AppL10n::actMove() const { return text(QStringLiteral("actMove")); }
QString AppL10n::actImport() const { return text(QStringLiteral("actImport")); }
QString AppL10n::actCheck() const { return text(QStringLiteral("actCheck")); }
QString AppL10n::actUncheck() const { return text(QStringLiteral("actUncheck")); }
QString AppL10n::actFolderCreate() const { return text(QStringLiteral("actFolderCreate")); }
QString AppL10n::actFolderRename() const { return text(QStringLiteral("actFolderRename")); }
QString AppL10n::actFolderMove() const { return text(QStringLiteral("actFolderMove")); }
QString AppL10n::agreementContinue() const { return text(QStringLiteral("agreementContinue")); }
QString AppL10n::appTitle() const { return text(QStringLiteral("appTitle")); }
QString AppL10n::historyNoteGone() const { return text(QStringLiteral("historyNoteGone")); }
QString AppL10n::lock() const { return text(QStringLiteral("lock")); }
QString AppL10n::actOpen() const { return text(QStringLiteral("actOpen")); }
QString AppL10n::themeTitle() const { return text(QStringLiteral("themeTitle")); }
QString AppL10n::whisperDownloadingModel() const { return text(QStringLiteral("whisperDownloadingModel")); }
QString AppL10n::whisperInstallFailed() const { return text(QStringLiteral("whisperInstallFailed")); }
QString AppL10n::restore() const { return text(QStringLiteral("restore")); }
QString AppL10n::emptyTrash() const { return text(QStringLiteral("emptyTrash")); }
QString AppL10n::whatsNewTitle() const { return text(QStringLiteral("whatsNewTitle")); }
QString AppL10n::whatsNewGotIt() const { return text(QStringLiteral("whatsNewGotIt")); }
QString AppL10n::openSite() const { return text(QStringLiteral("openSite")); }
QString AppL10n::raw() const { return text(QStringLiteral("raw")); }
QString AppL10n::confirmEmptyTrash() const { return text(QStringLiteral("confirmEmptyTrash")); }
QString AppL10n::preview() const { return text(QStringLiteral("preview")); }
QString AppL10n::confirmDeleteForever() const { return text(QStringLiteral("confirmDeleteForever")); }
QString AppL10n::confirmDeleteFolder() const { return text(QStringLiteral("confirmDeleteFolder")); }
QString AppL10n::conflictMessage() const { return text(QStringLiteral("conflictMessage")); }
QString AppL10n::ok() const { return text(QStringLiteral("ok")); }
QString AppL10n::confirmTrashNote() const { return text(QStringLiteral("confirmTrashNote")); }
QString AppL10n::everyNMinutes(const QString &minutes) const { return text(QStringLiteral("everyNMinutes"), {minutes}); }
QString AppL10n::addAttachment() const { return text(QStringLiteral("addAttachment")); }
QString AppL10n::conflictTitle() const { return text(QStringLiteral("conflictTitle")); }
QString AppL10n::mediaThresholdLabel() const { return text(QStringLiteral("mediaThresholdLabel")); }
QString AppL10n::profileClouds() const { return text(QStringLiteral("profileClouds")); }
QString AppL10n::lastSync(const QString &when) const { return text(QStringLiteral("lastSync"), {when}); }
QString AppL10n::whisperInstalling() const { return text(QStringLiteral("whisperInstalling")); }
QString AppL10n::whisperInstall() const { return text(QStringLiteral("whisperInstall")); }
QString AppL10n::whisperUseFile() const { return text(QStringLiteral("whisperUseFile")); }
QString AppL10n::sharePdf() const { return text(QStringLiteral("sharePdf")); }
QString AppL10n::profileVersion(const QString &version) const { return text(QStringLiteral("profileVersion"), {version}); }
QString AppL10n::connect() const { return text(QStringLiteral("connect")); }
QString AppL10n::diagLeftRight() const { return text(QStringLiteral("diagLeftRight")); }
QString AppL10n::diagTopDown() const { return text(QStringLiteral("diagTopDown")); }
QString AppL10n::diagDirection() const { return text(QStringLiteral("diagDirection")); }
QString AppL10n::diagBlockLabel() const { return text(QStringLiteral("diagBlockLabel")); }
QString AppL10n::diagFrom() const { return text(QStringLiteral("diagFrom")); }
QString AppL10n::diagAddLink() const { return text(QStringLiteral("diagAddLink")); }
QString AppL10n::diagLinks() const { return text(QStringLiteral("diagLinks")); }
QString AppL10n::diagBlocks() const { return text(QStringLiteral("diagBlocks")); }
QString AppL10n::diagBuilder() const { return text(QStringLiteral("diagBuilder")); }
QString AppL10n::opConflict() const { return text(QStringLiteral("opConflict")); }
QString AppL10n::search() const { return text(QStringLiteral("search")); }
QString AppL10n::duplicate() const { return text(QStringLiteral("duplicate")); }
QString AppL10n::opMkdir() const { return text(QStringLiteral("opMkdir")); }
QString AppL10n::opDeleteLocal() const { return text(QStringLiteral("opDeleteLocal")); }
QString AppL10n::opDeleteRemote() const { return text(QStringLiteral("opDeleteRemote")); }
QString AppL10n::pickNote() const { return text(QStringLiteral("pickNote")); }
QString AppL10n::noNotes() const { return text(QStringLiteral("noNotes")); }
QString AppL10n::historyEmpty() const { return text(QStringLiteral("historyEmpty")); }
QString AppL10n::cloudFolder() const { return text(QStringLiteral("cloudFolder")); }
QString AppL10n::cloudFolderHint() const { return text(QStringLiteral("cloudFolderHint")); }
QString AppL10n::cloudFolderChoose() const { return text(QStringLiteral("cloudFolderChoose")); }
QString AppL10n::cloudFolderMissing() const { return text(QStringLiteral("cloudFolderMissing")); }
QString AppL10n::licensesIntro() const { return text(QStringLiteral("licensesIntro")); }
QString AppL10n::aboutQt() const { return text(QStringLiteral("aboutQt")); }
QString AppL10n::licenseText() const { return text(QStringLiteral("licenseText")); }
QString AppL10n::opUpload() const { return text(QStringLiteral("opUpload")); }
QString AppL10n::fmtBold() const { return text(QStringLiteral("fmtBold")); }
QString AppL10n::transcribing() const { return text(QStringLiteral("transcribing")); }
QString AppL10n::voiceEmpty() const { return text(QStringLiteral("voiceEmpty")); }
QString AppL10n::opDownload() const { return text(QStringLiteral("opDownload")); }
QString AppL10n::syncNoTasks() const { return text(QStringLiteral("syncNoTasks")); }
QString AppL10n::editNote() const { return text(QStringLiteral("editNote")); }
QString AppL10n::fmtItalic() const { return text(QStringLiteral("fmtItalic")); }
QString AppL10n::fmtStrike() const { return text(QStringLiteral("fmtStrike")); }
QString AppL10n::voiceFailed() const { return text(QStringLiteral("voiceFailed")); }
QString AppL10n::voiceNeedsTools() const { return text(QStringLiteral("voiceNeedsTools")); }
QString AppL10n::folderName() const { return text(QStringLiteral("folderName")); }
QString AppL10n::voiceNoAccess() const { return text(QStringLiteral("voiceNoAccess")); }
QString AppL10n::voiceStopAndTranscribe() const { return text(QStringLiteral("voiceStopAndTranscribe")); }
QString AppL10n::voiceRecording() const { return text(QStringLiteral("voiceRecording")); }
QString AppL10n::renameFolder() const { return text(QStringLiteral("renameFolder")); }
QString AppL10n::profileCheckUpdates() const { return text(QStringLiteral("profileCheckUpdates")); }
QString AppL10n::updateInstall() const { return text(QStringLiteral("updateInstall")); }
QString AppL10n::voiceRecord() const { return text(QStringLiteral("voiceRecord")); }
QString AppL10n::updateFailed() const { return text(QStringLiteral("updateFailed")); }
QString AppL10n::rootFolder() const { return text(QStringLiteral("rootFolder")); }
QString AppL10n::createFolder() const { return text(QStringLiteral("createFolder")); }
QString AppL10n::openInEdit() const { return text(QStringLiteral("openInEdit")); }
QString AppL10n::updateVerifying() const { return text(QStringLiteral("updateVerifying")); }
QString AppL10n::updateProgress() const { return text(QStringLiteral("updateProgress")); }
QString AppL10n::tabNotes() const { return text(QStringLiteral("tabNotes")); }
QString AppL10n::tabProfile() const { return text(QStringLiteral("tabProfile")); }
QString AppL10n::tabHistory() const { return text(QStringLiteral("tabHistory")); }
QString AppL10n::cloudYandex() const { return text(QStringLiteral("cloudYandex")); }
QString AppL10n::updateAvailable(const QString &version) const { return text(QStringLiteral("updateAvailable"), {version}); }
QString AppL10n::rescan() const { return text(QStringLiteral("rescan")); }
QString AppL10n::cloudGoogle() const { return text(QStringLiteral("cloudGoogle")); }
QString AppL10n::updateUpToDate() const { return text(QStringLiteral("updateUpToDate")); }
QString AppL10n::updateChecking() const { return text(QStringLiteral("updateChecking")); }
QString AppL10n::fmtCode() const { return text(QStringLiteral("fmtCode")); }
QString AppL10n::fmtHeading() const { return text(QStringLiteral("fmtHeading")); }
QString AppL10n::fmtList() const { return text(QStringLiteral("fmtList")); }
QString AppL10n::drawSave() const { return text(QStringLiteral("drawSave")); }
QString AppL10n::fmtCheck() const { return text(QStringLiteral("fmtCheck")); }
QString AppL10n::drawPen() const { return text(QStringLiteral("drawPen")); }
QString AppL10n::fmtQuote() const { return text(QStringLiteral("fmtQuote")); }
QString AppL10n::fmtLink() const { return text(QStringLiteral("fmtLink")); }
QString AppL10n::importMd() const { return text(QStringLiteral("importMd")); }
QString AppL10n::importedCount(const QString &count) const { return text(QStringLiteral("importedCount"), {count}); }
QString AppL10n::storageTitle() const { return text(QStringLiteral("storageTitle")); }
QString AppL10n::storageSummary(const QString &files, const QString &megabytes) const { return text(QStringLiteral("storageSummary"), {files, megabytes}); }
QString AppL10n::drawEraser() const { return text(QStringLiteral("drawEraser")); }
QString AppL10n::drawTitle() const { return text(QStringLiteral("drawTitle")); }
QString AppL10n::storageRecalc() const { return text(QStringLiteral("storageRecalc")); }
QString AppL10n::conflictUseRemote() const { return text(QStringLiteral("conflictUseRemote")); }
QString AppL10n::moveFolderTo() const { return text(QStringLiteral("moveFolderTo")); }
QString AppL10n::moveFolder() const { return text(QStringLiteral("moveFolder")); }
QString AppL10n::trashEmpty() const { return text(QStringLiteral("trashEmpty")); }
QString AppL10n::cancel() const { return text(QStringLiteral("cancel")); }
QString AppL10n::drawUndo() const { return text(QStringLiteral("drawUndo")); }
QString AppL10n::disconnect() const { return text(QStringLiteral("disconnect")); }
QString AppL10n::actFolderDelete() const { return text(QStringLiteral("actFolderDelete")); }
QString AppL10n::whisperMissingBody() const { return text(QStringLiteral("whisperMissingBody")); }
QString AppL10n::neverSynced() const { return text(QStringLiteral("neverSynced")); }
QString AppL10n::agreementTitle() const { return text(QStringLiteral("agreementTitle")); }
QString AppL10n::whisperMissingTitle() const { return text(QStringLiteral("whisperMissingTitle")); }
QString AppL10n::agreementAccept() const { return text(QStringLiteral("agreementAccept")); }
QString AppL10n::syncOff() const { return text(QStringLiteral("syncOff")); }
QString AppL10n::syncInterval() const { return text(QStringLiteral("syncInterval")); }
QString AppL10n::transcribeFailed() const { return text(QStringLiteral("transcribeFailed")); }
QString AppL10n::showDiff() const { return text(QStringLiteral("showDiff")); }
QString AppL10n::shareMd() const { return text(QStringLiteral("shareMd")); }
// "delete" is a C++ keyword, so the accessor carries a trailing underscore while its key stays
// "delete".
QString AppL10n::delete_() const { return text(QStringLiteral("delete")); }

// Five arguments, which fill %1 to %5 in the order listed for this key.
QString AppL10n::syncMassDelete(const QString &cloud, const QString &deletions, const QString &known,
                               const QString &inLibrary, const QString &inCloud) const
{
    return text(QStringLiteral("syncMassDelete"), {cloud, deletions, known, inLibrary, inCloud});
}
QString AppL10n::savedAsNewNote() const { return text(QStringLiteral("savedAsNewNote")); }
QString AppL10n::versions() const { return text(QStringLiteral("versions")); }
QString AppL10n::versionsEmpty() const { return text(QStringLiteral("versionsEmpty")); }
QString AppL10n::versionRestore() const { return text(QStringLiteral("versionRestore")); }
QString AppL10n::versionRestoreConfirm() const { return text(QStringLiteral("versionRestoreConfirm")); }
QString AppL10n::versionRestored() const { return text(QStringLiteral("versionRestored")); }
QString AppL10n::versionCurrent() const { return text(QStringLiteral("versionCurrent")); }
QString AppL10n::versionThis() const { return text(QStringLiteral("versionThis")); }
QString AppL10n::versionUnlockToRestore() const { return text(QStringLiteral("versionUnlockToRestore")); }
QString AppL10n::versionRestoreFromTrash() const { return text(QStringLiteral("versionRestoreFromTrash")); }
QString AppL10n::cloudSignInRefused(const QString &service) const { return text(QStringLiteral("cloudSignInRefused"), {service}); }
QString AppL10n::noteUnreadable(const QString &error) const { return text(QStringLiteral("noteUnreadable"), {error}); }
QString AppL10n::unsavedTitle() const { return text(QStringLiteral("unsavedTitle")); }
QString AppL10n::unsavedIntro() const { return text(QStringLiteral("unsavedIntro")); }
QString AppL10n::unsavedChangedOnDisk() const { return text(QStringLiteral("unsavedChangedOnDisk")); }
QString AppL10n::unsavedNoteGone() const { return text(QStringLiteral("unsavedNoteGone")); }
QString AppL10n::unsavedRestore() const { return text(QStringLiteral("unsavedRestore")); }
QString AppL10n::unsavedDiscard() const { return text(QStringLiteral("unsavedDiscard")); }
QString AppL10n::unsavedRestored() const { return text(QStringLiteral("unsavedRestored")); }

// A history action as the history and the versions lists name it; an unknown one as stored.
QString AppL10n::historyAction(const QString &action) const
{
    // Pairs a stored action name with the member function giving its label. The lock and unlock
    // actions reuse the general lock and unlock texts instead of act… keys.
    static const std::pair<const char *, QString (AppL10n::*)() const> kLabels[] = {
        {"open", &AppL10n::actOpen},
        {"create", &AppL10n::actCreate},
        {"edit", &AppL10n::actEdit},
        {"trash", &AppL10n::actTrash},
        {"restore", &AppL10n::actRestore},
        {"destroy", &AppL10n::actDestroy},
        {"move", &AppL10n::actMove},
        {"import", &AppL10n::actImport},
        {"check", &AppL10n::actCheck},
        {"uncheck", &AppL10n::actUncheck},
        {"lock", &AppL10n::lock},
        {"unlock", &AppL10n::unlock},
        {"folder_create", &AppL10n::actFolderCreate},
        {"folder_rename", &AppL10n::actFolderRename},
        {"folder_move", &AppL10n::actFolderMove},
        {"folder_delete", &AppL10n::actFolderDelete},
    };
    // A linear scan over the short table. Matching is exact and case-sensitive, so "Edit" finds
    // nothing.
    for (const auto &[name, label] : kLabels)
        if (action == QLatin1String(name))
            return (this->*label)();
    return action;
}


} // namespace quillon
