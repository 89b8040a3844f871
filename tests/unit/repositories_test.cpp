// Repository queries whose results callers rely on: order, matching and record updates.
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "data/folders_repo.h"
#include "data/notes_repo.h"
#include "data/tags_repo.h"

using namespace quillon;

namespace {

// Each test gets a fresh temporary directory and a database inside it. Members are built in
// declaration order, so the database sees the directory's path and the three repositories share
// that one database.
class RepoTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    AppDb db{dir.path()};
    NotesRepo notes{db};
    FoldersRepo folders{db};
    TagsRepo tags{db};

    // Stores a note whose title also serves as its first line and returns it, so tests can derive
    // copies from it. Passing a deleted time makes the note trashed, so active queries skip it.
    Note add(const QString &id, const QString &path, int64_t opened, const QString &title = QStringLiteral("t"),
             std::optional<int64_t> deleted = std::nullopt)
    {
        Note n;
        n.id = id;
        n.title = title;
        n.firstLine = title;
        n.filePath = path;
        n.openedAt = opened;
        n.deletedAt = deleted;
        notes.upsert(n);
        return n;
    }
    // Reduces results to their ids in the order returned, so the assertions also check ordering.
    QStringList ids(const std::vector<Note> &v)
    {
        QStringList out;
        for (const auto &n : v)
            out << n.id;
        return out;
    }
};

} // namespace

// The expected sets show that tags are lower-cased and deduplicated. A '#' right after an ASCII
// letter, digit, underscore or slash starts no tag, while one after '(' or '[' does. '-' is kept
// as a tag, but '!' and '.' give none.
TEST(TagsParse, PatternTable)
{
    struct Case {
        const char *text;
        QSet<QString> want;
    } cases[] = {
        {"#Work and #work, #дом_1 x#no a/#no #-", {"work", "дом_1", "-"}},
        {"# alone #! #.", {}},
        {"start #日本語 end", {"日本語"}},
        {"(#paren) [#br]", {"paren", "br"}},
        {"url http://x.org/#frag and _#no 9#no", {}},
        {"д#yes", {"yes"}}, // only ASCII word characters block a tag
    };
    for (const auto &c : cases) {
        // Labels any failed expectation with the input text that produced it.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TagsRepo::parseTags(QString::fromUtf8(c.text)), c.want);
    }
}

// A second upsert of the same id must change the stored title and leave the tag link made earlier
// still attached.
TEST_F(RepoTest, UpsertUpdatesInPlaceKeepingTagLinks)
{
    Note n = add(QStringLiteral("a"), QStringLiteral("/L/a.md"), 1);
    tags.replaceForNote(n.id, {QStringLiteral("x")});
    notes.upsert(n.copyWith({.title = QStringLiteral("new")}));
    EXPECT_EQ(notes.byId(n.id)->title, QStringLiteral("new"));
    EXPECT_EQ(tags.tagsOf(n.id), QStringList{QStringLiteral("x")});
}

TEST_F(RepoTest, ListByIdsKeepsCallerOrderAndSkipsMissingOrTrashed)
{
    add(QStringLiteral("a"), QStringLiteral("/L/a.md"), 1);
    add(QStringLiteral("b"), QStringLiteral("/L/b.md"), 2);
    add(QStringLiteral("t"), QStringLiteral("/L/t.md"), 3, QStringLiteral("t"), 10);
    // The result follows the argument order (b before a), not opened time. The unknown id "x" and
    // the trashed "t" are dropped, and an empty id list gives an empty result.
    EXPECT_EQ(ids(notes.listByIds({"b", "x", "a", "t"})), (QStringList{"b", "a"}));
    EXPECT_TRUE(notes.listByIds({}).empty());
}

TEST_F(RepoTest, ListActiveMatchesTitleFirstLineAndTags)
{
    add(QStringLiteral("title"), QStringLiteral("/L/1.md"), 3, QStringLiteral("Plan #work items"));
    add(QStringLiteral("tagged"), QStringLiteral("/L/2.md"), 2, QStringLiteral("other"));
    add(QStringLiteral("none"), QStringLiteral("/L/3.md"), 1, QStringLiteral("nothing"));
    add(QStringLiteral("gone"), QStringLiteral("/L/4.md"), 4, QStringLiteral("#Work"), 5);
    tags.replaceForNote(QStringLiteral("tagged"), TagsRepo::parseTags(QStringLiteral("#Work")));
    // "title" matches through its title text "#work" and "tagged" through its tag, in either
    // letter case. The trashed "gone" is left out. The order is most recently opened first, 3 then
    // 2, and the unfiltered list adds "none" at opened time 1.
    EXPECT_EQ(ids(notes.listActive(QStringLiteral("#Work"))), (QStringList{"title", "tagged"}));
    EXPECT_EQ(ids(notes.listActive()), (QStringList{"title", "tagged", "none"}));
    EXPECT_EQ(ids(notes.listTrashed()), QStringList{"gone"});
}

