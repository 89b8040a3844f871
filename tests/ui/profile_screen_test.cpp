// The profile screen over a launched application state: every row acts on the state (swatch →
// theme seed, slider → whole days of the threshold, period → the engine's timer, switch → open
// in edit), the folder target is chosen, asked about and dropped, the storage figures arrive,
// the version waits for the package information, the media cache row follows the targets, and
// the sync, trash and licences rows open their pages. Renders in both appearances, at two
// sizes and in Arabic (written to QUILLON_SHOTS_DIR when set).
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrlQuery>

#include <atomic>

#include <gtest/gtest.h>

#include "data/app_db.h"
#include "fakes/fake_google_server.h"
#include "fakes/scripted_browser.h"
#include "l10n/app_localizations.h"
#include "screens/licenses_screen.h"
#include "screens/profile_screen.h"
#include "screens/sync_screen.h"
#include "screens/trash_screen.h"
#include "screens/update_screen.h"
#include "data/library_worker.h"
#include "state/app_state.h"
#include "state/cloud_accounts.h"
#include "state/preferences.h"
#include "support/temp_home.h"
#include "sync/sync_manager.h"
#include "theme/material_theme.h"
#include "widgets/conflict_dialog.h"
#include "widgets/navigation_stack.h"
#include "widgets/snackbar.h"

using namespace quillon;

namespace {

QImage render(QWidget &w, const QString &name)
{
    QTest::qWait(30);
    const QImage img = w.grab().toImage();
    const QString dir = qEnvironmentVariable("QUILLON_SHOTS_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        img.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    return img;
}

class ProfileScreenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        state = new AppState;
        test::run(state->bootstrap());
    }
    static void TearDownTestSuite()
    {
        delete state;
        state = nullptr;
    }
    void SetUp() override
    {
        ASSERT_FALSE(state->bootError()) << state->bootError()->toStdString();
        if (!state->syncFolder().isEmpty())
            state->disconnectSyncFolder();
    }

    // The screen as the shell shows it: the root of a navigation stack.
    ProfileScreen *open()
    {
        stack = std::make_unique<NavigationStack>(new ProfileScreen(*state));
        stack->resize(800, 700);
        stack->show();
        auto *screen = static_cast<ProfileScreen *>(stack->root());
        if (!screen->storage()) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return screen->storage().has_value(); }, 10000))
                << "no storage figures: "
                << (Snackbar::current(screen) ? Snackbar::current(screen)->message().toStdString() : "no message");
        }
        return screen;
    }

    static inline AppState *state = nullptr;
    std::unique_ptr<NavigationStack> stack;
    QTemporaryDir dir;
};

