// The message catalogue: every language complete against English with the same placeholders,
// the English texts as the screens expect them, locale resolution, and what install() does
// to the application (right-to-left for Arabic, Qt's own dialog texts).
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include "l10n/app_localizations.h"
#include "util/errors.h"

using quillon::AppL10n;

namespace {

// The placeholders a text holds, sorted: "%1 %2".
std::string placeholders(const QString &text)
{
    // Only %1 to %9 are matched, so "%10" counts as %1. Sorting makes order irrelevant and
    // duplicates stay: "%2 then %1 and %1" gives "%1 %1 %2".
    QStringList found;
    static const QRegularExpression re(QStringLiteral("%[1-9]"));
    for (auto it = re.globalMatch(text); it.hasNext();)
        found << it.next().captured();
    found.sort();
    return found.join(u' ').toStdString();
}

// Leaves the process with the English catalogue whatever a test installed.
class InstallTest : public ::testing::Test {
protected:
    // install changes process-wide state, such as the current catalogue, the layout direction and
    // the default locale, which every later test in this process would otherwise see.
    void TearDown() override { AppL10n::install(QStringLiteral("en")); }
};

} // namespace

TEST(AppL10nCatalogue, KeysAreUniqueAndEnglishMatchesTheirArguments)
{
    const auto &keys = AppL10n::keys();
    // An exact count, so adding or removing a key means changing this number.
    EXPECT_EQ(keys.size(), 178);
    QSet<QString> ids;
    const AppL10n &en = AppL10n::load(QStringLiteral("en"));
    for (const auto &key : keys) {
        EXPECT_FALSE(ids.contains(key.id)) << key.id.toStdString();
        ids.insert(key.id);
        const auto text = en.find(key.id);
        ASSERT_TRUE(text.has_value()) << "en lacks " << key.id.toStdString();
        QStringList expected;
        // "%%1".arg(i) leaves one percent sign before the number: for a key with two arguments the
        // expected string is "%1 %2".
        for (int i = 1; i <= key.arguments.size(); ++i)
            expected << QStringLiteral("%%1").arg(i);
        EXPECT_EQ(placeholders(*text), expected.join(u' ').toStdString()) << key.id.toStdString();
    }
}

TEST(AppL10nCatalogue, EveryLanguageHasEveryKeyWithTheEnglishPlaceholders)
{
    const AppL10n &en = AppL10n::load(QStringLiteral("en"));
    for (const QString &language : AppL10n::supportedLanguages()) {
        SCOPED_TRACE(language.toStdString());
        const AppL10n &catalogue = AppL10n::load(language);
        // A catalogue answers the code it was loaded under.
        EXPECT_EQ(catalogue.language(), language);
        for (const auto &key : AppL10n::keys()) {
            const auto text = catalogue.find(key.id);
            if (!text) {
                ADD_FAILURE() << language.toStdString() << " lacks " << key.id.toStdString();
                continue;
            }
            // A text made only of spaces counts as missing.
            EXPECT_FALSE(text->trimmed().isEmpty()) << key.id.toStdString();
            // The same placeholders as English, in any order, so a translation may move arguments
            // around in its sentence.
            EXPECT_EQ(placeholders(*text), placeholders(*en.find(key.id))) << key.id.toStdString();
        }
        // The application's title is the same in every language.
        EXPECT_EQ(catalogue.appTitle(), QStringLiteral("Quillon"));
    }
}

