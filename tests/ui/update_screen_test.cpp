// The update screen's states against a download site on 127.0.0.1, and the what's-new dialog
// after an update.
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "fakes/fake_site_server.h"
#include "screens/update_screen.h"
#include "state/app_state.h"
#include "theme/material_theme.h"
#include "util/config.h"
#include "widgets/whats_new_dialog.h"

using namespace quillon;
using test::FakeSiteServer;

namespace {

QString textOf(QWidget *root, const char *name)
{
    auto *label = root->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
}

class UpdateScreenTest : public ::testing::Test {
protected:
    // Kept as a fixture member so it lives as long as every screen built in a test; UpdateLook
    // changes its brightness before building any screens.
    MaterialTheme theme{0xFF4C7DF0};
    FakeSiteServer site;
    // "package" has 7 bytes, repeated 20000 times, giving 140000 bytes. offer hashes exactly these
    // bytes into installerSha256, so a served file matches the manifest only when it is this
    // array.
    QByteArray package = QByteArray("package").repeated(20000);
    // Collects each path the screen hands to its open callback; tests count entries to see how
    // many downloads reached that point.
    QStringList opened;

    // The site URL must be in the environment before open() builds a screen. TearDown removes it
    // so no later test inherits this server's address.
    void SetUp() override { qputenv("QUILLON_UPDATE_SITE_URL", site.url().toUtf8()); }
    void TearDown() override { qunsetenv("QUILLON_UPDATE_SITE_URL"); }

    // notes is pasted into the JSON unquoted, so it must already be a JSON value. The default is a
    // quoted string; one test passes an object instead. For offer("9.9"), the manifest has version
    // "9.9", build 1000000 and installerFileUrl set to the server URL plus "/downloads/q.deb".
    void offer(const QString &version, const QByteArray &notes = "\"Fixes\"")
    {
        const QString sha = QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex();
        site.set("/downloads/versions.json",
                 QStringLiteral(R"({"platforms":{"linux":{"build":1000000,"version":"%1","installerFileUrl":"%2/downloads/q.deb","installerSha256":"%3","releaseNotes":%4}}})")
                     .arg(version, site.url(), sha, QString::fromUtf8(notes))
                     .toUtf8());
    }
    std::unique_ptr<UpdateScreen> open()
    {
        // The screen has no parent and is owned only by the unique_ptr, so resetting the pointer
        // destroys it even while a request is in flight. The callback records the path and returns
        // true.
        auto screen = std::make_unique<UpdateScreen>(nullptr, [this](const QString &path) {
            opened << path;
            return true;
        });
        // 800x700 is only the starting size; UpdateLook resizes each screen afterwards.
        screen->resize(800, 700);
        screen->show();
        return screen;
    }
};

TEST_F(UpdateScreenTest, ChecksOnOpeningThenSaysUpToDate)
{
    site.set("/downloads/versions.json", R"({"platforms":{"linux":{"build":0,"version":"0.0.1"}}})");
    auto screen = open();
    // The check starts during construction, so checking() is already true before any event is
    // processed.
    EXPECT_TRUE(screen->checking());
    EXPECT_EQ(textOf(screen.get(), "updateStatus"), "Checking for updates…");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->checking(); }, 5000));
    EXPECT_EQ(textOf(screen.get(), "updateStatus"), "You have the latest version");
    // A build-0 manifest counts as nothing new, so no install button is created.
    EXPECT_EQ(screen->findChild<QPushButton *>("installButton"), nullptr);
}

