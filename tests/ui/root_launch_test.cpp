// The root application over a real launch: the boot error screen for a library that cannot
// be created, and the agreement followed by the home shell.
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "main/boot_error_screen.h"
#include "main/quillon_app.h"
#include "main/root.h"
#include "state/app_state.h"
#include "state/preferences.h"
#include "data/notes_repo.h"
#include "util/sqlite.h"

using namespace quillon;

namespace {

class RootLaunchTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString prefsPath = dir.path() + QStringLiteral("/prefs.ini");
    QString libPath = dir.path() + QStringLiteral("/lib");

    void SetUp() override
    {
        qputenv("QUILLON_PREFS_FILE", prefsPath.toUtf8());
        qputenv("QUILLON_KEYCHAIN_SERVICE", ("quillon-test-" + QFileInfo(dir.path()).fileName()).toUtf8());
    }
    Preferences prefs() { return Preferences(prefsPath); }

    // Runs the launch inside the root application and waits until Root exists.
    static void waitForRoot(QuillonApp &app)
    {
        QSignalSpy done(&app, &QuillonApp::launchFinished);
        if (!app.launchCompleted()) {
            ASSERT_TRUE(done.wait(10000));
        }
        ASSERT_NE(app.root(), nullptr);
    }
};

} // namespace

TEST_F(RootLaunchTest, RootShowsTheBootErrorScreen)
{
    QFile f(dir.path() + QStringLiteral("/plainfile"));
    f.open(QIODevice::WriteOnly);
    AppDb db(dir.path() + QStringLiteral("/plainfile/lib"));
    AppState state(db);
    QuillonApp app(state, state.bootstrap());
    waitForRoot(app);
    EXPECT_EQ(app.root()->screen(), Root::Screen::BootError);
    auto *screen = app.root()->findChild<BootErrorScreen *>();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->text().startsWith(QStringLiteral("Ошибка запуска / Startup error:\n\ncannot create directory")))
        << screen->text().toStdString();
}

TEST_F(RootLaunchTest, RootFollowsTheAgreement)
{
    AppDb db(libPath);
    AppState state(db);
    QuillonApp app(state, state.bootstrap());
    waitForRoot(app);
    EXPECT_EQ(app.root()->screen(), Root::Screen::Agreement);
    state.acceptAgreement();
    EXPECT_EQ(app.root()->screen(), Root::Screen::Home);
    EXPECT_EQ(prefs().getBool(QStringLiteral("agreement_accepted")), true);
}

TEST_F(RootLaunchTest, ALaunchWhoseRepairFailsStillReachesTheHomeShell)
{
    // A note stored under an old library location makes the repair rewrite its path, and the
    // database refuses the write: the repair fails and the launch goes on without it.
    {
        AppDb db(libPath);
        Note moved;
        moved.id = newId();
        moved.title = QStringLiteral("moved");
        moved.filePath = QStringLiteral("/old/home/Documents/quillon_library/moved.md");
        NotesRepo(db).upsert(moved);
        db.open().exec(QStringLiteral("CREATE TRIGGER refuse_repair BEFORE UPDATE OF file_path ON notes "
                                      "BEGIN SELECT RAISE(ABORT, 'disk says no'); END"));
    }
    prefs().setBool(QStringLiteral("agreement_accepted"), true);
    AppDb db(libPath);
    AppState state(db);
    QuillonApp app(state, state.bootstrap());
    waitForRoot(app);
    EXPECT_FALSE(state.bootError().has_value());
    EXPECT_EQ(app.root()->screen(), Root::Screen::Home);
    EXPECT_EQ(state.notes().listActive().front().filePath, QStringLiteral("/old/home/Documents/quillon_library/moved.md"))
        << "the failed repair changed nothing";
}
