// The conflict picker and the comparison it opens: buttons, times, Escape, and a picker whose
// window goes away while it asks.
#include <QImage>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

#include <QApplication>

#include "l10n/app_localizations.h"
#include "support/temp_home.h"
#include "util/errors.h"
#include "widgets/conflict_dialog.h"
#include "theme/material_theme.h"
#include "widgets/diff_dialog.h"

using namespace quillon;

namespace {

// These are fixed epoch-millisecond times for the two versions. Expected button texts are built
// with formatTime, not written as literals, so the local time zone does not change the outcome.
constexpr int64_t kLocal = 1700000000000;
constexpr int64_t kRemote = 1700000360000; // six minutes later

// English is installed before each test so that button texts match the English literals. The
// fixture keeps a shown window to act as the picker's parent.
class ConflictDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppL10n::install(QStringLiteral("en"));
        window.resize(800, 600);
        window.show();
    }

    // This finds the picker among the window's descendants, and gives null once the picker has
    // been destroyed.
    ConflictDialog *dialog() { return window.findChild<ConflictDialog *>(); }

    QWidget window;
};

TEST_F(ConflictDialogTest, OffersThreeButtonsWithTextsAndTwoOtherwiseEachWithItsOwnTime)
{
    // With text on both sides the picker offers a diff button, and each version's button carries
    // its own formatted time. Neither version's button is the default button.
    ConflictDialog both(QStringLiteral("a/n.md"), kLocal, kRemote, QStringLiteral("x"), QStringLiteral("y"));
    ASSERT_NE(both.diffButton(), nullptr);
    EXPECT_EQ(both.diffButton()->text(), QStringLiteral("Show differences"));
    EXPECT_EQ(both.localButton()->text(), QStringLiteral("Keep local (") + ConflictDialog::formatTime(kLocal) + ")");
    EXPECT_EQ(both.remoteButton()->text(), QStringLiteral("Use cloud (") + ConflictDialog::formatTime(kRemote) + ")");
    EXPECT_FALSE(both.remoteButton()->isDefault() || both.localButton()->isDefault());

    // With no remote text there is no diff button, and exactly two push buttons remain.
    ConflictDialog binary(QStringLiteral("a/n.md"), kLocal, 0, QStringLiteral("x"), std::nullopt);
    EXPECT_EQ(binary.diffButton(), nullptr);
    EXPECT_EQ(binary.findChildren<QPushButton *>().size(), 2);
    // A missing remote time shows as the start of 1970 in local time.
    EXPECT_EQ(ConflictDialog::formatTime(0), QDateTime::fromMSecsSinceEpoch(0, Qt::LocalTime)
                                                  .toString(QStringLiteral("yyyy-MM-dd HH:mm")));
}

TEST_F(ConflictDialogTest, FormatsTimesWithTwoDigitFieldsAndAnUnpaddedYear)
{
    // Year 987 shows as "987" with no leading zero, while month, day, hour and minute are each
    // padded to two digits.
    const QDateTime t(QDate(987, 3, 4), QTime(5, 6), Qt::LocalTime);
    EXPECT_EQ(ConflictDialog::formatTime(t.toMSecsSinceEpoch()), QStringLiteral("987-03-04 05:06"));
}

struct PickCase {
    const char *name;
    int64_t localMs;
    int64_t remoteMs;
    const char *action; // "local", "remote", "escape", "destroy"
    std::optional<ConflictChoice> expected; // none: no answer, both versions stay
};

