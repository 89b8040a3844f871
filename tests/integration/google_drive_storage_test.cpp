// GoogleDriveStorage against the fake Drive over real HTTP: path resolution and its cache,
// quoting, folder creation, paging, multipart create then media update, trash, token renewal at
// the 60-second margin, single flight of lookups and refreshes, stale ids, and failures that
// must stay errors (never an empty listing, never a duplicate folder).
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "fakes/fake_google_server.h"
#include "support/temp_home.h"
#include "sync/google_drive_storage.h"

using namespace quillon;
using namespace std::chrono_literals;
using test::Fault;
using test::FakeGoogleServer;
using test::FakeRequest;

namespace {

// Runs a task to its end and returns the text of any Error it throws. It returns an empty string
// when the task succeeds, so callers test isEmpty to tell success from failure. Other exceptions
// pass through.
QString errorOf(QCoro::Task<void> &&task)
{
    try {
        test::run(std::move(task));
    } catch (const Error &e) {
        return e.text();
    }
    return {};
}

// The same for tasks that return a value; the value is discarded.
template <typename T> QString errorOf(QCoro::Task<T> &&task)
{
    try {
        test::run(std::move(task));
    } catch (const Error &e) {
        return e.text();
    }
    return {};
}

class DriveTest : public ::testing::Test {
protected:
    FakeGoogleServer fake;
    // Built in SetUp, because its base address is known only once the fake has started.
    std::unique_ptr<GoogleDriveStorage> drive;
    QString access, refresh;
    // Counts every onTokens call, that is every renewal the storage reports; lastTokens keeps the
    // newest.
    int tokenCallbacks = 0;
    GoogleTokens lastTokens;

