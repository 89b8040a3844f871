// The Yandex sign-in screen in Qt WebEngine: the consent page (the fake's authorize address)
// redirects to the registered callback with the token in the fragment, and the screen closes
// with it; a token offered by any other address is ignored; the back arrow closes with none.
// The profile's Yandex Disk card runs that screen: a token the service rejects is shown and
// leaves nothing stored; an accepted one connects, asks the merge question and uploads.
// Both screens render in both appearances at both window sizes (written to QUILLON_SHOTS_DIR
// when set).
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include "fakes/fake_yandex_server.h"
#include "screens/profile_screen.h"
#include "screens/yandex_auth_screen.h"
#include "state/app_state.h"
#include "state/preferences.h"
#include "support/temp_home.h"
#include "theme/material_theme.h"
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

class YandexAuthScreenTest : public ::testing::Test {
protected:
    test::FakeYandexServer fake;
    void SetUp() override { ASSERT_TRUE(fake.start()); }
    YandexOAuthSettings settings() const
    {
        return {fake.baseUrl() + QStringLiteral("/authorize"), QString::fromLatin1(test::FakeYandexServer::kClientId),
                fake.baseUrl() + QStringLiteral("/verification_code")};
    }
};

TEST_F(YandexAuthScreenTest, TheRedirectDeliversTheTokenOnce)
{
    YandexAuthScreen screen(settings());
    QStringList tokens;
    QObject::connect(&screen, &YandexAuthScreen::finished, [&](const QString &t) { tokens << t; });
    screen.resize(800, 700);
    screen.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tokens.isEmpty(); }, 30000));
    EXPECT_EQ(tokens, QStringList{fake.nextAuthorizeToken()});
    EXPECT_EQ(test::run(YandexAuthScreen::result(&screen)), std::optional<QString>(fake.nextAuthorizeToken()));
    EXPECT_EQ(fake.count("GET", QStringLiteral("/authorize")), 1);
    const test::FakeRequest &authorize = fake.requests().first();
    EXPECT_EQ(authorize.param(QStringLiteral("response_type")), QStringLiteral("token"));
    EXPECT_EQ(authorize.param(QStringLiteral("force_confirm")), QStringLiteral("yes"));
    // Later addresses change nothing.
    screen.check(QUrl(fake.baseUrl() + QStringLiteral("/verification_code#access_token=second")));
    QTest::qWait(50);
    EXPECT_EQ(tokens.size(), 1);
}

TEST_F(YandexAuthScreenTest, ATokenFromAnotherAddressIsIgnoredAndBackClosesWithNone)
{
    YandexOAuthSettings s = settings();
    s.oauthUrl = fake.baseUrl() + QStringLiteral("/verification_code"); // a page that never redirects
    YandexAuthScreen screen(s);
    QStringList tokens;
    QObject::connect(&screen, &YandexAuthScreen::finished, [&](const QString &t) { tokens << t; });
    screen.show();
    screen.check(QUrl(QStringLiteral("https://elsewhere.example/verification_code#access_token=stolen")));
    screen.check(QUrl(fake.baseUrl() + QStringLiteral("/other#access_token=stolen")));
    EXPECT_TRUE(tokens.isEmpty());
    screen.findChild<QToolButton *>(QStringLiteral("backButton"))->click();
    EXPECT_EQ(tokens, QStringList{QString()});
    EXPECT_EQ(test::run(YandexAuthScreen::result(&screen)), std::nullopt);
}

TEST_F(YandexAuthScreenTest, WithoutAClientIdTheScreenSaysHowToConfigureIt)
{
    YandexOAuthSettings s = settings();
    s.clientId.clear();
    YandexAuthScreen screen(s);
    EXPECT_EQ(screen.view(), nullptr);
    bool found = false;
    for (QLabel *label : screen.findChildren<QLabel *>())
        found = found || label->text().contains(QStringLiteral("yandex_client_id"));
    EXPECT_TRUE(found);
    EXPECT_TRUE(fake.requests().isEmpty());
}

