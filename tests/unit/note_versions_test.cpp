// The versions of a note read back from the history log's snapshots, and restoring one through
// the ordinary save, against a real library: files, quillon.db, history.db, search.db.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "data/app_db.h"
#include "data/folders_repo.h"
#include "data/history_service.h"
#include "data/library_storage.h"
#include "data/note_versions.h"
#include "data/notes_repo.h"
#include "data/search_index_service.h"
#include "data/tags_repo.h"
#include "fakes/memory_cloud.h"
#include "support/temp_home.h"
#include "util/errors.h"
#include "util/sqlite.h"

using namespace quillon;
using test::MemoryCloudStorage;

namespace {

// One library with its services; the history's clock steps 1 s per event so every version
// has a time of its own.
struct Library {
    explicit Library(const QString &root) : db(root)
    {
        db.open();
        history.setClock([this] { return clock += 1000; });
    }
    AppDb db;
    NotesRepo notes{db};
    FoldersRepo folders{db};
    TagsRepo tags{db};
    HistoryService history{db};
    SearchIndexService search{db};
    LibraryStorage storage{db, notes, folders, tags, history, search};
    int64_t clock = 1'700'000'000'000;

    QString text(const Note &note) { return storage.readBody(*notes.byId(note.id)); }
};

QString textNumber(int i) { return QStringLiteral("Plan\nstep %1 — шаг\nend\n").arg(i); }

class VersionsTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    Library lib{tmp.path() + QStringLiteral("/a/quillon_library")};
    Note note;

    // Created with "Plan\nstep 0…", then edited to step 1 … step 10.
    void SetUp() override
    {
        note = lib.storage.createNote(std::nullopt, textNumber(0));
        for (int i = 1; i <= 10; ++i)
            note = lib.storage.saveBody(note, textNumber(i));
    }
};

} // namespace

TEST_F(VersionsTest, TenEditsListTenVersionsAndTheCreationNewestFirst)
{
    const auto all = lib.history.versions(note.id, std::nullopt, 0);
    ASSERT_EQ(all.size(), 11u);
    for (size_t k = 0; k < all.size(); ++k) {
        const int step = 10 - int(k);
        EXPECT_EQ(all[k].action, step == 0 ? QStringLiteral("create") : QStringLiteral("edit")) << k;
        EXPECT_EQ(all[k].size, textNumber(step).toUtf8().size()) << "bytes, not characters";
        EXPECT_EQ(lib.history.snapshot(note.id, all[k].ts), textNumber(step));
        if (k > 0) {
            EXPECT_LT(all[k].ts, all[k - 1].ts);
        }
    }
    EXPECT_EQ(all[0].snippet, QStringLiteral("step 10 — шаг")) << "an edit shows its first changed line";

    // Paged: a page, then the rest asked for with the last time held.
    const auto first = lib.history.versions(note.id, std::nullopt, 4);
    ASSERT_EQ(first.size(), 4u);
    const auto rest = lib.history.versions(note.id, first.back().ts, 50);
    ASSERT_EQ(rest.size(), 7u);
    EXPECT_EQ(rest.front(), all[4]);
    EXPECT_TRUE(lib.history.versions(QStringLiteral("no-such-note")).empty());
}

TEST_F(VersionsTest, RestoringTheThirdMakesItCurrentAndAddsOneVersion)
{
    Note other = lib.storage.createNote(std::nullopt, QStringLiteral("Other\nuntouched\n"));
    const auto before = lib.history.versions(note.id, std::nullopt, 0);
    const NoteVersion third = before[before.size() - 3]; // step 2, the third oldest

    const Note saved = restoreNoteVersion(lib.notes, lib.history, lib.storage, note.id, third.ts);
    EXPECT_EQ(lib.text(note), textNumber(2));
    EXPECT_EQ(saved.id, note.id);
    const auto after = lib.history.versions(note.id, std::nullopt, 0);
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(after[0].action, QStringLiteral("edit"));
    EXPECT_EQ(lib.history.snapshot(note.id, after[0].ts), textNumber(2));
    EXPECT_EQ(lib.history.snapshot(note.id, after[1].ts), textNumber(10)) << "the replaced text stays a version";
    EXPECT_EQ(lib.text(other), QStringLiteral("Other\nuntouched\n"));
    EXPECT_EQ(lib.history.versions(other.id, std::nullopt, 0).size(), 1u);
    // The search index follows the save.
    EXPECT_EQ(lib.search.search(QStringLiteral("step 2 ")), QStringList{note.id});
}

