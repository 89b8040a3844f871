// The directory walk listed ahead by several threads must hand over exactly what the walk
// done in one pass hands over: the same entries in the same order, the same problems in the
// same places, on a tree wide and deep enough for the threads to take turns.
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "util/dir_walk.h"
#include "util/errors.h"

using namespace quillon;
using namespace quillon::files;

namespace {

// One visit or problem, as text, so two walks compare as two lists.
std::string describe(const RawWalkEntry &e)
{
    // The directory, the kind and, when hasStamp is set, the size and mtime all go into the text,
    // so two walks match only if they agree on all of these.
    std::string s = "entry " + std::string(e.rel) + " in [" + std::string(e.dir) + "] kind " +
                    std::to_string(int(e.kind));
    if (e.hasStamp)
        s += " size " + std::to_string(e.stamp.size) + " mtime " + std::to_string(e.stamp.mtimeNs);
    return s;
}
// The reason text is part of the description, so both walks must report each problem with the same
// wording.
std::string describe(const WalkProblem &p) { return "problem " + p.rel.toStdString() + ": " + p.reason.toStdString(); }

// Each test gets a fresh temporary directory with an empty "tree" inside it. root holds the path
// as encoded bytes for the POSIX calls.
class DirWalkTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    // root is built from tmp's path, which works because tmp is declared and constructed before
    // root.
    QByteArray root = QFile::encodeName(tmp.path()) + "/tree";

    // The mkdir must succeed, so every test starts from an empty tree.
    void SetUp() override { ASSERT_EQ(::mkdir(root.constData(), 0755), 0); }
    void TearDown() override
    {
        // Names the temporary directory's cleanup cannot spell.
        for (const QByteArray &bad : badNames)
            ::unlink((root + '/' + bad).constData());
    }