    void SetUp() override
    {
        ASSERT_TRUE(fake.start());
        // The top-level folder on the fake is named "Quillon", and every library path lies under
        // it.
        drive = std::make_unique<GoogleDriveStorage>(QStringLiteral("Quillon"), fake.baseUrl(), oauth());
        std::tie(access, refresh) = fake.issueTokens();
        // Valid for an hour, far outside the 60-second margin, so no test renews unless it sets
        // the tokens again.
        drive->setTokens(access, refresh, now() + 3600 * 1000);
        // A short limit, so a hanging request fails within seconds.
        drive->setRequestTimeout(2s);
        drive->setOnTokens([this](const GoogleTokens &t) {
            ++tokenCallbacks;
            lastTokens = t;
        });
    }
    GoogleOAuthSettings oauth() const
    {
        return {fake.baseUrl() + QStringLiteral("/o/oauth2/v2/auth"), fake.baseUrl() + QStringLiteral("/token"),
                QString::fromLatin1(FakeGoogleServer::kClientId), QString::fromLatin1(FakeGoogleServer::kClientSecret)};
    }
    static int64_t now() { return QDateTime::currentMSecsSinceEpoch(); }
    // The q parameter of each GET to the files list, in the order sent. These are the name lookups
    // and the folder listings.
    QStringList queries() const
    {
        QStringList out;
        for (const FakeRequest &r : fake.requests())
            if (r.path == QLatin1String("/drive/v3/files") && r.method == "GET")
                out << r.param(QStringLiteral("q"));
        return out;
    }
};

TEST_F(DriveTest, WritesResolveAndCreateFoldersOnceAndCacheTheirIds)
{
    EXPECT_EQ(test::run(drive->ensureRootFolder()), QStringLiteral("Quillon"));
    test::run(drive->writeFile(QStringLiteral("a/b/c.md"), "one"));
    // Writing a nested file created both intermediate folders.
    EXPECT_FALSE(fake.idAt(QStringLiteral("Quillon/a/b")).isEmpty());
    EXPECT_EQ(fake.files().value(fake.idAt(QStringLiteral("Quillon/a/b/c.md"))).content, QByteArray("one"));
    // a and a/b are cached: the next file in a/b looks up only its own name.
    fake.clearRequests();
    test::run(drive->writeFile(QStringLiteral("a/b/d.md"), "two"));
    // Exactly one query, for the file's own name in the cached id of a/b. A lookup of a, of a/b or
    // of the root would make the list longer.
    EXPECT_EQ(queries(), QStringList{QStringLiteral("name='d.md' and '") + fake.idAt(QStringLiteral("Quillon/a/b")) +
                                     QStringLiteral("' in parents and trashed=false")});
    // No duplicate folders were made.
    EXPECT_EQ(fake.countNamed(QStringLiteral("a")), 1);
    EXPECT_EQ(fake.countNamed(QStringLiteral("Quillon")), 1);
}

TEST_F(DriveTest, QuotesInNamesAreEscapedInTheQuery)
{
    test::run(drive->writeFile(QStringLiteral("it's/Bob's note.md"), "x"));
    const QStringList q = queries();
    // The apostrophe in the folder name appears as \' inside the quoted query value.
    EXPECT_TRUE(q.contains(QStringLiteral("name='it\\'s' and '") + fake.idAt(QStringLiteral("Quillon")) +
                           QStringLiteral("' in parents and trashed=false")))
        << q.join('\n').toStdString();
    EXPECT_EQ(test::run(drive->readFile(QStringLiteral("it's/Bob's note.md"))), QByteArray("x"));
    // quote() wraps the name in single quotes and backslash-escapes any inner quote.
    EXPECT_EQ(GoogleDriveStorage::quote(QStringLiteral("a'b")), QStringLiteral("'a\\'b'"));
}

TEST_F(DriveTest, ANewFileIsOneMultipartCreateAndAChangeIsOneMediaUpdate)
{
    // The root is resolved first so that its lookup and creation fall outside the counted
    // requests.
    test::run(drive->ensureRootFolder());
    fake.clearRequests();
    test::run(drive->writeFile(QStringLiteral("n.md"), "first\r\nbody"));
    ASSERT_EQ(fake.count("POST", QStringLiteral("/upload/drive/v3/files")), 1);
    const FakeRequest create = *std::find_if(fake.requests().begin(), fake.requests().end(),
                                             [](const FakeRequest &r) { return r.method == "POST"; });
    // A new file is one multipart upload with a fixed boundary.
    EXPECT_EQ(create.header("content-type"), QByteArray("multipart/related; boundary=quillon_boundary_7c3f"));
    EXPECT_EQ(create.param(QStringLiteral("uploadType")), QStringLiteral("multipart"));
    // The metadata JSON part comes first, then the content part. Parts are separated by CRLF, and
    // the closing boundary ends with "--" and nothing after it. The content's own CRLF passes
    // through unchanged.
    const QByteArray expected = "--quillon_boundary_7c3f\r\nContent-Type: application/json; charset=UTF-8\r\n\r\n"
                                "{\"name\":\"n.md\",\"parents\":[\"" +
                                fake.idAt(QStringLiteral("Quillon")).toUtf8() +
                                "\"]}\r\n--quillon_boundary_7c3f\r\nContent-Type: text/markdown\r\n\r\n"
                                "first\r\nbody\r\n--quillon_boundary_7c3f--";
    EXPECT_EQ(create.body, expected);

    fake.clearRequests();
    test::run(drive->writeFile(QStringLiteral("n.md"), "second"));
    // The id is known now, so a change makes no new create.
    EXPECT_EQ(fake.count("POST", QStringLiteral("/upload/drive/v3/files")), 0);
    ASSERT_EQ(fake.count("PATCH", QStringLiteral("/upload/drive/v3/files/*")), 1);
    // The update sends the bare content as text/markdown, not multipart.
    EXPECT_EQ(fake.requests().last().header("content-type"), QByteArray("text/markdown"));
    EXPECT_EQ(fake.files().value(fake.idAt(QStringLiteral("Quillon/n.md"))).content, QByteArray("second"));
    EXPECT_EQ(fake.countNamed(QStringLiteral("n.md")), 1);
}

// The engine keeps edit times: the time given with a write is the one Drive holds and lists
// afterwards, for a new file and for a change, each still a single upload request.
TEST_F(DriveTest, AWriteWithAnEditTimeKeepsThatTimeOnDrive)
{
    test::run(drive->ensureRootFolder());
    fake.clearRequests();
    const int64_t edited = 1700000000123LL;
    // writeFileAt answers with the time Drive stored, and here that is the time given.
    EXPECT_EQ(test::run(drive->writeFileAt(QStringLiteral("d/n.md"), "first", edited)), std::optional<int64_t>(edited));
    ASSERT_EQ(fake.count("POST", QStringLiteral("/upload/drive/v3/files")), 1);
    const FakeRequest create = *std::find_if(fake.requests().begin(), fake.requests().end(), [](const FakeRequest &r) {
        return r.method == "POST" && r.path == QLatin1String("/upload/drive/v3/files");
    });
    // The time is sent as UTC ISO text with milliseconds inside the metadata, so a create with a
    // time stays a single multipart request.
    EXPECT_TRUE(create.body.contains("\"modifiedTime\":\"2023-11-14T22:13:20.123Z\"")) << create.body.toStdString();
    // Asking for id and modifiedTime lets the answer carry the stored time back.
    EXPECT_EQ(create.param(QStringLiteral("fields")), QStringLiteral("id,modifiedTime"));

    fake.clearRequests();
    const int64_t editedAgain = edited + 5000;
    EXPECT_EQ(test::run(drive->writeFileAt(QStringLiteral("d/n.md"), "second", editedAgain)),
              std::optional<int64_t>(editedAgain));
    EXPECT_EQ(fake.requests().size(), 1); // the id is cached: one multipart update
    // With a time the update must carry metadata, so it is multipart rather than media.
    EXPECT_EQ(fake.requests().last().param(QStringLiteral("uploadType")), QStringLiteral("multipart"));
    EXPECT_EQ(fake.files().value(fake.idAt(QStringLiteral("Quillon/d/n.md"))).content, QByteArray("second"));
    EXPECT_EQ(test::run(drive->lastModified(QStringLiteral("d/n.md"))), std::optional<int64_t>(editedAgain));
    const auto listed = test::run(drive->list(QStringLiteral("d")));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].modifiedMs, std::optional<int64_t>(editedAgain));
    EXPECT_EQ(fake.countNamed(QStringLiteral("n.md")), 1);

    // Without a time the write stays the plain media update and answers none.
    EXPECT_EQ(test::run(drive->writeFileAt(QStringLiteral("d/n.md"), "third", std::nullopt)), std::nullopt);
    EXPECT_EQ(fake.requests().last().param(QStringLiteral("uploadType")), QStringLiteral("media"));
}

