// The sync screen: records listed once and updated in place, the 300-record cap, each row's
// status painted, and the busy rule of the sync-now button.
#include <QCoro/QCoroTimer>
#include <QImage>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "data/library_services.h"
#include "data/app_db.h"
#include "data/folders_repo.h"
#include "data/history_service.h"
#include "data/library_storage.h"
#include "data/notes_repo.h"
#include "data/search_index_service.h"
#include "data/tags_repo.h"
#include "fakes/fault_storage.h"
#include "l10n/app_localizations.h"
#include "screens/sync_screen.h"
#include "support/temp_home.h"
#include "theme/material_theme.h"
#include "widgets/empty_state.h"
#include "widgets/snackbar.h"
#include "sync/local_folder_storage.h"
#include "sync/sync_manager.h"
#include "util/errors.h"
#include "util/files.h"

using namespace quillon;
using namespace std::chrono_literals;

namespace {

// Library database under tmp/lib; the remote side is tmp/remote behind the fault storage; the sync
// manager pushes its activity to screens that open() connects.
class SyncScreenTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    AppDb db{tmp.path() + QStringLiteral("/lib")};
    LibraryServices services{db};
    LibraryStorage &library = services.storage;
    LocalFolderStorage folder{tmp.path() + QStringLiteral("/remote")};
    test::FaultStorage cloud{folder};
    // The conflict callback ignores its arguments and always answers useLocal with true.
    SyncManager sync{db, library,
                     [](QString, int64_t, int64_t, std::optional<QString>, std::optional<QString>)
                         -> QCoro::Task<ConflictDecision> { co_return ConflictDecision{ConflictChoice::useLocal, true}; },
                     {&cloud}};
    // Shared between the test bodies and manual(): the number of starts, the gate that lets a run
    // finish, and whether that run throws.
    int manualCalls = 0;
    bool release = false;
    bool failNext = false;

    void SetUp() override
    {
        AppL10n::install(QStringLiteral("en"));
        // Both directories exist before db.open(), which works under tmp/lib.
        QDir().mkpath(tmp.path() + QStringLiteral("/lib"));
        QDir().mkpath(tmp.path() + QStringLiteral("/remote"));
        db.open();
    }

    // A manual sync that runs until the test releases it.
    QCoro::Task<void> manual()
    {
        // Counted on entry, so a second start would show even if it never finished.
        ++manualCalls;
        // Polls every 5 ms without blocking the event loop, so the screen stays live and the test
        // can set release.
        while (!release)
            co_await QCoro::sleepFor(5ms);
        // Reset so that the next run waits again.
        release = false;
        if (failNext)
            throw Error(QStringLiteral("Cloud auth required: Google Drive"));
    }

    std::unique_ptr<SyncScreen> open()
    {
        // The screen takes the sync's running flag as it is at construction, plus a factory that
        // starts one manual run per call.
        auto screen = std::make_unique<SyncScreen>(sync.running(), [this] { return manual(); });
        // Without this connection the screen would list nothing the sync manager reports.
        QObject::connect(&sync, &SyncManager::activity, screen.get(), &SyncScreen::addActivity);
        screen->resize(480, 640);
        screen->show();
        return screen;
    }

    // Records share cloud and timestamp and differ only by path and operation; status keeps
    // SyncActivity's default, which the first test treats as running.
    static SyncActivityPtr record(const QString &path, SyncOp op = SyncOp::upload)
    {
        auto r = std::make_shared<SyncActivity>();
        r->cloudId = QStringLiteral("google-drive");
        r->op = op;
        r->path = path;
        r->at = 1700000000000;
        return r;
    }

    // At most 400 waits of 5 ms, about two seconds; it then returns even if done() never held,
    // leaving the caller's checks to fail.
    static void waitUntil(const std::function<bool()> &done)
    {
        for (int i = 0; i < 400 && !done(); ++i)
            QTest::qWait(5);
    }
};

