// The first screens: the boot error text, the agreement's gating and language, and the cycle
// from accepting the agreement to the home shell through Root.
#include <QCheckBox>
#include <QFile>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "main/boot_error_screen.h"
#include "main/quillon_app.h"
#include "main/root.h"
#include "screens/agreement_screen.h"
#include "screens/home_shell.h"
#include "state/app_state.h"
#include "support/temp_home.h"

using namespace quillon;

namespace {


// The expected text is the bilingual heading, a blank line, then the argument exactly as given,
// trailing blank line included, so the screen adds nothing after the error. The body has to be a
// read-only field that the mouse can still select, in a 12-pixel font whose resolved face is
// fixed-pitch.
TEST(BootErrorScreen, ShowsTheErrorUnderTheBilingualHeading)
{
    BootErrorScreen screen(QStringLiteral("database disk image is malformed\n\n"));
    EXPECT_EQ(screen.text(), QStringLiteral("Ошибка запуска / Startup error:\n\ndatabase disk image is malformed\n\n"));
    auto *body = screen.findChild<QPlainTextEdit *>();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->isReadOnly());
    EXPECT_TRUE(body->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(body->font().pixelSize(), 12);
    EXPECT_TRUE(QFontInfo(body->font()).fixedPitch());
}

TEST(Root, FailedLaunchShowsBootErrorAndKeepsTheFile)
{
    QTemporaryDir library;
    const QString dbPath = library.path() + QStringLiteral("/quillon.db");
    {
        // 4096 bytes of 'x' sit where the database file is expected, so opening it fails during
        // bootstrap. The bytes are read back at the end to show that a failed launch leaves the
        // broken file exactly as it was.
        QFile f(dbPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    AppDb db(library.path());
    AppState state(db);
    // test::run drives the bootstrap task to completion, so the boot error is already recorded
    // when Root is constructed and Root starts on the BootError screen.
    test::run(state.bootstrap());
    ASSERT_TRUE(state.bootError().has_value());
    Root root(state);
    EXPECT_EQ(root.screen(), Root::Screen::BootError);
    auto *screen = root.findChild<BootErrorScreen *>();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->text().startsWith(QStringLiteral("Ошибка запуска / Startup error:\n\n")));
    // Being longer than the heading alone shows that some error text follows it; the exact wording
    // of that text is not fixed by this test.
    EXPECT_GT(screen->text().size(), QStringLiteral("Ошибка запуска / Startup error:\n\n").size());
    QFile f(dbPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray(4096, 'x'));
}

TEST(AgreementScreen, ButtonFollowsTheCheckbox)
{
    AppState state;
    AgreementScreen screen(state);
    screen.show();
    ASSERT_TRUE(screen.text().has_value());
    EXPECT_FALSE(screen.text()->isEmpty());
    EXPECT_FALSE(screen.continueButton()->isEnabled());
    // A click on the disabled button does nothing, so the agreement stays unaccepted.
    QTest::mouseClick(screen.continueButton(), Qt::LeftButton);
    EXPECT_FALSE(state.agreementAccepted());

    // Ticking and then unticking shows that the button follows the checkbox in both directions;
    // the final click, made after unticking, must still accept nothing.
    screen.acceptBox()->click();
    EXPECT_TRUE(screen.continueButton()->isEnabled());
    screen.acceptBox()->click();
    EXPECT_FALSE(screen.continueButton()->isEnabled());
    QTest::mouseClick(screen.continueButton(), Qt::LeftButton);
    EXPECT_FALSE(state.agreementAccepted());
}

TEST(AgreementScreen, PicksTheAssetByLanguage)
{
    const struct {
        const char *locale;
        const char *asset;
    } cases[] = {
        {"ru", "agreement_ru.md"}, {"ru_RU", "agreement_ru.md"}, {"de_DE", "agreement_en.md"},
        {"en", "agreement_en.md"}, {"ja", "agreement_en.md"},    {"ar", "agreement_en.md"},
    };
    for (const auto &c : cases) {
        // Every Russian locale, with or without a country, maps to the Russian file, and every
        // other language in the table maps to the English one. Each path that is picked must also
        // exist on disk.
        const QString asset = AgreementScreen::assetFor(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_TRUE(asset.endsWith(QLatin1String(c.asset))) << c.locale;
        EXPECT_TRUE(QFile::exists(asset)) << asset.toStdString();
    }
    AppState state;
    AgreementScreen screen(state);
    // The locale is set on the screen before it is shown, and the Russian text is recognised by
    // its title.
    screen.setLocale(QLocale(QStringLiteral("ru_RU")));
    screen.show();
    ASSERT_TRUE(screen.text().has_value());
    EXPECT_TRUE(screen.text()->contains(QStringLiteral("Пользовательское соглашение")));
}

TEST(QuillonApp, AcceptingTheAgreementOpensTheHomeShell)
{
    AppState state;
    // The app receives the bootstrap task itself and runs it as part of its launch. QTRY polls the
    // flag for up to ten seconds because that launch finishes asynchronously.
    QuillonApp app(state, state.bootstrap());
    app.resize(1280, 800);
    app.show();
    QTRY_VERIFY_WITH_TIMEOUT(app.launchCompleted(), 10000);
    Root *root = app.root();
    EXPECT_EQ(root->screen(), Root::Screen::Agreement);
    auto *agreement = root->findChild<AgreementScreen *>();
    ASSERT_NE(agreement, nullptr);

    agreement->acceptBox()->click();
    // Ticking the box and clicking Continue sets the accepted flag in AppState, and Root has
    // already switched to Home by the time the click returns.
    QTest::mouseClick(agreement->continueButton(), Qt::LeftButton);
    EXPECT_TRUE(state.agreementAccepted());
    EXPECT_EQ(root->screen(), Root::Screen::Home);
    // A short wait lets posted events run before currentWidget is read.
    QTest::qWait(20);
    auto *shell = qobject_cast<HomeShell *>(root->currentWidget());
    ASSERT_NE(shell, nullptr);
    // At 1280x800 the shell is expected to open in the split layout.
    EXPECT_EQ(shell->layoutKind(), HomeShell::Layout::split);
    // The agreement screen is no longer a child of Root, so leaving it destroys it instead of only
    // hiding it.
    EXPECT_EQ(root->findChild<AgreementScreen *>(), nullptr);

    // A later notification that changes neither flag leaves the same shell in place.
    state.setOpenInEdit(false);
    EXPECT_EQ(root->currentWidget(), shell);
}

} // namespace