TEST(AppL10nCatalogue, EnglishTextsAndArguments)
{
    const AppL10n &en = AppL10n::load(QStringLiteral("en"));
    // Each pair holds what the catalogue produced and the text the screens expect; the last row
    // shows an unknown id coming back as the id itself.
    const std::pair<QString, QString> cases[] = {
        {en.confirmMoveTo(QStringLiteral("Work")), QStringLiteral("Move to “Work”?")},
        {en.storageSummary(QStringLiteral("12"), QStringLiteral("3.4")), QStringLiteral("12 files · 3.4 MB")},
        {en.storageFreed(QStringLiteral("7")), QStringLiteral("Freed: 7 MB")},
        {en.everyNMinutes(QStringLiteral("15")), QStringLiteral("Every 15 min")},
        {en.whatsNewTitle(), QStringLiteral("What's new")},
        {en.whisperDownloadingModel(), QStringLiteral("Downloading the model…")},
        {en.whisperMissingBody(),
         QStringLiteral("Transcription runs on this computer, with no internet and no keys. The program "
                        "and the model — about 550 MB — are downloaded once.")},
        {en.delete_(), QStringLiteral("Delete")},
        {en.syncMassDelete(QStringLiteral("local-folder"), QStringLiteral("25"), QStringLiteral("30"),
                           QStringLiteral("25"), QStringLiteral("0")),
         QStringLiteral("Sync with local-folder stopped before deleting anything: it would delete 25 of 30 synchronised "
                        "notes (25 moved to the library's trash, 0 deleted in the cloud). If the cloud folder is "
                        "complete and these deletions are wanted, confirm them.")},
        {en.savedAsNewNote(), QStringLiteral("The note was removed meanwhile; your text is saved as a new note")},
        // Arguments are put in place in one pass: one that holds a placeholder stays literal.
        {en.confirmMoveTo(QStringLiteral("%1 and 100%")), QStringLiteral("Move to “%1 and 100%”?")},
        {en.storageSummary(QStringLiteral("%2"), QStringLiteral("%1")), QStringLiteral("%2 files · %1 MB")},
        {en.text(QStringLiteral("lastSync"), {QStringLiteral("today")}), QStringLiteral("Last sync: today")},
        {en.text(QStringLiteral("noSuchKey")), QStringLiteral("noSuchKey")},
    };
    // All rows are checked, so one mismatch does not hide the others.
    for (const auto &[actual, expected] : cases)
        EXPECT_EQ(actual, expected);
}

TEST(AppL10nCatalogue, OtherLanguagesReadTheirOwnTexts)
{
    // The Yandex service takes the local name in Russian and the Latin one in Chinese.
    const std::tuple<QString, QString, QString> cases[] = {
        {QStringLiteral("ru"), AppL10n::load(QStringLiteral("ru")).tabNotes(), QStringLiteral("Заметки")},
        {QStringLiteral("de"), AppL10n::load(QStringLiteral("de")).tabTrash(), QStringLiteral("Papierkorb")},
        {QStringLiteral("ru"), AppL10n::load(QStringLiteral("ru")).cloudYandex(), QStringLiteral("Яндекс.Диск")},
        {QStringLiteral("zh"), AppL10n::load(QStringLiteral("zh")).cloudYandex(), QStringLiteral("Yandex.Disk")},
        {QStringLiteral("de"), AppL10n::load(QStringLiteral("de")).savedAsNewNote(),
         QStringLiteral("Die Notiz wurde inzwischen entfernt; Ihr Text ist als neue Notiz gespeichert")},
    };
    for (const auto &[language, actual, expected] : cases)
        EXPECT_EQ(actual, expected) << language.toStdString();
}

TEST(AppL10nLocale, ResolvesLanguageCodeOnly)
{
    struct Case {
        const char *locale;
        const char *code;     // language code after mapping
        const char *resolved; // catalogue chosen when it is the only preference
    };
    // Region, script, encoding and modifier are dropped and case is folded ("AR" gives "ar", "C"
    // gives "c"). The old codes iw, in and mo map to he, id and ro. Any code without a catalogue
    // resolves to English.
    const Case cases[] = {
        {"ru_RU", "ru", "ru"},       {"ru", "ru", "ru"},           {"ru_RU.UTF-8", "ru", "ru"},
        {"pt_BR", "pt", "pt"},       {"pt-BR", "pt", "pt"},        {"zh_Hant_TW", "zh", "zh"},
        {"zh-Hans-CN", "zh", "zh"},  {"ar_EG", "ar", "ar"},        {"AR", "ar", "ar"},
        {"de_CH@euro", "de", "de"},  {"hi_IN", "hi", "hi"},        {"ja", "ja", "ja"},
        {"es_MX", "es", "es"},       {"fr_CA", "fr", "fr"},        {"en_GB", "en", "en"},
        {"iw", "he", "en"},          {"iw_IL", "he", "en"},        {"in", "id", "en"},
        {"mo", "ro", "en"},          {"xx", "xx", "en"},           {"C", "c", "en"},
        {"", "", "en"},
    };
    for (const Case &c : cases) {
        const QString locale = QString::fromUtf8(c.locale);
        EXPECT_EQ(AppL10n::languageCode(locale), QString::fromUtf8(c.code)) << c.locale;
        // isSupported holds exactly when the code is its own resolution; "en_GB" counts as
        // supported because "en" has a catalogue.
        EXPECT_EQ(AppL10n::isSupported(locale), qstrcmp(c.code, c.resolved) == 0) << c.locale;
        EXPECT_EQ(AppL10n::resolve({locale}), QString::fromUtf8(c.resolved)) << c.locale;
    }
    // The first supported preference wins; unsupported ones before it are passed over.
    EXPECT_EQ(AppL10n::resolve({QStringLiteral("he-IL"), QStringLiteral("fr-FR"), QStringLiteral("de")}),
              QStringLiteral("fr"));
    // The ten supported codes, answered in sorted order.
    EXPECT_EQ(AppL10n::supportedLanguages(),
              QStringList({"ar", "de", "en", "es", "fr", "hi", "ja", "pt", "ru", "zh"}));
}

