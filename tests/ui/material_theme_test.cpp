// The theme applied to the application: the appearance override, the 200 ms fade on a seed
// change, and QuillonApp regenerating the theme only when the seed changes.
#include <QApplication>
#include <QCalendarWidget>
#include <QImage>
#include <QToolButton>
#include <QSignalSpy>
#include <QTest>

#include <QVariantAnimation>

#include <gtest/gtest.h>

#include "theme/material_theme.h"
#include "main/quillon_app.h"
#include "state/app_state.h"
#include "support/temp_home.h"

using namespace quillon;

namespace {

QCoro::Task<void> finishedLaunch() { co_return; }

TEST(MaterialTheme, AppearanceOverrideFromTheEnvironment)
{
    const QByteArray saved = qgetenv("QUILLON_THEME");
    qputenv("QUILLON_THEME", "dark");
    EXPECT_EQ(MaterialTheme::systemBrightness(), ColorScheme::Brightness::dark);
    {
        MaterialTheme theme(0xFF4C7DF0);
        EXPECT_EQ(MaterialTheme::scheme(), theme.dark());
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), theme.dark().surface);
    }
    qputenv("QUILLON_THEME", "light");
    EXPECT_EQ(MaterialTheme::systemBrightness(), ColorScheme::Brightness::light);
    if (saved.isNull())
        qunsetenv("QUILLON_THEME");
    else
        qputenv("QUILLON_THEME", saved);
}

TEST(MaterialTheme, SeedChangeFadesToTheNewScheme)
{
    MaterialTheme theme(0xFF4C7DF0);
    theme.setBrightness(ColorScheme::Brightness::light);
    theme.finishAnimation();
    const ColorScheme before = MaterialTheme::scheme();

    theme.setSeed(0xFF2E7D32); // green
    const ColorScheme after = theme.target();
    ASSERT_FALSE(after == before);
    // The fade's clock is driven by the test, not by waiting: half way, then the end.
    auto *fade = theme.findChild<QVariantAnimation *>();
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->duration(), MaterialTheme::kAnimationMs);
    fade->pause();
    fade->setCurrentTime(MaterialTheme::kAnimationMs / 2);
    const ColorScheme &mid = MaterialTheme::scheme();
    EXPECT_FALSE(mid == before);
    EXPECT_FALSE(mid == after);
    fade->setCurrentTime(MaterialTheme::kAnimationMs);
    EXPECT_EQ(MaterialTheme::scheme(), after);
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), after.primary);
    EXPECT_TRUE(qApp->styleSheet().contains(after.primary.name()));
}

// The calendar's month and year are tool buttons on a bar Qt paints in the highlight colour:
// their text must take the colour meant for that background, in both appearances.
TEST(MaterialTheme, TheCalendarsMonthAndYearAreReadableOnItsBar)
{
    for (const auto brightness : {ColorScheme::Brightness::light, ColorScheme::Brightness::dark}) {
        SCOPED_TRACE(brightness == ColorScheme::Brightness::light ? "light" : "dark");
        MaterialTheme theme(0xFF4C7DF0);
        theme.setBrightness(brightness);
        theme.finishAnimation();
        QCalendarWidget calendar;
        calendar.setSelectedDate(QDate(2026, 12, 15));
        calendar.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&calendar));
        auto *month = calendar.findChild<QToolButton *>(QStringLiteral("qt_calendar_monthbutton"));
        ASSERT_NE(month, nullptr);
        const QImage image = month->grab().toImage();
        const QColor text = MaterialTheme::scheme().onPrimary;
        int textPixels = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (std::abs(c.red() - text.red()) + std::abs(c.green() - text.green()) + std::abs(c.blue() - text.blue()) < 60)
                    ++textPixels;
            }
        EXPECT_GT(textPixels, 10) << "the month's letters are not drawn in the on-primary colour";
    }
}

TEST(QuillonApp, ThemeFollowsOnlyTheSeed)
{
    AppState state;
    QuillonApp app(state, finishedLaunch());
    QSignalSpy applied(&app.theme(), &MaterialTheme::applied);
    state.setOpenInEdit(false); // a notification without a seed change
    QTest::qWait(50);
    EXPECT_EQ(applied.count(), 0);

    state.setThemeSeed(0xFF000000u);
    EXPECT_EQ(app.theme().seed(), 0xFF000000u);
    app.theme().finishAnimation();
    EXPECT_GT(applied.count(), 0);
    EXPECT_EQ(MaterialTheme::scheme(), app.theme().target());
}

} // namespace
