// The WYSIWYG view of the note editor, the drawing screen and the diagram builder, driven as a
// user drives them against a real library in a temporary directory.
#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QPainter>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>

#include <gtest/gtest.h>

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
#include "widgets/mermaid_native.h"
#include "widgets/mermaid_view.h"
#include "widgets/navigation_stack.h"
#include "widgets/wysiwyg_codec.h"
#include "widgets/wysiwyg_editor.h"

using namespace quillon;

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // An unreadable file gives "<missing>" instead of empty bytes, so it never matches the
    // expected contents.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArrayLiteral("<missing>");
}

// Returns the position of the first block that holds only an object character whose ObjectKind
// matches, or −1 when there is none.
int objectPosition(QTextDocument *doc, const QString &kind)
{
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (b.text() != QString(QChar::ObjectReplacementCharacter))
            continue;
        QTextCursor c(doc);
        // The position after the object character, because charFormat reads the character before
        // the cursor.
        c.setPosition(b.position() + 1);
        if (c.charFormat().stringProperty(wysiwyg::ObjectKind) == kind)
            return b.position();
    }
    return -1;
}

class WysiwygScreensTest : public ::testing::Test, protected test::ScreenWindow {
protected:
    void SetUp() override { ScreenWindow::open(); }

    // Pushes an editor for the note and waits up to two seconds for it to load; on a timeout the
    // test fails but the editor is still returned.
    NoteEditorScreen *open(const Note &note)
    {
        auto *editor = new NoteEditorScreen(state, note.id, {}, {});
        stack->push(editor);
        EXPECT_TRUE(QTest::qWaitFor([&] { return editor->note().has_value(); }, 2000));
        return editor;
    }
};

// Mixes block-model content with constructs kept as written (an HTML div, a setext heading) and
// ends in four line feeds, which a round trip would shrink to one.
const QString kRichNote = QStringLiteral(
    "# Plan\n\nSome *text* here.\n\n- [ ] first\n- [x] second\n\n<div align=\"center\">kept</div>\n\n"
    "Setext stays\n===\n\n```mermaid\ngraph TD\n  A[Start] --> B[End]\n```\n\n|a|b|\n|-|-|\n|1|2|\n\n\n\n");

} // namespace

TEST_F(WysiwygScreensTest, SwitchingViewsWithoutAnEditLeavesTheFileByteIdentical)
{
    const Note note = state.library().createNote(std::nullopt, kRichNote);
    const QByteArray before = fileBytes(note.filePath);
    auto *editor = open(note);
    ASSERT_TRUE(editor->renderedView());
    ASSERT_NE(editor->wysiwygEditor(), nullptr); // open in edit is on by default
    // Going to source and back with no edit, then saving, must leave every byte, including the
    // trailing line feeds.
    editor->switchView();
    EXPECT_FALSE(editor->renderedView());
    editor->switchView();
    EXPECT_TRUE(editor->save());
    delete editor;
    // Runs events left queued by the editor's deletion before the file is read.
    QApplication::processEvents();
    EXPECT_EQ(fileBytes(note.filePath), before);
}

TEST_F(WysiwygScreensTest, AnEditIsSavedAsMarkdownAndAnUndoneEditIsNot)
{
    const Note note = state.library().createNote(std::nullopt, kRichNote);
    const QByteArray before = fileBytes(note.filePath);
    auto *editor = open(note);
    WysiwygNoteEditor *view = editor->wysiwygEditor();
    ASSERT_NE(view, nullptr);
    view->setFocus();
    view->moveCursor(QTextCursor::Start);
    view->moveCursor(QTextCursor::EndOfBlock);
    QTest::keyClicks(view, QStringLiteral("!"));
    // After the undo the view still counts as dirty, but the content equals the file, so the save
    // writes nothing.
    view->undo();
    EXPECT_TRUE(editor->wysiwygDirty());
    EXPECT_TRUE(editor->save());
    EXPECT_EQ(fileBytes(note.filePath), before); // undone: nothing to write

    // The cursor is still at the end of the first block, so " now" is appended to the heading.
    QTest::keyClicks(view, QStringLiteral(" now"));
    editor->switchView(); // saves first
    const QString saved = QString::fromUtf8(fileBytes(note.filePath));
    EXPECT_TRUE(saved.startsWith(QStringLiteral("# Plan now\n"))) << saved.toStdString();
    // What the block model cannot hold comes back as it was written.
    EXPECT_TRUE(saved.contains(QStringLiteral("<div align=\"center\">kept</div>\n")));
    EXPECT_TRUE(saved.contains(QStringLiteral("Setext stays\n===\n")));
    EXPECT_TRUE(saved.contains(QStringLiteral("- [ ] first\n- [x] second\n")));
    EXPECT_TRUE(saved.endsWith(QStringLiteral("|1|2|\n")));
    // The editor's source text after the switch is exactly what was saved.
    EXPECT_EQ(editor->sourceText(), saved);
}