TEST(AppL10nLocale, UnsupportedLocaleIsAnErrorNamingIt)
{
    // load does not fall back to English: it throws quillon::Error naming the locale as passed,
    // not the mapped "he". An exception of another type ends the test as a failure.
    try {
        AppL10n::load(QStringLiteral("iw_IL"));
        FAIL() << "loaded a catalogue for Hebrew";
    } catch (const quillon::Error &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("iw_IL"))) << e.message().toStdString();
    }
}

TEST(AppL10nLocale, OverrideChoosesTheLanguage)
{
    // The previous value is put back at the end, since preferredLanguage reads this variable and
    // main sets it for every test.
    const QByteArray saved = qgetenv("QUILLON_LANG");
    const std::pair<const char *, const char *> cases[] = {{"ja_JP", "ja"}, {"pt_BR", "pt"}, {"iw", "en"}, {"xx", "en"}};
    for (const auto &[value, expected] : cases) {
        qputenv("QUILLON_LANG", value);
        // An override is mapped like a locale and falls back to English when unsupported, as the
        // "iw" and "xx" rows show.
        EXPECT_EQ(AppL10n::preferredLanguage(), QString::fromUtf8(expected)) << value;
    }
    qputenv("QUILLON_LANG", saved);
}

TEST_F(InstallTest, ArabicLaysOutRightToLeft)
{
    // Created before install, to check that existing widgets follow the change too.
    QWidget before;
    const AppL10n &ar = AppL10n::install(QStringLiteral("ar"));
    EXPECT_EQ(&AppL10n::of(), &ar);
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
    QWidget after;
    // A widget created after install takes the direction at once.
    EXPECT_EQ(after.layoutDirection(), Qt::RightToLeft);
    // Existing widgets learn of the change through delivered events, so before is checked only
    // after they are processed.
    QApplication::processEvents();
    EXPECT_EQ(before.layoutDirection(), Qt::RightToLeft);
    // install also sets the default QLocale.
    EXPECT_EQ(QLocale().language(), QLocale::Arabic);
    // qtTrId() serves the same catalogue.
    EXPECT_EQ(qtTrId("tabNotes"), ar.tabNotes());

    // Switching back restores left-to-right for the application and for new widgets, and qtTrId
    // serves English again.
    AppL10n::install(QStringLiteral("en"));
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(QWidget().layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(qtTrId("tabNotes"), QStringLiteral("Notes"));
}

TEST_F(InstallTest, QtStandardDialogsFollowTheLanguage)
{
    const std::pair<const char *, const char *> cases[] = {
        {"de", "Abbrechen"}, {"ru", "Отмена"}, {"en", "Cancel"}};
    for (const auto &[language, cancel] : cases) {
        AppL10n::install(QString::fromUtf8(language));
        // Built after each install, so the buttons take their texts from the catalogue in force at
        // that moment.
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        // Any '&' mnemonic marker is removed before comparing, since a button text may carry one.
        EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove(u'&'), QString::fromUtf8(cancel))
            << language;
    }
}
