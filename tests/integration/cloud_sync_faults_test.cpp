// Whole sync passes against each fake cloud with a tenth of the requests failing (throttling,
// server errors, hung and cut-short answers, malformed JSON): two libraries converge after
// enough passes, with no note lost and none duplicated in the cloud.
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "data/app_db.h"
#include "data/folders_repo.h"
#include "data/history_service.h"
#include "data/library_storage.h"
#include "data/notes_repo.h"
#include "data/search_index_service.h"
#include "data/tags_repo.h"
#include "fakes/fake_google_server.h"
#include "fakes/fake_yandex_server.h"
#include "support/temp_home.h"
#include "sync/google_drive_storage.h"
#include "sync/sync_manager.h"
#include "sync/yandex_disk_storage.h"
#include "util/files.h"

using namespace quillon;
using namespace std::chrono_literals;
using test::Fault;

namespace {

// One library with its own engine and its own storage (own caches) on the shared fake.
struct Library {
    // Members are initialised in declaration order, so db comes before the repositories that take
    // it and cloud before sync, which is built in the body after db.open.
    explicit Library(const QString &root, std::unique_ptr<CloudStorage> cloud)
        : root(root), db(root), notes(db), folders(db), tags(db), history(db), search(db),
          library(db, notes, folders, tags, history, search), cloud(std::move(cloud))
    {
        // The root directory must exist before the database inside it is opened.
        QDir().mkpath(root);
        db.open();
        sync = std::make_unique<SyncManager>(
            db, library,
            // Plays the user who keeps the newer version.
            [](QString, int64_t l, int64_t r, std::optional<QString>, std::optional<QString>) -> QCoro::Task<ConflictDecision> {
                const ConflictChoice newer = l < r ? ConflictChoice::useRemote : ConflictChoice::useLocal;
                co_return ConflictDecision{newer, true};
            },
            std::vector<CloudStorage *>{this->cloud.get()});
    }
    // Passes until one succeeds; answers how many it took (0: none did within the limit).
    int syncUntilClean(int limit)
    {
        // i starts at 1 so the return value counts passes; exceptions from failed passes are
        // swallowed and the next pass is tried.
        for (int i = 1; i <= limit; ++i) {
            try {
                test::run(sync->syncNow());
                return i;
            } catch (const std::exception &) {
            }
        }
        return 0;
    }
    QMap<QString, QByteArray> notesOnDisk() const
    {
        QMap<QString, QByteArray> out;
        // The scan is recursive and keys notes by relative path; entries whose path starts with
        // '.' are skipped, which leaves out hidden top-level directories.
        QDirIterator it(root, {QStringLiteral("*.md")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString rel = QDir(root).relativeFilePath(it.next());
            if (!rel.startsWith(QLatin1Char('.')))
                out.insert(rel, files::readAll(root + QLatin1Char('/') + rel));
        }
        return out;
    }

    QString root;
    AppDb db;
    NotesRepo notes;
    FoldersRepo folders;
    TagsRepo tags;
    HistoryService history;
    SearchIndexService search;
    LibraryStorage library;
    std::unique_ptr<CloudStorage> cloud;
    std::unique_ptr<SyncManager> sync;
};

// The test is parameterised by the cloud name, "google" or "yandex", which picks the fake server
// and the storage type.
class CloudFaultsTest : public ::testing::TestWithParam<const char *> {
protected:
    QTemporaryDir tmp;
    test::FakeGoogleServer google;
    test::FakeYandexServer yandex;

    bool isGoogle() const { return QLatin1String(GetParam()) == QLatin1String("google"); }
    // The cast gives both branches of the conditional the common base type.
    test::FakeHttpServer &server() { return isGoogle() ? static_cast<test::FakeHttpServer &>(google) : yandex; }

