// Renders the shell's screens offscreen in both appearances and checks that the theme reached
// them: surfaces, the navigation indicator and the filled button carry the scheme's colours.
// With QUILLON_SCREENSHOTS set, the renders are also written there as PNG files to look at.
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "l10n/app_localizations.h"
#include "theme/material_theme.h"
#include "screens/agreement_screen.h"
#include "screens/home_shell.h"
#include "screens/notes_split_view.h"
#include "state/app_state.h"
#include "support/temp_home.h"
#include "widgets/confirm_dialog.h"
#include "widgets/navigation_bar.h"
#include "widgets/snackbar.h"

using namespace quillon;

namespace {

// Grabs the widget and returns the image whether or not it is saved, so the pixel checks read the
// same grab that goes to the screenshot directory.
QImage render(QWidget &w, const QString &name)
{
    // Lets the event loop run pending events for 30 ms, so the grab follows the latest resize and
    // show instead of an earlier layout.
    QTest::qWait(30);
    const QImage img = w.grab().toImage();
    const QString dir = qEnvironmentVariable("QUILLON_SCREENSHOTS");
    if (!dir.isEmpty()) {
        // mkpath also creates missing parents; the file lands at <dir>/<name>.png, e.g.
        // agreement-1280x800-dark.png.
        QDir().mkpath(dir);
        img.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
    return img;
}

// Each test body runs twice, light and dark, each time with a fresh theme and bootstrapped state.
class ShellLook : public ::testing::TestWithParam<ColorScheme::Brightness> {
protected:
    void SetUp() override
    {
        theme.setBrightness(GetParam());
        // Jumps the scheme straight to its target so that colour equality checks do not sample a
        // mid-transition colour; AgreementScreen checks this first.
        theme.finishAnimation();
        // The state is fully bootstrapped before any test body builds a screen from it.
        test::run(state.bootstrap());
    }
    QString suffix() const { return GetParam() == ColorScheme::Brightness::dark ? "dark" : "light"; }
    // Reads the scheme through the static accessor, so checks compare against whatever scheme is
    // currently applied.
    const ColorScheme &scheme() const { return MaterialTheme::scheme(); }

    // The language test below builds its theme from the same seed.
    MaterialTheme theme{0xFF4C7DF0};
    AppState state;
};

TEST_P(ShellLook, AgreementScreen)
{
    EXPECT_EQ(scheme(), theme.target());
    // A wide and a narrower window; each iteration builds a fresh screen.
    for (QSize size : {QSize(1280, 800), QSize(800, 700)}) {
        AgreementScreen screen(state);
        screen.resize(size);
        screen.show();
        // Ticked before the grab, so the continue button is drawn in the state the primary-colour
        // check expects.
        screen.acceptBox()->setChecked(true);
        const QImage img = render(screen, QStringLiteral("agreement-%1x%2-%3").arg(size.width()).arg(size.height()).arg(suffix()));
        // A point near the top middle, e.g. (640, 10) at 1280x800, should be plain background.
        EXPECT_EQ(img.pixelColor(size.width() / 2, 10), scheme().surface);
        // Samples 4 px below the button's top at its horizontal centre, mapped into screen
        // coordinates because the image covers the whole screen.
        const QPoint button = screen.continueButton()->mapTo(&screen, QPoint(screen.continueButton()->width() / 2, 4));
        EXPECT_EQ(img.pixelColor(button), scheme().primary);
    }
}

TEST_P(ShellLook, HomeShellLayouts)
{
    for (QSize size : {QSize(1280, 800), QSize(800, 700)}) {
        HomeShell shell(state);
        shell.resize(size);
        shell.show();
        QTest::qWait(10);
        // Which bar exists depends on the layout the size selects: the split view's section tabs,
        // or otherwise the bottom bar.
        NavigationBar *bar = shell.splitView() ? shell.splitView()->sectionTabs() : shell.bottomBar();
        ASSERT_NE(bar, nullptr);
        // The snackbar appears only in the narrow screenshot; no check samples it.
        if (size.width() < 900)
            Snackbar::showMessage(&shell, QStringLiteral("Note moved to the trash"), QStringLiteral("Undo"));
        const QImage img =
            render(shell, QStringLiteral("home-%1x%2-%3").arg(size.width()).arg(size.height()).arg(suffix()));
        // Near the bar's top-left corner, clear of any destination.
        const QPoint barTop = bar->mapTo(&shell, QPoint(2, 2));
        EXPECT_EQ(img.pixelColor(barTop), scheme().surfaceContainer);
        const QRect first = bar->destinationRect(0);
        // The pill (30 px high) sits above a 12 px label, the pair centred in the bar.
        const int pillMiddle = (bar->height() - 30 - 4 - QFontMetrics(bar->font()).height()) / 2 + 15;
        // Samples 20 px left of the first destination's centre, still inside the pill but away
        // from its middle.
        const QPoint indicator = bar->mapTo(&shell, QPoint(first.center().x() - 20, pillMiddle));
        EXPECT_EQ(img.pixelColor(indicator), scheme().secondaryContainer);
        // Right edge, a third of the way down: the content area's background.
        EXPECT_EQ(img.pixelColor(size.width() - 20, size.height() / 3), scheme().surface);
    }
}

TEST_P(ShellLook, ConfirmDialogOverTheShell)
{
    HomeShell shell(state);
    shell.resize(1280, 800);
    shell.show();
    // The dialog is a child of the shell, so findChild can reach it while the task is still
    // pending.
    auto task = confirmAction(&shell, QStringLiteral("Delete the folder and move its notes to the trash?"));
    render(shell, QStringLiteral("confirm-%1").arg(suffix()));
    shell.findChild<ConfirmDialog *>()->reject();
    // Rejecting the dialog makes the task's result false.
    EXPECT_FALSE(test::run(std::move(task)));
}

// The name lambda turns each test name into, for example,
// Appearances/ShellLook.AgreementScreen/dark.
INSTANTIATE_TEST_SUITE_P(Appearances, ShellLook,
                         ::testing::Values(ColorScheme::Brightness::light, ColorScheme::Brightness::dark),
                         [](const auto &info) {
                             return std::string(info.param == ColorScheme::Brightness::dark ? "dark" : "light");
                         });

TEST(ShellLookLanguages, AgreementInOtherScripts)
{
    MaterialTheme theme(0xFF4C7DF0);
    AppState state;
    test::run(state.bootstrap());
    for (const char *code : {"ar", "ja", "hi", "ru"}) {
        // Installed before the screen is built, so its texts are in that language.
        AppL10n::install(QString::fromLatin1(code));
        const QLocale locale{QString::fromLatin1(code)};
        AgreementScreen screen(state);
        screen.resize(1280, 800);
        screen.show();
        const QImage img = render(screen, QStringLiteral("agreement-%1").arg(QLatin1String(code)));
        // Right to left, the button sits on the left.
        const QPoint button = screen.continueButton()->mapTo(&screen, QPoint(0, 0));
        // 640 is half of 1280: the button's left edge lies in the left half exactly when QLocale
        // reports right to left for the code.
        EXPECT_EQ(button.x() < 640, locale.textDirection() == Qt::RightToLeft) << code;
        EXPECT_FALSE(img.isNull());
    }
    // Puts English back so later tests do not inherit the last language.
    AppL10n::install(QStringLiteral("en"));
}

} // namespace