TEST_F(ProfileScreenTest, RowsChangeTheSettingsThroughTheState)
{
    ProfileScreen *screen = open();

    // Swatches: the current one is the stored seed; a pick changes the seed.
    EXPECT_EQ(screen->swatches()->current(), state->themeSeedArgb());
    const uint32_t teal = ProfileScreen::kSwatches[2];
    QTest::mouseClick(screen->swatches(), Qt::LeftButton, {}, screen->swatches()->swatchRect(2).center());
    EXPECT_EQ(state->themeSeedArgb(), teal);
    EXPECT_EQ(screen->swatches()->current(), teal);
    EXPECT_EQ(state->prefs()->getInt(QStringLiteral("theme_seed")), int64_t(teal));

    // The slider stores whole days, about a week a step.
    struct Step {
        int step, days;
    };
    for (const Step &s : {Step{0, 7}, Step{1, 14}, Step{2, 21}, Step{8, 63}, Step{51, 365}}) {
        screen->thresholdSlider()->setValue(s.step);
        EXPECT_EQ(state->mediaThresholdDays(), s.days) << s.step;
        EXPECT_EQ(state->prefs()->getInt(QStringLiteral("media_threshold_days")), s.days);
        EXPECT_EQ(ProfileScreen::stepForThreshold(s.days), s.step);
    }
    EXPECT_EQ(ProfileScreen::stepForThreshold(60), 8) << "the default sits on the nearest step";
    state->setMediaThresholdDays(60);
    EXPECT_EQ(screen->thresholdSlider()->value(), 8);
    EXPECT_EQ(screen->findChild<QLabel *>(QStringLiteral("thresholdValue"))->text(), QStringLiteral("60"));

    // The period: off stops the timer, 15 restarts it with 15 minutes.
    QComboBox *box = screen->intervalBox();
    ASSERT_EQ(box->count(), 5);
    EXPECT_EQ(box->itemText(0), QStringLiteral("Off"));
    EXPECT_EQ(box->itemText(2), QStringLiteral("Every 15 min"));
    EXPECT_EQ(box->currentData().toInt(), 30);
    box->setCurrentIndex(0);
    Q_EMIT box->activated(0);
    EXPECT_EQ(state->syncIntervalMinutes(), 0);
    EXPECT_FALSE(state->sync().timerActive());
    box->setCurrentIndex(2);
    Q_EMIT box->activated(2);
    EXPECT_TRUE(state->sync().timerActive());
    EXPECT_EQ(state->sync().interval(), std::chrono::minutes(15));
    // A value set elsewhere shows too.
    state->setSyncIntervalMinutes(60);
    EXPECT_EQ(box->currentData().toInt(), 60);

    // The switch, and the row around it.
    const bool before = state->openInEdit();
    EXPECT_EQ(screen->openInEditSwitch()->isChecked(), before);
    QTest::mouseClick(screen->openInEditSwitch(), Qt::LeftButton);
    EXPECT_EQ(state->openInEdit(), !before);
    screen->row(QStringLiteral("openInEditRow"))->activate();
    EXPECT_EQ(state->openInEdit(), before);
    EXPECT_EQ(screen->openInEditSwitch()->isChecked(), before);

    state->setThemeSeed(AppState::kDefaultThemeSeed);
    state->setSyncIntervalMinutes(30);
}

TEST_F(ProfileScreenTest, VersionStorageAndLastSync)
{
    // The worker is held busy so the figures cannot arrive before they are looked at.
    std::atomic<bool> release{false};
    auto holding = state->worker().run([&release](LibraryServices &) {
        while (!release)
            QThread::msleep(5);
    });
    auto *screen = new ProfileScreen(*state);
    EXPECT_EQ(screen->versionText(), QStringLiteral("…")) << "until the package information is read";
    EXPECT_EQ(screen->storageText(), QStringLiteral("…"));
    release = true;
    test::run(std::move(holding));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->storage().has_value() && screen->versionText() != QStringLiteral("…"); }, 10000));
    EXPECT_TRUE(screen->versionText().contains(QStringLiteral("+"))) << screen->versionText().toStdString();
    EXPECT_TRUE(screen->versionText().contains(QStringLiteral(" (prod, "))) << screen->versionText().toStdString();
    EXPECT_TRUE(screen->row(QStringLiteral("versionRow"))->title().endsWith(screen->versionText()));
    EXPECT_GT(screen->storage()->first, 0);
    EXPECT_TRUE(screen->storageText().contains(QStringLiteral(" files · "))) << screen->storageText().toStdString();

    EXPECT_EQ(ProfileScreen::formatTs(std::nullopt, QStringLiteral("Never")), QStringLiteral("Never"));
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6), Qt::LocalTime);
    EXPECT_EQ(ProfileScreen::formatTs(when.toMSecsSinceEpoch(), {}), QStringLiteral("2026-03-04 05:06"));
    test::run(state->manualSync());
    EXPECT_EQ(screen->row(QStringLiteral("syncNowRow"))->subtitle(),
              QStringLiteral("Last sync: ") + ProfileScreen::formatTs(state->lastSyncAt(), {}));
    delete screen;
}

