// confirmAction over a window: every way of closing it and what it answers, and the look of
// the destructive form.
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "l10n/app_localizations.h"
#include "theme/material_theme.h"
#include "support/temp_home.h"
#include "widgets/confirm_dialog.h"

using namespace quillon;

namespace {

// The ways a case can end the question. windowGone deletes the parent window while the answer is
// still pending.
enum class Close { confirm, cancel, escape, outside, enter, windowGone };

struct Case {
    const char *name;
    bool destructive;
    Close close;
    bool expected;
};

// Each case gets a fresh theme and a shown 800x600 window. SetUp waits until the window is
// exposed, so that geometry and focus are real. TearDown deletes the window; in the windowGone
// case the pointer is already null by then, and deleting null does nothing.
class ConfirmActionTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        theme = std::make_unique<MaterialTheme>(0xFF4C7DF0);
        window = new QWidget;
        window->resize(800, 600);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    void TearDown() override { delete window; }

    std::unique_ptr<MaterialTheme> theme;
    QWidget *window = nullptr;
};

TEST_P(ConfirmActionTest, Answers)
{
    const Case c = GetParam();
    // confirmAction creates the dialog as a child of the window before its task is awaited. That
    // lets the test find the dialog and act on it first, and only then collect the answer with
    // test::run.
    auto task = confirmAction(window, QStringLiteral("Move the note to the trash?"), c.destructive);
    auto *dialog = window->findChild<ConfirmDialog *>();
    ASSERT_NE(dialog, nullptr);
    QTest::qWait(10);
    ASSERT_TRUE(dialog->isVisible());
    // The dialog widget itself is the scrim, and its geometry equals the window's rect.
    EXPECT_EQ(dialog->geometry(), window->rect()); // the scrim covers the whole window
    switch (c.close) {
    case Close::confirm:
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        break;
    case Close::cancel:
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        break;
    case Close::escape:
        // The key goes to whichever widget holds focus, or to the dialog if nothing does. This way
        // the Enter cases test which button gets the focus by default.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog, Qt::Key_Escape);
        break;
    case Close::outside:
        // (5, 5) is on the scrim, away from the card, because the dialog fills the whole window.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
        break;
    case Close::enter:
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog, Qt::Key_Return);
        break;
    case Close::windowGone:
        delete window;
        window = nullptr;
        break;
    }
    // Only the confirm button, and Enter on the harmless form, answer true. Cancel, Escape, a
    // click outside, Enter on the destructive form and a deleted window all answer false.
    EXPECT_EQ(test::run(std::move(task)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Closing, ConfirmActionTest,
    ::testing::Values(Case{"destructiveConfirm", true, Close::confirm, true},
                      Case{"harmlessConfirm", false, Close::confirm, true},
                      Case{"cancel", true, Close::cancel, false},
                      Case{"escape", true, Close::escape, false},
                      Case{"escapeHarmless", false, Close::escape, false},
                      Case{"outsideClick", true, Close::outside, false},
                      // Enter confirms only the harmless question; on the destructive one the
                      // focus rests on cancel.
                      Case{"enterHarmless", false, Close::enter, true},
                      Case{"enterDestructive", true, Close::enter, false},
                      Case{"windowClosed", true, Close::windowGone, false}),
    [](const auto &info) { return std::string(info.param.name); });

// The pixel is taken at the horizontal middle, 3 px below the top edge of the grabbed button. That
// spot is compared with the scheme's fill colour.
QColor centreColour(QWidget *w)
{
    const QImage img = w->grab().toImage();
    return img.pixelColor(img.width() / 2, 3);
}

TEST(ConfirmDialogLook, DestructiveButtonUsesErrorColours)
{
    MaterialTheme theme(0xFF4C7DF0);
    QWidget window;
    window.resize(800, 600);
    window.show();
    ConfirmDialog destructive(&window, QStringLiteral("Delete permanently?"), true);
    destructive.show();
    ConfirmDialog harmless(&window, QStringLiteral("Move here?"), false);
    harmless.show();
    QTest::qWait(10);
    const ColorScheme &s = MaterialTheme::scheme();
    // Only dialogs built after this install are checked against English literals. The harmless
    // dialog's confirm text is compared with l10n.ok() instead.
    const AppL10n &l10n = AppL10n::install(QStringLiteral("en"));
    ConfirmDialog english(&window, QStringLiteral("Delete permanently?"), true);
    EXPECT_EQ(english.confirmButton()->text(), QStringLiteral("Delete"));
    EXPECT_EQ(english.cancelButton()->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(harmless.confirmButton()->text(), l10n.ok());
    // The destructive confirm button is painted in the scheme's error colour, and the harmless one
    // in primary.
    EXPECT_EQ(centreColour(destructive.confirmButton()), s.error);
    EXPECT_EQ(centreColour(harmless.confirmButton()), s.primary);
}

} // namespace
