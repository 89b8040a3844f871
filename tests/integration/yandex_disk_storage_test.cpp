// YandexDiskStorage against the fake Yandex Disk over real HTTP: the root folder, folders,
// paging by offset, the two-step transfers, the trash, the request queue's pacing, back-off and
// attempt limit, its log lines, time-outs, and the token from the sign-in redirect.
#include <QDateTime>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include "fakes/fake_yandex_server.h"
#include "support/stdout_capture.h"
#include "support/temp_home.h"
#include "sync/yandex_disk_auth.h"
#include "sync/yandex_disk_storage.h"

using namespace quillon;
using namespace std::chrono_literals;
using test::Fault;
using test::FakeRequest;
using test::FakeYandexServer;

namespace {

// Runs the task to completion and returns the text of the Error it threw; a task that finishes
// without error yields an empty string, so the startsWith checks below fail for it instead of
// passing.
template <typename T> QString errorOf(QCoro::Task<T> &&task)
{
    try {
        test::run(std::move(task));
    } catch (const Error &e) {
        return e.text();
    }
    return {};
}

// Short waits for tests; the proportions of the real ones.
const YandexTiming kFast{1ms, 12ms, 2ms, 40ms};

// Each test gets a fresh fake server and a storage whose root folder is "Quillon", with the short
// timing, a token the fake accepts, and a two-second limit per request.
class YandexTest : public ::testing::Test {
protected:
    FakeYandexServer fake;
    std::unique_ptr<YandexDiskStorage> disk;
    QString token;