// A click on a box toggles that item and nothing else: the blocks around it are written back
// as they were.
TEST_F(WysiwygScreensTest, ClickingATaskBoxTogglesIt)
{
    struct Case {
        const char *text;
        int block; // the document block whose box is clicked
        const char *saved;
    };
    // Blocks are counted in the document: "# List", the blank marker, "done" and "open" make
    // "open" block 3; the input with no final line feed gains one when saved.
    const Case cases[] = {
        {"- [ ] task\n", 0, "- [x] task\n"},
        {"Groceries\n- [ ] apples\n- [ ] oat milk", 2, "Groceries\n- [ ] apples\n- [x] oat milk\n"},
        {"Groceries\n- [ ] apples\n- [ ] oat milk\n", 1, "Groceries\n- [x] apples\n- [ ] oat milk\n"},
        {"# List\n\n- [x] done\n- [ ] open\n\nafter\n", 3, "# List\n\n- [x] done\n- [x] open\n\nafter\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const Note note = state.library().createNote(std::nullopt, QString::fromUtf8(c.text));
        auto *editor = open(note);
        WysiwygNoteEditor *view = editor->wysiwygEditor();
        ASSERT_NE(view, nullptr);
        QTest::qWait(50);
        const QTextBlock block = view->document()->findBlockByNumber(c.block);
        ASSERT_TRUE(block.textList()) << block.text().toStdString();
        const QTextBlockFormat::MarkerType before = block.blockFormat().marker();
        // The click lands 10 pixels left of where the block's text starts, where the task box
        // sits.
        const QRect text = view->cursorRect(QTextCursor(block));
        // As a person does it: the editor has the keyboard, the pointer moves there, then clicks.
        view->setFocus();
        QTest::qWait(20);
        QTest::mouseMove(view->viewport(), QPoint(text.left() - 10, text.center().y()));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(text.left() - 10, text.center().y()));
        QTest::qWait(20);
        EXPECT_NE(view->document()->findBlockByNumber(c.block).blockFormat().marker(), before);
        editor->switchView(); // saves first, as the view button does
        EXPECT_EQ(fileBytes(note.filePath).toStdString(), std::string(c.saved));
    }
}

TEST_F(WysiwygScreensTest, TappingADiagramOpensTheBuilderAndReplacesOnlyItsText)
{
    const Note note = state.library().createNote(
        std::nullopt, QStringLiteral("intro\n\n```mermaid\ngraph LR\n  A[One] --> B[Two]\n```\n\noutro\n"));
    auto *editor = open(note);
    WysiwygNoteEditor *view = editor->wysiwygEditor();
    ASSERT_NE(view, nullptr);
    // The mermaid diagram is an object of kind "code", not a kind of its own.
    const int position = objectPosition(view->document(), QStringLiteral("code"));
    ASSERT_GE(position, 0);
    // Emitting the signal stands for a tap on the diagram at that position with its source.
    Q_EMIT view->diagramTapped(position, QStringLiteral("graph LR\n  A[One] --> B[Two]"));
    auto *builder = qobject_cast<MermaidBuilderScreen *>(stack->top());
    ASSERT_NE(builder, nullptr);
    EXPECT_EQ(builder->diagram().direction, QStringLiteral("LR"));
    ASSERT_EQ(builder->diagram().blocks.size(), 2);
    EXPECT_EQ(builder->diagram().blocks[1].label, QStringLiteral("Two"));
    builder->addBlock();
    // Read before insert(), which closes the builder.
    const QString expected = builder->mermaidText();
    builder->insert();
    QApplication::processEvents();
    // Inserting returns to the editor and marks the view dirty.
    EXPECT_EQ(stack->top(), editor);
    EXPECT_TRUE(editor->wysiwygDirty());
    ASSERT_TRUE(editor->save());
    const QString saved = QString::fromUtf8(fileBytes(note.filePath));
    QString trimmedExpected = expected;
    trimmedExpected.chop(1); // the trailing line feed goes with the fence
    // Only the fence's content changes; "intro" and "outro" and the fence lines are saved as they
    // were.
    EXPECT_EQ(saved, QStringLiteral("intro\n\n```mermaid\n") + trimmedExpected + QStringLiteral("\n```\n\noutro\n"));
}