// The first rebase changes only paths under the whole component "/L/a", so "/L/ab" stays. The
// second rebase must not match "/L/aXb", which shows '_' is compared literally.
TEST_F(RepoTest, RebasePathsTouchesOnlyWholeComponents)
{
    struct Row {
        const char *id;
        const char *path;
        const char *want;
    } rows[] = {
        {"in", "/L/a/n.md", "/L/z/n.md"},
        {"deep", "/L/a/b/n.md", "/L/z/b/n.md"},
        {"sibling", "/L/ab/n.md", "/L/ab/n.md"},
        {"wild", "/L/aXb/n.md", "/L/aXb/n.md"},   // "_" must not act as a wildcard
        {"upper", "/L/A/n.md", "/L/A/n.md"},      // file systems here are case-sensitive
        {"emoji", "/L/a/😀/n.md", "/L/z/😀/n.md"},
    };
    // Gives the notes distinct opened times 1 to 6.
    int i = 0;
    for (const auto &r : rows)
        add(QString::fromUtf8(r.id), QString::fromUtf8(r.path), ++i);
    notes.rebasePaths(QStringLiteral("/L/a"), QStringLiteral("/L/z"));
    notes.rebasePaths(QStringLiteral("/L/a_b"), QStringLiteral("/L/q"));
    for (const auto &r : rows)
        EXPECT_EQ(notes.byId(QString::fromUtf8(r.id))->filePath, QString::fromUtf8(r.want)) << r.id;
}

// The emoji is two UTF-16 code units but one code point, and the rebase must still cut exactly at
// the end of the prefix.
TEST_F(RepoTest, RebasePathsWithMultiUnitCharactersInPrefix)
{
    add(QStringLiteral("n"), QStringLiteral("/L/😀dir/x.md"), 1);
    notes.rebasePaths(QStringLiteral("/L/😀dir"), QStringLiteral("/L/plain"));
    EXPECT_EQ(notes.byId(QStringLiteral("n"))->filePath, QStringLiteral("/L/plain/x.md"));
}

TEST_F(RepoTest, FolderSubtreeAndChildren)
{
    auto f = [&](const char *id, std::optional<QString> parent, const char *name, const char *path) {
        folders.upsert(Folder{QString::fromUtf8(id), parent, QString::fromUtf8(name), QString::fromUtf8(path), 1, 1});
    };
    f("1", std::nullopt, "a_b", "a_b");
    f("2", QStringLiteral("1"), "c", "a_b/c");
    f("3", std::nullopt, "aXb", "aXb");
    f("4", std::nullopt, ".hidden", ".hidden");
    f("5", std::nullopt, "Beta", "Beta");
    f("6", std::nullopt, "alpha", "alpha");
    QStringList sub;
    // Only "a_b" and its child come back. "aXb" is absent, so '_' is not a wildcard here either.
    for (const auto &x : folders.subtree(QStringLiteral("a_b")))
        sub << x.path;
    EXPECT_EQ(sub, (QStringList{"a_b", "a_b/c"}));
    QStringList top;
    // Top-level names come back in case-insensitive order, and ".hidden" is not listed.
    for (const auto &x : folders.childrenOf(std::nullopt))
        top << x.name;
    EXPECT_EQ(top, (QStringList{"a_b", "alpha", "aXb", "Beta"}));
    // Reusing the path "alpha" under a new id is rejected by the database with SqliteError.
    EXPECT_THROW(f("7", std::nullopt, "dup", "alpha"), SqliteError);
}

TEST(NoteRecord, CopyWithDeletedAtRules)
{
    Note n;
    n.id = QStringLiteral("x");
    n.deletedAt = 3;
    // clearDeletedAt wins even when a deleted time is given in the same call.
    EXPECT_FALSE(n.copyWith({.deletedAt = 5, .clearDeletedAt = true}).deletedAt.has_value());
    EXPECT_EQ(n.copyWith({}).deletedAt, 3) << "none keeps the current value";
    EXPECT_EQ(n.copyWith({.deletedAt = 9}).deletedAt, 9);
    EXPECT_EQ(n.copyWith({.locked = true}).id, QStringLiteral("x"));
}

TEST(NewId, IsCanonicalV4)
{
    // Lower-case hex only, version digit 4, and a variant digit of 8, 9, a or b.
    const QRegularExpression re(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QSet<QString> seen;
    for (int i = 0; i < 100; ++i) {
        const QString id = newId();
        EXPECT_TRUE(re.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    // All 100 generated ids must be distinct.
    EXPECT_EQ(seen.size(), 100);
}