TEST_F(ConflictDialogTest, ButtonsAndClosingWithoutAnAnswer)
{
    // The first two cases swap which version is newer. The Escape cases cover both orders, so the
    // answer depends only on the action taken and never on the timestamps.
    const std::vector<PickCase> cases = {
        {"keep local button", kLocal, kRemote, "local", ConflictChoice::useLocal},
        {"use cloud button", kRemote, kLocal, "remote", ConflictChoice::useRemote},
        {"escape is no answer, whichever version is newer", kLocal, kRemote, "escape", std::nullopt},
        {"escape with the newer local version", kRemote, kLocal, "escape", std::nullopt},
        {"picker destroyed with its window", kLocal, kRemote, "destroy", std::nullopt},
    };
    for (const PickCase &c : cases) {
        SCOPED_TRACE(c.name);
        // pickConflictVersion shows the picker straight away and returns a task that has not
        // finished. The action is taken first, and the task is run afterwards to collect the
        // result.
        auto task = ConflictDialog::pickConflictVersion(&window, QStringLiteral("n.md"), c.localMs, c.remoteMs,
                                                        QStringLiteral("a"), QStringLiteral("b"));
        ConflictDialog *d = dialog();
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->isVisible());
        const QByteArray action(c.action);
        // The last branch deletes the picker outright instead of closing it.
        if (action == "local")
            QTest::mouseClick(d->localButton(), Qt::LeftButton);
        else if (action == "remote")
            QTest::mouseClick(d->remoteButton(), Qt::LeftButton);
        else if (action == "escape")
            QTest::keyClick(d, Qt::Key_Escape);
        else
            delete d;
        std::optional<ConflictChoice> got;
        // An end without an answer, whether Escape or destruction, surfaces as ConflictUnanswered
        // thrown by the task. Catching it leaves got empty, which matches the nullopt cases.
        try {
            got = test::run(std::move(task));
        } catch (const ConflictUnanswered &) {
        }
        EXPECT_EQ(got, c.expected);
        // Pending deferred deletions are processed here, so a picker already scheduled for
        // deletion is destroyed before the check below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(dialog(), nullptr) << "the dialog is gone after answering";
    }
}

TEST_F(ConflictDialogTest, ShowDiffOpensTheComparisonAndLeavesThePickerOpen)
{
    auto task = ConflictDialog::pickConflictVersion(&window, QStringLiteral("n.md"), kLocal, kRemote,
                                                    QStringLiteral("a\nb"), QStringLiteral("a\nc"));
    ConflictDialog *d = dialog();
    ASSERT_NE(d, nullptr);
    QTest::mouseClick(d->diffButton(), Qt::LeftButton);
    // The comparison dialog is created as a child of the picker.
    auto *diff = d->findChild<DiffDialog *>();
    ASSERT_NE(diff, nullptr);
    EXPECT_TRUE(diff->isVisible());
    // Comparing "a\nb" with "a\nc" gives a common "a", then the removed "b", then the added "c",
    // with the removal listed before the addition.
    EXPECT_EQ(diff->lines(), (std::vector<DiffLine>{{DiffOp::equal, "a"}, {DiffOp::removed, "b"}, {DiffOp::added, "c"}}));
    auto *list = diff->findChild<QListView *>(QStringLiteral("diffList"));
    ASSERT_NE(list, nullptr);
    // Rows are prefixed "- " for removed lines, "+ " for added lines and two spaces for common
    // lines. Only changed rows carry a background role value.
    EXPECT_EQ(list->model()->index(1, 0).data().toString(), QStringLiteral("- b"));
    EXPECT_EQ(list->model()->index(2, 0).data().toString(), QStringLiteral("+ c"));
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), QStringLiteral("  a"));
    EXPECT_TRUE(list->model()->index(1, 0).data(Qt::BackgroundRole).isValid());
    EXPECT_FALSE(list->model()->index(0, 0).data(Qt::BackgroundRole).isValid());
    // OK hides the comparison, and the picker is still there to give its own answer afterwards.
    QTest::mouseClick(diff->findChild<QPushButton *>(QStringLiteral("diffOk")), Qt::LeftButton);
    EXPECT_FALSE(diff->isVisible());
    EXPECT_TRUE(d->isVisible()) << "back to the picker";
    QTest::mouseClick(d->localButton(), Qt::LeftButton);
    EXPECT_EQ(test::run(std::move(task)), ConflictChoice::useLocal);
}

