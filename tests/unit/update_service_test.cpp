// The release manifest, the update download with its digest and signature checks, and the
// changelog, against a download site on 127.0.0.1.
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include "fakes/fake_site_server.h"
#include "services/update_manager.h"
#include "services/update_service.h"
#include "services/whats_new.h"
#include "support/temp_home.h"
#include "util/config.h"

using namespace quillon;
using test::FakeSiteServer;

namespace {

struct ManifestCase {
    const char *name;
    const char *json;
    qint64 currentBuild;
    UpdateInfo expected;
};

// Fills UpdateInfo in its field order (available, version, url, sha256, signature, notes), but
// takes the signature last so that most rows can leave it out; mind the swapped order of the last
// two arguments.
UpdateInfo expected(bool available, QString version, QString url, QString sha, QString notes, QString sig = {})
{
    return UpdateInfo{available, version, url, sha, sig, notes};
}

// Has no state of its own; each ManifestCase row below runs once through ParsesTheLinuxEntry.
class ManifestTable : public ::testing::TestWithParam<ManifestCase> {};

TEST_P(ManifestTable, ParsesTheLinuxEntry)
{
    const ManifestCase &c = GetParam();
    // Compares the whole UpdateInfo, so every field must match. Rows where parsing fails expect a
    // default UpdateInfo{}, not one that is partly filled.
    EXPECT_EQ(UpdateService::parseManifest(c.json, c.currentBuild), c.expected) << c.name;
}

// The rows trace these rules. Build 7 against current 7 gives available false, yet version, url,
// digest and notes are still filled, while build 8 against 7 gives true. The url is
// installerFileUrl, then installerUrl when that is empty, paired with installerSha256; without
// installer fields it is fileUrl, then url, with sha256. Notes come from a string, from an object
// that prefers ru over en, or from top-level release_notes. Any field of the wrong type, or a
// document that is not an object, gives the empty result. The generator names the rows case0,
// case1 and so on.
INSTANTIATE_TEST_SUITE_P(
    Manifest, ManifestTable,
    ::testing::Values(
        ManifestCase{"equal build: not available, the rest filled",
                     R"({"platforms":{"linux":{"build":7,"version":"1.2","installerFileUrl":"https://s/q.deb","installerSha256":"ab","releaseNotes":"fixes"}}})",
                     7, expected(false, "1.2", "https://s/q.deb", "ab", "fixes")},
        ManifestCase{"newer build is available",
                     R"({"platforms":{"linux":{"build":8,"version":"1.3","installerFileUrl":"https://s/q.deb","installerSha256":"ab"}}})",
                     7, expected(true, "1.3", "https://s/q.deb", "ab", "")},
        ManifestCase{"empty installerFileUrl falls to installerUrl with the installer digest",
                     R"({"platforms":{"linux":{"build":9,"installerFileUrl":"","installerUrl":"https://s/i.deb","installerSha256":"11","sha256":"22","installerSignature":"c2ln"}}})",
                     1, expected(true, "", "https://s/i.deb", "11", "", "c2ln")},
        ManifestCase{"no installer: fileUrl with sha256",
                     R"({"platforms":{"linux":{"build":9,"fileUrl":"https://s/f.tar","sha256":"33","signature":"eA=="}}})",
                     1, expected(true, "", "https://s/f.tar", "33", "", "eA==")},
        ManifestCase{"no installer, no fileUrl: url",
                     R"({"platforms":{"linux":{"build":9,"url":"https://s/u.deb","sha256":"44"}}})", 1,
                     expected(true, "", "https://s/u.deb", "44", "")},
        ManifestCase{"notes object with en only",
                     R"({"platforms":{"linux":{"build":2,"releaseNotes":{"en":"english"}}}})", 1,
                     expected(true, "", "", "", "english")},
        ManifestCase{"notes object with ru and en gives ru",
                     R"({"platforms":{"linux":{"build":2,"releaseNotes":{"en":"english","ru":"русский"}}}})", 1,
                     expected(true, "", "", "", "русский")},
        ManifestCase{"top-level notes when the entry has none",
                     R"({"release_notes":"top","platforms":{"linux":{"build":2}}})", 1, expected(true, "", "", "", "top")},
        ManifestCase{"absent build is 0", R"({"platforms":{"linux":{"version":"1"}}})", 0,
                     expected(false, "1", "", "", "")},
        ManifestCase{"only a macOS entry: no update", R"({"platforms":{"macos":{"build":99}}})", 1, UpdateInfo{}},
        ManifestCase{"no platforms", R"({"build":99})", 1, UpdateInfo{}},
        ManifestCase{"version of the wrong type", R"({"platforms":{"linux":{"build":99,"version":3}}})", 1,
                     UpdateInfo{}},
        ManifestCase{"url of the wrong type", R"({"platforms":{"linux":{"build":99,"installerFileUrl":5}}})", 1,
                     UpdateInfo{}},
        ManifestCase{"build of the wrong type", R"({"platforms":{"linux":{"build":"99"}}})", 1, UpdateInfo{}},
        ManifestCase{"not JSON", "<html>", 1, UpdateInfo{}},
        ManifestCase{"an array", "[1,2]", 1, UpdateInfo{}}),
    [](const auto &i) { return "case" + std::to_string(i.index); });

TEST(UpdateUrls, OnlyHttpsOrLoopbackHttp)
{
    EXPECT_TRUE(isAllowedUpdateUrl(QUrl("https://quillon.app/downloads/versions.json")));
    EXPECT_TRUE(isAllowedUpdateUrl(QUrl("http://127.0.0.1:8080/x")));
    EXPECT_TRUE(isAllowedUpdateUrl(QUrl("http://[::1]:8080/x")));
    EXPECT_TRUE(isAllowedUpdateUrl(QUrl("http://localhost/x")));
    EXPECT_FALSE(isAllowedUpdateUrl(QUrl("http://quillon.app/downloads/versions.json")));
    EXPECT_FALSE(isAllowedUpdateUrl(QUrl("http://127.0.0.1.evil.example/x")));
    EXPECT_FALSE(isAllowedUpdateUrl(QUrl("ftp://127.0.0.1/x")));
    EXPECT_FALSE(isAllowedUpdateUrl(QUrl("file:///tmp/x.deb")));
}

// Points the update site at the local fake server through the environment and removes any public
// key, so no signature is required unless a test sets one. The download directory is emptied so
// that files from an earlier test cannot satisfy the exists checks.
class SiteTest : public ::testing::Test {
protected:
    FakeSiteServer site;
    void SetUp() override
    {
        qputenv("QUILLON_UPDATE_SITE_URL", (site.url() + "/").toUtf8());
        qunsetenv("QUILLON_UPDATE_PUBLIC_KEY");
        QDir(UpdateManager::downloadDir()).removeRecursively();
    }
    void TearDown() override
    {
        // Both variables are unset so that later tests in the same process see the defaults.
        qunsetenv("QUILLON_UPDATE_SITE_URL");
        qunsetenv("QUILLON_UPDATE_PUBLIC_KEY");
    }
};

TEST_F(SiteTest, CheckReadsTheManifestAndFailsQuietly)
{
    // Build 100000 is far above the running build, which is why available is expected to be true.
    const QByteArray manifest = R"({"platforms":{"linux":{"build":100000,"version":"9.9","installerFileUrl":"https://s/q.deb","installerSha256":"ab"}}})";
    site.set("/downloads/versions.json", manifest);
    {
        UpdateService service;
        const UpdateInfo got = test::run(service.check());
        EXPECT_TRUE(got.available);
        EXPECT_EQ(got.version, "9.9");
    }
    // The body is the same valid manifest; only the status is 500, so the empty result comes from
    // the status alone.
    site.set("/downloads/versions.json", FakeSiteServer::Answer{500, manifest});
    {
        UpdateService service;
        EXPECT_EQ(test::run(service.check()), UpdateInfo{}) << "a status other than 200";
    }
    site.set("/downloads/versions.json", FakeSiteServer::Answer{200, manifest, true, -1, true});
    {
        // The constructor argument is the request limit in milliseconds, here 300.
        UpdateService service(300);
        EXPECT_EQ(test::run(service.check()), UpdateInfo{}) << "a site that never answers";
    }
    {
        // Bytes keep coming, never 300 ms apart, for longer than the limit: the limit covers
        // the whole request, not only silence.
        FakeSiteServer::Answer trickle{200, manifest};
        trickle.trickleMs = 40;
        site.set("/downloads/versions.json", trickle);
        UpdateService service(300);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(test::run(service.check()), UpdateInfo{}) << "a site that trickles";
        // The 2000 ms bound shows that check gave up close to its 300 ms limit instead of waiting
        // for the whole trickled body.
        EXPECT_LT(clock.elapsed(), 2000);
    }
    {
        UpdateService service;
        // check on a disposed service still completes, and its result is the empty UpdateInfo.
        service.dispose();
        EXPECT_EQ(test::run(service.check()), UpdateInfo{}) << "a disposed service";
    }
}

TEST_F(SiteTest, ManifestOverPlainHttpOrRedirectedToItIsRefused)
{
    // The configured site is plain http on a host that is not a loopback one, so check yields
    // nothing.
    qputenv("QUILLON_UPDATE_SITE_URL", "http://update.example.invalid");
    UpdateService plain;
    EXPECT_EQ(test::run(plain.check()), UpdateInfo{});

    qputenv("QUILLON_UPDATE_SITE_URL", site.url().toUtf8());
    // The first hop here is loopback http, which is allowed; the refusal comes from the 302
    // target, so redirect targets are held to the same rule.
    site.set("/downloads/versions.json",
             FakeSiteServer::Answer{302, {}, true, -1, false, "http://update.example.invalid/versions.json"});
    UpdateService redirected;
    EXPECT_EQ(test::run(redirected.check()), UpdateInfo{});
}

// The download, the digest and the opener; each case names the answer and what must happen.
class DownloadTest : public SiteTest {
protected:
    // 21 bytes repeated 5000 times makes 105000 bytes of package.
    QByteArray package = QByteArray("Debian package bytes ").repeated(5000);
    QStringList opened;
    bool openerAnswer = true;
    // Records each path it is asked to open and returns openerAnswer, so tests decide whether
    // opening succeeds without starting any program.
    UpdateManager manager{[this](const QString &path) {
        opened << path;
        return openerAnswer;
    }};
    QList<UpdatePhase> phases;
    QList<double> progress;

