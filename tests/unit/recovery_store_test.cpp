// The store of unsaved editor text: where it lives, who may read it, how copies of different
// libraries stay apart, and that queued writes and drops land in the order asked.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "data/recovery_store.h"
#include "support/temp_home.h"
#include "util/errors.h"

using namespace quillon;

namespace {

mode_t modeOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return mode_t(-1);
    return st.st_mode & 07777;
}

RecoveryCopy copyOf(const QString &noteId, const QString &text, const QString &base = QStringLiteral("base"))
{
    RecoveryCopy c;
    c.noteId = noteId;
    c.relativePath = QStringLiteral("folder/") + noteId + QStringLiteral(".md");
    c.baseSha256 = RecoveryStore::sha256(base);
    c.text = text;
    return c;
}

class RecoveryStoreTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString dir() const { return tmp.path() + QStringLiteral("/state/quillon/recovery"); }
    QString library(const char *name) const { return tmp.path() + QStringLiteral("/") + QLatin1String(name); }
};

} // namespace

TEST_F(RecoveryStoreTest, CopiesArePrivateWhateverTheUmaskAndRoundTripWithoutTemporaryFiles)
{
    const mode_t old = ::umask(0);
    RecoveryStore store(dir(), library("lib"));
    // Text the JSON encoding must keep byte for byte: quotes, backslashes, lone line ends,
    // a NUL-free but non-Latin script, trailing blanks.
    const QString text = QStringLiteral("# Plan \"one\"\\two\r\n\n  список — 数字 \t\n");
    store.write(copyOf(QStringLiteral("n1"), text, QStringLiteral("what the file held")));
    ::umask(old);

    EXPECT_EQ(modeOf(dir()), mode_t(0700));
    EXPECT_EQ(modeOf(store.pathFor(QStringLiteral("n1"))), mode_t(0600));
    EXPECT_EQ(QDir(dir()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "a temporary file was left";

    const std::vector<RecoveryCopy> copies = store.list();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].text, text);
    EXPECT_EQ(copies[0].noteId, QStringLiteral("n1"));
    EXPECT_EQ(copies[0].relativePath, QStringLiteral("folder/n1.md"));
    EXPECT_EQ(copies[0].baseSha256, RecoveryStore::sha256(QStringLiteral("what the file held")));
    EXPECT_EQ(copies[0].libraryRoot, library("lib"));
    EXPECT_GT(copies[0].writtenAtMs, 0);

    // A copy made readable by someone else becomes private again on the next write, and a
    // directory opened up is closed again.
    ::chmod(QFile::encodeName(store.pathFor(QStringLiteral("n1"))).constData(), 0644);
    ::chmod(QFile::encodeName(dir()).constData(), 0755);
    store.write(copyOf(QStringLiteral("n1"), QStringLiteral("newer")));
    EXPECT_EQ(modeOf(store.pathFor(QStringLiteral("n1"))), mode_t(0600));
    EXPECT_EQ(modeOf(dir()), mode_t(0700));
    ASSERT_EQ(store.list().size(), 1u);
    EXPECT_EQ(store.list()[0].text, QStringLiteral("newer"));
}

TEST_F(RecoveryStoreTest, CopiesAreKeptPerLibraryAndDroppedOnlyThere)
{
    RecoveryStore one(dir(), library("one"));
    RecoveryStore two(dir(), library("two"));
    // The same note id in two libraries (a copied library keeps its ids).
    one.write(copyOf(QStringLiteral("same"), QStringLiteral("from one")));
    two.write(copyOf(QStringLiteral("same"), QStringLiteral("from two")));
    two.write(copyOf(QStringLiteral("other"), QStringLiteral("only two")));
    EXPECT_NE(one.pathFor(QStringLiteral("same")), two.pathFor(QStringLiteral("same")));

    ASSERT_EQ(one.list().size(), 1u);
    EXPECT_EQ(one.list()[0].text, QStringLiteral("from one"));
    EXPECT_EQ(two.list().size(), 2u);

    one.drop(QStringLiteral("same"));
    one.drop(QStringLiteral("never-kept")); // nothing to drop is not an error
    EXPECT_TRUE(one.list().empty());
    EXPECT_EQ(two.list().size(), 2u) << "another library's copies stay";

    // A library named with a trailing slash or "." parts is the same library.
    RecoveryStore again(dir(), library("two") + QStringLiteral("/./"));
    EXPECT_EQ(again.list().size(), 2u);
}