TEST_F(YandexAuthScreenTest, TheProfileCardSignsInThroughTheScreen)
{
    fake.exportSettings();
    QTemporaryDir dir;
    const QString service = QStringLiteral("quillon-test-") + QFileInfo(dir.path()).fileName();
    qputenv("QUILLON_KEYCHAIN_SERVICE", service.toUtf8());
    AppState state;
    // Read through the state's own credential store. A store that did not answer also reads as
    // none: that is told apart, so a keyring outage is not taken for a token never stored.
    auto stored = [&state] {
        auto value = test::run(state.credentials()->read(QStringLiteral("yandex_disk_token")));
        EXPECT_EQ(state.credentials()->unavailableReason().toStdString(), "");
        return value;
    };
    test::run(state.bootstrap());
    ASSERT_FALSE(state.bootError()) << state.bootError()->toStdString();
    const Note note = test::run(state.createNote(std::nullopt));

    NavigationStack stack(new ProfileScreen(state));
    stack.resize(800, 700);
    stack.show();
    auto *profile = static_cast<ProfileScreen *>(stack.root());
    int asked = 0;
    profile->setMergeAsker([&asked]() -> QCoro::Task<bool> {
        ++asked;
        co_return true;
    });
    QPushButton *button = profile->card(QStringLiteral("yandex-disk"))->button();
    ASSERT_TRUE(button->isEnabled());

    // The service rejects the token the sign-in brought: the reason is shown, nothing stored,
    // no merge asked, and the sign-in screen is gone again.
    fake.setAuthorizeTokensAccepted(false);
    bool signInShown = false;
    QObject::connect(&stack, &QStackedWidget::currentChanged, [&] {
        signInShown = signInShown || qobject_cast<YandexAuthScreen *>(stack.top()) != nullptr;
    });
    button->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Snackbar::current(profile) != nullptr; }, 30000));
    EXPECT_TRUE(signInShown);
    EXPECT_EQ(stack.depth(), 1);
    // The reason in words first; the service's answer stays as the detail below it.
    EXPECT_TRUE(Snackbar::current(profile)->message().startsWith(
        QStringLiteral("Yandex.Disk refused the sign-in, or it has expired. Sign in again.\nYandex.Disk list: 401 ")))
        << Snackbar::current(profile)->message().toStdString();
    EXPECT_FALSE(Snackbar::current(profile)->message().contains(fake.nextAuthorizeToken()));
    EXPECT_FALSE(state.yandexConnected());
    EXPECT_EQ(stored(), std::nullopt);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(button->isEnabled());

    // Accepted: connected, stored, the merge question, and the library goes up.
    fake.setAuthorizeTokensAccepted(true);
    const QString file = QFileInfo(note.filePath).fileName();
    button->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return fake.exists(QStringLiteral("/Quillon/") + file) && !state.syncRunning(); }, 30000));
    EXPECT_TRUE(state.yandexConnected());
    EXPECT_EQ(stored(), std::optional<QString>(fake.nextAuthorizeToken()));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(stack.depth(), 1);
    EXPECT_EQ(profile->card(QStringLiteral("yandex-disk"))->statusText(), QStringLiteral("OK"));

    // The same button disconnects and forgets the token.
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->isEnabled(); }, 5000));
    button->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !state.yandexConnected(); }, 10000));
    EXPECT_EQ(stored(), std::nullopt);
    qunsetenv("QUILLON_KEYCHAIN_SERVICE");
}

class YandexLook : public YandexAuthScreenTest,
                   public ::testing::WithParamInterface<ColorScheme::Brightness> {};