TEST_F(SyncScreenTest, ARecordIsListedOnceAndChangesInPlace)
{
    auto screen = open();
    QListView *list = screen->list();
    QAbstractItemModel *rows = list->model();
    EXPECT_TRUE(screen->findChild<EmptyState *>(QStringLiteral("syncNoTasks"))->isVisible());
    auto a = record(QStringLiteral("a.md")), b = record(QStringLiteral("b.md"), SyncOp::download);
    // b is emitted after a, so b must come first.
    Q_EMIT sync.activity(a);
    Q_EMIT sync.activity(b);
    ASSERT_EQ(rows->rowCount(), 2);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(screen->records().front(), b) << "newest first";

    // The status a row shows is painted from the record as it is now: a running record turns
    // an arc in the primary colour at the row's trailing end.
    const auto statusPixels = [&](int row, const QColor &color) {
        const QRect r = list->visualRect(rows->index(row, 0));
        const QImage shot = list->viewport()->grab(QRect(r.right() - 48, r.top(), 48, r.height())).toImage();
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor px = shot.pixelColor(x, y);
                // The comparison adds as 0 or 1.
                n += std::abs(px.red() - color.red()) + std::abs(px.green() - color.green()) +
                         std::abs(px.blue() - color.blue()) < 40;
            }
        return n;
    };
    const ColorScheme &scheme = MaterialTheme::scheme();
    EXPECT_GT(statusPixels(0, scheme.primary), 5) << "running: the arc";

    a->status = SyncStatus::done;
    // The same pointers are emitted again with new statuses, so the rows update in place and the
    // order stays b, a.
    Q_EMIT sync.activity(a);
    b->status = SyncStatus::failed;
    Q_EMIT sync.activity(b);
    ASSERT_EQ(rows->rowCount(), 2) << "a status change is not a new row";
    EXPECT_EQ(screen->records(), (std::vector<SyncActivityPtr>{b, a}));
    // Row 1 is a, the older record.
    EXPECT_EQ(rows->index(1, 0).data(SyncActivityModel::StatusRole).toInt(), int(SyncStatus::done));
    EXPECT_EQ(rows->index(0, 0).data(SyncActivityModel::StatusRole).toInt(), int(SyncStatus::failed));
    EXPECT_EQ(rows->index(0, 0).data().toString(), QStringLiteral("b.md"));
    EXPECT_TRUE(rows->index(0, 0)
                    .data(SyncActivityModel::SubtitleRole)
                    .toString()
                    .startsWith(QStringLiteral("Download · Google Drive · ")));
    EXPECT_EQ(statusPixels(0, scheme.primary), 0) << "a failed record no longer shows the running arc";
    EXPECT_GT(statusPixels(1, scheme.primary), 5) << "done: the check in the primary colour";
    EXPECT_GT(statusPixels(0, scheme.error), 5) << "failed: the mark in the error colour";
}

TEST_F(SyncScreenTest, The301stRecordPushesTheOldestOut)
{
    auto screen = open();
    std::vector<SyncActivityPtr> all;
    // 301 records against a cap of 300: all[0] drops out, the newest is at the front and all[1] is
    // at the back.
    for (int i = 0; i < 301; ++i) {
        all.push_back(record(QStringLiteral("n%1.md").arg(i)));
        Q_EMIT sync.activity(all.back());
    }
    ASSERT_EQ(screen->records().size(), size_t(300));
    EXPECT_EQ(screen->records().front(), all.back());
    EXPECT_EQ(screen->records().back(), all[1]);
    EXPECT_EQ(screen->list()->model()->rowCount(), 300);
}

TEST_F(SyncScreenTest, ButtonIsDisabledWhileItsSyncRunsAndPressingItThenDoesNothing)
{
    auto screen = open();
    QPushButton *button = screen->syncButton();
    EXPECT_TRUE(button->isEnabled());
    // Busy straight after the click, because manual() is suspended in its first sleep.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(screen->busy());
    EXPECT_FALSE(button->isEnabled());
    // The count staying at 1 shows that this click started nothing.
    button->click(); // ignored while busy
    EXPECT_EQ(manualCalls, 1);
    // Set before release, so the run that finishes throws.
    failNext = true;
    release = true;
    waitUntil([&] { return !screen->busy(); });
    EXPECT_TRUE(button->isEnabled());
    // The thrown Error's text is shown verbatim.
    Snackbar *message = Snackbar::current(screen.get());
    ASSERT_NE(message, nullptr) << "the error is shown as a snackbar";
    EXPECT_EQ(message->message(), QStringLiteral("Cloud auth required: Google Drive"));
}

TEST_F(SyncScreenTest, OpenedDuringAPassTheButtonStaysDisabledForTheVisit)
{
    // Gives the pass a file to upload, which becomes the one listed record.
    files::writeAtomic(tmp.path() + QStringLiteral("/lib/a.md"), "a");
    // The delay keeps the pass running long enough to open the screen during it.
    cloud.setDelay(20ms);
    auto pass = sync.syncNow();
    ASSERT_TRUE(sync.running());
    auto screen = open();
    // Busy comes from sync.running() at construction.
    EXPECT_TRUE(screen->busy());
    test::run(std::move(pass));
    EXPECT_FALSE(sync.running());
    // The end of the pass does not clear that flag.
    EXPECT_FALSE(screen->syncButton()->isEnabled()) << "only a run the button started clears busy";
    EXPECT_EQ(screen->records().size(), size_t(1)) << "the pass's upload was listed";
}

TEST_F(SyncScreenTest, CloudNames)
{
    // Known ids map to display names; an unknown id comes back unchanged.
    EXPECT_EQ(SyncScreen::cloudName(QStringLiteral("google-drive")), QStringLiteral("Google Drive"));
    EXPECT_EQ(SyncScreen::cloudName(QStringLiteral("yandex-disk")), QStringLiteral("Yandex.Disk"));
    EXPECT_EQ(SyncScreen::cloudName(QStringLiteral("local-folder")), QStringLiteral("Folder on this computer"));
    EXPECT_EQ(SyncScreen::cloudName(QStringLiteral("other")), QStringLiteral("other"));
}

} // namespace
