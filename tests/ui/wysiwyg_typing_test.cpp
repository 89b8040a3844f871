// Markdown typed into the formatted view becomes the formatting it stands for, and text that
// only looks like Markdown stays as typed. Driven with real key events; checked through the
// Markdown the note would be saved as.
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include "theme/material_theme.h"
#include "state/app_state.h"
#include "widgets/wysiwyg_codec.h"
#include "widgets/wysiwyg_editor.h"

using namespace quillon;

namespace {

struct Typing {
    const char *name;
    const char *keys; // "\n" is Enter
    const char *markdown;
};

class WysiwygTypingTest : public ::testing::TestWithParam<Typing> {
protected:
    void type(const QString &keys)
    {
        for (const QChar ch : keys) {
            if (ch == QLatin1Char('\n'))
                QTest::keyClick(&editor, Qt::Key_Return);
            else
                QTest::keyClicks(&editor, QString(ch));
        }
    }
    QString markdown() const { return markdownFrom(*doc, dir.path()).trimmed(); }
    // The text as typed; an empty note's paragraph holds a zero-width blank marker.
    std::string plainText() const { return doc->toPlainText().remove(QChar(0x200B)).toStdString(); }

    MaterialTheme theme{AppState::kDefaultThemeSeed};
    QTemporaryDir dir;
    std::unique_ptr<QTextDocument> doc = stateFromMarkdown(QString(), dir.path());
    WysiwygNoteEditor editor{doc.get(), dir.path()};
};

} // namespace

TEST_P(WysiwygTypingTest, TypedMarkdownIsSavedAsWritten)
{
    type(QString::fromUtf8(GetParam().keys));
    const QString written = markdown();
    EXPECT_EQ(written.toStdString(), GetParam().markdown);
    // Opening the written note again shows the same blocks.
    EXPECT_EQ(markdownFrom(*stateFromMarkdown(written, dir.path()), dir.path()).trimmed(), written);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WysiwygTypingTest,
    ::testing::Values(
        Typing{"heading", "# Plan", "# Plan"},
        Typing{"heading6", "###### Six", "###### Six"},
        Typing{"headingThenText", "# Plan\nnext", "# Plan\nnext"},
        Typing{"bullet", "- milk\nbread", "* milk\n* bread"},
        // Ending a list or quote with a second Enter leaves a blank line, so the next text is
        // not read back as part of the last item.
        Typing{"listEnds", "- milk\n\nafter", "* milk\n\nafter"},
        Typing{"taskListEnds", "[] call\n\nafter", "- [ ] call\n\nafter"},
        Typing{"quoteEnds", "> wise\n\nafter", "> wise\n\nafter"},
        Typing{"plusBullet", "+ milk", "* milk"},
        Typing{"numbered", "3. third\nfourth", "3. third\n4. fourth"},
        Typing{"task", "[] call", "- [ ] call"},
        Typing{"doneTask", "[x] paid", "- [x] paid"},
        Typing{"bulletThenBox", "- [ ] call", "- [ ] call"},
        Typing{"quote", "> wise", "> wise"},
        Typing{"divider", "---\nafter", "---\nafter"},
        // Right under text "---" would make that text a heading.
        Typing{"dividerUnderText", "intro\n---\nafter", "intro\n\n---\nafter"},
        Typing{"bold", "a **big** b", "a **big** b"},
        Typing{"underscoreBold", "a __big__ b", "a **big** b"},
        Typing{"italic", "an *odd* one", "an _odd_ one"},
        Typing{"underscoreItalic", "an _odd_ one", "an _odd_ one"},
        Typing{"code", "run `make` now", "run `make` now"},
        Typing{"strike", "~~gone~~ here", "~~gone~~ here"},
        Typing{"twoBolds", "**a** and **b**", "**a** and **b**"},
        // Text that only looks like Markdown stays as typed.
        Typing{"hashtag", "#tag", "\\#tag"},
        Typing{"snakeCase", "snake_case_name", "snake\\_case\\_name"},
        Typing{"arithmetic", "2 * 3 * 4", "2 \\* 3 \\* 4"},
        Typing{"spacedStars", "** not bold **", "\\*\\* not bold \\*\\*"},
        Typing{"markerMidLine", "see # here", "see \\# here"},
        Typing{"dashesInText", "a --- b", "a --- b"}),
    [](const ::testing::TestParamInfo<Typing> &info) { return std::string(info.param.name); });

TEST_F(WysiwygTypingTest, OneUndoGivesBackTheCharactersAsTyped)
{
    type(QStringLiteral("# "));
    ASSERT_EQ(doc->begin().blockFormat().headingLevel(), 1);
    editor.undo();
    EXPECT_EQ(doc->begin().blockFormat().headingLevel(), 0);
    EXPECT_EQ(plainText(), "# ");

    doc->clear();
    type(QStringLiteral("**b**"));
    editor.undo();
    EXPECT_EQ(plainText(), "**b**");
}

TEST_F(WysiwygTypingTest, MarkersOnlyConvertAtTheStartOfAParagraph)
{
    // Inside a heading a list marker is text.
    type(QStringLiteral("# Plan"));
    QTest::keyClick(&editor, Qt::Key_Home);
    type(QStringLiteral("- "));
    EXPECT_EQ(markdown().toStdString(), "# \\- Plan");
    EXPECT_EQ(doc->begin().blockFormat().headingLevel(), 1);
}

TEST_F(WysiwygTypingTest, AMarkerTypedAfterAnEmptyNotesBlankMarkerConverts)
{
    // A click below the text of an empty note puts the caret after the blank marker.
    editor.moveCursor(QTextCursor::End);
    type(QStringLiteral("## Plan"));
    EXPECT_EQ(markdown().toStdString(), "## Plan");
}