TEST_F(RecoveryStoreTest, FilesThatAreNotCopiesAreSkippedAndLeftAlone)
{
    RecoveryStore store(dir(), library("lib"));
    store.write(copyOf(QStringLiteral("good"), QStringLiteral("kept")));
    const QString junk = dir() + QStringLiteral("/junk.json");
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{ not json");
    }
    // A copy renamed by hand claims a note it is not filed under: not trusted.
    QFile::copy(store.pathFor(QStringLiteral("good")), dir() + QStringLiteral("/renamed.json"));

    const auto copies = store.list();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].noteId, QStringLiteral("good"));
    EXPECT_TRUE(QFile::exists(junk));
    EXPECT_TRUE(QFile::exists(dir() + QStringLiteral("/renamed.json")));
}

TEST_F(RecoveryStoreTest, MissingDirectoryListsNothingButAnUnlistableOneFails)
{
    RecoveryStore none(dir(), library("lib"));
    EXPECT_TRUE(none.list().empty());

    // The place of the directory is taken by a file: a listing that cannot be made is an error,
    // never an empty answer.
    QDir().mkpath(QFileInfo(dir()).path());
    QFile blocker(dir());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(none.list(), Error);
    EXPECT_THROW(none.write(copyOf(QStringLiteral("n"), QStringLiteral("t"))), Error);
}

TEST_F(RecoveryStoreTest, QueuedWritesAndDropsLandInTheOrderAsked)
{
    RecoveryStore store(dir(), library("lib"));
    for (int i = 0; i < 50; ++i)
        store.writeLater(copyOf(QStringLiteral("a"), QStringLiteral("version %1").arg(i)));
    store.dropLater(QStringLiteral("a"));
    store.dropLater(QStringLiteral("b"));
    store.writeLater(copyOf(QStringLiteral("b"), QStringLiteral("last")));
    test::run(store.flushed());
    const auto copies = store.list();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].noteId, QStringLiteral("b"));
    EXPECT_EQ(copies[0].text, QStringLiteral("last"));
}

TEST_F(RecoveryStoreTest, AWriteAskedBeforeTheStoreGoesIsOnDisk)
{
    QString path;
    {
        RecoveryStore store(dir(), library("lib"));
        path = store.pathFor(QStringLiteral("n"));
        store.writeLater(copyOf(QStringLiteral("n"), QStringLiteral("typed just before quitting")));
    }
    EXPECT_TRUE(QFile::exists(path));
}

TEST(RecoveryStoreDirectory, FollowsTheStateHomeWhenItIsAbsolute)
{
    const QByteArray saved = qgetenv("XDG_STATE_HOME");
    const QString home = QDir::homePath();
    struct Case {
        const char *env; // nullptr: unset
        QString expected;
    };
    const Case cases[] = {
        {nullptr, home + QStringLiteral("/.local/state/quillon/recovery")},
        {"", home + QStringLiteral("/.local/state/quillon/recovery")},
        {"relative/state", home + QStringLiteral("/.local/state/quillon/recovery")},
        {"/var/tmp/st/", QStringLiteral("/var/tmp/st/quillon/recovery")},
    };
    for (const Case &c : cases) {
        if (c.env)
            qputenv("XDG_STATE_HOME", c.env);
        else
            qunsetenv("XDG_STATE_HOME");
        EXPECT_EQ(RecoveryStore::defaultDirectory(), c.expected) << (c.env ? c.env : "(unset)");
    }
    if (saved.isNull())
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", saved);
}