    void SetUp() override
    {
        SiteTest::SetUp();
        // Adds a phase only when it differs from the last one, so phases holds the distinct
        // transitions in order; progress is recorded only during downloading.
        QObject::connect(&manager, &UpdateManager::changed, [this] {
            if (phases.isEmpty() || phases.last() != manager.phase())
                phases << manager.phase();
            if (manager.phase() == UpdatePhase::downloading)
                progress << manager.progress();
        });
    }
    // Lower-case hex SHA-256 of the package; offer() builds an available UpdateInfo pointing at
    // the given site path, with this digest, no signature and no notes.
    QString digest() const { return QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex(); }
    UpdateInfo offer(const QString &path = "/downloads/quillon_9.9_amd64.deb") const
    {
        return UpdateInfo{true, "9.9", site.url() + path, digest(), {}, {}};
    }
};

TEST_F(DownloadTest, DownloadsVerifiesAndOpens)
{
    site.set("/downloads/quillon_9.9_amd64.deb", package);
    UpdateInfo upper = offer();
    upper.sha256 = upper.sha256.toUpper();
    EXPECT_TRUE(test::run(manager.downloadAndApply(upper))) << "the digest comparison ignores letter case";
    // The exact order a successful download must go through, ending in ready.
    EXPECT_EQ(phases, (QList<UpdatePhase>{UpdatePhase::downloading, UpdatePhase::verifying, UpdatePhase::launching,
                                          UpdatePhase::ready}));
    ASSERT_EQ(opened.size(), 1);
    // The package is saved under the download directory, named by the last segment of its path,
    // and no .part file remains.
    EXPECT_EQ(opened[0], UpdateManager::downloadDir() + "/quillon_9.9_amd64.deb");
    QFile file(opened[0]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), package);
    EXPECT_FALSE(QFile::exists(opened[0] + ".part"));
    ASSERT_FALSE(progress.isEmpty());
    // The first report is exactly 0.0 and the last reaches 1.0.
    EXPECT_EQ(progress.first(), 0.0);
    EXPECT_DOUBLE_EQ(progress.last(), 1.0);
    EXPECT_FALSE(manager.err().has_value());
}

