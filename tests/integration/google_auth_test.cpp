// The Google sign-in against the fake OAuth server: the PKCE verifier and challenge, the
// authorisation address, the loopback listener (its own path and state only), the code
// exchange, the refresh grant, time-outs and refusals.
#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include "fakes/fake_google_server.h"
#include "fakes/scripted_browser.h"
#include "support/temp_home.h"
#include "sync/google_drive_auth.h"

using namespace quillon;
using namespace std::chrono_literals;
using test::FakeGoogleServer;

namespace {

// Each test gets its own started fake OAuth server, network manager and scripted browser. State
// from one test therefore never reaches the next: code grants, last verifier and the pages the
// browser fetched.
class GoogleAuthTest : public ::testing::Test {
protected:
    FakeGoogleServer fake;
    QNetworkAccessManager nam;
    test::ScriptedBrowser browser;

    // ASSERT_TRUE in SetUp ends the test at once if the fake cannot listen, so no test runs
    // against an endpoint that is not there.
    void SetUp() override { ASSERT_TRUE(fake.start()); }
    // Both endpoints point at the fake, so the consent page and the code exchange are both served
    // by it. The fake's own client id and secret are used so that it accepts the token requests.
    GoogleOAuthSettings settings() const
    {
        return {fake.baseUrl() + QStringLiteral("/o/oauth2/v2/auth"), fake.baseUrl() + QStringLiteral("/token"),
                QString::fromLatin1(FakeGoogleServer::kClientId), QString::fromLatin1(FakeGoogleServer::kClientSecret)};
    }
    // Wall-clock milliseconds, the same clock against which expiresAtMs is checked below.
    static int64_t now() { return QDateTime::currentMSecsSinceEpoch(); }
};

// Fifty verifiers are drawn. Each must be 96 characters from the unreserved set, with a challenge
// that has no '=' padding. No two may be equal.
TEST(GoogleAuthPkce, VerifierAndChallenge)
{
    // 66 characters: 26 upper-case letters, 26 lower-case letters, 10 digits and the four marks
    // '-', '.', '_' and '~'.
    static const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~");
    QSet<QString> seen;
    for (int i = 0; i < 50; ++i) {
        const QString v = randomVerifier();
        ASSERT_EQ(v.size(), 96);
        for (const QChar c : v)
            ASSERT_TRUE(alphabet.contains(c)) << v.toStdString();
        EXPECT_FALSE(codeChallenge(v).contains(QLatin1Char('=')));
        seen.insert(v);
    }
    // A set of 50 means no verifier repeated across the draws.
    EXPECT_EQ(seen.size(), 50);
    // The example of RFC 7636, appendix B.
    EXPECT_EQ(codeChallenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
              QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
}

// The expected string fixes both the order and the encoding of every query item. Reordering the
// items breaks this test even though the address would mean the same.
TEST(GoogleAuthUrl, ParametersInOrder)
{
    // Only the authorisation endpoint and the client id are set, because building the address
    // needs nothing else.
    const GoogleOAuthSettings s{QStringLiteral("https://accounts.example/o/oauth2/v2/auth"), {}, QStringLiteral("id-1"), {}};
    const QUrl url = googleAuthUrl(s, QStringLiteral("http://127.0.0.1:5555"), QStringLiteral("CH"), QStringLiteral("ST"));
    // FullyEncoded shows the percent-escapes in the redirect and the scope, for example ':' as %3A
    // and '/' as %2F.
    EXPECT_EQ(url.toString(QUrl::FullyEncoded),
              QStringLiteral("https://accounts.example/o/oauth2/v2/auth?client_id=id-1&redirect_uri=http%3A%2F%2F127.0.0.1%3A5555"
                             "&response_type=code&scope=https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fdrive.file"
                             "&code_challenge=CH&code_challenge_method=S256&access_type=offline&prompt=consent&state=ST"));
}

TEST_F(GoogleAuthTest, TheBrowserFollowsTheConsentPageBackToTheListenerAndTheCodeIsExchanged)
{
    const int64_t before = now();
    // test::run drives the coroutine to its end. The opener is what the sign-in calls to show the
    // address, and 20s is the longest it waits for the redirect.
    const auto tokens = test::run(runGoogleAuth(nam, settings(), {browser.opener(), 20s}));
    ASSERT_TRUE(tokens.has_value());
    EXPECT_TRUE(tokens->accessToken.startsWith(QStringLiteral("ya29.fake-")));
    ASSERT_TRUE(tokens->refreshToken.has_value());
    // The expiry is stamped when the answer arrives, so it must lie between the start time plus
    // 3599000 ms and the end time plus 3599000 ms.
    EXPECT_GE(tokens->expiresAtMs, before + 3599 * 1000LL);
    EXPECT_LE(tokens->expiresAtMs, now() + 3599 * 1000LL);
    EXPECT_EQ(fake.codeGrants(), 1);
    // The browser's fetch of the done page may end after the tokens are returned, so the test
    // waits up to 5 s for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser.finished == 1; }, 5000));
    EXPECT_EQ(browser.lastStatus, 200);
    EXPECT_EQ(browser.lastBody, googleAuthDonePage());
    // The redirect went to the loopback address, not to a named host.
    EXPECT_EQ(browser.lastUrl.host(), QStringLiteral("127.0.0.1"));
    // The verifier the fake checked never left the process in the address.
    ASSERT_EQ(fake.lastVerifier().size(), 96);
    EXPECT_FALSE(browser.opened.front().toString().contains(fake.lastVerifier()));
}

// With expires_in missing from the answer, the expiry is the moment of the answer plus 3600 s,
// bracketed the same way as above.
TEST_F(GoogleAuthTest, AnswerWithoutExpiryLastsAnHour)
{
    fake.setOmitExpiresIn(true);
    const int64_t before = now();
    const auto tokens = test::run(runGoogleAuth(nam, settings(), {browser.opener(), 20s}));
    ASSERT_TRUE(tokens.has_value());
    EXPECT_GE(tokens->expiresAtMs, before + 3600 * 1000LL);
    EXPECT_LE(tokens->expiresAtMs, now() + 3600 * 1000LL);
}

TEST_F(GoogleAuthTest, ARefusedConsentStillGetsThePageAndYieldsNothing)
{
    fake.setRefuseConsent(true);
    // A refusal yields an empty optional and not an exception.
    EXPECT_FALSE(test::run(runGoogleAuth(nam, settings(), {browser.opener(), 20s})).has_value());
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser.finished == 1; }, 5000));
    EXPECT_EQ(browser.lastBody, googleAuthDonePage());
    // The listener got no code, so the token endpoint was never asked.
    EXPECT_EQ(fake.codeGrants(), 0);
}