TEST_F(WysiwygScreensTest, ADiagramBlockIsAsTallAsItsChart)
{
    // Six ranks top to bottom: 8 + 6 × 96 = 584 pixels of chart (600 with its border), far
    // more than a fixed band would give; a short chart takes no more than it needs.
    const Note note = state.library().createNote(
        std::nullopt, QStringLiteral("```mermaid\ngraph TD\nA --> B\nB --> C\nC --> D\nD --> E\nE --> F\n```\n\n"
                                     "```mermaid\ngraph LR\nX --> Y\n```\n\nafter\n"));
    auto *editor = open(note);
    WysiwygNoteEditor *view = editor->wysiwygEditor();
    ASSERT_NE(view, nullptr);
    // Repainting lays out the document so the block heights and embedded views are final.
    view->viewport()->repaint();
    QTextDocument *doc = view->document();
    std::vector<int> heights; // each diagram block's laid-out height, in document order
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        QTextCursor c(doc);
        c.setPosition(b.position() + 1);
        if (b.text() == QString(QChar::ObjectReplacementCharacter) &&
            c.charFormat().stringProperty(wysiwyg::Language) == QLatin1String("mermaid"))
            heights.push_back(int(doc->documentLayout()->blockBoundingRect(b).height()));
    }
    ASSERT_EQ(heights.size(), 2u);
    // The tall block needs at least its 600-pixel chart plus 8, and the short chart's block lies
    // between 80 and 199 pixels.
    EXPECT_GE(heights[0], 600 + 8);
    EXPECT_LT(heights[1], 200);
    EXPECT_GE(heights[1], 72 + 8);
    // The tall chart's view, on screen at the top, shows all of it.
    MermaidView *tall = nullptr;
    // Several views may exist; the one whose source starts with "graph TD" is the six-rank chart.
    for (MermaidView *d : view->viewport()->findChildren<MermaidView *>())
        if (d->source().startsWith(QStringLiteral("graph TD")))
            tall = d;
    ASSERT_NE(tall, nullptr);
    ASSERT_EQ(tall->state(), MermaidView::State::native);
    EXPECT_GE(tall->height(), 600);
    // The view must be drawn natively, and its flowchart widget fills the whole view height.
    EXPECT_EQ(tall->flowchart()->height(), tall->height());
}

TEST_F(WysiwygScreensTest, TappingADrawingRewritesItsFileAndNotTheNote)
{
    const Note first = state.library().createNote(std::nullopt, QStringLiteral("x"));
    const QString noteDir = QFileInfo(first.filePath).absolutePath();
    const QString svgPath = noteDir + QStringLiteral("/sketch.svg");
    {
        QFile f(svgPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file starts with one black stroke, which the drawing screen must load.
        f.write(toSvg({Stroke{0xFF000000, 3.0, {QPointF(1, 2), QPointF(3, 4)}}}).toUtf8());
    }
    const Note note = state.library().createNote(std::nullopt, QStringLiteral("see\n\n![d](sketch.svg)\n"));
    const QByteArray noteBefore = fileBytes(note.filePath);
    auto *editor = open(note);
    WysiwygNoteEditor *view = editor->wysiwygEditor();
    ASSERT_NE(view, nullptr);
    Q_EMIT view->drawingTapped(objectPosition(view->document(), QStringLiteral("image")), svgPath);
    // The file is read on a worker; the drawing screen opens when it is.
    ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<DrawingScreen *>(stack->top()) != nullptr; }));
    auto *drawing = qobject_cast<DrawingScreen *>(stack->top());
    ASSERT_EQ(drawing->sheet()->strokes.size(), 1);
    drawing->setEraser(true);
    // With the eraser on, a stroke starts at (10, 10); saving must write it as a white, 12-wide
    // stroke into the SVG file.
    drawing->sheet()->start(QPointF(10, 10));
    drawing->saveDrawing();
    const QString eraser = QStringLiteral("stroke=\"#ffffff\" stroke-width=\"12.0\"");
    ASSERT_TRUE(QTest::qWaitFor([&] { return QString::fromUtf8(fileBytes(svgPath)).contains(eraser); }))
        << fileBytes(svgPath).toStdString();
    EXPECT_TRUE(editor->save());
    // Editing the drawing rewrites only the SVG; the note's own file is unchanged after saving.
    EXPECT_EQ(fileBytes(note.filePath), noteBefore);
    // A drawing whose file is gone opens nothing and says why.
    QFile::remove(svgPath);
    Q_EMIT view->drawingTapped(0, svgPath);
    QTest::qWait(100);
    // After the file is removed, a tap leaves the editor on top.
    EXPECT_EQ(stack->top(), editor);
}