TEST_P(YandexLook, SignInScreenAndConnectedProfile)
{
    const bool dark = GetParam() == ColorScheme::Brightness::dark;
    MaterialTheme theme(0xFF4C7DF0);
    theme.setBrightness(GetParam());
    theme.finishAnimation();
    fake.exportSettings();
    QTemporaryDir dir;
    qputenv("QUILLON_KEYCHAIN_SERVICE", (QStringLiteral("quillon-test-") + QFileInfo(dir.path()).fileName()).toUtf8());
    AppState state;
    test::run(state.bootstrap());
    test::run(state.connectYandexDisk(fake.issueToken()));
    for (QSize size : {QSize(1280, 800), QSize(800, 700)}) {
        const QString suffix = QStringLiteral("%1x%2-%3").arg(size.width()).arg(size.height()).arg(dark ? "dark" : "light");
        {
            // While the first page has not come (here it never does), the window's own colour
            // and a spinner, never a white sheet.
            fake.setFaultFilter([](const test::FakeRequest &r) { return r.path == QLatin1String("/authorize"); });
            fake.injectFault(test::Fault::Hang, 1);
            YandexAuthScreen waiting(settings());
            waiting.resize(size);
            waiting.show();
            QTest::qWait(300);
            const QImage shot = render(waiting, QStringLiteral("yandex-signin-loading-") + suffix);
            EXPECT_FALSE(waiting.showingPage());
            const QPoint corner(20, size.height() - 20);
            EXPECT_EQ(QColor(shot.pixel(corner)).rgb(), MaterialTheme::scheme().surface.rgb());
            fake.clearFaults();
            fake.setFaultFilter({});
        }
        // A page that stays: the callback address without a token.
        YandexOAuthSettings s = settings();
        s.oauthUrl = fake.baseUrl() + QStringLiteral("/verification_code");
        YandexAuthScreen screen(s);
        QSignalSpy loaded(screen.view(), &QWebEngineView::loadFinished);
        screen.resize(size);
        screen.show();
        ASSERT_TRUE(loaded.count() > 0 || loaded.wait(20000));
        QTest::qWait(200);
        const QImage shot = render(screen, QStringLiteral("yandex-signin-") + suffix);
        // The loaded page replaced the placeholder, and a page that sets no colours of its own
        // reads as the browser draws it, dark text on white, in either appearance.
        EXPECT_TRUE(screen.showingPage());
        const QPoint blank = screen.view()->mapTo(&screen, QPoint(screen.view()->width() / 2, screen.view()->height() - 20));
        EXPECT_GT(QColor(shot.pixel(blank)).lightness(), 240) << "the page's own background, not the window's";
        auto *back = screen.findChild<QToolButton *>(QStringLiteral("backButton"));
        EXPECT_LE(back->mapTo(&screen, QPoint(0, back->height())).y(), 64) << "the back arrow sits in the bar";
        EXPECT_EQ(screen.view()->mapTo(&screen, QPoint(0, screen.view()->height())).y(), size.height());
        EXPECT_EQ(screen.view()->width(), size.width());

        NavigationStack stack(new ProfileScreen(state));
        stack.resize(size);
        stack.show();
        auto *profile = static_cast<ProfileScreen *>(stack.root());
        ASSERT_TRUE(QTest::qWaitFor([&] { return profile->storage().has_value(); }, 10000));
        render(stack, QStringLiteral("profile-yandex-") + suffix);
        CloudCard *card = profile->card(QStringLiteral("yandex-disk"));
        EXPECT_EQ(card->statusText(), QStringLiteral("OK"));
        EXPECT_EQ(card->button()->text(), QStringLiteral("Disconnect"));
    }
    test::run(state.disconnectYandexDisk());
    qunsetenv("QUILLON_KEYCHAIN_SERVICE");
}

INSTANTIATE_TEST_SUITE_P(Appearances, YandexLook,
                         ::testing::Values(ColorScheme::Brightness::light, ColorScheme::Brightness::dark),
                         [](const auto &info) {
                             return std::string(info.param == ColorScheme::Brightness::dark ? "dark" : "light");
                         });

} // namespace