// With the parent window hidden, the task throws Error with the text "UI is gone" and returns no
// choice.
TEST_F(ConflictDialogTest, PickerWithoutAWindowOnScreenFails)
{
    window.hide();
    try {
        test::run(ConflictDialog::pickConflictVersion(&window, QStringLiteral("n.md"), 1, 2, std::nullopt,
                                                      std::nullopt));
        ADD_FAILURE() << "expected an error";
    } catch (const Error &e) {
        EXPECT_EQ(e.text(), QStringLiteral("UI is gone"));
    }
}

} // namespace

// The rows' colours reach the screen under the application's style sheet, in both schemes:
// the removed line tinted with the error container, the added line with the tertiary container, the
// common line on the surface.
TEST_F(ConflictDialogTest, DiffRowsShowTheirColoursOnScreen)
{
    MaterialTheme theme(0xFF4C7DF0);
    for (const auto brightness : {ColorScheme::Brightness::light, ColorScheme::Brightness::dark}) {
        // finishAnimation makes MaterialTheme::scheme() hold the final colours for this
        // brightness, not colours partway through a transition.
        theme.setBrightness(brightness);
        theme.finishAnimation();
        const ColorScheme &s = MaterialTheme::scheme();
        DiffDialog diff(QStringLiteral("n.md"), QStringLiteral("a\nb"), QStringLiteral("a\nc"), &window);
        diff.show();
        auto *list = diff.findChild<QListView *>(QStringLiteral("diffList"));
        ASSERT_NE(list, nullptr);
        // Processing events lets the list lay out and paint before its viewport is grabbed.
        QApplication::processEvents();
        const QImage shot = list->viewport()->grab().toImage();
        auto colourOfRow = [&](int row) {
            // The point is 3 px inside the row's left edge, at its vertical centre.
            const QRect r = list->visualRect(list->model()->index(row, 0));
            // In the row's leading padding, left of its text.
            return QColor(shot.pixel(QPoint(r.left() + 3, r.center().y())));
        };
        // Each channel may differ by up to 2, which allows for rounding in blending and painting.
        auto near = [](const QColor &a, const QColor &b) {
            return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
                   std::abs(a.blue() - b.blue()) <= 2;
        };
        // The containers at 55 % over the surface.
        auto over = [&](const QColor &c) {
            // Each channel is base + (top - base) * 0.55, rounded half away from zero. For
            // example, a surface channel of 250 under a container channel of 200 gives 250 - 27.5
            // = 222.5, which becomes 223.
            auto ch = [](int base, int top) { return int(std::lround(base + (top - base) * 0.55)); };
            return QColor(ch(s.surface.red(), c.red()), ch(s.surface.green(), c.green()), ch(s.surface.blue(), c.blue()));
        };
        EXPECT_TRUE(near(colourOfRow(1), over(s.errorContainer))) << colourOfRow(1).name().toStdString();
        EXPECT_TRUE(near(colourOfRow(2), over(s.tertiaryContainer))) << colourOfRow(2).name().toStdString();
        // The common row shows the bare surface colour, with no tint.
        EXPECT_TRUE(near(colourOfRow(0), s.surface)) << colourOfRow(0).name().toStdString();
        // QUILLON_SCREENSHOTS=DIR keeps what the user would see, for a look by eye.
        if (const QString dir = qEnvironmentVariable("QUILLON_SCREENSHOTS"); !dir.isEmpty())
            diff.grab().save(dir + (brightness == ColorScheme::Brightness::light ? QStringLiteral("/diff-light.png")
                                                                                 : QStringLiteral("/diff-dark.png")));
    }
}