TEST_F(WysiwygScreensTest, TheToolbarFollowsTheSelectionWhileTheTextScrolls)
{
    QString text = QStringLiteral("# Long\n\n");
    // 120 paragraphs make the document far taller than the view, so it can scroll.
    for (int i = 0; i < 120; ++i)
        text += QStringLiteral("Paragraph number %1 with a few words in it.\n\n").arg(i);
    auto *editor = open(state.library().createNote(std::nullopt, text));
    WysiwygNoteEditor *view = editor->wysiwygEditor();
    ASSERT_NE(view, nullptr);
    QTextCursor c(view->document());
    // The selection is the first word of the seventh block, near the top.
    c.movePosition(QTextCursor::NextBlock, QTextCursor::MoveAnchor, 6);
    c.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
    view->setTextCursor(c);
    QWidget *toolbar = view->floatingToolbar();
    ASSERT_TRUE(toolbar->isVisible());
    const QPoint at = toolbar->pos();

    QScrollBar *bar = view->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 200);
    bar->setValue(30);
    EXPECT_TRUE(toolbar->isVisible());
    // Scrolling 30 pixels moves the toolbar up exactly 30, so it stays at the selection.
    EXPECT_EQ(toolbar->pos(), at - QPoint(0, 30));
    // Scrolled out of sight, the selection takes its toolbar with it; back, it returns.
    bar->setValue(bar->maximum());
    EXPECT_FALSE(toolbar->isVisible());
    bar->setValue(0);
    EXPECT_TRUE(toolbar->isVisible());
    EXPECT_EQ(toolbar->pos(), at);
}

