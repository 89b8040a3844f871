// The rendered note as a reader sees it, light and dark, wide and narrow: every block inside
// the reading column, the sequence diagram rendered by the web page, the flowchart drawn
// natively. With QUILLON_SCREENSHOTS=<dir> each look is saved as a PNG for a person to see.
#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "theme/material_theme.h"
#include "widgets/mermaid_view.h"
#include "widgets/note_markdown.h"

using namespace quillon;

namespace {

// The name labels the test instance and the screenshot files; the brightness and window size set
// the look.
struct Look {
    const char *name;
    ColorScheme::Brightness brightness;
    QSize size;
};

// Each kind of block appears at least once; scan.png is never created, so the note ends with a
// broken-picture tile.
const QString kRichNote = QStringLiteral(R"(# Trip to Kyoto

A short plan with **bold** words, *a little emphasis*, `inline code`, ~~a dropped idea~~ and
[a link that does nothing](https://example.org).

## Checklist

- [x] Book the flights
- [x] Reserve the ryokan
- [ ] Buy a rail pass
  - compare the 7-day and 14-day passes

1. Arrive at Kansai
2. Train to Kyoto

> Travel is the only thing you buy that makes you richer.

| Day | Place | Budget |
|-----|-------|-------:|
| 1 | Fushimi Inari | 3 000 ¥ |
| 2 | Arashiyama bamboo grove | 5 500 ¥ |
| 3 | Nara day trip | 4 200 ¥ |

![The garden](garden.png)

```mermaid
graph LR
A[Pack] --> B[Fly]
B -->|night| C[Hotel]
C --> D{Explore}
```

```mermaid
sequenceDiagram
    Me->>Hotel: Check in
    Hotel-->>Me: Room 204
```

```python
def budget(days):
    return sum(day.cost for day in days)
```

---

![Missing scan](scan.png)
)");

class NotePreviewLook : public ::testing::TestWithParam<Look> {};

TEST_P(NotePreviewLook, BlocksStayInTheColumn)
{
    const Look &look = GetParam();
    // finishAnimation makes the chosen brightness take full effect before the view is drawn.
    MaterialTheme theme(0xFF4C7DF0);
    theme.setBrightness(look.brightness);
    theme.finishAnimation();
    QTemporaryDir dir;
    // The 900 px picture is wider than a reading column, so it must be scaled down to stay inside.
    QImage garden(900, 500, QImage::Format_RGB32);
    for (int y = 0; y < garden.height(); ++y)
        for (int x = 0; x < garden.width(); ++x)
            garden.setPixelColor(x, y, QColor::fromHsv((x / 4 + y / 8) % 120 + 60, 140, 120 + y / 5));
    ASSERT_TRUE(garden.save(dir.path() + QStringLiteral("/garden.png")));

    NoteMarkdown view(kRichNote, dir.path());
    view.resize(look.size);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Only diagrams still rendering are waited for, up to 120 s each, and each one must end as an
    // image.
    for (QWidget *b : view.blocks())
        if (auto *m = qobject_cast<MermaidView *>(b); m && m->state() == MermaidView::State::rendering) {
            QSignalSpy changed(m, &MermaidView::stateChanged);
            ASSERT_TRUE(changed.wait(120000));
            EXPECT_EQ(m->state(), MermaidView::State::image);
        }
    // Pictures decode on a worker, so this pause lets them arrive before the geometry is checked.
    QTest::qWait(300); // pictures decode on a worker
    const QWidget *page = view.widget();
    const int viewWidth = view.viewport()->width();
    for (QWidget *b : view.blocks()) {
        // Each block's rectangle in page coordinates must start at 0 or later, end within the
        // viewport, and be no wider than the reading width.
        const QRect r(b->mapTo(page, QPoint(0, 0)), b->size());
        EXPECT_GE(r.left(), 0) << b->metaObject()->className();
        EXPECT_LE(r.right(), viewWidth) << b->metaObject()->className();
        EXPECT_LE(b->width(), NoteMarkdown::kReadingWidth);
    }
    if (const QString shots = qEnvironmentVariable("QUILLON_SCREENSHOTS"); !shots.isEmpty()) {
        QDir().mkpath(shots);
        view.grab().save(shots + QStringLiteral("/preview-%1.png").arg(QLatin1String(look.name)));
        // The second screenshot is taken at the bottom of the note.
        view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
        QTest::qWait(50);
        view.grab().save(shots + QStringLiteral("/preview-%1-end.png").arg(QLatin1String(look.name)));
    }
}

INSTANTIATE_TEST_SUITE_P(Looks, NotePreviewLook,
                         ::testing::Values(Look{"light-1280x800", ColorScheme::Brightness::light, {1280, 800}},
                                           Look{"dark-1280x800", ColorScheme::Brightness::dark, {1280, 800}},
                                           Look{"light-800x700", ColorScheme::Brightness::light, {800, 700}},
                                           Look{"dark-800x700", ColorScheme::Brightness::dark, {800, 700}}),
                         [](const auto &info) {
                             // Hyphens are replaced with underscores because gtest accepts only
                             // letters, digits and underscores in parameter names.
                             QString n = QString::fromLatin1(info.param.name);
                             return n.replace(QLatin1Char('-'), QLatin1Char('_')).toStdString();
                         });

} // namespace
