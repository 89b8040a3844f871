// Handing a note on as Markdown or PDF through the save dialog: a destination that cannot be
// written shows the error and nothing claims success (no file, no path on the clipboard, no
// message naming the file as saved); one that can be written is announced.
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "data/models.h"
#include "support/temp_home.h"
#include "util/files.h"
#include "widgets/share_sheet.h"
#include "widgets/snackbar.h"

using namespace quillon;

namespace {

struct ShareCase {
    const char *name;
    bool pdf;
    bool writable;
};
void PrintTo(const ShareCase &c, std::ostream *os) { *os << c.name; }

class ShareSheetTest : public ::testing::TestWithParam<ShareCase> {
protected:
    QTemporaryDir dir;
    QWidget window;
    Note note;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString noteDir = dir.path() + QStringLiteral("/lib");
        QDir().mkpath(noteDir);
        note.id = QStringLiteral("n1");
        note.title = QStringLiteral("Trip");
        note.filePath = noteDir + QStringLiteral("/Trip.md");
        files::writeAtomic(note.filePath, "# Trip\n\nDay one.\n");
        window.resize(600, 400);
        window.show();
        QGuiApplication::clipboard()->clear();
    }
};

TEST_P(ShareSheetTest, TheSavedFileIsAnnouncedAndAnUnwritableOneIsAnErrorOnly)
{
    const ShareCase &c = GetParam();
    // A regular file where the destination's folder should be: nothing can be written below it.
    files::writeAtomic(dir.path() + QStringLiteral("/blocker"), "not a folder");
    const QString file = c.pdf ? QStringLiteral("out.pdf") : QStringLiteral("out.md");
    const QString relative = c.writable ? file : QStringLiteral("blocker/") + file;
    const QString dest = dir.path() + QLatin1Char('/') + relative;

    const QString text = QStringLiteral("# Trip\n\nDay one.\n");
    QCoro::Task<void> sharing = c.pdf ? shareNoteAsPdf(&window, note, text, {}, {})
                                      : shareNoteAsMarkdown(&window, note, text, {});
    QFileDialog *dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            dialog = window.findChild<QFileDialog *>();
            return dialog && dialog->isVisible();
        },
        20000));
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->setDirectory(dir.path());
    // Typed into the name field, as a user would (selectFile leaves a focused field alone).
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(relative);
    ASSERT_EQ(dialog->selectedFiles(), QStringList{dest});
    static_cast<QDialog *>(dialog)->accept(); // QFileDialog checks the name, then accepts
    test::run(std::move(sharing));

    Snackbar *shown = Snackbar::current(&window);
    ASSERT_NE(shown, nullptr) << "the outcome is shown either way";
    const QMimeData *clip = QGuiApplication::clipboard()->mimeData();
    if (c.writable) {
        EXPECT_TRUE(QFileInfo(dest).isFile());
        EXPECT_EQ(shown->message(), QDir::toNativeSeparators(dest));
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->urls(), QList<QUrl>{QUrl::fromLocalFile(dest)});
    } else {
        EXPECT_FALSE(QFileInfo::exists(dest));
        EXPECT_TRUE(shown->message().contains(QStringLiteral("blocker"))) << shown->message().toStdString();
        EXPECT_NE(shown->message(), QDir::toNativeSeparators(dest)) << "a failure is not announced as the saved file";
        EXPECT_TRUE(!clip || clip->urls().isEmpty()) << "nothing was saved to paste";
    }
}

INSTANTIATE_TEST_SUITE_P(Shares, ShareSheetTest,
                         ::testing::Values(ShareCase{"markdown saved", false, true},
                                           ShareCase{"markdown unwritable", false, false},
                                           ShareCase{"pdf saved", true, true},
                                           ShareCase{"pdf unwritable", true, false}),
                         [](const auto &info) {
                             return std::string(info.param.pdf ? "Pdf" : "Markdown") +
                                    (info.param.writable ? "Saved" : "Unwritable");
                         });

} // namespace