    void SetUp() override
    {
        // Asserting here stops the test before any request is made when the fake cannot listen.
        ASSERT_TRUE(fake.start());
        disk = std::make_unique<YandexDiskStorage>(QStringLiteral("Quillon"), fake.baseUrl(), kFast);
        // The token comes from the fake, so requests carrying it are accepted; the authorization
        // header checks below compare against this same value.
        token = fake.issueToken();
        disk->setToken(token);
        disk->setRequestTimeout(2s);
    }
    // Collects the offset parameter of each listing request, in the order received, to show how a
    // listing was split into pages.
    QStringList offsets() const
    {
        QStringList out;
        for (const FakeRequest &r : fake.requests())
            if (r.path == QLatin1String("/v1/disk/resources") && r.method == "GET" && r.has(QStringLiteral("offset")))
                out << r.param(QStringLiteral("offset"));
        return out;
    }
};

// Attempt i waits 1000 ms doubled i times, capped at 20000: attempt 4 gives 16000, and attempt 5
// would give 32000 but gets 20000.
TEST(YandexBackoff, DoublesFromOneSecondUpToTwenty)
{
    const int expected[] = {1000, 2000, 4000, 8000, 16000, 20000, 20000};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(YandexDiskStorage::backoffDelay(i).count(), expected[i]) << i;
}

TEST_F(YandexTest, TheRootFolderIsCreatedOnceAndFoldersAreMadeOnePrefixAtATime)
{
    // The root folder's name comes back, the fake now holds it as a folder, and exactly one
    // folder-making request was sent.
    EXPECT_EQ(test::run(disk->ensureRootFolder()), QStringLiteral("Quillon"));
    EXPECT_TRUE(fake.resources().value(QStringLiteral("/Quillon")).dir);
    EXPECT_EQ(fake.count("PUT", QStringLiteral("/v1/disk/resources")), 1);
    // A second call sends no PUT, so the root's existence is remembered after the first call.
    test::run(disk->ensureRootFolder());
    EXPECT_EQ(fake.count("PUT", QStringLiteral("/v1/disk/resources")), 1);

    fake.clearRequests();
    // Each prefix is made in turn, from the outermost inward, so "a/b/c" costs three PUTs with
    // paths under disk:/Quillon.
    test::run(disk->ensureDir(QStringLiteral("a/b/c")));
    QStringList made;
    for (const FakeRequest &r : fake.requests())
        made << r.param(QStringLiteral("path"));
    EXPECT_EQ(made, (QStringList{QStringLiteral("disk:/Quillon/a"), QStringLiteral("disk:/Quillon/a/b"),
                                 QStringLiteral("disk:/Quillon/a/b/c")}));
    // Existing folders answer 409, which is no error (a new sign-in knows no folders yet).
    disk->setToken(token);
    fake.clearRequests();
    // Setting the token again forgets the known folders, so both a and a/b are asked for again;
    // the fake answers 409 for each and the call still succeeds.
    test::run(disk->ensureDir(QStringLiteral("a/b")));
    EXPECT_EQ(fake.count("PUT", QStringLiteral("/v1/disk/resources")), 2);
    EXPECT_TRUE(fake.exists(QStringLiteral("/Quillon/a/b/c")));
}

// Folders made or listed once are not made again for every upload; a known folder that was
// removed elsewhere is made again by the upload that finds it gone.
TEST_F(YandexTest, KnownFoldersAreMadeOnceAndAGoneOneIsMadeAgain)
{
    // The root is made before clearing the log, so the count below holds only the folders the
    // uploads needed.
    test::run(disk->ensureRootFolder());
    auto mkdirs = [&] { return fake.count("PUT", QStringLiteral("/v1/disk/resources")); };
    fake.clearRequests();
    test::run(disk->writeFile(QStringLiteral("a/b/1.md"), "one"));
    test::run(disk->writeFile(QStringLiteral("a/b/2.md"), "two"));
    test::run(disk->writeFile(QStringLiteral("a/3.md"), "three"));
    // Three uploads touch only a and a/b, and each folder is made once even though a/b is used
    // twice.
    EXPECT_EQ(mkdirs(), 2) << "a and a/b, once each";

    // Made on the fake directly, not through the storage; the listing below is what makes it
    // known.
    fake.mkdirs(QStringLiteral("/Quillon/listed"));
    test::run(disk->list(QString()));
    fake.clearRequests();
    test::run(disk->writeFile(QStringLiteral("listed/4.md"), "four"));
    // No folder request: a folder seen in a listing counts as existing.
    EXPECT_EQ(mkdirs(), 0);
    EXPECT_EQ(fake.content(QStringLiteral("/Quillon/listed/4.md")), QByteArray("four"));

    // Removed by another computer: the upload makes the folders again.
    fake.remove(QStringLiteral("/Quillon/a"));
    // The storage still believes a and a/b exist; the upload succeeds only because it makes them
    // again after finding them gone.
    test::run(disk->writeFile(QStringLiteral("a/b/5.md"), "five"));
    EXPECT_EQ(fake.content(QStringLiteral("/Quillon/a/b/5.md")), QByteArray("five"));
    // Deleted through this storage: forgotten, made again at the next upload.
    test::run(disk->deleteFile(QStringLiteral("listed")));
    fake.clearRequests();
    test::run(disk->writeFile(QStringLiteral("listed/6.md"), "six"));
    // One PUT: deleting "listed" through the storage dropped it from the known folders.
    EXPECT_EQ(mkdirs(), 1);
    EXPECT_EQ(fake.content(QStringLiteral("/Quillon/listed/6.md")), QByteArray("six"));
}

// Uploads and downloads go in two steps: an API request returns a transfer address, then the bytes
// go to that address.
TEST_F(YandexTest, FilesTravelThroughTheReturnedAddressesWithoutTheToken)
{
    test::run(disk->ensureRootFolder());
    test::run(disk->writeFile(QStringLiteral("notes/deep/n.md"), "body ü"));
    EXPECT_EQ(fake.content(QStringLiteral("/Quillon/notes/deep/n.md")), QByteArray("body ü"));
    test::run(disk->writeFile(QStringLiteral("notes/deep/n.md"), "changed"));
    EXPECT_EQ(test::run(disk->readFile(QStringLiteral("notes/deep/n.md"))), QByteArray("changed"));
    // Requests to the transfer addresses carry no authorization header, while every API request
    // carries "OAuth " followed by the token.
    for (const FakeRequest &r : fake.requests()) {
        if (r.path.startsWith(QLatin1String("/transfer/")))
            EXPECT_TRUE(r.header("authorization").isEmpty()) << r.path.toStdString();
        else
            EXPECT_EQ(r.header("authorization"), "OAuth " + token.toUtf8());
    }
    // A missing file fails at the first step, the one that asks for the download address, with the
    // service's 404.
    EXPECT_TRUE(errorOf(disk->readFile(QStringLiteral("notes/none.md"))).startsWith(QStringLiteral("Yandex.Disk download url: 404 ")));
}

// 450 files plus one folder, each file's time 1700000000000 ms plus one second per index.
TEST_F(YandexTest, ListingPagesByOffsetAndKeepsTimes)
{
    for (int i = 0; i < 450; ++i)
        fake.put(QStringLiteral("/Quillon/big/n%1.md").arg(i, 3, 10, QLatin1Char('0')), "x", 1700000000000LL + i * 1000);
    fake.mkdirs(QStringLiteral("/Quillon/big/zz"));
    fake.clearRequests();
    const auto entries = test::run(disk->list(QStringLiteral("big")));
    ASSERT_EQ(entries.size(), 451u);
    // Pages of 200: offsets 0 and 200 return full pages and offset 400 the last 51 entries, after
    // which listing stops.
    EXPECT_EQ(offsets(), (QStringList{QStringLiteral("0"), QStringLiteral("200"), QStringLiteral("400")}));
    EXPECT_EQ(entries[1].path, QStringLiteral("big/n001.md"));
    // Entry 1 is n001.md, whose time is 1700000000000 + 1 × 1000 ms, carried through unchanged.
    EXPECT_EQ(entries[1].modifiedMs, std::optional<int64_t>(1700000001000LL));
    EXPECT_TRUE(entries[450].isDir);
    // An empty root lists empty; a folder that is not there is an error, never an empty list.
    fake.mkdirs(QStringLiteral("/Quillon"));
    // The root holds only the folder "big", so the root listing has one entry.
    EXPECT_EQ(test::run(disk->list(QString())).size(), 1u);
    EXPECT_TRUE(errorOf(disk->list(QStringLiteral("missing"))).startsWith(QStringLiteral("Yandex.Disk list: 404 ")));
}

TEST_F(YandexTest, DeleteMovesToTheTrashAndAMissingFileIsNoError)
{
    fake.put(QStringLiteral("/Quillon/x.md"), "x");
    // Deleting sends permanently=false, so the file lands in the fake's trash instead of
    // vanishing.
    test::run(disk->deleteFile(QStringLiteral("x.md")));
    EXPECT_EQ(fake.trash(), QStringList{QStringLiteral("/Quillon/x.md")});
    EXPECT_EQ(fake.requests().last().param(QStringLiteral("permanently")), QStringLiteral("false"));
    // Deleting it again is not an error, and its time then reads as absent.
    test::run(disk->deleteFile(QStringLiteral("x.md")));
    EXPECT_EQ(test::run(disk->lastModified(QStringLiteral("x.md"))), std::nullopt);
}

TEST_F(YandexTest, LastModifiedReadsTheServiceTime)
{
    fake.put(QStringLiteral("/Quillon/t.md"), "t", 1700000123000LL);
    EXPECT_EQ(test::run(disk->lastModified(QStringLiteral("t.md"))), std::optional<int64_t>(1700000123000LL));
    // Only the modified field is requested for a time lookup.
    EXPECT_EQ(fake.requests().last().param(QStringLiteral("fields")), QStringLiteral("modified"));
}

TEST_F(YandexTest, ThrottlingRaisesThePacingForGoodAndIsRetried)
{
    fake.mkdirs(QStringLiteral("/Quillon"));
    EXPECT_EQ(disk->pacing(), kFast.pacing);
    // One 429 answer: the request is retried once (two requests in all) and the pacing rises to
    // the throttled value.
    fake.injectFault(Fault::TooManyRequests);
    test::StdoutCapture out;
    EXPECT_TRUE(test::run(disk->list(QString())).empty());
    const QByteArray log = out.text();
    EXPECT_EQ(disk->pacing(), kFast.throttledPacing);
    EXPECT_EQ(fake.requests().size(), 2);
    // One line per finished request, for its last attempt only.
    EXPECT_EQ(log, QByteArray("[yandex] list disk:/Quillon offset=0 -> 200\n"));
    // The raised pacing is kept across a later request.
    fake.injectFault(Fault::Forbidden);
    test::run(disk->list(QString()));
    EXPECT_EQ(disk->pacing(), kFast.throttledPacing);
}

TEST_F(YandexTest, TheSeventhServerErrorIsReportedWithItsStatus)
{
    fake.mkdirs(QStringLiteral("/Quillon"));
    // Seven 503 answers use up every attempt: seven requests are sent and the last status reaches
    // the caller.
    fake.injectFault(Fault::Unavailable, 7);
    test::StdoutCapture out;
    const QString error = errorOf(disk->list(QString()));
    const QByteArray log = out.text();
    EXPECT_TRUE(error.startsWith(QStringLiteral("Yandex.Disk list: 503 "))) << error.toStdString();
    EXPECT_EQ(fake.requests().size(), 7);
    // The log line shows the status and the start of the answer's body, and never the token.
    EXPECT_TRUE(log.startsWith("[yandex] list disk:/Quillon offset=0 -> 503 {")) << log.toStdString();
    EXPECT_FALSE(log.contains(token.toUtf8()));
    // Six 500s and then a success: the operation succeeds.
    fake.injectFault(Fault::ServerError, 6);
    // Six 500s stay under the attempt limit, so the seventh attempt's success is returned.
    EXPECT_TRUE(test::run(disk->list(QString())).empty());
}

TEST_F(YandexTest, RequestsRunOneAtATimeWithThePacingBeforeEach)
{
    // Pacing of 60 ms before each request, with the three calls started before any is awaited.
    disk->setTiming({60ms, 120ms, 2ms, 40ms});
    fake.mkdirs(QStringLiteral("/Quillon"));
    QElapsedTimer clock;
    clock.start();
    auto a = disk->lastModified(QStringLiteral("a.md"));
    auto b = disk->lastModified(QStringLiteral("b.md"));
    auto c = disk->lastModified(QStringLiteral("c.md"));
    test::run(std::move(a));
    test::run(std::move(b));
    test::run(std::move(c));
    // Three requests each preceded by 60 ms of pacing take at least 180 ms, so they cannot have
    // overlapped.
    EXPECT_GE(clock.elapsed(), 180);
    QStringList order;
    for (const FakeRequest &r : fake.requests())
        order << r.param(QStringLiteral("path"));
    // The requests reach the server in the order the calls were made.
    EXPECT_EQ(order, (QStringList{QStringLiteral("disk:/Quillon/a.md"), QStringLiteral("disk:/Quillon/b.md"),
                                  QStringLiteral("disk:/Quillon/c.md")}));
}

TEST_F(YandexTest, TransportFailuresAreErrorsAndReleaseTheQueue)
{
    fake.mkdirs(QStringLiteral("/Quillon"));
    // A 300 ms limit, so the hanging answer fails quickly.
    disk->setRequestTimeout(300ms);
    const struct {
        Fault fault;
        const char *text;
    } cases[] = {{Fault::Hang, "Yandex.Disk: no answer within the time limit"},
                 {Fault::Truncate, "Yandex.Disk: the connection was closed"},
                 {Fault::BadJson, "Yandex.Disk list: malformed answer"}};
    // Each fault fails one listing with its own text: no answer in time, a closed connection, or
    // an answer that is not valid JSON.
    for (const auto &c : cases) {
        fake.injectFault(c.fault);
        const QString error = errorOf(disk->list(QString()));
        EXPECT_TRUE(error.startsWith(QString::fromLatin1(c.text))) << error.toStdString();
    }
    // A listing after all three failures succeeds, so no failure left the request queue blocked.
    EXPECT_TRUE(test::run(disk->list(QString())).empty());
}

TEST_F(YandexTest, ARejectedTokenIsAnErrorAndNoTokenMeansNoRequest)
{
    disk->setToken(QStringLiteral("y0_wrong"));
    // A rejected token surfaces as the listing's 401, since making the root folder lists first.
    EXPECT_TRUE(errorOf(disk->ensureRootFolder()).startsWith(QStringLiteral("Yandex.Disk list: 401 ")));
    // After disconnecting, every operation fails with the same sign-in error and no request
    // reaches the server.
    disk->disconnect();
    fake.clearRequests();
    const QString expected = QStringLiteral("Cloud auth required: Яндекс.Диск");
    EXPECT_EQ(errorOf(disk->ensureRootFolder()), expected);
    EXPECT_EQ(errorOf(disk->list(QString())), expected);
    EXPECT_EQ(errorOf(disk->readFile(QStringLiteral("a.md"))), expected);
    EXPECT_EQ(errorOf(disk->writeFile(QStringLiteral("a.md"), "x")), expected);
    EXPECT_EQ(errorOf(disk->deleteFile(QStringLiteral("a.md"))), expected);
    EXPECT_EQ(errorOf(disk->lastModified(QStringLiteral("a.md"))), expected);
    EXPECT_EQ(errorOf(disk->ensureDir(QStringLiteral("a"))), expected);
    EXPECT_TRUE(fake.requests().isEmpty());
}

// The token is read only from the fragment; it is percent-decoded and a plus becomes a space,
// while an empty value, a query parameter, a bad escape or an error fragment give no token.
TEST(YandexToken, ExtractedFromTheFragment)
{
    const struct {
        const char *url;
        std::optional<QString> token;
    } cases[] = {
        {"https://oauth.yandex.ru/verification_code#access_token=AQAA-1&token_type=bearer&expires_in=3600",
         QStringLiteral("AQAA-1")},
        {"https://x/cb#token_type=bearer&access_token=a%2Bb+c", QStringLiteral("a+b c")},
        {"https://x/cb#access_token=&token_type=bearer", std::nullopt},
        {"https://x/cb#", std::nullopt},
        {"https://x/cb?access_token=in-query", std::nullopt},
        {"https://x/cb#access_token=bad%zz", std::nullopt},
        {"https://x/cb#error=access_denied", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(extractYandexAccessToken(QString::fromLatin1(c.url)), c.token) << c.url;
}

// A token is taken only when the scheme, host, port and path all match the registered redirect
// address.
TEST(YandexToken, TakenOnlyFromTheRegisteredRedirectAddress)
{
    const YandexOAuthSettings s{QStringLiteral("https://oauth.yandex.ru/authorize"), QStringLiteral("cid"),
                                QStringLiteral("https://oauth.yandex.ru/verification_code")};
    EXPECT_EQ(s.tokenFrom(QUrl(QStringLiteral("https://oauth.yandex.ru/verification_code#access_token=T"))),
              std::optional<QString>(QStringLiteral("T")));
    for (const char *other : {"https://evil.example/verification_code#access_token=T",
                              "http://oauth.yandex.ru/verification_code#access_token=T",
                              "https://oauth.yandex.ru/other#access_token=T",
                              "https://oauth.yandex.ru:444/verification_code#access_token=T"})
        EXPECT_EQ(s.tokenFrom(QUrl(QString::fromLatin1(other))), std::nullopt) << other;
    // The sign-in address asks for a token response for the client id and forces the user to
    // confirm.
    EXPECT_EQ(s.authorizationUrl().toString(),
              QStringLiteral("https://oauth.yandex.ru/authorize?response_type=token&client_id=cid&force_confirm=yes"));
}

} // namespace
