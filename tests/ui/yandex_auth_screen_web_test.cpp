// The Yandex sign-in screen in Qt WebEngine: the consent page (the fake's authorize address)
// redirects to the registered callback with the token in the fragment, and the screen closes
// with it; a token offered by any other address is ignored; the back arrow closes with none.
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include "fakes/fake_yandex_server.h"
#include "screens/yandex_auth_screen.h"
#include "support/temp_home.h"

using namespace quillon;

namespace {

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
    EXPECT_EQ(test::run(screen.result()), std::optional<QString>(fake.nextAuthorizeToken()));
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
    EXPECT_EQ(test::run(screen.result()), std::nullopt);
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

} // namespace