TEST_F(DownloadTest, NoContentLengthGivesIndeterminateProgress)
{
    // The third Answer field is false here, which by this test's name sends the body without a
    // Content-Length.
    site.set("/downloads/pkg.deb", FakeSiteServer::Answer{200, package, false});
    EXPECT_TRUE(test::run(manager.downloadAndApply(offer("/downloads/pkg.deb"))));
    ASSERT_GE(progress.size(), 2);
    // The loop starts at 1, leaving the first report unchecked; every later report must be -1.0.
    for (int i = 1; i < progress.size(); ++i)
        EXPECT_EQ(progress[i], -1.0);
}

// Each flag changes the offer or the opener before the download; error is matched exactly, or as a
// prefix when it ends in an asterisk.
struct FailureCase {
    const char *name;
    FakeSiteServer::Answer answer;
    bool clearDigest;
    bool wrongDigest;
    bool openerFails;
    QString error; // exact, or a prefix when it ends in "*"
};

TEST_F(DownloadTest, FailuresStopBeforeOpeningAndSayWhy)
{
    const QByteArray body = package;
    // In the cut-body case the fourth Answer field is body.size() / 2, that is 52500 of 105000
    // bytes. Its error "*" chops to an empty prefix, so any message passes and only the error
    // phase is checked. A cleared digest still fails as a checksum mismatch rather than skipping
    // the check.
    const QList<FailureCase> cases = {
        {"404", FakeSiteServer::Answer{404, "gone"}, false, false, false, "HTTP 404"},
        {"cut body", FakeSiteServer::Answer{200, body, true, body.size() / 2}, false, false, false, "*"},
        {"digest missing", FakeSiteServer::Answer{200, body}, true, false, false, "checksum mismatch"},
        {"empty body", FakeSiteServer::Answer{200, {}}, false, false, false, "checksum mismatch"},
        {"digest differs", FakeSiteServer::Answer{200, body}, false, true, false, "checksum mismatch"},
        {"system cannot open", FakeSiteServer::Answer{200, body}, false, false, true, "could not open *"},
        {"redirect to plain http", FakeSiteServer::Answer{302, {}, true, -1, false, "http://example.invalid/p.deb"},
         false, false, false, "*"},
    };
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        site.set("/downloads/p.deb", c.answer);
        UpdateInfo i = offer("/downloads/p.deb");
        if (c.clearDigest)
            i.sha256.clear();
        if (c.wrongDigest)
            i.sha256 = QString(64, QLatin1Char('0'));
        // The opener fails only in the case that names it, and the other cases reset it to
        // succeed.
        openerAnswer = !c.openerFails;
        EXPECT_FALSE(test::run(manager.downloadAndApply(i)));
        EXPECT_EQ(manager.phase(), UpdatePhase::error);
        ASSERT_TRUE(manager.err().has_value());
        if (c.error.endsWith('*'))
            EXPECT_TRUE(manager.err()->startsWith(c.error.chopped(1))) << manager.err()->toStdString();
        else
            EXPECT_EQ(*manager.err(), c.error);
        // When the opener fails it has already recorded the path, so the empty check applies only
        // to the other cases.
        if (!c.openerFails) {
            EXPECT_TRUE(opened.isEmpty()) << "nothing is opened without a matching digest";
        }
        EXPECT_FALSE(QFile::exists(UpdateManager::downloadDir() + "/p.deb.part")) << "no partial file is left";
        // Only these two cases check that no final package file exists.
        if (QString(c.name) == "cut body" || QString(c.name) == "404") {
            EXPECT_FALSE(QFile::exists(UpdateManager::downloadDir() + "/p.deb")) << "no package from a failed download";
        }
    }
    // Runs on the same manager after the loop. An offer with an empty url fails with its own
    // message, which replaces the previous error.
    UpdateInfo none = offer();
    none.url.clear();
    EXPECT_FALSE(test::run(manager.downloadAndApply(none)));
    EXPECT_EQ(manager.err(), QString("no download url"));
}

