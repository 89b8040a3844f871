// A corpus of GitHub Flavored Markdown (every block and inline kind, their edge forms,
// nesting, escapes, entities, HTML, links, images, tables, task lists, non-Latin text) through
// the md-roundtrip tool: each note must render to the same HTML after the WYSIWYG round trip,
// and a second round trip must render the same again.
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include "support/wysiwyg_samples.h"
#include "util/wysiwyg_markdown.h"

using namespace quillon::wysiwyg;
using quillon::test::CorpusCase;
using quillon::test::readCorpusCases;

namespace {

QString roundTrip(const QString &corpus)
{
    QProcess tool;
    tool.start(QStringLiteral(QUILLON_MD_ROUNDTRIP), {QStringLiteral("--cases"), QStringLiteral("--dir"), QStringLiteral("/n")});
    if (!tool.waitForStarted(30000))
        return {};
    tool.write(corpus.toUtf8());
    tool.closeWriteChannel();
    tool.waitForFinished(120000);
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    return QString::fromUtf8(tool.readAllStandardOutput());
}

} // namespace

TEST(WysiwygCorpus, EveryCaseRendersTheSameAfterTheRoundTrip)
{
    QFile file(QStringLiteral(QUILLON_TEST_DATA "/gfm_corpus.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString corpus = QString::fromUtf8(file.readAll());
    const QList<CorpusCase> input = readCorpusCases(corpus);
    ASSERT_GE(input.size(), 300);

    const QList<CorpusCase> once = readCorpusCases(roundTrip(corpus));
    ASSERT_EQ(once.size(), input.size());
    QString again;
    for (const CorpusCase &c : once)
        again += QStringLiteral("%%%% ") + c.name + QLatin1Char('\n') + c.text + QLatin1Char('\n');
    const QList<CorpusCase> twice = readCorpusCases(roundTrip(again));
    ASSERT_EQ(twice.size(), input.size());

    QStringList keptAsWritten;
    for (qsizetype i = 0; i < input.size(); ++i) {
        const CorpusCase &in = input[i];
        SCOPED_TRACE(in.name.toStdString());
        ASSERT_EQ(once[i].name, in.name);
        EXPECT_EQ(QString::fromUtf8(comparableHtml(once[i].text)), QString::fromUtf8(comparableHtml(in.text)))
            << "in:\n" << in.text.toStdString() << "\nout:\n" << once[i].text.toStdString();
        EXPECT_EQ(QString::fromUtf8(comparableHtml(twice[i].text)), QString::fromUtf8(comparableHtml(once[i].text)));
        for (const Block &b : blocksFromMarkdown(in.text, QStringLiteral("/n")))
            if (b.type == QLatin1String("raw")) {
                keptAsWritten << in.name;
                break;
            }
    }
    // Which constructs the block model keeps as raw blocks (for the record, not a check).
    std::printf("%lld of %lld cases hold raw blocks:\n  %s\n", qlonglong(keptAsWritten.size()), qlonglong(input.size()),
                qUtf8Printable(keptAsWritten.join(QStringLiteral("\n  "))));
}
