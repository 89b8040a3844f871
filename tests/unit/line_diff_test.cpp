// Line diff: the exact output order of the table walk, and the linear-space path for big
// inputs, which must still give a minimal diff that rebuilds both texts.
#include <QRandomGenerator>
#include <QStringList>

#include <gtest/gtest.h>

#include "util/line_diff.h"

namespace quillon {
// Lets gtest print a DiffLine in failure messages as a two-character marker ("  " equal, "- "
// removed, "+ " added) followed by the text, so a mismatched vector reads like a diff. It sits in
// the quillon namespace so argument-dependent lookup finds it next to DiffLine.
inline void PrintTo(const DiffLine &l, std::ostream *os)
{
    *os << (l.op == DiffOp::equal ? "  " : l.op == DiffOp::removed ? "- " : "+ ") << l.text.toStdString();
}

} // namespace quillon

using namespace quillon;

namespace {

// eq, rm and add build expected lines from UTF-8 literals, which keeps each row of the case tables
// on one line.
DiffLine eq(const char *t) { return {DiffOp::equal, QString::fromUtf8(t)}; }
DiffLine rm(const char *t) { return {DiffOp::removed, QString::fromUtf8(t)}; }
DiffLine add(const char *t) { return {DiffOp::added, QString::fromUtf8(t)}; }

struct Case {
    const char *name;
    const char *oldText;
    const char *newText;
    std::vector<DiffLine> expected;
};

// Rebuilds the old and the new text from a diff.
std::pair<QString, QString> rebuild(const std::vector<DiffLine> &d)
{
    // The old text is every line that is not added (equal and removed), and the new text is every
    // line that is not removed. For example, {eq a, rm b, add c} gives ("a\nb", "a\nc"). Joining
    // adds no trailing newline. A trailing newline still round-trips because diffLines yields a
    // last empty line for it.
    QStringList a, b;
    for (const DiffLine &l : d) {
        if (l.op != DiffOp::added)
            a << l.text;
        if (l.op != DiffOp::removed)
            b << l.text;
    }
    return {a.join(QLatin1Char('\n')), b.join(QLatin1Char('\n'))};
}

size_t equalCount(const std::vector<DiffLine> &d)
{
    // Counts the lines the diff kept as common. Two minimal diffs of the same texts keep the same
    // number of lines, even when their order differs.
    return size_t(std::count_if(d.begin(), d.end(), [](const DiffLine &l) { return l.op == DiffOp::equal; }));
}

} // namespace

TEST(LineDiffTest, OrdersOutputAsTheTableWalkDoes)
{
    // Each case pins the exact sequence and not just a valid diff, so any change to the walk's
    // tie-breaking shows up here.
    const std::vector<Case> cases = {
        {"equal texts give one equal line per line", "a\nb\nc", "a\nb\nc", {eq("a"), eq("b"), eq("c")}},
        {"a changed last line: removed before added", "a\nb", "a\nc", {eq("a"), rm("b"), add("c")}},
        {"empty old text is one empty line", "", "x", {rm(""), add("x")}},
        {"trailing newline gives a last empty line", "a\n", "a", {eq("a"), rm("")}},
        {"carriage return stays part of the line", "a\r\nb", "a\nb", {rm("a\r"), add("a"), eq("b")}},
        {"equality is exact: case and trailing spaces", "Note \nx", "note\nx", {rm("Note "), add("note"), eq("x")}},
        {"insertion in the middle", "a\nc", "a\nb\nc", {eq("a"), add("b"), eq("c")}},
        {"deletion in the middle", "a\nb\nc", "a\nc", {eq("a"), rm("b"), eq("c")}},
        {"an extra old line is removed before the common run", "x\na\nb", "a\nb", {rm("x"), eq("a"), eq("b")}},
        {"new lines go first when the old line matches later", "b", "a\nb", {add("a"), eq("b")}},
        // At (0,0) both ways keep one common line: the tie favours removing the old line.
        {"tie at a change point favours removal", "b\na", "a\na", {rm("b"), eq("a"), add("a")}},
        {"leftovers: removed then added", "a\nb\nc", "x\ny", {rm("a"), rm("b"), rm("c"), add("x"), add("y")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(diffLines(QString::fromUtf8(c.oldText), QString::fromUtf8(c.newText)), c.expected);
    }
}

TEST(LineDiffTest, LinearSpacePathGivesAMinimalDiffThatRebuildsBothTexts)
{
    auto *rng = QRandomGenerator::global();
    for (int round = 0; round < 200; ++round) {
        QStringList a, b;
        // Both sizes fall in 0..39, so empty sides occur. An empty list joins to "", which
        // diffLines treats as one empty line, and that must still rebuild exactly.
        const int n = int(rng->bounded(40)), m = int(rng->bounded(40));
        // A small alphabet makes many repeated lines, the hard case for tie-breaking.
        for (int i = 0; i < n; ++i)
            a << QString::number(rng->bounded(5));
        for (int i = 0; i < m; ++i)
            b << QString::number(rng->bounded(5));
        const QString oldText = a.join(QLatin1Char('\n')), newText = b.join(QLatin1Char('\n'));
        const auto exact = diffLines(oldText, newText);
        // The detail overload is run on the same texts as the public call. Both results must
        // rebuild the inputs, and their equal counts must match.
        const auto linear = detail::diffLines(oldText, newText, 6);
        SCOPED_TRACE((oldText + QStringLiteral(" | ") + newText).toStdString());
        EXPECT_EQ(rebuild(exact), std::make_pair(oldText, newText));
        EXPECT_EQ(rebuild(linear), std::make_pair(oldText, newText));
        // The exact diff is the reference, so an equal count below its count would mean the other
        // path lost common lines.
        EXPECT_EQ(equalCount(linear), equalCount(exact)) << "the linear path must find a longest common subsequence";
    }
}

TEST(LineDiffTest, BigNoteAgainstAnEditedCopyTakesTheLinearPath)
{
    QStringList a;
    // Every line holds its index, so each old line matches only its own copy and the common
    // subsequence is unambiguous.
    for (int i = 0; i < 20000; ++i)
        a << QStringLiteral("line %1 of a long note").arg(i);
    QStringList b = a;
    for (int i = 50; i < b.size(); i += 97)
        b[i] = QStringLiteral("edited ") + b[i];
    b.insert(10000, QStringLiteral("inserted"));
    b.removeAt(15000);
    const QString oldText = a.join(QLatin1Char('\n')), newText = b.join(QLatin1Char('\n'));
    const auto d = diffLines(oldText, newText);
    EXPECT_EQ(rebuild(d), std::make_pair(oldText, newText));
    // Every edited line is one removed and one added line; the insertion and removal one each.
    const size_t edited = size_t((20000 - 50 + 96) / 97);
    // 20000 − 206 − 1 = 19793 equal lines. The inserted line adds none and removes none.
    EXPECT_EQ(equalCount(d), size_t(20000) - edited - 1);
}