    // An existing directory (EEXIST) is accepted, so the tree builder may name the same directory
    // more than once.
    void dir(const QByteArray &rel) { ASSERT_TRUE(::mkdir((root + '/' + rel).constData(), 0755) == 0 || errno == EEXIST); }
    void file(const QByteArray &rel, const QByteArray &bytes = "x")
    {
        const int fd = ::open((root + '/' + rel).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << rel.constData();
        // The write must put down every byte, since the file sizes end up in the stamps being
        // compared.
        ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
        ::close(fd);
    }

    // Forty-odd directories of mixed depth and breadth, with every kind of entry the walk
    // tells apart, and names that are problems part way through some listings.
    void buildTree()
    {
        // Each of the six top directories gets its own chain of four nested directories, named d0
        // to d3.
        for (int top = 0; top < 6; ++top) {
            const QByteArray t = "top" + QByteArray::number(top);
            dir(t);
            // The size of note.md is top+1 bytes, so the stamps differ between the top
            // directories.
            file(t + "/note.md", QByteArray(top + 1, 'n'));
            file(t + "/UPPER.MD");
            file(t + "/picture.png");
            QByteArray chain = t;
            for (int depth = 0; depth < 4; ++depth) {
                chain += "/d" + QByteArray::number(depth);
                dir(chain);
                // The files n0.md to n4.md are 0 to 4 bytes long, so a zero-size stamp is covered
                // too.
                for (int i = 0; i < 5; ++i)
                    file(chain + "/n" + QByteArray::number(i) + ".md", QByteArray(i, 'b'));
                // Every level of the chain also holds a dot-named directory with a file inside it
                // and a dot-named .md file.
                dir(chain + "/.hidden");
                file(chain + "/.hidden/secret.md");
                file(chain + "/.dot.md");
            }
            // Of the 150 extra files, every tenth one (i % 10 == 0) is .txt, so 15 entries fall
            // outside the stat suffix.
            if (top == 4) // one directory larger than the groups entries are handed over in, with a problem inside
                for (int i = 0; i < 150; ++i)
                    file(t + "/d0/d1/m" + QByteArray::number(i) + (i % 10 ? ".md" : ".txt"));
            dir(t + "/wide");
            for (int i = 0; i < 3; ++i) {
                dir(t + "/wide/w" + QByteArray::number(i));
                file(t + "/wide/w" + QByteArray::number(i) + "/x.md");
            }
        }
        // The two symlinks (to a directory and to a file) and the fifo named pipe.md are entries
        // that are neither plain files nor directories. The fifo still carries the .md suffix.
        ASSERT_EQ(::symlink("top0", (root + "/link").constData()), 0);
        ASSERT_EQ(::symlink("top0/note.md", (root + "/alias.md").constData()), 0);
        ASSERT_EQ(::mkfifo((root + "/pipe.md").constData(), 0644), 0);
        file("root.md");
        // These two names are recorded in badNames so that TearDown unlinks them.
        for (const QByteArray &bad : {QByteArray("top2/caf\xE9.md"), QByteArray("top4/d0/d1/\xFF.md")}) {
            file(bad);
            badNames << bad;
        }
    }

    // This is the reference walk, done in one pass. Visits and problems are written to one list in
    // the order they occur. When thrown is given, an Error ending the walk is caught and its
    // message kept; otherwise the error is rethrown.
    std::vector<std::string> sequential(bool withProblems, std::string *thrown = nullptr)
    {
        std::vector<std::string> seen;
        WalkOptions options;
        options.statSuffix = ".md";
        // With no onProblem set, the walk ends by throwing at its first problem, which is the case
        // compared in the second half of the first test.
        if (withProblems)
            options.onProblem = [&](const WalkProblem &p) { seen.push_back(describe(p)); };
        try {
            walkVisibleRaw(QFile::decodeName(root), [&](const RawWalkEntry &e) { seen.push_back(describe(e)); }, options);
        } catch (const Error &e) {
            if (!thrown)
                throw;
            *thrown = e.message().toStdString();
        }
        return seen;
    }

    // The listed walk uses the same ".md" suffix as the sequential walk's statSuffix, so both stat
    // the same entries. Only the replay is inside the try, so an error from list itself still
    // reaches the test.
    std::vector<std::string> listed(int threads, bool withProblems, std::string *thrown = nullptr)
    {
        std::vector<std::string> seen;
        const ListedWalk walk = ListedWalk::list(QFile::decodeName(root), ".md", threads);
        // An empty std::function passed to replay is the counterpart of leaving onProblem unset in
        // the sequential walk.
        std::function<void(const WalkProblem &)> onProblem;
        if (withProblems)
            onProblem = [&](const WalkProblem &p) { seen.push_back(describe(p)); };
        try {
            walk.replay([&](const RawWalkEntry &e) { seen.push_back(describe(e)); }, onProblem);
        } catch (const Error &e) {
            if (!thrown)
                throw;
            *thrown = e.message().toStdString();
        }
        return seen;
    }

    QList<QByteArray> badNames;
};

TEST_F(DirWalkTest, ListedAheadByAnyNumberOfThreadsReplaysTheWalkExactly)
{
    buildTree();
    const std::vector<std::string> expected = sequential(true);
    // More than 200 records means the tree really was built, and was not a near-empty listing that
    // matches by chance.
    ASSERT_GT(expected.size(), 200u);
    for (int threads : {1, 2, 4}) {
        // Five rounds for each thread count give the threads several chances to interleave
        // differently. Every round must match exactly.
        for (int round = 0; round < 5; ++round) // the threads take turns differently each time
            ASSERT_EQ(listed(threads, true), expected) << threads << " threads, round " << round;
    }

    // Without a problem handler the first problem ends the walk, after the same visits.
    std::string sequentialError, listedError;
    // With no handler, the walk must throw, since the tree holds names that are problems.
    const std::vector<std::string> before = sequential(false, &sequentialError);
    ASSERT_FALSE(sequentialError.empty());
    // The listed walk must make the same visits before stopping and throw the same message.
    EXPECT_EQ(listed(2, false, &listedError), before);
    EXPECT_EQ(listedError, sequentialError);
}

TEST_F(DirWalkTest, MarksComputedAheadReachEachEntry)
{
    buildTree();
    // The mark is built from the hash of rel, the kind and hasStamp, so a mark handed to the wrong
    // entry would almost always differ.
    const auto markOf = [](const RawWalkEntry &e) {
        return uint32_t(std::hash<std::string_view>{}(e.rel) % 1000003) + uint32_t(e.kind) + (e.hasStamp ? 7 : 0);
    };
    for (int threads : {1, 3}) {
        // The listing always uses 2 threads, while annotate uses 1 or 3, so the two thread counts
        // are chosen independently.
        ListedWalk walk = ListedWalk::list(QFile::decodeName(root), ".md", 2);
        // The callback receives entries in groups, each with a span of marks of the same length to
        // fill.
        walk.annotate(threads, [&](std::span<const RawWalkEntry> entries, std::span<uint32_t> marks) {
            ASSERT_EQ(entries.size(), marks.size());
            for (size_t i = 0; i < entries.size(); ++i)
                marks[i] = markOf(entries[i]);
        });
        size_t visits = 0;
        walk.replay(
            [&](const RawWalkEntry &e) {
                ++visits;
                ASSERT_EQ(e.mark, markOf(e)) << e.rel;
            },
            [](const WalkProblem &) {});
        // Here the problems go to a handler that records nothing. So the visits fall two short of
        // the sequential list, which holds the two problems as well.
        EXPECT_EQ(visits + 2, sequential(true).size()) << "every entry but the two problems";
    }
}

TEST_F(DirWalkTest, ReplayStopsWhereAVisitThrowsAndAMissingRootFailsTheListing)
{
    buildTree();
    const ListedWalk walk = ListedWalk::list(QFile::decodeName(root), ".md", 2);
    int visits = 0;
    // Replay must pass on the Error thrown by the seventh visit and make no visits after it.
    EXPECT_THROW(walk.replay(
                     [&](const RawWalkEntry &) {
                         if (++visits == 7)
                             throw Error(QStringLiteral("stop"));
                     },
                     [](const WalkProblem &) {}),
                 Error);
    EXPECT_EQ(visits, 7);

    // Listing the root happens inside list itself, so a missing root fails there and not at
    // replay.
    EXPECT_THROW(ListedWalk::list(QFile::decodeName(root + "/absent"), ".md", 2), Error)
        << "a root that cannot be listed is an error, never an empty tree";
    // A root that is a file and not a directory fails the same way.
    EXPECT_THROW(ListedWalk::list(QFile::decodeName(root + "/root.md"), ".md", 2), Error);
}

TEST_F(DirWalkTest, EmptyTreeListsNothing)
{
    // No buildTree here, so the root is an empty directory. The empty {} problem handler is never
    // needed.
    int visits = 0;
    ListedWalk::list(QFile::decodeName(root), ".md", 2).replay([&](const RawWalkEntry &) { ++visits; }, {});
    EXPECT_EQ(visits, 0);
}

} // namespace