TEST_F(DriveTest, ListingPagesThroughEveryItemWithTimesAndKinds)
{
    // 450 files named n000 to n449, zero-padded to three digits, with times rising by 1 ms.
    for (int i = 0; i < 450; ++i)
        fake.put(QStringLiteral("Quillon/big/n%1.md").arg(i, 3, 10, QLatin1Char('0')), "x", 1700000000123LL + i);
    fake.mkdirs(QStringLiteral("Quillon/big/sub"));
    fake.clearRequests();
    const auto entries = test::run(drive->list(QStringLiteral("big")));
    // 450 files plus the sub folder.
    ASSERT_EQ(entries.size(), 451u);
    EXPECT_EQ(entries[0].path, QStringLiteral("big/n000.md"));
    EXPECT_EQ(entries[0].modifiedMs, std::optional<int64_t>(1700000000123LL));
    EXPECT_FALSE(entries[0].isDir);
    EXPECT_EQ(entries[450].path, QStringLiteral("big/sub"));
    EXPECT_TRUE(entries[450].isDir);
    // Listing requests are the parent queries that do not start with a name clause. 451 items at
    // 200 per page take three pages: 200, 200 and 51.
    int pages = 0;
    for (const FakeRequest &r : fake.requests())
        if (r.param(QStringLiteral("q")).endsWith(QLatin1String("in parents and trashed=false")) &&
            !r.param(QStringLiteral("q")).startsWith(QLatin1String("name="))) {
            ++pages;
            EXPECT_EQ(r.param(QStringLiteral("pageSize")), QStringLiteral("200"));
            EXPECT_EQ(r.param(QStringLiteral("fields")), QStringLiteral("nextPageToken,files(id,name,mimeType,size,modifiedTime)"));
        }
    EXPECT_EQ(pages, 3);
    // Listed ids are cached: reading a listed file sends no lookup.
    fake.clearRequests();
    // The listing cached every id, so the read goes straight to the file.
    test::run(drive->readFile(QStringLiteral("big/n007.md")));
    EXPECT_TRUE(queries().isEmpty());
}

