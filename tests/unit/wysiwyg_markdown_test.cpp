// The note's text to WYSIWYG blocks below the interface: the whole-note check that the editor
// runs on a thread of its own while it builds the document.
#include <QStringList>

#include <gtest/gtest.h>

#include <thread>

#include "util/wysiwyg_markdown.h"

using namespace quillon::wysiwyg;

namespace {

// Notes whose check passes and notes whose blocks change the whole note together (a
// footnote-like definition under a paragraph), with strikethrough and autolinks that a parse on
// another thread must still read.
const QStringList &notes()
{
    static const QStringList list = {
        QStringLiteral("# Title\n\n~~gone~~ and www.example.org\n\n- a\n- b\n"),
        QStringLiteral("A[^n]\n\n[^n]: first\n    continued"),
        QStringLiteral("text ~~x~~\n\n| a | b |\n|---|---|\n| www.e.org | ~~y~~ |\n\n```\ncode\n```\n"),
        QStringLiteral("# T\n\nA[^n] ~~s~~ www.e.org\n\n- item\n\n[^n]: first\n    continued\n"),
        QStringLiteral("1. a\n1. b\n\ntext   \nmore ~~z~~\n"),
    };
    return list;
}

} // namespace

// The check on another thread, while this thread converts other notes (and so parses), gives
// the answer it gives alone; the blocks it judges stay as they were.
TEST(WysiwygMarkdown, TheWholeNoteCheckAnswersAlikeOnAnotherThread)
{
    QList<bool> alone;
    for (const QString &md : notes()) {
        const NoteBlocks note = noteBlocksFromMarkdown(md, QStringLiteral("/n"));
        alone.append(!note.check || note.check());
    }
    EXPECT_TRUE(alone.contains(true));
    EXPECT_TRUE(alone.contains(false));
    for (int round = 0; round < 20; ++round) {
        for (qsizetype i = 0; i < notes().size(); ++i) {
            NoteBlocks note = noteBlocksFromMarkdown(notes()[i], QStringLiteral("/n"));
            const QList<Block> before = note.blocks;
            bool answer = true;
            std::thread checking;
            if (note.check)
                checking = std::thread([&answer, check = std::move(note.check)] { answer = check(); });
            const QList<Block> other = blocksFromMarkdown(notes()[(i + 1) % notes().size()], QStringLiteral("/n"));
            if (checking.joinable())
                checking.join();
            EXPECT_EQ(answer, alone[i]) << notes()[i].toStdString();
            EXPECT_TRUE(note.blocks == before);
            EXPECT_FALSE(other.isEmpty());
            if (!answer) {
                for (const Block &b : note.asWritten())
                    EXPECT_TRUE(b.type == QLatin1String("raw") || b.spans.size() == 1) << notes()[i].toStdString();
            }
        }
    }
}