TEST_F(UpdateScreenTest, ShowsTheChangeListThenDownloadsAndOpens)
{
    offer("9.9");
    site.set("/downloads/changelog.json", R"({"versions":[{"version":"9.9","en":["Versions of a note","Faster search"]}]})");
    site.set("/downloads/q.deb", package);
    auto screen = open();
    // changes() gets a value only after changelog.json has answered, so waiting on it also covers
    // the manifest check.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->changes().has_value(); }, 5000));
    EXPECT_EQ(textOf(screen.get(), "updateStatus"), "New version available: 9.9");
    EXPECT_NE(screen->findChild<QWidget *>("updateChanges"), nullptr);
    EXPECT_EQ(screen->findChild<QLabel *>("updateNotes"), nullptr) << "the change list replaces the notes";
    auto *install = screen->findChild<QPushButton *>("installButton");
    ASSERT_NE(install, nullptr);
    install->click();
    // Ready is reached only after the 140000 bytes match the manifest's hash. At that point the
    // open callback has run once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->manager()->phase() == UpdatePhase::ready; }, 10000));
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(textOf(screen.get(), "updatePhase"), "Verifying…") << "ready keeps the verifying row";
    auto *bar = screen->findChild<QProgressBar *>("updateProgressBar");
    ASSERT_NE(bar, nullptr);
    // In Qt, a progress bar with maximum 0 draws as a busy indicator instead of a percentage.
    EXPECT_EQ(bar->maximum(), 0) << "indeterminate";
}

TEST_F(UpdateScreenTest, ManifestNotesWhenTheSiteHasNoChangelog)
{
    offer("9.9", R"({"en":"Small fixes"})");
    auto screen = open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->checking(); }, 5000));
    QTest::qWait(200); // the changelog request answers 404
    // With no changelog on the site, the text shown comes from the "en" field of the manifest's
    // releaseNotes object.
    EXPECT_EQ(textOf(screen.get(), "updateNotes"), "Small fixes");
}

TEST_F(UpdateScreenTest, ProgressWithoutLengthAndErrorWithRetry)
{
    offer("9.9");
    site.set("/downloads/q.deb", FakeSiteServer::Answer{200, package, false, -1, false, {}, true}); // no length, never ends
    auto screen = open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->checking(); }, 5000));
    screen->findChild<QPushButton *>("installButton")->click();
    // In this test, a progress below zero is the manager's value for a download whose total size
    // is unknown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->manager()->progress() < 0; }, 5000));
    EXPECT_EQ(textOf(screen.get(), "updatePhase"), "Downloading update…") << "no percentage without a length";
    EXPECT_EQ(screen->findChild<QProgressBar *>("updateProgressBar")->maximum(), 0);
    screen.reset(); // closing during the download: nothing more arrives, nothing is opened

    // This is a fresh manifest for a fresh screen; the hash is the same because package is
    // unchanged.
    offer("9.9");
    site.set("/downloads/q.deb", FakeSiteServer::Answer{404, "gone"});
    screen = open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->checking(); }, 5000));
    screen->findChild<QPushButton *>("installButton")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->manager()->phase() == UpdatePhase::error; }, 5000));
    EXPECT_EQ(textOf(screen.get(), "updateError"), "Update failed: HTTP 404");
    // The good file is served before the retry, so only the second attempt can reach ready.
    site.set("/downloads/q.deb", package);
    // The retry button reuses the name installButton, so the same lookup finds it in the error
    // row.
    auto *retry = screen->findChild<QPushButton *>("installButton");
    ASSERT_NE(retry, nullptr) << "the error row offers another attempt";
    retry->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->manager()->phase() == UpdatePhase::ready; }, 10000));
    // The count is 1, not 2: the screen destroyed mid-download earlier added nothing, and only
    // this retry did.
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(UpdateScreenTest, EmptyVersionNeverFetchesTheChangelog)
{
    offer("");
    auto screen = open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->checking(); }, 5000));
    QTest::qWait(100);
    // An empty version still counts as an update, so the status ends right after the colon and
    // space.
    EXPECT_EQ(textOf(screen.get(), "updateStatus"), "New version available: ");
    // The extra 100 ms wait above leaves time for a stray changelog request to arrive and be
    // counted.
    EXPECT_EQ(site.hits("/downloads/changelog.json"), 0);
}

TEST_F(UpdateScreenTest, ClosingDuringTheCheckShowsNothingAfterwards)
{
    // The manifest request is held open, so the check is still running when the screen goes out of
    // scope.
    site.set("/downloads/versions.json", FakeSiteServer::Answer{200, {}, true, -1, true});
    {
        auto screen = open();
        // This brief wait lets the manifest request reach the server before the screen is
        // destroyed.
        QTest::qWait(50);
    }
    QTest::qWait(100); // the stalled request is dropped with the screen; nothing crashes
    // No changelog request is made because the manifest never arrived.
    EXPECT_EQ(site.hits("/downloads/changelog.json"), 0);
}