TEST_F(WysiwygScreensTest, ADrawingIsReadOnAWorkerAndItsWholeSheetIsWhite)
{
    const Note first = state.library().createNote(std::nullopt, QStringLiteral("x"));
    const QString noteDir = QFileInfo(first.filePath).absolutePath();
    const QByteArray svg = toSvg({Stroke{0xFF000000, 12.0, {QPointF(100, 100), QPointF(200, 200)}}}).toUtf8();
    {
        QFile f(noteDir + QStringLiteral("/sheet.svg"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(svg);
    }
    // Qt's renderer reads the sheet's 100% as 100 units: only a corner of the sheet would be
    // white. What the views hand to it covers the whole 1000 × 1400.
    auto corner = [](const QByteArray &text) {
        QImage image(100, 140, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QSvgRenderer renderer(text);
        QPainter p(&image);
        renderer.render(&p);
        p.end();
        // The picture is 100 × 140; the pixel at (95, 135) lies near its bottom-right corner,
        // which only a whole white sheet covers.
        return image.pixelColor(95, 135);
    };
    EXPECT_EQ(corner(svg).alpha(), 0); // the fault the views work around
    EXPECT_EQ(corner(svgForRendering(svg)), QColor(Qt::white));
    // Percent lengths are resolved against the viewBox: 50% of width 10 is 5, and 100% of height
    // 20 is 20.
    EXPECT_EQ(svgForRendering("<svg viewBox=\"0 0 10 20\"><rect width=\"50%\" height=\"100%\"/></svg>"),
              QByteArray("<svg viewBox=\"0 0 10 20\"><rect width=\"5\" height=\"20\"/></svg>"));
    EXPECT_EQ(svgForRendering("<svg width=\"10\"><rect width=\"50%\"/></svg>"),
              QByteArray("<svg width=\"10\"><rect width=\"50%\"/></svg>")); // no viewBox: unchanged

    // On a dark page, the drawing's sheet is the only white: it must be the whole picture
    // (at most 420 high at 1000 : 1400, so 300 × 420), not a corner of it.
    theme.setBrightness(ColorScheme::Brightness::dark);
    theme.finishAnimation();
    auto *editor = open(state.library().createNote(std::nullopt, QStringLiteral("see\n\n![d](sheet.svg)\n")));
    WysiwygNoteEditor *view = editor->wysiwygEditor();
    ASSERT_NE(view, nullptr);
    // Waits until the view's pictures have finished loading before the grab.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->picturesSettled(); }));
    QTest::qWait(50);
    const QImage shot = view->viewport()->grab().toImage();
    int white = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            white += shot.pixel(x, y) == qRgb(255, 255, 255);
    // At least 90% of 300 × 420 pixels, that is 113,400, must be pure white.
    EXPECT_GT(white, 300 * 420 * 9 / 10);
}

TEST_F(WysiwygScreensTest, DrawingScreenTapsUndoAndSave)
{
    std::optional<QString> result;
    bool called = false;
    // Records that the screen called back and what it returned.
    auto *screen = new DrawingScreen(std::nullopt, [&](std::optional<QString> r) {
        called = true;
        result = std::move(r);
    });
    stack->push(screen);
    QTest::qWait(50);
    // An empty sheet has nothing to save.
    EXPECT_FALSE(screen->saveButton()->isEnabled());
    DrawingSheet *sheet = screen->sheet();
    ASSERT_GT(sheet->width(), 0);
    // The sheet keeps the 1000 : 1400 shape on screen.
    EXPECT_NEAR(double(sheet->width()) / sheet->height(), 1000.0 / 1400.0, 0.01);
    // A single tap makes a stroke of one point.
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(sheet->width() / 2, sheet->height() / 4));
    ASSERT_EQ(sheet->strokes.size(), 1);
    EXPECT_EQ(sheet->strokes[0].points.size(), 1);
    // Half the sheet's width maps to x ≈ 500 in its 1000-unit coordinates, within 2.
    EXPECT_NEAR(sheet->strokes[0].points[0].x(), 500, 2);
    EXPECT_TRUE(screen->undoButton()->isEnabled());
    // Undo on the last stroke disables Undo, Clear and Save.
    screen->undo();
    EXPECT_FALSE(screen->undoButton()->isEnabled());
    EXPECT_FALSE(screen->clearButton()->isEnabled());
    EXPECT_FALSE(screen->saveButton()->isEnabled());

    screen->setPenColor(DrawingScreen::kPalette[1]);
    screen->widthSlider()->setValue(450);
    QTest::mousePress(sheet, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(sheet, QPoint(20, 30));
    QTest::mouseRelease(sheet, Qt::LeftButton, {}, QPoint(20, 30));
    // Pressed at (10, 10), dragged and released at (20, 30): one stroke with palette colour 1; the
    // expected output shows slider value 450 written as width 4.5.
    screen->saveDrawing();
    ASSERT_TRUE(called);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->contains(QStringLiteral("stroke=\"#4c7df0\" stroke-width=\"4.5\""))) << result->toStdString();
    // Reading the saved SVG back gives exactly that one stroke.
    EXPECT_EQ(parseSvg(*result).size(), 1);
}

TEST_F(WysiwygScreensTest, BuilderStartsFreshWithoutAFlowchartAndLeavesWithNothing)
{
    // Starts as "unset", so an empty result afterwards shows the callback ran and was given
    // nothing.
    std::optional<QString> result = QStringLiteral("unset");
    auto *builder = new MermaidBuilderScreen(QStringLiteral("sequenceDiagram\n  A->>B: hi\n"),
                                             [&](std::optional<QString> r) { result = std::move(r); });
    stack->push(builder);
    // A sequence diagram is not a flowchart, so the builder starts from a new Start → End chart.
    ASSERT_EQ(builder->diagram().blocks.size(), 2);
    EXPECT_EQ(builder->diagram().blocks[0].label, QStringLiteral("Start"));
    EXPECT_EQ(builder->diagram().blocks[1].label, QStringLiteral("End"));
    builder->directionBox()->setCurrentIndex(1);
    EXPECT_EQ(builder->diagram().direction, QStringLiteral("LR"));
    EXPECT_TRUE(builder->mermaidText().startsWith(QStringLiteral("graph LR\n")));
    // The guard pointer becomes null once the popped builder is deleted.
    QPointer<MermaidBuilderScreen> alive(builder);
    stack->pop(); // leaving without inserting
    ASSERT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 2000));
    EXPECT_FALSE(result.has_value());
}
