// The WYSIWYG view of a rich note (table, list, tasks, code, flowchart, drawing, a raw block),
// the drawing screen and the diagram builder in the light and dark themes at 1280×800 and
// 800×700. With QUILLON_SCREENSHOTS=<dir> each is saved as a PNG for a person to look at.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

#include "data/app_db.h"
#include "data/library_storage.h"
#include "theme/material_theme.h"
#include "screens/drawing_screen.h"
#include "screens/mermaid_builder_screen.h"
#include "screens/note_editor_screen.h"
#include "state/app_state.h"
#include "support/screen_window.h"
#include "support/temp_home.h"
#include "util/drawing_svg.h"
#include "widgets/navigation_stack.h"
#include "widgets/wysiwyg_codec.h"
#include "widgets/wysiwyg_editor.h"

using namespace quillon;

namespace {

// The name goes into the test name and the screenshot file name; brightness picks the theme and
// size the window.
struct Look {
    const char *name;
    ColorScheme::Brightness brightness;
    QSize size;
};

// Every pairing of the two brightnesses with the two window sizes.
const Look kLooks[] = {
    {"light-1280x800", ColorScheme::Brightness::light, {1280, 800}},
    {"dark-1280x800", ColorScheme::Brightness::dark, {1280, 800}},
    {"light-800x700", ColorScheme::Brightness::light, {800, 700}},
    {"dark-800x700", ColorScheme::Brightness::dark, {800, 700}},
};

// A blue wave of 41 points, 20 apart from x 100 to 900, swinging 120 around y 300, plus a red
// triangle whose last point repeats the first to close it.
QList<Stroke> sampleStrokes()
{
    QList<Stroke> strokes;
    Stroke wave{0xFF4C7DF0, 8.0, {}};
    for (int i = 0; i <= 40; ++i)
        wave.points.append(QPointF(100 + i * 20, 300 + 120 * std::sin(i / 4.0)));
    strokes.append(wave);
    strokes.append(Stroke{0xFFF44336, 12.0, {QPointF(200, 700), QPointF(800, 700), QPointF(500, 1100), QPointF(200, 700)}});
    return strokes;
}

class WysiwygLookTest : public ::testing::TestWithParam<Look>, protected test::ScreenWindow {
protected:
    void SetUp() override
    {
        // The theme is set and its animation finished before the window opens, so the first grab
        // shows the final colours.
        theme.setBrightness(GetParam().brightness);
        theme.finishAnimation();
        // Screenshots are written only when the variable names a directory; otherwise each snap
        // only checks the image size.
        shotDir = qEnvironmentVariable("QUILLON_SCREENSHOTS");
        if (!shotDir.isEmpty())
            QDir().mkpath(shotDir);
        open(GetParam().size);
    }

    // Waits 150 ms and runs pending events so layout and painting settle, grabs the whole window,
    // checks the size and saves it as "<what>-<look>.png".
    void snap(const QString &what)
    {
        QTest::qWait(150);
        QApplication::processEvents();
        const QImage image = window.grab().toImage();
        EXPECT_EQ(image.size(), GetParam().size);
        if (!shotDir.isEmpty())
            image.save(shotDir + QStringLiteral("/%1-%2.png").arg(what, QString::fromLatin1(GetParam().name)));
    }

    QString shotDir;
};

} // namespace