TEST_F(DriveTest, FreshRootListsEmptyAndAMissingFolderListsEmptyWithoutCreatingIt)
{
    // An empty path lists the root.
    EXPECT_TRUE(test::run(drive->list(QString())).empty());
    EXPECT_TRUE(test::run(drive->list(QStringLiteral("nowhere"))).empty());
    // Listing a missing folder does not create it.
    EXPECT_EQ(fake.countNamed(QStringLiteral("nowhere")), 0);
    // A missing file has no time; only reading it is an error.
    EXPECT_EQ(test::run(drive->lastModified(QStringLiteral("nowhere/x.md"))), std::nullopt);
    EXPECT_EQ(errorOf(drive->readFile(QStringLiteral("nowhere/x.md"))), QStringLiteral("Drive read: not found nowhere/x.md"));
}

TEST_F(DriveTest, DeleteMovesToTheTrashAndAMissingItemIsNoError)
{
    test::run(drive->writeFile(QStringLiteral("d/gone.md"), "bye"));
    const QString id = fake.idAt(QStringLiteral("Quillon/d/gone.md"));
    test::run(drive->deleteFile(QStringLiteral("d/gone.md")));
    EXPECT_TRUE(fake.files().value(id).trashed); // in the Drive trash, not destroyed
    // Deleting again, and deleting under a folder that never existed, both succeed without error.
    test::run(drive->deleteFile(QStringLiteral("d/gone.md")));
    test::run(drive->deleteFile(QStringLiteral("never/there.md")));
    // A trashed folder's cached ids are not reused: a new file under its path lands in a live folder.
    test::run(drive->writeFile(QStringLiteral("f/sub/a.md"), "a"));
    // Trashing the folder f also makes its cached child ids unusable.
    test::run(drive->deleteFile(QStringLiteral("f")));
    test::run(drive->writeFile(QStringLiteral("f/sub/b.md"), "b"));
    // The new file exists, so a live f/sub was found or created instead of the trashed one.
    EXPECT_FALSE(fake.idAt(QStringLiteral("Quillon/f/sub/b.md")).isEmpty());
}

TEST_F(DriveTest, LastModifiedReadsTheServiceTime)
{
    fake.put(QStringLiteral("Quillon/t.md"), "x", 1700000000456LL);
    EXPECT_EQ(test::run(drive->lastModified(QStringLiteral("t.md"))), std::optional<int64_t>(1700000000456LL));
}