TEST_F(GoogleAuthTest, OtherRequestsToTheListenerGet404AndTheWaitGoesOn)
{
    // The listener must ignore requests that are not the real redirect, and keep waiting until the
    // real one comes.
    std::function<bool(const QUrl &)> opener = [&](const QUrl &url) {
        // Decoded so that it can be used as an address with a path appended.
        const QString redirect = QUrlQuery(url).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
        // A page elsewhere probes the listener first: a wrong path, and a forged code without
        // the right state. Both are turned away; only then does the real browser arrive.
        auto *probe = new test::ScriptedBrowser;
        // A wrong path, which the listener answers with 404.
        probe->open(QUrl(redirect + QStringLiteral("/favicon.ico")));
        // Queued through the event loop, so the forged code comes after the favicon probe has been
        // sent.
        QTimer::singleShot(0, [probe, redirect] { probe->open(QUrl(redirect + QStringLiteral("/?code=forged&state=guess"))); });
        // The real consent flow starts 300 ms later, with the address that carries the right
        // state.
        QTimer::singleShot(300, [this, url] { browser.open(url); });
        // The probe is on the heap because it must outlive this lambda. It is deleted after 3 s,
        // once its requests are done.
        QTimer::singleShot(3000, [probe] { delete probe; });
        // Returning true reports that a browser was opened, so the sign-in goes on to wait.
        return true;
    };
    const auto tokens = test::run(runGoogleAuth(nam, settings(), {opener, 20s}));
    ASSERT_TRUE(tokens.has_value());
    EXPECT_EQ(fake.codeGrants(), 1); // the forged code was never sent to the token endpoint
}

TEST_F(GoogleAuthTest, NoBrowserOrNoAnswerYieldsNothingAndClosesTheListener)
{
    // An opener that returns false ends the sign-in with nothing, well before the 20 s limit.
    EXPECT_FALSE(test::run(runGoogleAuth(nam, settings(), {[](const QUrl &) { return false; }, 20s})).has_value());
    QUrl seen;
    // The opener reports success but nothing ever arrives, so the 300 ms limit is what ends this
    // sign-in.
    EXPECT_FALSE(test::run(runGoogleAuth(nam, settings(), {[&](const QUrl &u) {
                                                                seen = u;
                                                                return true;
                                                            },
                                                            300ms}))
                     .has_value());
    // After the time-out the listener is gone: the redirect finds nobody.
    const QString redirect = QUrlQuery(seen).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
    browser.open(QUrl(redirect + QStringLiteral("/?code=late")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return browser.finished == 1; }, 5000));
    // A status of 0 here means no HTTP answer came back at all.
    EXPECT_EQ(browser.lastStatus, 0);
}