    void SetUp() override
    {
        // Both fake servers start whichever cloud the case uses.
        ASSERT_TRUE(google.start());
        ASSERT_TRUE(yandex.start());
    }
    std::unique_ptr<CloudStorage> storage()
    {
        if (isGoogle()) {
            // The storage points at the fake server for both the API and its token endpoint, uses
            // the fake's client credentials, and gets tokens that stay valid for one hour
            // (3,600,000 ms).
            auto d = std::make_unique<GoogleDriveStorage>(
                QStringLiteral("Quillon"), google.baseUrl(),
                GoogleOAuthSettings{{}, google.baseUrl() + QStringLiteral("/token"),
                                    QString::fromLatin1(test::FakeGoogleServer::kClientId),
                                    QString::fromLatin1(test::FakeGoogleServer::kClientSecret)});
            const auto [a, r] = google.issueTokens();
            d->setTokens(a, r, QDateTime::currentMSecsSinceEpoch() + 3600000);
            // A 300 ms timeout makes Hang faults end quickly, as failed requests.
            d->setRequestTimeout(300ms);
            return d;
        }
        auto y = std::make_unique<YandexDiskStorage>(QStringLiteral("Quillon"), yandex.baseUrl(),
                                                     YandexTiming{0ms, 0ms, 1ms, 4ms});
        y->setToken(yandex.issueToken());
        y->setRequestTimeout(300ms);
        return y;
    }
    // Note files in the cloud: path → content; duplicates of a path count as a failure.
    QMap<QString, QByteArray> cloudNotes(int &duplicates)
    {
        duplicates = 0;
        QMap<QString, QByteArray> out;
        if (isGoogle()) {
            const auto &files = google.files();
            // pathOf walks up through the parents, joining names, and stops at the Quillon root or
            // at a file with no parent, so paths are relative to the root.
            std::function<QString(const QString &)> pathOf = [&](const QString &id) -> QString {
                const auto &f = files[id];
                if (f.name == QLatin1String("Quillon") || f.parent.isEmpty())
                    return {};
                const QString parent = pathOf(f.parent);
                return parent.isEmpty() ? f.name : parent + QLatin1Char('/') + f.name;
            };
            // A duplicate is a second live file with the same parent and name; folders count too,
            // not only notes.
            QSet<QPair<QString, QString>> seen;
            for (const auto &f : files) {
                if (f.trashed || f.parent.isEmpty() || f.name == QLatin1String("Quillon"))
                    continue;
                if (seen.contains({f.parent, f.name}))
                    ++duplicates;
                seen.insert({f.parent, f.name});
                if (f.name.endsWith(QLatin1String(".md")))
                    out.insert(pathOf(f.id), f.content);
            }
            return out;
        }
        for (auto it = yandex.resources().cbegin(); it != yandex.resources().cend(); ++it)
            if (!it->dir && it.key().startsWith(QLatin1String("/Quillon/")))
                out.insert(it.key().mid(9), it->content);
        return out;
    }
};

TEST_P(CloudFaultsTest, TwoLibrariesConvergeThroughAFlakyCloud)
{
    Library a(tmp.path() + QStringLiteral("/a"), storage());
    Library b(tmp.path() + QStringLiteral("/b"), storage());
    // Connecting makes the root folder, before any fault.
    test::run(a.cloud->ensureRootFolder());
    QMap<QString, QByteArray> expected;
    for (int i = 0; i < 24; ++i) {
        // i % 3 chooses the folder: i=0 goes to the top level as "note 0.md", i=1 to "f1/note
        // 1.md" and i=5 to "f2/note 5.md", which gives 8 notes per place.
        const QString rel = (i % 3 ? QStringLiteral("f%1/").arg(i % 3) : QString()) + QStringLiteral("note %1.md").arg(i);
        const QByteArray text = "# Note " + QByteArray::number(i) + "\nbody\n";
        files::writeAtomic(a.root + QLatin1Char('/') + rel, text);
        expected.insert(rel, text);
    }
    // From here on, one request in ten fails with one of the six listed faults.
    server().setRandomFaults(0.1,
                             {Fault::TooManyRequests, Fault::ServerError, Fault::Unavailable, Fault::Truncate,
                              Fault::BadJson, Fault::Hang},
                             7);
    // Each library gets up to 150 passes: a uploads first, then b downloads.
    ASSERT_GT(a.syncUntilClean(150), 0);
    ASSERT_GT(b.syncUntilClean(150), 0);
    // More than five injected faults show that the run was actually exercised by failures.
    EXPECT_GT(server().faultsInjected(), 5);
    int duplicates = 0;
    EXPECT_EQ(cloudNotes(duplicates), expected);
    EXPECT_EQ(duplicates, 0);
    EXPECT_EQ(b.notesOnDisk(), expected);

    // An edit and a new note in b travel back to a through the same faults.
    files::writeAtomic(b.root + QStringLiteral("/f1/note 1.md"), "edited in b");
    files::writeAtomic(b.root + QStringLiteral("/f2/new.md"), "new in b");
    expected[QStringLiteral("f1/note 1.md")] = "edited in b";
    expected[QStringLiteral("f2/new.md")] = "new in b";
    // b uploads its edit and new note first, then a pulls them in through the same faults.
    ASSERT_GT(b.syncUntilClean(150), 0);
    ASSERT_GT(a.syncUntilClean(150), 0);
    EXPECT_EQ(a.notesOnDisk(), expected);
    EXPECT_EQ(cloudNotes(duplicates), expected);
    EXPECT_EQ(duplicates, 0);
}

INSTANTIATE_TEST_SUITE_P(Clouds, CloudFaultsTest, ::testing::Values("google", "yandex"));

} // namespace