TEST_F(VersionsTest, RestoreRefusals)
{
    const int64_t ts = lib.history.versions(note.id, std::nullopt, 0).back().ts;
    auto restore = [&](const QString &id, int64_t at) {
        return restoreNoteVersion(lib.notes, lib.history, lib.storage, id, at);
    };
    struct Case {
        const char *what;
        std::function<void()> prepare;
        QString id;
        int64_t at;
    };
    // The lock is read from the row as it is now, not from a copy a screen holds.
    Note locked = *lib.notes.byId(note.id);
    locked.locked = true;
    const Case cases[] = {
        {"no snapshot at that time", [] {}, note.id, ts + 1},
        {"an unknown note", [] {}, QStringLiteral("00000000-0000-4000-8000-000000000099"), ts},
        {"a locked note", [&] { lib.notes.upsert(locked); }, note.id, ts},
        {"a note in the trash", [&] { lib.storage.moveToTrash(*lib.notes.byId(note.id)); }, note.id, ts},
    };
    const size_t versions = lib.history.versions(note.id, std::nullopt, 0).size();
    for (const Case &c : cases) {
        c.prepare();
        EXPECT_THROW(restore(c.id, c.at), StateError) << c.what;
        EXPECT_EQ(lib.history.versions(note.id, std::nullopt, 0).size(), versions) << c.what;
    }
    // Out of the trash and unlocked, it restores.
    Note back = lib.storage.restoreFromTrash(*lib.notes.byId(note.id));
    back.locked = false;
    lib.notes.upsert(back);
    restore(note.id, ts);
    EXPECT_EQ(lib.text(note), textNumber(0));
}

TEST_F(VersionsTest, AVersionMadeOnAnotherComputerIsListedAndRestorable)
{
    // The other computer has the same note (synced files) and edited it there; its history
    // reaches this one through the cloud's history.db.
    Library other(tmp.path() + QStringLiteral("/b/quillon_library"));
    other.clock = lib.clock + 60'000;
    other.history.log(QStringLiteral("edit"), note.title, note.id, QString(), QStringLiteral("remote line"),
                      QStringLiteral("Plan\nremote line\n"));
    MemoryCloudStorage cloud(QStringLiteral("yandex-disk"));
    test::run(other.history.syncWithCloud({&cloud}));
    test::run(lib.history.syncWithCloud({&cloud}));

    const auto all = lib.history.versions(note.id, std::nullopt, 0);
    ASSERT_EQ(all.size(), 12u);
    EXPECT_EQ(all[0].snippet, QStringLiteral("remote line"));
    restoreNoteVersion(lib.notes, lib.history, lib.storage, note.id, all[0].ts);
    EXPECT_EQ(lib.text(note), QStringLiteral("Plan\nremote line\n"));
}

TEST(VersionActionTest, ACheckSharingTheTimeOfAnEditDoesNotNameTheVersion)
{
    QTemporaryDir tmp;
    AppDb db(tmp.path() + QStringLiteral("/lib"));
    HistoryService history(db);
    history.setClock([] { return int64_t(5000); });
    // "check" first, so the lookup cannot rely on which row it meets first.
    history.log(QStringLiteral("check"), QStringLiteral("T"), QStringLiteral("n1"), {}, QStringLiteral("item"));
    history.log(QStringLiteral("edit"), QStringLiteral("T"), QStringLiteral("n1"), {}, QStringLiteral("line"),
                QStringLiteral("- [x] item\n"));
    const auto v = history.versions(QStringLiteral("n1"));
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].action, QStringLiteral("edit"));
    EXPECT_EQ(v[0].snippet, QStringLiteral("line"));
    EXPECT_TRUE(history.hasSnapshot(QStringLiteral("n1"), 5000));
    EXPECT_FALSE(history.hasSnapshot(QStringLiteral("n1"), 5001));
}