// The user gives up: a cancel during the wait ends it at once with the listener closed, one
// before the wait ends it before the browser opens; no code is ever exchanged.
TEST_F(GoogleAuthTest, ACancelledSignInStopsWaitingAndClosesTheListener)
{
    struct Case {
        const char *name;
        bool cancelFirst;
    };
    // One case cancels during the wait. The other cancels before runGoogleAuth is called.
    for (const Case c : {Case{"cancelled while waiting", false}, Case{"cancelled before it began", true}}) {
        SCOPED_TRACE(c.name);
        // Shared so that the timer lambda still holds the cancel after this iteration's locals are
        // gone.
        auto cancel = std::make_shared<GoogleAuthCancel>();
        if (c.cancelFirst)
            cancel->cancel();
        QUrl seen;
        GoogleAuthOptions options{[&](const QUrl &u) {
                                      seen = u;
                                      // The cancel fires 50 ms after the browser opens, well
                                      // inside the 300 s wait.
                                      QTimer::singleShot(50, [cancel] { cancel->cancel(); });
                                      return true;
                                  },
                                  300s, cancel};
        QElapsedTimer clock;
        clock.start();
        // A cancel is reported as SignInCancelled, not as an empty optional like a time-out.
        EXPECT_THROW(test::run(runGoogleAuth(nam, settings(), options)), SignInCancelled);
        EXPECT_LT(clock.elapsed(), 5000) << "not the five-minute wait";
        EXPECT_EQ(seen.isEmpty(), c.cancelFirst) << "a sign-in cancelled first opens no browser";
        if (!seen.isEmpty()) {
            const QUrl redirect(QUrlQuery(seen).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
            // Connecting to the redirect's port must be refused, which shows the listener was
            // closed and not just left idle.
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, quint16(redirect.port()));
            EXPECT_FALSE(probe.waitForConnected(2000));
            EXPECT_EQ(probe.error(), QAbstractSocket::ConnectionRefusedError);
        }
    }
    // Across both cases no code ever reached the token endpoint.
    EXPECT_EQ(fake.codeGrants(), 0);
    // A later sign-in is unaffected.
    EXPECT_TRUE(test::run(runGoogleAuth(nam, settings(), {browser.opener(), 20s})).has_value());
}

TEST_F(GoogleAuthTest, WithoutAClientTheSignInSaysSoAndSendsNothing)
{
    GoogleOAuthSettings s = settings();
    // Only the client id is emptied; the endpoints still point at the fake.
    s.clientId.clear();
    try {
        test::run(runGoogleAuth(nam, s, {browser.opener(), 1s}));
        FAIL() << "no error";
    } catch (const Error &e) {
        // The message must name the missing setting and point to the README.
        EXPECT_TRUE(e.text().contains(QStringLiteral("not configured"))) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QStringLiteral("google_client_id")));
        EXPECT_TRUE(e.text().contains(QStringLiteral("README")));
    }
    // The client check comes before anything else: no browser was opened and the fake received no
    // request.
    EXPECT_TRUE(browser.opened.isEmpty());
    EXPECT_TRUE(fake.requests().isEmpty());
}

TEST_F(GoogleAuthTest, RefreshKeepsTheRefreshTokenAndReportsRefusals)
{
    // A pair of tokens the fake already knows, so the refresh grant can succeed.
    const auto [access, refresh] = fake.issueTokens();
    const GoogleTokens renewed = test::run(refreshGoogleToken(nam, settings(), refresh));
    EXPECT_NE(renewed.accessToken, access);
    // The renewed tokens carry the same refresh token that was passed in.
    EXPECT_EQ(renewed.refreshToken, std::optional<QString>(refresh));
    try {
        test::run(refreshGoogleToken(nam, settings(), QStringLiteral("1//unknown")));
        FAIL() << "no error";
    } catch (const Error &e) {
        // Errors take the form "Google token refresh: <status> <body>", and the fake's JSON body
        // names the grant error.
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Google token refresh: 400 {"))) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QStringLiteral("invalid_grant")));
    }
}

} // namespace