// What's new: a dialog once per new version, from the packaged changelog.
class WhatsNewTest : public ::testing::Test {
protected:
    MaterialTheme theme{0xFF4C7DF0};
    AppState state;
    QWidget window;
    // dir is declared before changelog, so dir.path() is valid when changelog is initialised from
    // it.
    QTemporaryDir dir;
    QString changelog = dir.path() + "/changelog.json";

    // An ASSERT failure here returns only from this helper; the calling test keeps running.
    void writeChangelog(const QByteArray &json)
    {
        QFile f(changelog);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json);
    }
    // Returns null when the window has no child named whatsNewDialog, which is how tests see that
    // nothing was shown.
    QDialog *shown() { return window.findChild<QDialog *>("whatsNewDialog"); }
};

TEST_F(WhatsNewTest, ShownOncePerNewVersion)
{
    const QString current = config::appVersion();
    writeChangelog(QStringLiteral(R"({"versions":[{"version":"%1","date":"2026-12-15","en":["One","Two"]}]})")
                       .arg(current)
                       .toUtf8());
    window.resize(1280, 800);
    window.show();

    // An empty last-seen version stands for a first start.
    state.setLastSeenVersion(QString());
    maybeShowWhatsNew(state, &window, changelog);
    EXPECT_EQ(shown(), nullptr) << "a first start shows nothing";
    EXPECT_EQ(state.lastSeenVersion(), current) << "and records the version";

    maybeShowWhatsNew(state, &window, changelog);
    EXPECT_EQ(shown(), nullptr) << "the same version again";

    // Any stored version other than the current one makes the dialog appear, as long as the
    // changelog has an entry for the current version.
    state.setLastSeenVersion("0.0.0-old");
    maybeShowWhatsNew(state, &window, changelog);
    QDialog *dialog = shown();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "What's new · " + current);
    EXPECT_EQ(dialog->findChildren<QLabel *>("whatsNewItem").size(), 2);
    EXPECT_EQ(dialog->findChild<QLabel *>("whatsNewDate")->text(), "2026-12-15");
    EXPECT_EQ(state.lastSeenVersion(), current);
    dialog->findChild<QPushButton *>("gotItButton")->click();
    // Flushes pending deferred deletions, so a dialog removed with deleteLater is gone from the
    // window's children before the check below.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shown(), nullptr);
}

TEST_F(WhatsNewTest, NewVersionWithoutAnEntryIsRecordedSilently)
{
    // The changelog's only entry is 0.0.1, so the current version has no entry to show.
    writeChangelog(R"({"versions":[{"version":"0.0.1","en":["Old"]}]})");
    state.setLastSeenVersion("0.0.0-old");
    maybeShowWhatsNew(state, &window, changelog);
    EXPECT_EQ(shown(), nullptr);
    EXPECT_EQ(state.lastSeenVersion(), config::appVersion());
}

// The screen and the dialog as a user sees them, light and dark, at both window sizes (the
// images are kept when QUILLON_SCREENSHOTS is set): no text is cut at the sides, and the error
// row is drawn in the theme's error colour.
QImage shot(QWidget &w, const QString &name)
{
    // The short wait lets pending paints finish before the grab. Files are written only when
    // QUILLON_SCREENSHOTS names a directory, which is created if missing.
    QTest::qWait(30);
    const QImage img = w.grab().toImage();
    if (const QString dir = qEnvironmentVariable("QUILLON_SCREENSHOTS"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        img.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    return img;
}

// Some pixel of the widget is (nearly) this colour: anti-aliased text reaches it in its
// glyphs' solid parts.
bool drawsIn(QWidget &w, const QColor &colour)
{
    // Compares RGB only, ignoring alpha, by summed absolute difference below 24. For example,
    // (210,35,28) against (200,30,30) gives 10+5+2=17, which counts as a match.
    const QImage img = w.grab().toImage();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) < 24)
                return true;
        }
    return false;
}