// Every dialog shares one frame: over the window, a card on the surface-container-high colour
// lies wholly inside the window with room around it, on a scrim that darkens what is behind,
// at the two window sizes the application supports and in both schemes.
TEST(DialogFrameLook, CardsStayInsideTheWindowOnAScrim)
{
    AppL10n::install(QStringLiteral("en"));
    MaterialTheme theme(0xFF4C7DF0);
    // Two hundred lines is more than either window height can show, so the card has to hold a long
    // body and still fit inside the window.
    const QString longText = QStringLiteral("line\n").repeated(200);
    // Every dialog is checked at both supported window sizes, in both schemes, which makes four
    // passes.
    for (const QSize size : {QSize(1280, 800), QSize(800, 700)}) {
        for (const auto brightness : {ColorScheme::Brightness::light, ColorScheme::Brightness::dark}) {
            theme.setBrightness(brightness);
            theme.finishAnimation();
            QWidget window;
            window.setObjectName(QStringLiteral("window"));
            // With WA_StyledBackground the window paints its own background, so the pixel behind
            // the scrim can be compared with the window palette's colour.
            window.setAttribute(Qt::WA_StyledBackground);
            window.resize(size);
            window.show();
            // Both dialogs are parented to the window. Each one is rejected and deleted at the end
            // of its own pass.
            std::vector<std::pair<QString, DialogFrame *>> dialogs{
                {QStringLiteral("conflict"), new ConflictDialog(QStringLiteral("Projects/plan.md"), kLocal, kRemote,
                                                                longText, longText + QStringLiteral("more\n"), &window)},
                {QStringLiteral("diff"), new DiffDialog(QStringLiteral("Projects/plan.md"), longText,
                                                        longText + QStringLiteral("more\n"), &window)},
            };
            for (auto &[name, dialog] : dialogs) {
                SCOPED_TRACE(name.toStdString() + " " + std::to_string(size.width()));
                dialog->open();
                QTest::qWait(20);
                const QRect card = dialog->card()->geometry();
                // The card must lie inside the window with at least 24 px clear on every side.
                EXPECT_TRUE(QRect(QPoint(0, 0), size).adjusted(24, 24, -24, -24).contains(card))
                    << card.x() << "," << card.y() << " " << card.width() << "x" << card.height();
                for (QWidget *child : dialog->card()->findChildren<QWidget *>()) {
                    // Only visible direct children of the card are checked, and they must fit
                    // within the card's own rect.
                    if (child->isVisible() && child->parentWidget() == dialog->card()) {
                        EXPECT_TRUE(dialog->card()->rect().contains(child->geometry()))
                            << child->objectName().toStdString();
                    }
                }
                const QImage shot = window.grab().toImage();
                // 30 px in from the card's left edge and 4 px below its top is on the card's
                // surface. The sum of the three channel differences from surfaceContainerHigh must
                // stay within 6.
                const QColor inCard = shot.pixelColor(card.left() + 30, card.top() + 4);
                // (4, 4) falls inside the 24 px margin outside the card, so it shows the window
                // through the scrim.
                const QColor behind = shot.pixelColor(4, 4);
                const QColor high = MaterialTheme::scheme().surfaceContainerHigh;
                EXPECT_LE(std::abs(inCard.red() - high.red()) + std::abs(inCard.green() - high.green()) +
                              std::abs(inCard.blue() - high.blue()),
                          6)
                    << inCard.name().toStdString();
                // The scrim darkens the window behind the card.
                EXPECT_LT(behind.lightness(), window.palette().color(QPalette::Window).lightness());
                if (const QString dir = qEnvironmentVariable("QUILLON_SCREENSHOTS"); !dir.isEmpty())
                    shot.save(QStringLiteral("%1/dialog-%2-%3x%4-%5.png")
                                  .arg(dir, name)
                                  .arg(size.width())
                                  .arg(size.height())
                                  .arg(brightness == ColorScheme::Brightness::dark ? "dark" : "light"));
                // The dialog is rejected before it is deleted.
                dialog->reject();
                delete dialog;
            }
        }
    }
}