TEST_F(ProfileScreenTest, TheFolderTargetIsChosenMergedAndDropped)
{
    ProfileScreen *screen = open();
    CloudCard *card = screen->card(QStringLiteral("local-folder"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->name(), QStringLiteral("Folder on this computer"));
    EXPECT_EQ(card->statusText(), QStringLiteral("\u2014"));
    EXPECT_EQ(card->detailText(), QStringLiteral("A Nextcloud, Syncthing or network-drive folder"));
    EXPECT_FALSE(screen->row(QStringLiteral("clearCacheRow"))->isEnabled()) << "no target holds a file";

    // Cancelled dialog: nothing happens.
    screen->setFolderChooser([]() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
    test::run(screen->handleFolder());
    EXPECT_TRUE(state->syncFolder().isEmpty());

    // A refused folder (inside the library) says why and stores nothing.
    const QString inside = state->libraryRoot() + QStringLiteral("/Inside");
    QDir().mkpath(inside);
    screen->setFolderChooser([inside]() -> QCoro::Task<std::optional<QString>> { co_return inside; });
    test::run(screen->handleFolder());
    EXPECT_TRUE(state->syncFolder().isEmpty());
    ASSERT_NE(Snackbar::current(screen), nullptr);

    // Chosen, merge declined: connected, nothing synced.
    const QString folder = dir.path() + QStringLiteral("/Nextcloud/Notes");
    QDir().mkpath(folder);
    int asked = 0;
    screen->setFolderChooser([folder]() -> QCoro::Task<std::optional<QString>> { co_return folder; });
    screen->setMergeAsker([&asked]() -> QCoro::Task<bool> {
        ++asked;
        co_return false;
    });
    const auto lastSync = state->lastSyncAt();
    test::run(screen->handleFolder());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(state->syncFolder(), folder);
    EXPECT_EQ(state->lastSyncAt(), lastSync) << "declining the merge leaves it unsynced";
    EXPECT_EQ(card->statusText(), QStringLiteral("OK"));
    EXPECT_EQ(card->detailText(), QDir::toNativeSeparators(folder));
    EXPECT_EQ(card->button()->text(), QStringLiteral("Disconnect"));
    EXPECT_TRUE(screen->row(QStringLiteral("clearCacheRow"))->isEnabled());

    // The folder goes away (an unmounted drive): the card says so.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    state->notifyListeners();
    EXPECT_EQ(card->statusText(), QStringLiteral("Folder not found"));
    EXPECT_FALSE(screen->row(QStringLiteral("clearCacheRow"))->isEnabled());
    QDir().mkpath(folder);

    // Disconnect, then connect again and accept the merge: the library goes to the folder.
    test::run(screen->handleFolder());
    EXPECT_TRUE(state->syncFolder().isEmpty());
    EXPECT_EQ(card->statusText(), QStringLiteral("\u2014"));
    test::run(state->createNote(std::nullopt));
    screen->setMergeAsker([]() -> QCoro::Task<bool> { co_return true; });
    test::run(screen->handleFolder());
    EXPECT_FALSE(QDir(folder).entryList({QStringLiteral("*.md")}, QDir::Files).isEmpty());
    EXPECT_TRUE(state->lastSyncAt().has_value());
    state->disconnectSyncFolder();
}

TEST_F(ProfileScreenTest, RowsOpenTheSyncTrashUpdateAndLicencePages)
{
    // The update screen checks at once; nothing listens on this port, so the check fails fast.
    qputenv("QUILLON_UPDATE_SITE_URL", "http://127.0.0.1:9");
    ProfileScreen *screen = open();
    struct Case {
        const char *row;
        std::function<bool(QWidget *)> isPage;
    };
    const Case cases[] = {
        {"syncScreenRow", [](QWidget *w) { return qobject_cast<SyncScreen *>(w) != nullptr; }},
        {"trashRow", [](QWidget *w) { return qobject_cast<TrashScreen *>(w) != nullptr; }},
        {"updateRow", [](QWidget *w) { return qobject_cast<UpdateScreen *>(w) != nullptr; }},
        {"licensesRow", [](QWidget *w) { return qobject_cast<LicensesScreen *>(w) != nullptr; }},
    };
    for (const Case &c : cases) {
        SettingRow *row = screen->row(QString::fromLatin1(c.row));
        ASSERT_NE(row, nullptr) << c.row;
        QTest::mouseClick(row, Qt::LeftButton);
        EXPECT_EQ(stack->depth(), 2) << c.row;
        EXPECT_TRUE(c.isPage(stack->top())) << c.row;
        stack->pop();
    }
    qunsetenv("QUILLON_UPDATE_SITE_URL");
    EXPECT_GE(LicensesScreen::libraries().size(), 8u);
}

TEST_F(ProfileScreenTest, RescanAndSyncReportThroughTransientMessages)
{
    ProfileScreen *screen = open();
    test::run(screen->rescan());
    Snackbar *bar = Snackbar::current(screen);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->findChild<QLabel *>()->text().contains(QStringLiteral("Rescan")));
}

class ProfileLook : public ::testing::TestWithParam<ColorScheme::Brightness> {};

TEST_P(ProfileLook, LightDarkSizesAndArabic)
{
    const bool dark = GetParam() == ColorScheme::Brightness::dark;
    MaterialTheme theme(0xFF4C7DF0);
    theme.setBrightness(GetParam());
    theme.finishAnimation();
    AppState state;
    test::run(state.bootstrap());
    for (const char *code : dark ? std::vector<const char *>{"en"} : std::vector<const char *>{"en", "ar", "de"}) {
        AppL10n::install(QString::fromLatin1(code));
        for (QSize size : {QSize(1280, 800), QSize(800, 700)}) {
            NavigationStack stack(new ProfileScreen(state));
            stack.resize(size);
            stack.show();
            auto *screen = static_cast<ProfileScreen *>(stack.root());
            ASSERT_TRUE(QTest::qWaitFor([&] { return screen->storage().has_value(); }, 10000));
            QTest::qWait(20);
            const QImage top = render(stack, QStringLiteral("profile-%1-%2x%3-%4")
                                                 .arg(QLatin1String(code))
                                                 .arg(size.width())
                                                 .arg(size.height())
                                                 .arg(dark ? "dark" : "light"));
            EXPECT_EQ(top.pixelColor(size.width() / 2, 8), MaterialTheme::scheme().surface);
            // Every row fits the width: nothing is cut at the sides.
            for (SettingRow *row : screen->findChildren<SettingRow *>())
                EXPECT_LE(row->mapTo(screen, QPoint(row->width(), 0)).x(), size.width()) << row->title().toStdString();
            screen->scrollArea()->verticalScrollBar()->setValue(screen->scrollArea()->verticalScrollBar()->maximum());
            render(stack, QStringLiteral("profile-%1-%2x%3-%4-end")
                              .arg(QLatin1String(code))
                              .arg(size.width())
                              .arg(size.height())
                              .arg(dark ? "dark" : "light"));
        }
    }
    AppL10n::install(QStringLiteral("en"));
}

// Long labels of some languages at the small window size: the conflict buttons keep their
// whole text.
TEST(LongLabels, ConflictButtonsFitAt800)
{
    MaterialTheme theme(0xFF4C7DF0);
    for (const char *code : {"ar", "fr", "de", "es", "pt"}) {
        AppL10n::install(QString::fromLatin1(code));
        QWidget window;
        window.resize(800, 700);
        window.show();
        ConflictDialog dialog(QStringLiteral("Trips/Packing list.md"), 1765790000000, 1765793600000,
                              QStringLiteral("a\nb"), QStringLiteral("a\nc"), &window);
        dialog.show();
        QTest::qWait(20);
        render(dialog, QStringLiteral("conflict-%1").arg(QLatin1String(code)));
        // The dialog may grow past a small window (it is a window of its own); its buttons
        // never cut their text.
        for (QPushButton *b : {dialog.localButton(), dialog.remoteButton()}) {
            const QFontMetrics fm(b->font());
            EXPECT_GE(b->width(), fm.horizontalAdvance(b->text())) << code << " " << b->text().toStdString();
        }
    }
    AppL10n::install(QStringLiteral("en"));
}

INSTANTIATE_TEST_SUITE_P(Appearances, ProfileLook,
                         ::testing::Values(ColorScheme::Brightness::light, ColorScheme::Brightness::dark),
                         [](const auto &info) {
                             return std::string(info.param == ColorScheme::Brightness::dark ? "dark" : "light");
                         });

} // namespace