TEST_F(DownloadTest, AddressEndingInSlashSavesAsQuillonUpdate)
{
    // The name is the last path segment without the query. An empty last segment, no path at all,
    // or a percent-encoded parent-directory segment falls back to the fixed name.
    EXPECT_EQ(UpdateManager::fileName("https://s/downloads/"), "quillon-update");
    EXPECT_EQ(UpdateManager::fileName("https://s"), "quillon-update");
    EXPECT_EQ(UpdateManager::fileName("https://s/a/%2E%2E"), "quillon-update");
    EXPECT_EQ(UpdateManager::fileName("https://s/a/q.deb?x=1"), "q.deb");
    site.set("/downloads/", package);
    EXPECT_TRUE(test::run(manager.downloadAndApply(offer("/downloads/"))));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].endsWith("/quillon-update"));
}

// Ed25519 key pair made for the test; the signature covers the whole package.
struct KeyPair {
    QString publicKey;
    QByteArray sign(const QByteArray &data) const
    {
        // Ed25519 signs the message directly, so no digest is named and the one-shot
        // EVP_DigestSign is used; the signature is 64 bytes.
        EVP_MD_CTX *ctx = EVP_MD_CTX_new();
        size_t len = 64;
        QByteArray sig(64, 0);
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
        EVP_DigestSign(ctx, reinterpret_cast<unsigned char *>(sig.data()), &len,
                       reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()));
        EVP_MD_CTX_free(ctx);
        return sig;
    }
    // Each construction generates a fresh key. publicKey is the raw 32-byte public key in base64,
    // the form the environment variable takes.
    KeyPair()
    {
        EVP_PKEY_CTX *pctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(pctx);
        EVP_PKEY_keygen(pctx, &key);
        EVP_PKEY_CTX_free(pctx);
        QByteArray raw(32, 0);
        size_t len = 32;
        EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char *>(raw.data()), &len);
        publicKey = QString::fromLatin1(raw.toBase64());
    }
    ~KeyPair() { EVP_PKEY_free(key); }
    EVP_PKEY *key = nullptr;
};