TEST_F(DriveTest, TheTokenIsRenewedWithinSixtySecondsOfItsExpiryOnly)
{
    struct Case {
        int secondsLeft;
        int refreshes;
    };
    // 59 s left renews, 61 s does not, and an expiry already 5 s past renews.
    for (const Case c : {Case{59, 1}, Case{61, 0}, Case{-5, 1}}) {
        SCOPED_TRACE(c.secondsLeft);
        const int before = fake.refreshGrants();
        tokenCallbacks = 0;
        // The fake issues a token valid for at least as long as the storage is told, so only the
        // storage's own 60 s margin decides whether it renews.
        const auto [a, r] = fake.issueTokens(c.secondsLeft > 0 ? c.secondsLeft : 3600);
        drive->setTokens(a, r, now() + c.secondsLeft * 1000LL);
        test::run(drive->list(QString()));
        EXPECT_EQ(fake.refreshGrants() - before, c.refreshes);
        EXPECT_EQ(tokenCallbacks, c.refreshes);
        if (c.refreshes) {
            // Google's answer holds no new refresh token: the old one stays in use.
            EXPECT_EQ(lastTokens.refreshToken, std::optional<QString>(r));
            EXPECT_NE(lastTokens.accessToken, a);
            // The renewed expiry is far from the margin, at more than 3000 s from now.
            EXPECT_GT(lastTokens.expiresAtMs, now() + 3000 * 1000LL);
        }
    }
}

TEST_F(DriveTest, ConcurrentCallersShareOneLookupAndOneRefresh)
{
    // An expiry of 0 is long past, so every caller needs fresh tokens.
    drive->setTokens(access, refresh, 0); // expired: every caller needs a renewal
    // All three tasks are created before any is run, so their lookups and renewals overlap.
    auto first = drive->writeFile(QStringLiteral("shared/one.md"), "1");
    auto second = drive->writeFile(QStringLiteral("shared/two.md"), "2");
    auto third = drive->ensureDir(QStringLiteral("shared"));
    test::run(std::move(first));
    test::run(std::move(second));
    test::run(std::move(third));
    // One shared folder, one root, one refresh grant and one callback: the overlapping callers
    // shared each step.
    EXPECT_EQ(fake.countNamed(QStringLiteral("shared")), 1);
    EXPECT_EQ(fake.countNamed(QStringLiteral("Quillon")), 1);
    EXPECT_EQ(fake.refreshGrants(), 1);
    EXPECT_EQ(tokenCallbacks, 1);
}

TEST_F(DriveTest, AFailedLookupIsAnErrorAndCreatesNoDuplicateFolder)
{
    test::run(drive->writeFile(QStringLiteral("kept/a.md"), "a"));
    // Signing out and back in with the same tokens. The test relies on this making the next write
    // look up "kept" by name again.
    drive->disconnect();
    drive->setTokens(access, refresh, now() + 3600 * 1000);
    // The folder exists, but the lookup of its name fails: writing must not make a second one.
    fake.setFaultFilter([](const FakeRequest &r) { return r.param(QStringLiteral("q")).startsWith(QLatin1String("name='kept'")); });
    for (const Fault f : {Fault::ServerError, Fault::Unavailable, Fault::TooManyRequests, Fault::BadJson, Fault::Truncate}) {
        fake.injectFault(f);
        const QString error = errorOf(drive->writeFile(QStringLiteral("kept/b.md"), "b"));
        EXPECT_FALSE(error.isEmpty()) << int(f);
        // No fault, including a malformed or cut-off answer, is read as "not found", which would
        // create a second "kept".
        EXPECT_EQ(fake.countNamed(QStringLiteral("kept")), 1) << int(f);
    }
    fake.setFaultFilter({});
    test::run(drive->writeFile(QStringLiteral("kept/b.md"), "b"));
    EXPECT_EQ(fake.countNamed(QStringLiteral("kept")), 1);
}