// The Google Drive card runs the state's sign-in: without a client id it stops with the reason
// shown, stores nothing and asks no merge. (The Yandex Disk card's sign-in runs a web view: its
// test is in yandex_auth_screen_web_test.)
TEST_F(ProfileScreenTest, CloudCardsConnectThroughTheStateAndShowWhyNot)
{
    ProfileScreen *screen = open();
    EXPECT_TRUE(screen->card(QStringLiteral("yandex-disk"))->button()->isEnabled());
    EXPECT_TRUE(screen->card(QStringLiteral("google-drive"))->button()->isEnabled());
    int asked = 0;
    screen->setMergeAsker([&asked]() -> QCoro::Task<bool> {
        ++asked;
        co_return false;
    });
    test::run(screen->handleGoogle());
    EXPECT_FALSE(state->googleConnected());
    EXPECT_EQ(asked, 0);
    ASSERT_NE(Snackbar::current(screen), nullptr);
    EXPECT_TRUE(Snackbar::current(screen)->message().contains(QStringLiteral("not configured")))
        << Snackbar::current(screen)->message().toStdString();
    EXPECT_TRUE(screen->card(QStringLiteral("google-drive"))->button()->isEnabled());
}

// The Google Drive card against the fake Google service, on an application state of its own.
// While the sign-in waits for the browser the card offers Cancel (its button, or Escape): the
// wait ends at once, quietly, the listener is closed and nothing is kept. A sign-in the service
// refuses says so in words, with the service's answer as detail, and keeps nothing either; a
// sign-in after all that works, and a sign-in revoked later reads the same from "Sync now".
TEST(GoogleCardSignIn, CancelledRefusedThenConnected)
{
    QTemporaryDir dir;
    test::FakeGoogleServer google;
    ASSERT_TRUE(google.start());
    google.exportSettings();
    const QString service = QStringLiteral("quillon-test-") + QFileInfo(dir.path()).fileName();
    qputenv("QUILLON_KEYCHAIN_SERVICE", service.toUtf8());
    qputenv("QUILLON_PREFS_FILE", (dir.path() + QStringLiteral("/prefs.ini")).toUtf8());
    auto stored = [&service] {
        CredentialStore store(nullptr, service);
        return test::run(store.read(QStringLiteral("gdrive_access")));
    };

    AppDb db(dir.path() + QStringLiteral("/lib"));
    AppState state(db);
    test::ScriptedBrowser browser;
    QList<QUrl> opened;
    bool follow = false; // false: a user who leaves the browser tab alone
    state.setBrowserOpener([&](const QUrl &url) {
        opened << url;
        return follow ? browser.open(url) : true;
    });
    test::run(state.bootstrap());
    ASSERT_FALSE(state.bootError()) << state.bootError()->toStdString();

    NavigationStack stack(new ProfileScreen(state));
    stack.resize(800, 700);
    stack.show();
    stack.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&stack));
    auto *profile = static_cast<ProfileScreen *>(stack.root());
    int asked = 0;
    profile->setMergeAsker([&asked]() -> QCoro::Task<bool> {
        ++asked;
        co_return false;
    });
    CloudCard *card = profile->card(QStringLiteral("google-drive"));
    QPushButton *button = card->button();
    auto listenerRefuses = [](const QUrl &authUrl) {
        const QUrl redirect(QUrlQuery(authUrl).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, quint16(redirect.port()));
        return !probe.waitForConnected(2000) && probe.error() == QAbstractSocket::ConnectionRefusedError;
    };

    struct Cancel {
        const char *how;
        std::function<void()> press;
    };
    const Cancel cancels[] = {
        {"the card's Cancel button", [&] { button->click(); }},
        {"Escape", [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }},
    };
    for (const Cancel &c : cancels) {
        SCOPED_TRACE(c.how);
        const qsizetype before = opened.size();
        button->click();
        button->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return opened.size() == before + 1; }, 5000))
            << (Snackbar::current(profile) ? Snackbar::current(profile)->message().toStdString() : "no message")
            << " button: " << button->text().toStdString() << (button->isEnabled() ? " enabled" : " disabled");
        EXPECT_EQ(button->text(), QStringLiteral("Cancel"));
        EXPECT_TRUE(button->isEnabled());
        render(stack, QStringLiteral("profile-google-signing-in"));
        c.press();
        ASSERT_TRUE(QTest::qWaitFor([&] { return button->text() == QStringLiteral("Connect"); }, 5000))
            << "still " << button->text().toStdString();
        EXPECT_TRUE(button->isEnabled());
        EXPECT_EQ(card->statusText(), QStringLiteral("\u2014"));
        EXPECT_EQ(Snackbar::current(profile), nullptr) << "a cancel is no error";
        EXPECT_FALSE(state.googleConnected());
        EXPECT_TRUE(listenerRefuses(opened.last()));
    }
    EXPECT_EQ(google.codeGrants(), 0);
    EXPECT_EQ(stored(), std::nullopt);

    // Signed in, but Drive refuses the tokens (they are dead on arrival): the reason in words,
    // the service's answer as detail, no token anywhere in it, and the tokens are not kept.
    follow = true;
    google.setTokenLifetime(0);
    button->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Snackbar::current(profile) != nullptr; }, 20000));
    const QString message = Snackbar::current(profile)->message();
    render(stack, QStringLiteral("profile-google-refused"));
    EXPECT_TRUE(message.startsWith(QStringLiteral("Google Drive refused the sign-in, or it has expired. Sign in again.\n")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral(": 401 "))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("ya29."))) << "no token is shown";
    EXPECT_FALSE(message.contains(QStringLiteral("1//fake-refresh"))) << "no token is shown";
    EXPECT_FALSE(state.googleConnected());
    EXPECT_EQ(google.codeGrants(), 1);
    test::run(state.cloudAccounts().flush());
    EXPECT_EQ(stored(), std::nullopt);
    // A spent rate limit is no verdict on the sign-in: its text stays as the service gave it.
    Snackbar::current(profile)->dismiss();
    google.setTokenLifetime(3599);
    google.setFaultFilter([](const test::FakeRequest &r) { return r.path.startsWith(QStringLiteral("/drive/")); });
    google.injectFault(test::Fault::Forbidden, 1);
    button->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Snackbar::current(profile) != nullptr; }, 20000));
    EXPECT_TRUE(Snackbar::current(profile)->message().startsWith(QStringLiteral("Drive list root: 403 ")))
        << Snackbar::current(profile)->message().toStdString();
    EXPECT_FALSE(state.googleConnected());
    test::run(state.cloudAccounts().flush());
    EXPECT_EQ(stored(), std::nullopt);

    // Cancelled after the browser came back, while Drive keeps the root folder's lookup
    // unanswered: the lookup ends at once too, quietly, and the tokens that came are not kept.
    Snackbar::current(profile)->dismiss();
    google.injectFault(test::Fault::Hang, 1);
    google.clearRequests();
    button->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const test::FakeRequest &r : google.requests())
                if (r.path.startsWith(QStringLiteral("/drive/")))
                    return true;
            return false;
        },
        20000));
    EXPECT_EQ(button->text(), QStringLiteral("Cancel"));
    button->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->text() == QStringLiteral("Connect"); }, 5000));
    EXPECT_EQ(Snackbar::current(profile), nullptr) << "a cancel is no error";
    EXPECT_FALSE(state.googleConnected());
    test::run(state.cloudAccounts().flush());
    EXPECT_EQ(stored(), std::nullopt);
    EXPECT_EQ(asked, 0);

    // And once more, with nothing in the way: connected, kept, and the merge is asked.
    button->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked == 1; }, 20000));
    EXPECT_TRUE(state.googleConnected());
    EXPECT_EQ(card->statusText(), QStringLiteral("OK"));
    test::run(state.cloudAccounts().flush());
    EXPECT_TRUE(stored().value_or(QString()).startsWith(QStringLiteral("ya29.")));

    // The sign-in revoked later (from the Google account's page): "Sync now" says so the same way.
    google.revokeAccessTokens();
    test::run(profile->syncNow());
    ASSERT_NE(Snackbar::current(profile), nullptr);
    EXPECT_TRUE(Snackbar::current(profile)->message().startsWith(
        QStringLiteral("Google Drive refused the sign-in, or it has expired. Sign in again.\nDrive ")))
        << Snackbar::current(profile)->message().toStdString();
    test::run(state.disconnectGoogleDrive());

    for (const char *name : {"QUILLON_KEYCHAIN_SERVICE", "QUILLON_PREFS_FILE", "QUILLON_GOOGLE_AUTH_URL",
                             "QUILLON_GOOGLE_TOKEN_URL", "QUILLON_GOOGLE_API_URL", "QUILLON_GOOGLE_CLIENT_ID",
                             "QUILLON_GOOGLE_CLIENT_SECRET"})
        qunsetenv(name);
}