TEST_F(DownloadTest, SignatureIsRequiredOnlyWhenAKeyIsConfigured)
{
    // A second pair gives a signature that is valid, but under a different key.
    const KeyPair keys;
    const KeyPair other;
    site.set("/downloads/s.deb", package);
    struct Case {
        const char *name;
        QString key;
        QByteArray signature;
        QString error; // "" = success
    } cases[] = {
        {"no key: no signature needed", {}, {}, ""},
        {"key and a good signature", keys.publicKey, keys.sign(package).toBase64(), ""},
        {"key and no signature", keys.publicKey, {}, "signature missing"},
        {"key and another key's signature", keys.publicKey, other.sign(package).toBase64(), "signature mismatch"},
        {"key and a signature of other bytes", keys.publicKey, keys.sign("other").toBase64(), "signature mismatch"},
        {"key and garbage", keys.publicKey, "!!notbase64!!", "signature mismatch"},
        {"a key that is not one", "c2hvcnQ=", keys.sign(package).toBase64(),
         "update_public_key is not a base64 Ed25519 public key"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        // The same manager serves every case, so each download reads the key that is currently in
        // the environment.
        if (c.key.isEmpty())
            qunsetenv("QUILLON_UPDATE_PUBLIC_KEY");
        else
            qputenv("QUILLON_UPDATE_PUBLIC_KEY", c.key.toUtf8());
        UpdateInfo i = offer("/downloads/s.deb");
        // The signature is passed as base64 text; the garbage case passes its text unchanged.
        i.signature = QString::fromLatin1(c.signature);
        const bool ok = test::run(manager.downloadAndApply(i));
        EXPECT_EQ(ok, c.error.isEmpty());
        EXPECT_EQ(opened.size(), c.error.isEmpty() ? 1 : 0);
        // value_or turns a missing error into an empty string, matching the cases that expect
        // success.
        EXPECT_EQ(manager.err().value_or(QString()), c.error);
    }
}

TEST(WhatsNewParse, FindsTheVersionInTheUsersLanguage)
{
    // 1.1 has en and ru lists and a date; 1.0 has no date; 0.9 has only fr; 0.8 appears twice, the
    // first time with an empty list.
    const QByteArray doc = R"({"versions":[
        {"version":"1.1","date":"2026-12-01","en":["One","Two"],"ru":["Один"]},
        {"version":"1.0","en":["Old"]},
        {"version":"0.9","fr":["Seul"]},
        {"version":"0.8","en":[]},
        {"version":"0.8","en":["later duplicate"]}]})";
    auto got = parseWhatsNew(doc, "1.1", "ru");
    ASSERT_TRUE(got);
    EXPECT_EQ(got->items, QStringList{"Один"});
    EXPECT_EQ(got->date, "2026-12-01");
    got = parseWhatsNew(doc, "1.1", "de");
    ASSERT_TRUE(got);
    EXPECT_EQ(got->items, (QStringList{"One", "Two"})) << "English when the language has none";
    got = parseWhatsNew(doc, "1.0", "en");
    ASSERT_TRUE(got);
    EXPECT_EQ(got->date, "") << "no date line without a date";
    EXPECT_FALSE(parseWhatsNew(doc, "0.9", "de")) << "neither the language nor English";
    // The first 0.8 entry matches and its empty list gives no result; the later entry with items
    // is never reached.
    EXPECT_FALSE(parseWhatsNew(doc, "0.8", "en")) << "an empty list; later duplicates are not examined";
    EXPECT_FALSE(parseWhatsNew(doc, "2.0", "en"));
    EXPECT_FALSE(parseWhatsNew("not json", "1.1", "en"));
    // versions must be an array; an object keyed by version gives no result.
    EXPECT_FALSE(parseWhatsNew(R"({"versions":{"1.1":[]}})", "1.1", "en"));
}