TEST_F(DriveTest, ListingFailuresAreErrorsNeverEmptyListings)
{
    test::run(drive->writeFile(QStringLiteral("x.md"), "x"));
    // A short limit so the Hang case ends in 300 ms.
    drive->setRequestTimeout(300ms);
    const struct {
        Fault fault;
        const char *text;
    } cases[] = {{Fault::ServerError, "Drive list: 500 "},
                 {Fault::TooManyRequests, "Drive list: 429 "},
                 {Fault::BadJson, "Drive list: malformed answer"},
                 {Fault::Truncate, "Drive list: the connection was closed"},
                 {Fault::Hang, "Drive list: no answer within the time limit"}};
    for (const auto &c : cases) {
        fake.injectFault(c.fault);
        const QString error = errorOf(drive->list(QString()));
        EXPECT_TRUE(error.startsWith(QString::fromLatin1(c.text))) << error.toStdString();
    }
    // Once the faulted calls are done, the listing works again and still shows x.md.
    EXPECT_EQ(test::run(drive->list(QString())).size(), 1u);
    fake.revokeAccessTokens();
    // With the tokens revoked, the listing fails with 401 rather than returning an empty list.
    EXPECT_TRUE(errorOf(drive->list(QString())).startsWith(QStringLiteral("Drive list: 401 ")));
}

TEST_F(DriveTest, AStaleCachedIdIsDroppedAndResolvedAgain)
{
    test::run(drive->writeFile(QStringLiteral("s/a.md"), "a"));
    test::run(drive->writeFile(QStringLiteral("s/b.md"), "b"));
    // Someone deletes s for good and makes it again: every cached id under s is stale.
    fake.purge(fake.idAt(QStringLiteral("Quillon/s/a.md")));
    fake.purge(fake.idAt(QStringLiteral("Quillon/s/b.md")));
    fake.purge(fake.idAt(QStringLiteral("Quillon/s")));
    fake.put(QStringLiteral("Quillon/s/b.md"), "b2");
    // The stale cached id fails, is dropped, and the path resolves to the new file.
    EXPECT_EQ(test::run(drive->readFile(QStringLiteral("s/b.md"))), QByteArray("b2"));
    test::run(drive->writeFile(QStringLiteral("s/c.md"), "c"));
    EXPECT_EQ(fake.files().value(fake.idAt(QStringLiteral("Quillon/s/c.md"))).content, QByteArray("c"));
    EXPECT_EQ(errorOf(drive->readFile(QStringLiteral("s/a.md"))), QStringLiteral("Drive read: not found s/a.md"));
    // Resolving again found the new s and did not make another.
    EXPECT_EQ(fake.countNamed(QStringLiteral("s")), 1);
}

TEST_F(DriveTest, EveryOperationNeedsASignIn)
{
    drive->disconnect();
    EXPECT_FALSE(drive->isConnected());
    // The same message for every operation, raised before any request is sent.
    const QString expected = QStringLiteral("Cloud auth required: Google Drive");
    EXPECT_EQ(errorOf(drive->ensureRootFolder()), expected);
    EXPECT_EQ(errorOf(drive->ensureDir(QStringLiteral("a"))), expected);
    EXPECT_EQ(errorOf(drive->list(QString())), expected);
    EXPECT_EQ(errorOf(drive->readFile(QStringLiteral("a.md"))), expected);
    EXPECT_EQ(errorOf(drive->writeFile(QStringLiteral("a.md"), "x")), expected);
    EXPECT_EQ(errorOf(drive->deleteFile(QStringLiteral("a.md"))), expected);
    EXPECT_EQ(errorOf(drive->lastModified(QStringLiteral("a.md"))), expected);
    EXPECT_TRUE(fake.requests().isEmpty());
}

TEST_F(DriveTest, ARefusedRenewalNamesTheGrantButNotTheToken)
{
    // The access token has expired and the refresh token is one the fake rejects.
    drive->setTokens(access, QStringLiteral("1//revoked-refresh-token"), 0);
    const QString error = errorOf(drive->list(QString()));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Google token refresh: 400 "))) << error.toStdString();
    // The error text holds neither the refresh token nor the access token.
    EXPECT_FALSE(error.contains(QStringLiteral("revoked-refresh-token")));
    EXPECT_FALSE(error.contains(access));
}

} // namespace