TEST_P(WysiwygLookTest, RichNoteDrawingAndBuilder)
{
    LibraryStorage &lib = state.library();
    // This note is created only to learn the notes directory, so that sketch.svg lands where
    // "![sketch](sketch.svg)" resolves.
    const Note first = lib.createNote(std::nullopt, QStringLiteral("x"));
    const QString noteDir = QFileInfo(first.filePath).absolutePath();
    QFile svg(noteDir + QStringLiteral("/sketch.svg"));
    ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
    svg.write(toSvg(sampleStrokes()).toUtf8());
    svg.close();
    const Note note = lib.createNote(
        std::nullopt,
        QStringLiteral("# Weekly plan\n\nA **bold** start, some _italic_, `code`, ~~gone~~ and a [link](https://example.org).\n\n"
                       "## Tasks\n\n- [ ] write the report\n- [x] call the bank\n- [ ] water the plants\n\n"
                       "1. first\n2. second\n\n* bullet\n* another\n\n> A quoted line.\n\n"
                       "| Item | Qty | Note |\n|---|---|---|\n| Apples | 3 | green |\n| Bread | 1 | |\n\n"
                       "```cpp\nint main() {\n    return 0;\n}\n```\n\n"
                       "```mermaid\ngraph TD\n  A[Start] --> B{Ready?}\n  B -->|yes| C[Go]\n  B -->|no| D[Wait]\n"
                       "  C --> E[Done]\n  D --> E\n```\n\n"
                       "<details><summary>Raw HTML</summary>kept as written</details>\n\n---\n\n"
                       "![sketch](sketch.svg)\n"));
    auto *editor = new NoteEditorScreen(state, note.id, {}, {});
    stack->push(editor);
    // The editor loads the note asynchronously; snaps before it loads would show an empty screen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->note().has_value(); }, 2000));
    ASSERT_NE(editor->wysiwygEditor(), nullptr);
    snap(QStringLiteral("wysiwyg-top"));
    // A selection shows the floating toolbar.
    WysiwygNoteEditor *view = editor->wysiwygEditor();
    // The cursor moves two blocks down, selects to the end of the word and then two more words,
    // giving a non-empty selection.
    QTextCursor c(view->document());
    c.movePosition(QTextCursor::NextBlock, QTextCursor::MoveAnchor, 2);
    c.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
    c.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor, 2);
    view->setTextCursor(c);
    EXPECT_TRUE(view->floatingToolbar()->isVisible());
    snap(QStringLiteral("wysiwyg-toolbar"));
    // The flowchart whole, at the top of the view: four ranks, taller than a fixed band.
    view->setTextCursor(QTextCursor(view->document()));
    QTextDocument *doc = view->document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        QTextCursor at(doc);
        // charFormat reads the character before the cursor, so the position just after the object
        // character gives that character's format.
        at.setPosition(b.position() + 1);
        if (b.text() == QString(QChar::ObjectReplacementCharacter) &&
            at.charFormat().stringProperty(wysiwyg::Language) == QLatin1String("mermaid")) {
            const QRectF box = doc->documentLayout()->blockBoundingRect(b);
            // The flowchart block must be taller than 300 pixels, so its four ranks get more than
            // a fixed band; the view scrolls to 8 pixels above it.
            EXPECT_GT(box.height(), 300);
            view->verticalScrollBar()->setValue(int(box.top()) - 8);
        }
    }
    snap(QStringLiteral("wysiwyg-chart"));
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    snap(QStringLiteral("wysiwyg-bottom"));
    // The divider's rule shows in the theme's outline colour (in the dark theme the layout's
    // own rule was near-black on the dark surface).
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (b.blockFormat().stringProperty(wysiwyg::BlockKind) != QLatin1String("divider"))
            continue;
        // The block's layout rectangle is in document coordinates; subtracting the scroll value
        // maps it into the viewport being grabbed.
        const QRectF box = doc->documentLayout()->blockBoundingRect(b).translated(0, -view->verticalScrollBar()->value());
        const QImage shot = view->viewport()->grab().toImage();
        // The pixel at the centre of the divider, with y rounded down, must have exactly the
        // theme's outlineVariant colour.
        EXPECT_EQ(shot.pixelColor(int(box.center().x()), int(std::floor(box.center().y()))).rgb(),
                  MaterialTheme::scheme().outlineVariant.rgb());
    }

    auto *drawing = new DrawingScreen(toSvg(sampleStrokes()), {});
    stack->push(drawing);
    snap(QStringLiteral("drawing"));
    // The drawing screen is popped so the builder is pushed onto the editor.
    stack->pop();

    auto *builder = new MermaidBuilderScreen(QStringLiteral("graph LR\n  A[Start] --> B[Check]\n  B -->|ok| C[Done]\n"), {});
    stack->push(builder);
    snap(QStringLiteral("builder"));
}

INSTANTIATE_TEST_SUITE_P(Looks, WysiwygLookTest, ::testing::ValuesIn(kLooks),
                         [](const ::testing::TestParamInfo<Look> &info) {
                             // googletest allows only letters, digits and underscores in parameter
                             // names, so the hyphens become underscores.
                             return QString::fromLatin1(info.param.name).replace(QLatin1Char('-'), QLatin1Char('_')).toStdString();
                         });