TEST(WhatsNewShow, OnlyAfterAnUpdate)
{
    // The first argument is the running version and the second the one last recorded; an empty
    // record means a first start.
    EXPECT_FALSE(shouldShowWhatsNew("1.1", "")) << "first start";
    EXPECT_FALSE(shouldShowWhatsNew("1.1", "1.1"));
    EXPECT_TRUE(shouldShowWhatsNew("1.1", "1.0"));
}

TEST_F(SiteTest, FetchesTheSitesChangelog)
{
    // There is no ja list, so the English items come back through the fallback.
    site.set("/downloads/changelog.json", R"({"versions":[{"version":"2.0","en":["Versions of a note"]}]})");
    auto got = test::run(fetchWhatsNew("2.0", "ja"));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->items, QStringList{"Versions of a note"});
    // A 404 from the site gives an empty result even though the body parses.
    site.set("/downloads/changelog.json", FakeSiteServer::Answer{404, "{}"});
    EXPECT_FALSE(test::run(fetchWhatsNew("2.0", "en")));
}

TEST(WhatsNewPackaged, TheBundledChangelogDescribesThisVersion)
{
    // Reads the changelog shipped in the source tree. Because of the English fallback, an English
    // list for the current version is enough to pass every language listed.
    QFile file(QStringLiteral(QUILLON_SOURCE_DIR "/assets/site/changelog.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    for (const char *lang : {"en", "ru", "de", "fr", "es", "pt", "ja", "zh", "hi", "ar"})
        EXPECT_TRUE(parseWhatsNew(text, config::appVersion(), QString::fromLatin1(lang))) << lang;
}

} // namespace