// Hidden and empty labels are skipped. A label's rectangle, mapped into root coordinates, must
// start at x ≥ 0 and end within root's width. Labels without word wrap, and all visible buttons,
// must be at least as wide as their text's horizontal advance.
void expectNothingCut(QWidget *root)
{
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        const QRect r(label->mapTo(root, QPoint(0, 0)), label->size());
        EXPECT_GE(r.left(), 0) << label->text().toStdString();
        EXPECT_LE(r.right(), root->width()) << label->text().toStdString();
        if (!label->wordWrap()) {
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
                << label->text().toStdString();
        }
    }
    for (QPushButton *button : root->findChildren<QPushButton *>()) {
        if (button->isVisible()) {
            EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text()))
                << button->text().toStdString();
        }
    }
}

// Each test of this suite runs once per brightness on top of the update fixture, so site, package
// and open are shared.
class UpdateLook : public UpdateScreenTest, public ::testing::WithParamInterface<ColorScheme::Brightness> {};

TEST_P(UpdateLook, StatesAndWhatsNewAtBothSizes)
{
    const QString mode = GetParam() == ColorScheme::Brightness::dark ? "dark" : "light";
    theme.setBrightness(GetParam());
    theme.finishAnimation();
    offer("9.9");
    site.set("/downloads/changelog.json",
             R"({"versions":[{"version":"9.9","en":["Every version of a note, with a side-by-side comparison",
                 "Search finds words in 100,000 notes at once","A folder on this computer as a sync target",
                 "Dictation in ten languages"]}]})");
    for (QSize size : {QSize(1280, 800), QSize(800, 700)}) {
        // For the first size in dark mode, the tag reads "1280x800-dark".
        const QString tag = QStringLiteral("%1x%2-%3").arg(size.width()).arg(size.height()).arg(mode);
        // Half of the package, then the connection stays open: the bar stops at 50 %.
        site.set("/downloads/q.deb", FakeSiteServer::Answer{200, package, true, package.size() / 2, false, {}, true});
        auto screen = open();
        screen->resize(size);
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->changes().has_value(); }, 5000));
        shot(*screen, "update-available-" + tag);
        expectNothingCut(screen.get());
        screen->findChild<QPushButton *>("installButton")->click();
        // The server stops after 70000 of 140000 bytes, which is a progress of 0.5, shown as
        // "50%".
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->manager()->progress() >= 0.5; }, 5000));
        EXPECT_EQ(textOf(screen.get(), "updatePhase"), "Downloading update… 50%");
        shot(*screen, "update-downloading-" + tag);
        screen.reset();

        // A second screen per size reaches the error state through a 404 on the download.
        site.set("/downloads/q.deb", FakeSiteServer::Answer{404, "gone"});
        screen = open();
        screen->resize(size);
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->changes().has_value(); }, 5000));
        screen->findChild<QPushButton *>("installButton")->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->manager()->phase() == UpdatePhase::error; }, 5000));
        auto *error = screen->findChild<QLabel *>("updateError");
        ASSERT_NE(error, nullptr);
        // The error label must contain a pixel close to the current scheme's error colour.
        EXPECT_TRUE(drawsIn(*error, MaterialTheme::scheme().error)) << "the error row is in the error colour";
        shot(*screen, "update-error-" + tag);
        expectNothingCut(screen.get());
        screen.reset();

        // The dialog is declared after window, so it is destroyed first, before its parent is.
        QWidget window;
        window.resize(size);
        window.show();
        WhatsNewDialog dialog(WhatsNew{"0.2.0", "2026-12-15",
                                       {"Every version of a note, with a side-by-side comparison",
                                        "Updates download, verify and install from the profile",
                                        "A Debian package with a desktop entry and a manual page"}},
                              &window);
        dialog.show();
        shot(dialog, "whats-new-" + tag);
        expectNothingCut(&dialog);
        // The dialog must not be wider than the window it is shown over, at either size.
        EXPECT_LE(dialog.width(), size.width());
    }
}

// The lambda names the instances "light" and "dark", so each run's test name shows its brightness.
INSTANTIATE_TEST_SUITE_P(Appearances, UpdateLook,
                         ::testing::Values(ColorScheme::Brightness::light, ColorScheme::Brightness::dark),
                         [](const auto &info) {
                             return std::string(info.param == ColorScheme::Brightness::dark ? "dark" : "light");
                         });

} // namespace
