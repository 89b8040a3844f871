// The sync engine against a folder storage: the decision matrix for files and folders, the
// key life cycle, failures in the middle of a pass, the running flag and the lock, and remote
// paths that try to leave the library.
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include "data/library_services.h"
#include "data/app_db.h"
#include "data/folders_repo.h"
#include "data/history_service.h"
#include "data/library_lock.h"
#include "data/library_storage.h"
#include "data/notes_repo.h"
#include "data/search_index_service.h"
#include "data/tags_repo.h"
#include "fakes/fault_storage.h"
#include "support/temp_home.h"
#include "sync/local_folder_storage.h"
#include "sync/sync_manager.h"
#include "sync/sync_paths.h"
#include "util/files.h"

using namespace quillon;
using namespace std::chrono_literals;

namespace {

// Every time in the cases is kT0 plus a small offset, so a baseline such as kT0:kT0 can be written
// as a literal and never depends on the clock.
constexpr int64_t kT0 = 1700000000000; // a fixed past instant, ms

// Splits the milliseconds into whole seconds and nanoseconds and gives access and modification
// time the same value; 1700000000999 becomes 1700000000 s and 999000000 ns. AT_SYMLINK_NOFOLLOW
// sets a link's own times rather than its target's.
void setMtime(const QString &path, int64_t ms)
{
    timespec times[2];
    times[0].tv_sec = time_t(ms / 1000);
    times[0].tv_nsec = long(ms % 1000) * 1000000;
    times[1] = times[0];
    // A failing ASSERT here returns only from setMtime; the calling test goes on, but it now
    // carries a fatal failure.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0) << path.toStdString();
}

// Writes first and sets the time after, since the write itself sets the modification time to now;
// without ms the file keeps the time of the write.
void put(const QString &path, const QByteArray &bytes, std::optional<int64_t> ms = std::nullopt)
{
    files::writeAtomic(path, bytes);
    if (ms)
        setMtime(path, *ms);
}

// Absence and content compare in one EXPECT_EQ: a missing path or a directory gives nullopt, a
// regular file gives its bytes.
std::optional<QByteArray> read(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    return files::readAll(path);
}

// One question the engine put to the resolver, kept with the arguments it passed; a text is
// nullopt where the engine supplied none.
struct Conflict {
    QString path;
    int64_t localMs;
    int64_t remoteMs;
    std::optional<QString> localText;
    std::optional<QString> remoteText;
};

// The op, path and status copied at the moment of publication. The status is copied because the
// published object is the same one that is later set to done or failed. The defaulted equality
// lets whole vectors be compared.
struct Record {
    SyncOp op;
    QString path;
    SyncStatus status;
    bool operator==(const Record &) const = default;
};

// Looks names up by the enum's integer value, so both arrays must follow the declaration order of
// SyncOp and SyncStatus.
void PrintTo(const Record &r, std::ostream *os)
{
    static const char *ops[] = {"upload", "download", "deleteRemote", "deleteLocal", "mkdir", "conflict"};
    static const char *st[] = {"running", "done", "failed"};
    *os << ops[int(r.op)] << " " << r.path.toStdString() << " " << st[int(r.status)];
}

// Members are built in declaration order: the temporary directory, the two paths under it, the
// database and services, then the folder storage and its fault wrapper. The engine is declared
// after all of these, so it is destroyed before the storage, library and database it uses.
class SyncFixture : public ::testing::Test {
public: // the fault table below works on the fixture from its case functions
    // Removed with everything under it when the fixture goes, so each test starts from empty
    // folders.
    QTemporaryDir tmp;
    QString lib = tmp.path() + QStringLiteral("/lib");
    QString remote = tmp.path() + QStringLiteral("/remote");
    AppDb db{lib};
    LibraryServices services{db};
    NotesRepo &notes = services.notes;
    FoldersRepo &folders = services.folders;
    TagsRepo &tags = services.tags;
    HistoryService &history = services.history;
    SearchIndexService &search = services.search;
    LibraryStorage &library = services.storage;
    // The name given here is the middle part of every key the engine stores for this storage, as
    // in sync:folder:n.md.
    LocalFolderStorage folder{remote, QStringLiteral("folder")};
    // The engine talks only to this wrapper, so tests can make chosen calls fail, slow every call
    // or run a hook as a call begins, while the folder underneath stays the plain copy the
    // assertions read.
    test::FaultStorage cloud{folder};
    std::vector<Conflict> conflicts;
    // The resolver returns this choice together with answeredByUser; tests set both before the
    // pass that asks.
    ConflictChoice answer = ConflictChoice::useLocal;
    bool answeredByUser = true; // false: the resolver decides alone, as without a picker
    // Held by pointer so makeSync can replace the engine and a test can destroy it while a pass is
    // running.
    std::unique_ptr<SyncManager> sync;
    // Every publication, in order, as (op, path, status at publication time).
    std::vector<Record> published;
    // Keeps the published objects alive so a test can check that two publications were the same
    // object.
    std::vector<SyncActivityPtr> objects;

    // Both folders must exist before the database opens and before the engine is built on them.
    void SetUp() override
    {
        QDir().mkpath(lib);
        QDir().mkpath(remote);
        db.open();
        makeSync();
    }

    void makeSync()
    {
        // The old engine goes first, so two engines from this fixture never share the database at
        // once, and the records start empty for the new one.
        sync.reset();
        published.clear();
        objects.clear();
        // The resolver is a coroutine that records its arguments and answers at once with the
        // fixture's current choice; it captures this, so the engine must not outlive the fixture.
        sync = std::make_unique<SyncManager>(
            db, library,
            [this](QString path, int64_t l, int64_t r, std::optional<QString> lt,
                   std::optional<QString> rt) -> QCoro::Task<ConflictDecision> {
                conflicts.push_back({path, l, r, lt, rt});
                co_return ConflictDecision{answer, answeredByUser};
            },
            std::vector<CloudStorage *>{&cloud});
        // Copies op, path and status on each emission, because the object's status changes after
        // it has been published.
        QObject::connect(sync.get(), &SyncManager::activity, [this](const SyncActivityPtr &r) {
            published.push_back({r->op, r->path, r->status});
            objects.push_back(r);
        });
    }

    QString L(const QString &rel) const { return lib + QLatin1Char('/') + rel; }
    QString R(const QString &rel) const { return remote + QLatin1Char('/') + rel; }

    // Runs a whole pass to its end; an Error thrown by the pass reaches the caller as an
    // exception.
    void pass() { test::run(sync->syncNow()); }

    // Reads one row of sync_state; a missing row is nullopt, kept apart from any stored value.
    std::optional<QString> state(const QString &key)
    {
        Statement st(db.open(), QStringLiteral("SELECT value FROM sync_state WHERE key = ?"));
        st.bind(1, key);
        if (!st.step())
            return std::nullopt;
        return st.text(0);
    }
    // INSERT OR REPLACE overwrites a key the engine already stored, so a test can plant any
    // baseline, broken ones included.
    void setState(const QString &key, const QString &value)
    {
        db.open().exec(QStringLiteral("INSERT OR REPLACE INTO sync_state (key, value) VALUES (?, ?)"), key, value);
    }
    // Keys of notes and of folders differ only in their prefix; both go on with the storage name
    // and the relative path.
    std::optional<QString> fileKey(const QString &p) { return state(QStringLiteral("sync:folder:") + p); }
    std::optional<QString> dirKey(const QString &d) { return state(QStringLiteral("dirs:folder:") + d); }

    // The baseline that agreement on the current files would store.
    QString agreed(const QString &p)
    {
        // Builds local:remote from the two files' current modification times, e.g. both files at
        // kT0 give 1700000000000:1700000000000. Both files must exist, since both lookups are
        // dereferenced.
        return QString::number(*sync_paths::modifiedMs(L(p))) + QLatin1Char(':') +
               QString::number(*sync_paths::modifiedMs(R(p)));
    }
};

// ---- files ------------------------------------------------------------------------------

struct Side {
    const char *content = nullptr; // nullptr: absent
    // A side given no time sits at kT0, so it matches the baseline kT0:kT0 and counts as
    // unchanged.
    int64_t ms = kT0;
};

// One row of the decision matrix: the starting state of n.md on both sides and in sync_state, the
// resolver's answer, and what one pass must leave behind.
struct FileCase {
    const char *name;
    Side local;
    Side remote;
    const char *baseline; // nullptr: none
    ConflictChoice answer;
    // When false the wrapper drops the times from what it reports, and the remote half of any
    // baseline the pass stores is 0.
    bool remoteTimes; // the storage reports modification times
    // Expected after one pass:
    const char *localAfter;  // nullptr: absent
    const char *remoteAfter; // nullptr: absent
    const char *baselineAfter; // nullptr: none; "agreed": the two files' current times
    std::vector<Record> records;
    // How many times the resolver must be called; the one question is then checked field by field.
    int conflictsAsked;
    // Whether the pass must move n.md to .trash/n.md, which also brings the library rescan that
    // the witness note reveals.
    bool trashedLocally;
    // Two different notes of one name: this library's text is expected at n_1.md on both sides.
    const char *asideAfter = nullptr;
};

void PrintTo(const FileCase &c, std::ostream *os) { *os << c.name; }

// The one path every file case works on.
const QString P = QStringLiteral("n.md");

Record up(SyncStatus s) { return {SyncOp::upload, P, s}; }
// The upload that carries this library's text to n_1.md when two different notes share the name
// n.md.
Record aside(SyncStatus s) { return {SyncOp::upload, QStringLiteral("n_1.md"), s}; }
Record down(SyncStatus s) { return {SyncOp::download, P, s}; }
const auto run_ = SyncStatus::running;
const auto done_ = SyncStatus::done;

// The baseline same, kT0:kT0, stands for an agreement under which neither side has changed as long
// as its time stays at kT0.
std::vector<FileCase> fileCases()
{
    const QString base = QString::number(kT0) + QLatin1Char(':') + QString::number(kT0);
    // Static because same points into its bytes and the cases keep that pointer after this
    // function returns.
    static const QByteArray b = base.toUtf8();
    const char *same = b.constData();
    // Reading the table: with no baseline, equal texts only store a baseline at any time gap, e.g.
    // kT0 + 999 and kT0 give 1700000000999:1700000000000, while different texts download the cloud
    // text into n.md and upload this library's text as n_1.md. With a baseline, the side whose
    // time moved wins, both moved means one question unless the texts match, and a deletion on one
    // side beats an edit on the other. A baseline that does not parse counts as none.
    return {
        {"new local note is uploaded", {"L"}, {}, nullptr, ConflictChoice::useLocal, true, "L", "L", "agreed",
         {up(run_), up(done_)}, 0, false},
        {"new remote note is downloaded", {}, {"R"}, nullptr, ConflictChoice::useLocal, true, "R", "R", "agreed",
         {down(run_), down(done_)}, 0, false},
        {"first meeting, same text and time: baseline only", {"S"}, {"S"}, nullptr, ConflictChoice::useLocal, true,
         "S", "S", same, {}, 0, false},
        {"first meeting, same text 999 ms apart: baseline only", {"S", kT0 + 999}, {"S"}, nullptr,
         ConflictChoice::useLocal, true, "S", "S", "1700000000999:1700000000000", {}, 0, false},
        {"first meeting, same text hours apart: baseline only, no conflict", {"S", kT0 + 7200000}, {"S"}, nullptr,
         ConflictChoice::useRemote, true, "S", "S", "1700007200000:1700000000000", {}, 0, false},
        {"first meeting, different texts at one time: two notes", {"L"}, {"R"}, nullptr, ConflictChoice::useLocal,
         true, "R", "R", "agreed", {down(run_), down(done_), aside(run_), aside(done_)}, 0, false, "L"},
        {"first meeting, different texts 1000 ms apart: two notes", {"L", kT0 + 1000}, {"R"}, nullptr,
         ConflictChoice::useRemote, true, "R", "R", "agreed", {down(run_), down(done_), aside(run_), aside(done_)}, 0,
         false, "L"},
        {"no remote time and no baseline, different texts: two notes", {"L"}, {"R"}, nullptr,
         ConflictChoice::useRemote, false, "R", "R", "no-remote-time", {down(run_), down(done_), aside(run_), aside(done_)},
         0, false, "L"},
        {"unchanged since the baseline: nothing", {"L"}, {"R"}, same, ConflictChoice::useLocal, true, "L", "R", same,
         {}, 0, false},
        {"changed locally: uploaded", {"L", kT0 + 5}, {"R"}, same, ConflictChoice::useLocal, true, "L", "L", "agreed",
         {up(run_), up(done_)}, 0, false},
        {"changed remotely: downloaded", {"L"}, {"R", kT0 + 5}, same, ConflictChoice::useLocal, true, "R", "R",
         "agreed", {down(run_), down(done_)}, 0, false},
        {"changed on both sides: conflict", {"L", kT0 + 5}, {"R", kT0 + 7}, same, ConflictChoice::useRemote, true,
         "R", "R", "agreed", {}, 1, false},
        {"changed on both sides to one text: no conflict", {"S", kT0 + 5}, {"S", kT0 + 7}, same,
         ConflictChoice::useRemote, true, "S", "S", "1700000000005:1700000000007", {}, 0, false},
        {"deleted in the cloud: local note to the trash", {"L"}, {}, same, ConflictChoice::useLocal, true, nullptr,
         nullptr, same, {}, 0, true},
        {"deleted in the cloud wins over a local edit", {"L", kT0 + 5}, {}, same, ConflictChoice::useLocal, true,
         nullptr, nullptr, same, {}, 0, true},
        {"deleted locally: deleted in the cloud", {}, {"R"}, same, ConflictChoice::useLocal, true, nullptr, nullptr,
         same, {}, 0, false},
        {"deleted locally wins over a cloud edit", {}, {"R", kT0 + 5}, same, ConflictChoice::useLocal, true, nullptr,
         nullptr, same, {}, 0, false},
        {"gone on both sides: key removed", {}, {}, same, ConflictChoice::useLocal, true, nullptr, nullptr, nullptr,
         {}, 0, false},
        {"a broken baseline counts as none", {"L"}, {"R", kT0 + 5000}, "garbage", ConflictChoice::useLocal, true,
         "R", "R", "agreed", {down(run_), down(done_), aside(run_), aside(done_)}, 0, false, "L"},
    };
}

// Each FileCase runs on its own fresh fixture.
class FileMatrix : public SyncFixture, public ::testing::WithParamInterface<FileCase> {};

TEST_P(FileMatrix, OnePass)
{
    const FileCase &c = GetParam();
    // Files are created only for the sides that have content, each with its case time.
    if (c.local.content)
        put(L(P), c.local.content, c.local.ms);
    if (c.remote.content)
        put(R(P), c.remote.content, c.remote.ms);
    // Without a baseline the pass meets the note for the first time.
    if (c.baseline)
        setState(QStringLiteral("sync:folder:") + P, QString::fromUtf8(c.baseline));
    // A note both sides agree on and the database does not know yet: it gets its row only
    // if the pass ends with the library rescan.
    const QString witness = QStringLiteral("w.md");
    put(L(witness), "w", kT0);
    put(R(witness), "w", kT0);
    // The witness baseline matches what agreement stores, with 0 as the remote half when the
    // storage reports no times, so the pass sees the witness as unchanged and moves nothing for
    // it.
    setState(QStringLiteral("sync:folder:w.md"),
             QString::number(kT0) + QLatin1Char(':') + QString::number(c.remoteTimes ? kT0 : 0));
    answer = c.answer;
    // The storage reports times unless the case says otherwise.
    cloud.setDropTimes(!c.remoteTimes);

    pass();

    // Expected absence and content compare as optionals, in the same form read returns.
    EXPECT_EQ(read(L(P)), c.localAfter ? std::optional(QByteArray(c.localAfter)) : std::nullopt);
    EXPECT_EQ(read(R(P)), c.remoteAfter ? std::optional(QByteArray(c.remoteAfter)) : std::nullopt);
    // Three special forms of baselineAfter: none, agreed (the files' current times), and
    // no-remote-time, the local time followed by :0; anything else is compared exactly as written.
    const auto key = fileKey(P);
    if (!c.baselineAfter)
        EXPECT_EQ(key, std::nullopt);
    else if (QByteArray(c.baselineAfter) == "agreed")
        EXPECT_EQ(key, agreed(P));
    else if (QByteArray(c.baselineAfter) == "no-remote-time")
        EXPECT_EQ(key, QString::number(*sync_paths::modifiedMs(L(P))) + QStringLiteral(":0"));
    else
        EXPECT_EQ(key, QString::fromUtf8(c.baselineAfter));
    // The order matters: for two notes of one name, both download records come before both records
    // of the aside upload.
    EXPECT_EQ(published, c.records);
    // ASSERT rather than EXPECT, so conflicts[0] below is never read from an empty vector.
    ASSERT_EQ(int(conflicts.size()), c.conflictsAsked);
    if (!conflicts.empty()) {
        EXPECT_EQ(conflicts[0].path, P);
        EXPECT_EQ(conflicts[0].localMs, c.local.ms);
        // Without remote times the resolver is told 0 for the cloud side.
        EXPECT_EQ(conflicts[0].remoteMs, c.remoteTimes ? c.remote.ms : 0);
        EXPECT_EQ(conflicts[0].localText, QString::fromUtf8(c.local.content));
        EXPECT_EQ(conflicts[0].remoteText, QString::fromUtf8(c.remote.content));
    }
    EXPECT_EQ(notes.byFilePath(L(witness)).has_value(), c.trashedLocally)
        << "only a pass that trashed a note or changed local folders rescans";
    if (c.trashedLocally) {
        // The trashed note keeps its text and its file name inside the library's .trash folder.
        EXPECT_EQ(read(L(QStringLiteral(".trash/n.md"))), QByteArray(c.local.content));
    }
    const QString aside = QStringLiteral("n_1.md");
    EXPECT_EQ(read(L(aside)), c.asideAfter ? std::optional(QByteArray(c.asideAfter)) : std::nullopt);
    // The aside copy must exist on both sides with this library's text, or on neither side.
    EXPECT_EQ(read(R(aside)), c.asideAfter ? std::optional(QByteArray(c.asideAfter)) : std::nullopt);
    // Every pass, whatever it did, must leave the running flag cleared.
    EXPECT_FALSE(sync->running());
}

INSTANTIATE_TEST_SUITE_P(Engine, FileMatrix, ::testing::ValuesIn(fileCases()),
                         [](const ::testing::TestParamInfo<FileCase> &info) {
                             // Test names accept only letters, digits and underscores, so every
                             // other character becomes an underscore: "gone on both sides: key
                             // removed" becomes gone_on_both_sides__key_removed.
                             QString name = QString::fromUtf8(info.param.name);
                             for (QChar &ch : name)
                                 if (!ch.isLetterOrNumber())
                                     ch = QLatin1Char('_');
                             return name.toStdString();
                         });

// ---- folders ----------------------------------------------------------------------------

TEST_F(SyncFixture, FolderOnOneSideIsCreatedOnTheOtherAndRemembered)
{
    // One folder tree exists only locally and one only in the cloud, neither holding notes.
    QDir().mkpath(L(QStringLiteral("a/b")));
    QDir().mkpath(R(QStringLiteral("c")));
    pass();
    EXPECT_TRUE(QFileInfo(R(QStringLiteral("a/b"))).isDir());
    EXPECT_TRUE(QFileInfo(L(QStringLiteral("c"))).isDir());
    // Each folder both sides now hold is remembered with the value 1, parents included.
    for (const char *d : {"a", "a/b", "c"})
        EXPECT_EQ(dirKey(QString::fromLatin1(d)), QStringLiteral("1")) << d;
    EXPECT_TRUE(folders.byPath(QStringLiteral("c"))) << "a folder created locally needs the rescan";
    EXPECT_TRUE(published.empty()) << "folders publish no records";
}

TEST_F(SyncFixture, FolderDeletedInTheCloudGoesLocallyWhenEmpty)
{
    QDir().mkpath(L(QStringLiteral("a/b")));
    pass();
    // The cloud copy of a folder the first pass agreed on is removed behind the engine's back.
    ASSERT_TRUE(QDir(R(QStringLiteral("a"))).removeRecursively());
    // The rescan gives the folders rows, so the check below shows the pass's own rescan removing
    // them.
    library.rescan();
    ASSERT_TRUE(folders.byPath(QStringLiteral("a/b")));
    pass();
    // The folders held no notes, so deleting them locally loses nothing.
    EXPECT_FALSE(QFileInfo::exists(L(QStringLiteral("a"))));
    EXPECT_FALSE(folders.byPath(QStringLiteral("a/b"))) << "the rescan dropped the rows of the deleted folders";
    // A third pass is needed: the pass that deleted the folder still keeps its keys, as with notes
    // below.
    pass();
    EXPECT_EQ(dirKey(QStringLiteral("a")), std::nullopt) << "the key goes once neither side has the folder";
    EXPECT_EQ(dirKey(QStringLiteral("a/b")), std::nullopt);
}

TEST_F(SyncFixture, FolderDeletedInTheCloudStaysWhenANoteWasCreatedInItSince)
{
    QDir().mkpath(L(QStringLiteral("a")));
    pass();
    ASSERT_TRUE(QDir(R(QStringLiteral("a"))).removeRecursively());
    // The note appears after the cloud deletion, so it has no baseline and counts as new.
    put(L(QStringLiteral("a/new.md")), "new");
    pass();
    EXPECT_TRUE(QFileInfo(R(QStringLiteral("a"))).isDir()) << "re-created in the cloud";
    EXPECT_EQ(read(R(QStringLiteral("a/new.md"))), QByteArray("new")) << "and the note uploaded in the same pass";
    EXPECT_EQ(dirKey(QStringLiteral("a")), QStringLiteral("1"));
}

TEST_F(SyncFixture, FolderDeletedLocallyIsDeletedInTheCloudWithItsNotes)
{
    // Notes at two depths, so the deletion must reach a nested folder in the cloud.
    put(L(QStringLiteral("a/x.md")), "x");
    put(L(QStringLiteral("a/b/y.md")), "y");
    pass();
    ASSERT_TRUE(QFileInfo::exists(R(QStringLiteral("a/b/y.md"))));
    ASSERT_TRUE(QDir(L(QStringLiteral("a"))).removeRecursively());
    // Only the records of the second pass are checked.
    published.clear();
    pass();
    EXPECT_FALSE(QFileInfo::exists(R(QStringLiteral("a"))));
    EXPECT_FALSE(QFileInfo::exists(L(QStringLiteral("a")))) << "nothing is downloaded again";
    EXPECT_TRUE(published.empty());
}

// ---- key life cycle ---------------------------------------------------------------------

TEST_F(SyncFixture, KeyOfADeletedNoteGoesOnlyAtTheSecondPass)
{
    put(L(P), "x");
    pass();
    ASSERT_TRUE(fileKey(P));
    QFile::remove(L(P));
    // The first pass after the deletion removes the cloud copy.
    pass();
    EXPECT_FALSE(QFileInfo::exists(R(P)));
    EXPECT_TRUE(fileKey(P)) << "the first pass after the deletion keeps the key";
    // The following pass finds the note gone on both sides and drops the key.
    pass();
    EXPECT_EQ(fileKey(P), std::nullopt);
}

TEST_F(SyncFixture, NoteRestoredBeforeTheKeyWentIsTrashedAgainAndUploadedWhenRestoredLater)
{
    put(L(P), "x");
    pass();
    // Trashing takes the file out of the library; the next pass deletes the cloud copy.
    const QString trashed = L(QStringLiteral(".trash/id__n.md"));
    QDir().mkpath(L(QStringLiteral(".trash")));
    ASSERT_TRUE(QFile::rename(L(P), trashed));
    pass();
    ASSERT_FALSE(QFileInfo::exists(R(P)));
    // Restored before the following pass: the key still exists and the cloud copy is gone.
    ASSERT_TRUE(QFile::rename(trashed, L(P)));
    pass();
    // The second trashing uses the plain name n.md inside .trash, not the prefixed name used
    // above.
    EXPECT_TRUE(QFileInfo::exists(L(QStringLiteral(".trash/n.md")))) << "trashed again";
    EXPECT_FALSE(QFileInfo::exists(L(P)));
    EXPECT_TRUE(fileKey(P));
    pass();
    // Now both sides lack n.md and the key goes.
    EXPECT_EQ(fileKey(P), std::nullopt);
    // Restored after the key went: a new note to upload.
    ASSERT_TRUE(QFile::rename(L(QStringLiteral(".trash/n.md")), L(P)));
    published.clear();
    pass();
    EXPECT_EQ(read(R(P)), QByteArray("x"));
    EXPECT_EQ(published, (std::vector<Record>{up(run_), up(done_)}));
}

} // namespace

namespace {

// ---- failures, running flag, lock ------------------------------------------------------

TEST_F(SyncFixture, StorageFailingMidPassKeepsBaselinesRightAndTheNextPassFinishes)
{
    // Five new local notes, all to be uploaded by one pass.
    for (int i = 0; i < 5; ++i)
        put(L(QStringLiteral("n%1.md").arg(i)), QByteArray("note ") + QByteArray::number(i));
    // The third writeFile call fails with this text; n0 and n1 are written before it.
    cloud.failCall(QStringLiteral("writeFile"), 3, QStringLiteral("Folder write: 503 busy"));
    // The inner catch checks the text and rethrows, so EXPECT_THROW still sees the Error.
    EXPECT_THROW(
        {
            try {
                pass();
            } catch (const Error &e) {
                EXPECT_EQ(e.text(), QStringLiteral("Folder write: 503 busy"));
                throw;
            }
        },
        Error);
    EXPECT_FALSE(sync->running());
    // The batch is published at once. Two uploads finished with their baselines; the third
    // failed and has none; the rest were not tried and are reported failed.
    EXPECT_EQ(published, (std::vector<Record>{{SyncOp::upload, "n0.md", run_},
                                              {SyncOp::upload, "n1.md", run_},
                                              {SyncOp::upload, "n2.md", run_},
                                              {SyncOp::upload, "n3.md", run_},
                                              {SyncOp::upload, "n4.md", run_},
                                              {SyncOp::upload, "n0.md", done_},
                                              {SyncOp::upload, "n1.md", done_},
                                              {SyncOp::upload, "n2.md", SyncStatus::failed},
                                              {SyncOp::upload, "n3.md", SyncStatus::failed},
                                              {SyncOp::upload, "n4.md", SyncStatus::failed}}));
    EXPECT_EQ(cloud.calls(QStringLiteral("writeFile")), 3) << "nothing is tried after the failure";
    // Finished uploads keep their baselines although the pass as a whole failed.
    EXPECT_EQ(fileKey(QStringLiteral("n0.md")), agreed(QStringLiteral("n0.md")));
    EXPECT_EQ(fileKey(QStringLiteral("n1.md")), agreed(QStringLiteral("n1.md")));
    EXPECT_EQ(fileKey(QStringLiteral("n2.md")), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(R(QStringLiteral("n2.md"))));
    // Index 2 is the running record of n2.md and index 7 its failed one.
    EXPECT_EQ(objects[2], objects[7]) << "the failed status is set on the same record object";

    published.clear();
    // No failure is set now, so the retry meets n0 and n1 as unchanged.
    pass();
    for (int i = 0; i < 5; ++i) {
        const QString p = QStringLiteral("n%1.md").arg(i);
        EXPECT_EQ(read(R(p)), read(L(p))) << p.toStdString();
        EXPECT_EQ(fileKey(p), agreed(p)) << p.toStdString();
    }
    // Six records: running and done for each of n2, n3 and n4.
    EXPECT_EQ(published.size(), size_t(6)) << "only the three missing notes move";
}

TEST_F(SyncFixture, FailedDownloadLeavesTheLocalFileAsItWasAndNoNewBaseline)
{
    // Baseline kT0:kT0, local time unchanged, remote time moved by 50 ms: a download.
    put(L(P), "old local", kT0);
    put(R(P), "remote edit", kT0 + 50);
    const QString before = QString::number(kT0) + QLatin1Char(':') + QString::number(kT0);
    setState(QStringLiteral("sync:folder:") + P, before);
    // The first readFile fails, before any local byte is written.
    cloud.failCall(QStringLiteral("readFile"), 1);
    EXPECT_THROW(pass(), Error);
    EXPECT_EQ(read(L(P)), QByteArray("old local"));
    // The modification time is unchanged too, so the next pass still sees the local side as
    // unchanged.
    EXPECT_EQ(*sync_paths::modifiedMs(L(P)), kT0);
    EXPECT_EQ(fileKey(P), before);
    EXPECT_EQ(published, (std::vector<Record>{down(run_), down(SyncStatus::failed)}));
}

TEST_F(SyncFixture, OneFailingCloudDoesNotStopTheNextAndItsErrorIsRaisedAfterAll)
{
    // A second plain folder storage, and a third wrapper over that same folder that reports itself
    // not connected.
    QTemporaryDir otherDir;
    LocalFolderStorage other{otherDir.path(), QStringLiteral("second")};
    test::FaultStorage third{other, QStringLiteral("third")};
    third.setConnected(false); // a cloud that is not connected is skipped
    sync->setClouds({&cloud, &other, &third});
    put(L(P), "x");
    // Only the first listing of the first cloud fails, so nothing of that cloud runs in this pass.
    cloud.failCall(QStringLiteral("list"), 1, QStringLiteral("first cloud down"));
    try {
        pass();
        ADD_FAILURE() << "the first cloud's error must reach the caller";
    } catch (const Error &e) {
        EXPECT_EQ(e.text(), QStringLiteral("first cloud down"));
    }
    // The second cloud received its upload although the first cloud failed before it.
    EXPECT_EQ(read(otherDir.path() + QStringLiteral("/n.md")), QByteArray("x"));
    EXPECT_EQ(third.calls(QStringLiteral("list")), 0);
    EXPECT_FALSE(sync->running());
}

TEST_F(SyncFixture, SyncNowDuringAPassReturnsAtOnceAndStartsNothing)
{
    put(L(P), "x");
    // The delay keeps the first pass suspended inside a storage call, so it is still running when
    // the second call comes.
    cloud.setDelay(30ms);
    auto first = sync->syncNow();
    EXPECT_TRUE(sync->running());
    bool secondDone = false;
    // QCoro tasks start eagerly, so this lambda runs up to its first real suspension before the
    // next line; secondDone being true there shows syncNow returned without suspending.
    auto second = [&]() -> QCoro::Task<void> {
        co_await sync->syncNow();
        secondDone = true;
    }();
    EXPECT_TRUE(secondDone) << "returned without waiting for the pass in progress";
    EXPECT_TRUE(sync->running());
    // Running the first task drives the event loop until the pass ends.
    test::run(std::move(first));
    EXPECT_FALSE(sync->running());
    EXPECT_EQ(cloud.calls(QStringLiteral("list")), 1) << "only one pass ran";
    EXPECT_EQ(cloud.calls(QStringLiteral("writeFile")), 1);
}

TEST_F(SyncFixture, LockedTasksRunInOrderWithPassesAndAfterFailures)
{
    put(L(P), "x");
    // Slows the pass so both locked tasks are queued while it is still running.
    cloud.setDelay(10ms);
    std::vector<QString> order;
    auto pass1 = sync->syncNow();
    // Records whether the pass had ended when this task got the lock, then throws.
    auto failing = sync->locked([&]() -> QCoro::Task<void> {
        order.push_back(QStringLiteral("failing, pass done=") + (sync->running() ? "no" : "yes"));
        throw Error(QStringLiteral("boom"));
        co_return;
    });
    // A plain function returning a value also runs under the lock; its result comes back through
    // the task.
    auto after = sync->locked([&] {
        order.push_back(QStringLiteral("after"));
        return 7;
    });
    test::run(std::move(pass1));
    // The failing task's error reaches only its own awaiter, and the lock is released for the next
    // task.
    EXPECT_THROW(test::run(std::move(failing)), Error);
    EXPECT_EQ(test::run(std::move(after)), 7);
    // Both tasks ran, in the order they asked, and only after the pass.
    EXPECT_EQ(order, (std::vector<QString>{QStringLiteral("failing, pass done=yes"), QStringLiteral("after")}));
}

TEST_F(SyncFixture, TimerTicksRunPassesAndSwallowErrors)
{
    put(L(P), "x");
    // The first tick's listing fails; later ticks must still run.
    cloud.failCall(QStringLiteral("list"), 1);
    // Setting an interval starts the timer; nullopt below stops it.
    sync->setInterval(40ms);
    EXPECT_TRUE(sync->timerActive());
    QEventLoop loop;
    // 300 ms of event loop at a 40 ms interval leaves room for several ticks.
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_GE(cloud.calls(QStringLiteral("list")), 2) << "a failing tick does not stop the timer";
    // A later tick uploaded the note.
    EXPECT_EQ(read(R(P)), QByteArray("x"));
    sync->setInterval(std::nullopt);
    EXPECT_FALSE(sync->timerActive());
    // The last tick's pass may still be waiting for the worker: it resumes on this thread and
    // uses the fixture, so it ends before the fixture goes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sync->running(); }, 10000));
}

// Destroying the engine while a pass runs: the pass stops at its next step and ends before the
// engine (and the library and storage the fixture destroys after it) go. Under ASan a pass
// resumed after the destruction is a use-after-free.
struct MidPassCase {
    const char *name;
    bool fromTimer; // else syncNow
    bool uploading; // the notes start in the library, else in the cloud folder
    const char *op; // the storage call that shows the transfers began
};
void PrintTo(const MidPassCase &c, std::ostream *os) { *os << c.name; }

// Fixture for destroying the engine while a pass is in the middle of its transfers.
class DestroyedMidPass : public SyncFixture, public ::testing::WithParamInterface<MidPassCase> {
public:
    // The notes directly in dir, by name.
    static QMap<QString, QByteArray> notesIn(const QString &dir)
    {
        // Only .md files lying directly in dir, so subfolders and anything under .trash are left
        // out.
        QMap<QString, QByteArray> out;
        for (const QString &name : QDir(dir).entryList({QStringLiteral("*.md")}, QDir::Files))
            out.insert(name, files::readAll(dir + QLatin1Char('/') + name));
        return out;
    }
};

TEST_P(DestroyedMidPass, ThePassStopsAndEveryFileIsWholeOnBothSides)
{
    const MidPassCase &c = GetParam();
    constexpr int kNotes = 150; // more than two batches of transfers
    // The side the notes start on and the side they must reach.
    const QString from = c.uploading ? lib : remote;
    const QString to = c.uploading ? remote : lib;
    // Names are padded to three digits, n000 to n149.
    for (int i = 0; i < kNotes; ++i)
        put(from + QStringLiteral("/n%1.md").arg(i, 3, 10, QLatin1Char('0')), "text " + QByteArray::number(i));
    // A small delay per call keeps the pass in its transfers long enough to be interrupted.
    cloud.setDelay(2ms);

    std::optional<QCoro::Task<void>> started;
    // A 1 ms interval makes the first tick come almost at once.
    if (c.fromTimer)
        sync->setInterval(1ms);
    else
        started = sync->syncNow();
    // Waits until the first transfer call has begun, so the engine is destroyed with transfers
    // under way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cloud.calls(QString::fromLatin1(c.op)) > 0; }, 10000));
    sync.reset();
    // With the delay gone, the interrupted pass and the next one run fast.
    cloud.setDelay(0ms);

    // Only a pass started through syncNow has a task to observe; a timer pass reports to no
    // caller.
    if (started) {
        EXPECT_THROW(test::run(std::move(*started)), Error) << "a stopped pass is not reported as done";
    }
    const QMap<QString, QByteArray> source = notesIn(from);
    const QMap<QString, QByteArray> copied = notesIn(to);
    // The source side must be untouched.
    EXPECT_EQ(source.size(), kNotes);
    EXPECT_GT(copied.size(), 0);
    EXPECT_LT(copied.size(), kNotes) << "the pass stopped before its end";
    // Every file that reached the other side is whole: its bytes equal the source's.
    for (auto it = copied.cbegin(); it != copied.cend(); ++it)
        EXPECT_EQ(it.value(), source.value(it.key())) << it.key().toStdString();

    // The next engine finishes the job.
    makeSync();
    pass();
    // Both sides end with the same 150 notes.
    EXPECT_EQ(notesIn(to), source);
    EXPECT_EQ(notesIn(from), source);
}

// The names become SyncNowUploading and TimerDownloading.
INSTANTIATE_TEST_SUITE_P(SyncFixture, DestroyedMidPass,
                         ::testing::Values(MidPassCase{"syncNow uploading", false, true, "writeFile"},
                                           MidPassCase{"timer tick downloading", true, false, "readFile"}),
                         [](const auto &info) { return std::string(info.param.fromTimer ? "Timer" : "SyncNow") +
                                                       (info.param.uploading ? "Uploading" : "Downloading"); });

TEST_F(SyncFixture, AClosedEngineRefusesPassesAndWaitsForTasksUnderItsLock)
{
    bool ran = false;
    // The task holds the lock for 50 ms.
    auto held = sync->locked([&]() -> QCoro::Task<void> {
        co_await QCoro::sleepFor(50ms);
        ran = true;
    });
    // close returns only after the task under the lock has finished.
    sync->close();
    EXPECT_TRUE(ran) << "close waits for what holds the lock";
    test::run(std::move(held));
    // After close every new pass fails at once.
    EXPECT_THROW(test::run(sync->syncNow()), Error);
    EXPECT_FALSE(sync->running());
}

// ---- bad remote paths -------------------------------------------------------------------

// A storage whose listing holds hostile names, as a compromised or buggy service might send.
class HostileStorage : public LocalFolderStorage {
public:
    using LocalFolderStorage::LocalFolderStorage;
    QCoro::Task<std::vector<RemoteEntry>> list(QString path) override
    {
        auto entries = co_await LocalFolderStorage::list(path);
        // Only the root listing gets the extra names, added after the real entries.
        if (path.isEmpty()) {
            for (const char *bad : {"../escape.md", "/etc/abs.md", "a\\b.md", "dir/../../up.md", "x/./y.md"})
                entries.push_back({QString::fromUtf8(bad), false, kT0});
            // The explicit length of 7 keeps the NUL character inside the name.
            entries.push_back({QString::fromUtf8("nul\0.md", 7), false, kT0});
            entries.push_back({QStringLiteral(".."), true, kT0});
            entries.push_back({QStringLiteral("other/child.md"), false, kT0}); // not a direct child
            entries.push_back({QString(), true, kT0});                         // the folder itself
        }
        co_return entries;
    }
    // A read of any unsafe path returns a marker text, so a download of such a name would show up
    // as a file holding that text.
    QCoro::Task<QByteArray> readFile(QString path) override
    {
        if (!sync_paths::isSafeRelative(path))
            co_return QByteArray("pwned");
        co_return co_await LocalFolderStorage::readFile(path);
    }
};

TEST_F(SyncFixture, HostileRemotePathsAreNeverWrittenOrDeletedLocally)
{
    // Same root and name as the fixture's storage, so the keys stored in sync_state apply to it.
    HostileStorage hostile{remote, QStringLiteral("folder")};
    sync->setClouds({&hostile});
    put(R(QStringLiteral("good.md")), "good");
    // A baseline key for a path outside the library must not make the engine trash it.
    put(tmp.path() + QStringLiteral("/victim.md"), "victim");
    // A baseline for a path that leaves the library through ..; taken as a deletion it would trash
    // victim.md.
    setState(QStringLiteral("sync:folder:../victim.md"), QStringLiteral("1:1"));
    // A symbolic link inside the library that leads out of it.
    QTemporaryDir outside;
    // lib/link leads to a temporary folder outside the library.
    ASSERT_TRUE(QFile::link(outside.path(), L(QStringLiteral("link"))));
    // A remote note whose local path would pass through the link.
    put(R(QStringLiteral("link/through.md")), "through");

    pass();

    EXPECT_EQ(read(L(QStringLiteral("good.md"))), QByteArray("good"));
    EXPECT_FALSE(QFileInfo::exists(tmp.path() + QStringLiteral("/escape.md")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/etc/abs.md")));
    EXPECT_FALSE(QFileInfo::exists(tmp.path() + QStringLiteral("/up.md")));
    EXPECT_EQ(read(tmp.path() + QStringLiteral("/victim.md")), QByteArray("victim"));
    // No trash folder exists, so the pass trashed nothing at all.
    EXPECT_FALSE(QFileInfo::exists(L(QStringLiteral(".trash"))));
    EXPECT_FALSE(QFileInfo::exists(outside.path() + QStringLiteral("/through.md")));
    // Nothing was written through the link.
    EXPECT_TRUE(QDir(outside.path()).isEmpty());
    // Every record published names good.md.
    for (const auto &r : published)
        EXPECT_TRUE(r.path == QStringLiteral("good.md")) << r.path.toStdString();
}

} // namespace

namespace {

TEST_F(SyncFixture, OnlyTheExtensionTestIgnoresLetterCase)
{
    // An upper-case extension still counts as a note.
    put(L(QStringLiteral("NOTE.MD")), "upper");
    put(L(QStringLiteral("picture.png")), "png");
    // The same name as NOTE.MD apart from letter case, so the two are separate notes.
    put(R(QStringLiteral("Note.md")), "other case");
    pass();
    EXPECT_EQ(read(R(QStringLiteral("NOTE.MD"))), QByteArray("upper"));
    EXPECT_EQ(read(L(QStringLiteral("Note.md"))), QByteArray("other case")) << "paths compare exactly";
    EXPECT_FALSE(QFileInfo::exists(R(QStringLiteral("picture.png")))) << "only notes are synchronised";
}

TEST_F(SyncFixture, ANoteThatIsNotUtf8StillReachesThePickerWithoutText)
{
    // The byte 0xE9 on its own is not valid UTF-8. Local moved 5000 ms and remote 10 ms past the
    // kT0:kT0 baseline, so both sides changed and the resolver is asked.
    put(L(P), QByteArray("caf\xe9", 4), kT0 + 5000);
    put(R(P), "café", kT0 + 10);
    setState(QStringLiteral("sync:folder:") + P, QString::number(kT0) + QLatin1Char(':') + QString::number(kT0));
    answer = ConflictChoice::useLocal;
    pass();
    ASSERT_EQ(conflicts.size(), size_t(1));
    // Without a valid text the local side reaches the resolver as nullopt.
    EXPECT_EQ(conflicts[0].localText, std::nullopt);
    EXPECT_EQ(conflicts[0].remoteText, QStringLiteral("café"));
    // Choosing local uploads the raw bytes unchanged.
    EXPECT_EQ(read(R(P)), QByteArray("caf\xe9", 4));
}

TEST_F(SyncFixture, AnEditSavedWhileItsUploadIsOnTheWayIsUploadedByTheNextPass)
{
    put(L(P), "first");
    // The save lands after the upload read the file and before its baseline is stored.
    cloud.onEnter = [&](const QString &op, const QString &) {
        if (op == QLatin1String("writeFile"))
            put(L(P), "second", kT0 + 7);
    };
    pass();
    // The upload carried the text it had read.
    EXPECT_EQ(read(R(P)), QByteArray("first"));
    cloud.onEnter = nullptr;
    // The save's new time no longer matches the stored baseline, so this pass uploads it.
    pass();
    EXPECT_EQ(read(R(P)), QByteArray("second"));
    EXPECT_EQ(fileKey(P), agreed(P));
}

TEST_F(SyncFixture, WhatAPassWroteIsNotReadAgainAsAnOutsideEdit)
{
    // A pass that downloads new and changed notes into an existing folder (no closing rescan)
    // records each file's fingerprint: the next rescan finds nothing changed outside the app.
    put(L(P), "old text", kT0);
    // Uploads n.md; the rescan after it gives the note a row.
    pass();
    library.rescan();
    // One changed note and one new note from elsewhere.
    put(R(P), "new text from elsewhere", kT0 + 50);
    put(R(QStringLiteral("other.md")), "another computer's note", kT0 + 60);
    pass();
    // The new note has a row from the pass itself, before any rescan.
    ASSERT_TRUE(notes.byFilePath(L(QStringLiteral("other.md"))));
    const RescanReport report = library.rescan();
    // Zero in both counts means the rescan matched the fingerprints the pass recorded.
    EXPECT_EQ(report.notesUpdated, 0);
    EXPECT_EQ(report.notesAdded, 0);
}

TEST_F(SyncFixture, ASaveLandingDuringADownloadIsNotOverwritten)
{
    put(L(P), "base", kT0);
    put(R(P), "cloud edit", kT0 + 50);
    setState(QStringLiteral("sync:folder:") + P, QString::number(kT0) + QLatin1Char(':') + QString::number(kT0));
    // The local save lands while the cloud copy is being read.
    cloud.onEnter = [&](const QString &op, const QString &) {
        if (op == QLatin1String("readFile"))
            put(L(P), "local save", kT0 + 9);
    };
    pass();
    cloud.onEnter = nullptr;
    EXPECT_EQ(read(L(P)), QByteArray("local save"));
    // The download is reported failed rather than writing over the save.
    EXPECT_EQ(published, (std::vector<Record>{down(run_), down(SyncStatus::failed)}));
    // Both sides have now changed since the baseline: the next pass asks.
    pass();
    ASSERT_EQ(conflicts.size(), size_t(1));
    EXPECT_EQ(conflicts[0].localText, QStringLiteral("local save"));
    EXPECT_EQ(conflicts[0].remoteText, QStringLiteral("cloud edit"));
}

} // namespace

// ---- nothing is lost: one case per fault ---------------------------------------------------

namespace {

// The error text of a pass, or none when it succeeded.
std::optional<QString> passError(SyncFixture &f)
{
    // Returns the text of an Error; any other exception goes on to the test.
    try {
        f.pass();
    } catch (const Error &e) {
        return e.text();
    }
    return std::nullopt;
}

QStringList liveNotes(SyncFixture &f)
{
    // Active notes from the database rather than the files, each as its directory, a bar and its
    // file name, sorted so lists compare in any order.
    QStringList out;
    for (const Note &n : f.notes.listActive(QString()))
        out << f.library.relDir(n.filePath) + QLatin1Char('|') + QFileInfo(n.filePath).fileName();
    out.sort();
    return out;
}

// Every note text under dir, hidden trees included, by relative path.
QMap<QString, QByteArray> textsUnder(const QString &dir)
{
    QMap<QString, QByteArray> out;
    // Hidden files and folders are included, so both trash folders are searched too.
    QDirIterator it(dir, {QStringLiteral("*.md")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        out.insert(QDir(dir).relativeFilePath(p), files::readAll(p));
    }
    return out;
}

bool anyTextIs(const QMap<QString, QByteArray> &texts, const QByteArray &text)
{
    // True when any file holds exactly this text, wherever it lies.
    return std::any_of(texts.begin(), texts.end(), [&](const QByteArray &t) { return t == text; });
}

// Creates count notes k0.md, k1.md and so on with the text kept and their number, lets one pass
// agree on them, and rescans so the database lists them.
void makeSynced(SyncFixture &f, int count, const QString &dir = {})
{
    for (int i = 0; i < count; ++i)
        put(f.L(files::joinRel(dir, QStringLiteral("k%1.md").arg(i))), QByteArray("kept ") + QByteArray::number(i));
    f.pass();
    f.library.rescan();
}

// A named pair of steps: arrange builds the state, check runs the pass under test and looks at
// what remains.
struct SafetyCase {
    const char *name;
    // Builds the situation: usually a first pass that agrees, then a change.
    std::function<void(SyncFixture &)> arrange;
    // Runs the pass under test and checks what it left.
    std::function<void(SyncFixture &)> check;
};

void PrintTo(const SafetyCase &c, std::ostream *os) { *os << c.name; }

std::vector<SafetyCase> safetyCases()
{
    // Most cases start from a library and sync folder that a first pass has agreed on, then change
    // one side or the storage.
    return {
        {"an empty sync folder (not mounted) stops the pass before any deletion",
         [](SyncFixture &f) {
             // 25 agreed notes, then the sync folder emptied as if it were not mounted.
             makeSynced(f, 25);
             ASSERT_TRUE(QDir(f.remote).removeRecursively());
             QDir().mkpath(f.remote);
         },
         [](SyncFixture &f) {
             const auto error = passError(f);
             ASSERT_TRUE(error) << "an empty folder must not read as 25 deletions";
             EXPECT_TRUE(error->contains(QStringLiteral("stopped before deleting anything"))) << error->toStdString();
             // The error names how many known notes the pass would have deleted, out of how many.
             EXPECT_TRUE(error->contains(QStringLiteral("25 of 25"))) << error->toStdString();
             EXPECT_EQ(liveNotes(f).size(), 25);
             // Nothing went to the trash.
             EXPECT_FALSE(QFileInfo::exists(f.L(QStringLiteral(".trash"))));
         }},
        {"a small library on an empty sync folder is not trashed either",
         [](SyncFixture &f) {
             // Only 3 notes: the guard does not depend on a minimum size.
             makeSynced(f, 3);
             ASSERT_TRUE(QDir(f.remote).removeRecursively());
             QDir().mkpath(f.remote);
         },
         [](SyncFixture &f) {
             EXPECT_TRUE(passError(f));
             EXPECT_EQ(liveNotes(f).size(), 3);
         }},
        {"a confirmed mass deletion goes ahead, into the library's trash",
         [](SyncFixture &f) {
             makeSynced(f, 25);
             ASSERT_TRUE(QDir(f.remote).removeRecursively());
             QDir().mkpath(f.remote);
             // The confirmer approves only the plan this case builds: 25 notes in the library,
             // none in the cloud, 25 known.
             f.sync->setDeletionConfirmer([](DeletionPlan plan) -> QCoro::Task<bool> {
                 co_return plan.inLibrary == 25 && plan.inCloud == 0 && plan.known == 25;
             });
         },
         [](SyncFixture &f) {
             EXPECT_EQ(passError(f), std::nullopt);
             EXPECT_TRUE(liveNotes(f).isEmpty());
             // The deletions go to the library's trash, where they can still be restored.
             EXPECT_EQ(f.notes.listTrashed().size(), size_t(25)) << "in the trash, restorable";
         }},
        {"a sync folder whose listing fails deletes nothing",
         [](SyncFixture &f) {
             makeSynced(f, 5);
             // The first listing fails with this text, which reaches the caller unchanged.
             f.cloud.failCall(QStringLiteral("list"), 1, QStringLiteral("Folder list: cannot list: Permission denied"));
         },
         [](SyncFixture &f) {
             EXPECT_EQ(passError(f), QStringLiteral("Folder list: cannot list: Permission denied"));
             EXPECT_EQ(liveNotes(f).size(), 5);
         }},
        {"a sub-folder of the sync folder that cannot be listed fails the pass before deleting its notes",
         [](SyncFixture &f) {
             // Two notes in sub, agreed and rescanned, then top.md uploaded by a second pass.
             makeSynced(f, 2, QStringLiteral("sub"));
             put(f.L(QStringLiteral("top.md")), "top");
             f.pass();
             // Listing sub fails from now on, while the root listing still works.
             f.cloud.failPath(QStringLiteral("list"), QStringLiteral("sub"));
         },
         [](SyncFixture &f) {
             EXPECT_TRUE(passError(f));
             // Notes under the sub-folder that cannot be listed survive, since a failed listing
             // shows nothing about them.
             EXPECT_EQ(read(f.L(QStringLiteral("sub/k0.md"))), QByteArray("kept 0"));
             EXPECT_EQ(read(f.L(QStringLiteral("sub/k1.md"))), QByteArray("kept 1"));
             EXPECT_EQ(read(f.R(QStringLiteral("top.md"))), QByteArray("top"));
         }},
        {"a pass of another process holds the library: this one waits, then touches nothing",
         [](SyncFixture &f) {
             makeSynced(f, 2);
             // A deletion is pending: the next pass would delete k0.md in the cloud.
             QFile::remove(f.L(QStringLiteral("k0.md")));
             // How long a pass waits for the library lock before it gives up.
             f.sync->setLockWait(std::chrono::milliseconds(50));
         },
         [](SyncFixture &f) {
             {
                 // The lock another process would hold, kept until the block ends.
                 const auto held = LibraryLock::acquire(f.lib);
                 // The pass waits 50 ms, fails with this text and deletes nothing.
                 EXPECT_EQ(passError(f), QStringLiteral("sync is already running"));
                 EXPECT_EQ(read(f.R(QStringLiteral("k0.md"))), QByteArray("kept 0"));
                 EXPECT_FALSE(f.sync->running());
             }
             // Once the lock is released the pass goes through and carries out the pending
             // deletion.
             EXPECT_EQ(passError(f), std::nullopt) << "the lock is free again";
             EXPECT_FALSE(QFileInfo::exists(f.R(QStringLiteral("k0.md"))));
         }},
        {"two passes over one library at once (two processes) never trash each other's notes",
         [](SyncFixture &f) {
             // 30 new notes in the library, and six empty cloud folders so the listing makes
             // several slow calls.
             for (int i = 0; i < 30; ++i)
                 put(f.L(QStringLiteral("n%1.md").arg(i, 2, 10, QLatin1Char('0'))), QByteArray("note ") + QByteArray::number(i));
             for (int i = 0; i < 6; ++i)
                 QDir().mkpath(f.R(QStringLiteral("empty%1").arg(i)));
             f.cloud.setDelay(std::chrono::milliseconds(2));
         },
         [](SyncFixture &f) {
             // A second process: its own connection and engine over the same library. Its
             // listing is slow, so without a lock it would read the baselines the first pass
             // stored after it listed the cloud, and take the notes for deleted ones.
             AppDb db2{f.lib};
             db2.open();
             NotesRepo notes2{db2};
             FoldersRepo folders2{db2};
             TagsRepo tags2{db2};
             HistoryService history2{db2};
             SearchIndexService search2{db2};
             LibraryStorage library2{db2, notes2, folders2, tags2, history2, search2};
             LocalFolderStorage folder2{f.remote, QStringLiteral("folder")};
             test::FaultStorage slow{folder2};
             // 40 ms per call against 2 ms for the first engine, so without the lock the second
             // listing would end after the first pass stored its baselines.
             slow.setDelay(std::chrono::milliseconds(40));
             SyncManager other(
                 db2, library2,
                 [](QString, int64_t, int64_t, std::optional<QString>, std::optional<QString>)
                     -> QCoro::Task<ConflictDecision> { co_return ConflictDecision{}; },
                 std::vector<CloudStorage *>{&slow});
             // Both engines approve every deletion plan, so only the lock keeps the notes.
             other.setDeletionConfirmer([](DeletionPlan) -> QCoro::Task<bool> { co_return true; });
             f.sync->setDeletionConfirmer([](DeletionPlan) -> QCoro::Task<bool> { co_return true; });
             // The second engine starts first; both tasks begin at once.
             auto second = other.syncNow();
             auto first = f.sync->syncNow();
             test::run(std::move(second));
             test::run(std::move(first));
             for (int i = 0; i < 30; ++i) {
                 const QString p = QStringLiteral("n%1.md").arg(i, 2, 10, QLatin1Char('0'));
                 EXPECT_EQ(read(f.L(p)), QByteArray("note ") + QByteArray::number(i)) << p.toStdString();
                 EXPECT_EQ(read(f.R(p)), QByteArray("note ") + QByteArray::number(i)) << p.toStdString();
             }
             // No note went to the library's trash.
             EXPECT_FALSE(QFileInfo::exists(f.L(QStringLiteral(".trash"))));
         }},
        {"a folder deleted here keeps in the sync folder what this library never saw",
         [](SyncFixture &f) {
             put(f.L(QStringLiteral("a/x.md")), "x");
             f.pass();
             // These arrive in the cloud after the first pass, so this library holds no key for
             // them.
             put(f.R(QStringLiteral("a/new.md")), "added on another machine");
             put(f.R(QStringLiteral("a/photo.jpg")), "jpeg");
             put(f.R(QStringLiteral("a/b/deep.md")), "deeper");
             ASSERT_TRUE(QDir(f.L(QStringLiteral("a"))).removeRecursively());
         },
         [](SyncFixture &f) {
             EXPECT_EQ(passError(f), std::nullopt);
             EXPECT_FALSE(QFileInfo::exists(f.R(QStringLiteral("a/x.md")))) << "the note this side deleted goes";
             EXPECT_EQ(read(f.R(QStringLiteral("a/new.md"))), QByteArray("added on another machine"));
             EXPECT_EQ(read(f.R(QStringLiteral("a/photo.jpg"))), QByteArray("jpeg"));
             EXPECT_EQ(read(f.L(QStringLiteral("a/new.md"))), QByteArray("added on another machine"))
                 << "the folder comes back with the note this side never saw";
             EXPECT_EQ(read(f.L(QStringLiteral("a/b/deep.md"))), QByteArray("deeper"));
         }},
        {"a deletion in the sync folder goes to its trash, kept for the trash period",
         [](SyncFixture &f) {
             put(f.L(P), "to be deleted");
             f.pass();
             f.library.rescan();
             // The note goes to the library's trash, so the pass sees a local deletion.
             f.library.moveToTrash(*f.notes.byFilePath(f.L(P)));
             // The sync folder's trash: one subfolder per deletion time, named by trashStamp.
             const QString trash = f.R(QString::fromLatin1(LocalFolderStorage::kTrashName));
             // 24 × 3600 × 1000 = 86,400,000 ms.
             const int64_t day = int64_t(24) * 3600 * 1000;
             const int64_t now = QDateTime::currentMSecsSinceEpoch();
             // Entries 31 and 29 days old: the first must be purged, the second kept.
             put(trash + QLatin1Char('/') + LocalFolderStorage::trashStamp(now - 31 * day) + QStringLiteral("/old.md"), "old");
             put(trash + QLatin1Char('/') + LocalFolderStorage::trashStamp(now - 29 * day) + QStringLiteral("/recent.md"),
                 "recent");
         },
         [](SyncFixture &f) {
             EXPECT_EQ(passError(f), std::nullopt);
             EXPECT_FALSE(QFileInfo::exists(f.R(P)));
             const auto trashed = textsUnder(f.R(QString::fromLatin1(LocalFolderStorage::kTrashName)));
             EXPECT_TRUE(anyTextIs(trashed, "to be deleted")) << "recoverable from every machine";
             EXPECT_TRUE(anyTextIs(trashed, "recent"));
             EXPECT_FALSE(anyTextIs(trashed, "old")) << "expired deletions are purged";
             for (auto it = trashed.begin(); it != trashed.end(); ++it) {
                 if (it.value() == "to be deleted") {
                     // The deleted note keeps its relative path under its stamp folder, so it ends
                     // in /n.md.
                     EXPECT_TRUE(it.key().endsWith(QStringLiteral("/n.md"))) << it.key().toStdString();
                 }
             }
         }},
        {"an older edit uploaded later does not beat a newer one, and loses into a conflict copy",
         [](SyncFixture &f) {
             put(f.L(P), "base", kT0);
             f.pass();
             // Another library edited first (kT0 + 5) and uploads only now; the edit time travels.
             test::run(f.folder.writeFileAt(P, "older edit from elsewhere", kT0 + 5));
             // The local edit is later, at kT0 + 10.
             put(f.L(P), "newer edit here", kT0 + 10);
             f.answeredByUser = false;
             f.answer = ConflictChoice::useRemote; // what a resolver that trusts upload times would say
         },
         [](SyncFixture &f) {
             EXPECT_EQ(*sync_paths::modifiedMs(f.R(P)), kT0 + 5) << "the cloud holds the edit time";
             EXPECT_EQ(passError(f), std::nullopt);
             ASSERT_EQ(f.conflicts.size(), size_t(1));
             EXPECT_EQ(f.conflicts[0].remoteMs, kT0 + 5);
             EXPECT_EQ(f.conflicts[0].localMs, kT0 + 10);
             // The resolver answered remote without the user: both texts stay.
             const auto local = textsUnder(f.lib);
             EXPECT_TRUE(anyTextIs(local, "newer edit here"));
             EXPECT_TRUE(anyTextIs(local, "older edit from elsewhere"));
             EXPECT_TRUE(anyTextIs(textsUnder(f.remote), "newer edit here")) << "the copy travels too";
         }},
        {"a conflict decided without the user keeps the losing text as a logged conflict copy",
         [](SyncFixture &f) {
             put(f.L(P), "base", kT0);
             f.pass();
             // Local at kT0 + 5 and cloud at kT0 + 9, both past the baseline from the pass at kT0:
             // both changed.
             put(f.L(P), "local edit", kT0 + 5);
             put(f.R(P), "cloud edit", kT0 + 9);
             f.answeredByUser = false;
             f.answer = ConflictChoice::useRemote;
         },
         [](SyncFixture &f) {
             EXPECT_EQ(passError(f), std::nullopt);
             EXPECT_EQ(read(f.L(P)), QByteArray("cloud edit"));
             QString copy;
             // Picks up the copy's generated name; any name matching the pattern counts.
             for (const QString &name : QDir(f.lib).entryList({QStringLiteral("n_conflict_*.md")}, QDir::Files))
                 copy = name;
             ASSERT_FALSE(copy.isEmpty()) << "a conflict copy beside the note";
             EXPECT_EQ(read(f.L(copy)), QByteArray("local edit"));
             EXPECT_EQ(read(f.R(copy)), QByteArray("local edit"));
             const auto row = f.notes.byFilePath(f.L(copy));
             ASSERT_TRUE(row);
             // The copy's creation must appear in history with a snippet naming it a conflict
             // copy.
             const auto events = f.history.page();
             EXPECT_TRUE(std::any_of(events.begin(), events.end(), [&](const HistoryEvent &e) {
                 return e.noteId == row->id && e.action == QStringLiteral("create") &&
                        e.snippet.contains(QStringLiteral("conflict copy"));
             }));
         }},
        {"a conflict the user decided discards the other text without a copy",
         [](SyncFixture &f) {
             put(f.L(P), "base", kT0);
             f.pass();
             put(f.L(P), "local edit", kT0 + 5);
             put(f.R(P), "cloud edit", kT0 + 9);
             // answeredByUser keeps its fixture value, true.
             f.answer = ConflictChoice::useLocal;
         },
         [](SyncFixture &f) {
             EXPECT_EQ(passError(f), std::nullopt);
             EXPECT_EQ(read(f.R(P)), QByteArray("local edit"));
             // The user's decision leaves no conflict copy beside the note.
             EXPECT_TRUE(QDir(f.lib).entryList({QStringLiteral("*conflict*")}, QDir::Files).isEmpty());
         }},
        {"a new note uploaded from the listing never replaces one another library created since",
         [](SyncFixture &f) {
             put(f.L(P), "mine");
             // Another library's upload of a note of the same name lands after this pass
             // listed the sync folder and before its own upload.
             f.cloud.onEnter = [&f, done = false](const QString &op, const QString &path) mutable {
                 if (op == QLatin1String("writeFile") && path == P && !done) {
                     done = true;
                     put(f.R(P), "theirs", kT0 + 3);
                 }
             };
         },
         [](SyncFixture &f) {
             EXPECT_EQ(passError(f), std::nullopt);
             f.cloud.onEnter = nullptr;
             // With the hook removed, a second pass settles the two notes.
             EXPECT_EQ(passError(f), std::nullopt);
             for (const auto &side : {textsUnder(f.lib), textsUnder(f.remote)}) {
                 EXPECT_TRUE(anyTextIs(side, "mine"));
                 EXPECT_TRUE(anyTextIs(side, "theirs"));
             }
             EXPECT_EQ(liveNotes(f).size(), 2) << "two notes";
         }},
        {"an edit uploaded from the listing never replaces a version another library uploaded since",
         [](SyncFixture &f) {
             put(f.L(P), "base", kT0);
             f.pass();
             put(f.L(P), "my edit", kT0 + 5);
             f.answeredByUser = false;
             f.answer = ConflictChoice::useLocal;
             // The same once-only hook as above, now racing an edit of a note both sides had
             // agreed on.
             f.cloud.onEnter = [&f, done = false](const QString &op, const QString &path) mutable {
                 if (op == QLatin1String("writeFile") && path == P && !done) {
                     done = true;
                     put(f.R(P), "their edit", kT0 + 7);
                 }
             };
         },
         [](SyncFixture &f) {
             EXPECT_EQ(passError(f), std::nullopt);
             f.cloud.onEnter = nullptr;
             EXPECT_EQ(passError(f), std::nullopt);
             ASSERT_EQ(f.conflicts.size(), size_t(1)) << "both versions are compared";
             EXPECT_EQ(f.conflicts[0].localText, QStringLiteral("my edit"));
             EXPECT_EQ(f.conflicts[0].remoteText, QStringLiteral("their edit"));
             for (const auto &side : {textsUnder(f.lib), textsUnder(f.remote)}) {
                 EXPECT_TRUE(anyTextIs(side, "my edit"));
                 EXPECT_TRUE(anyTextIs(side, "their edit"));
             }
         }},
        {"hidden names of the sync folder are never listed, pulled in or deleted",
         [](SyncFixture &f) {
             // Hidden names at the root, in a hidden folder and inside a visible sub-folder.
             put(f.R(QStringLiteral(".trash-ideas.md")), "ideas");
             put(f.R(QStringLiteral(".stversions/n.md")), "version");
             put(f.R(QStringLiteral("sub/.draft.md")), "draft");
             // A key an older version stored for a hidden name must not delete it either.
             f.setState(QStringLiteral("sync:folder:.trash-ideas.md"), QStringLiteral("1:1"));
             // A hidden file on the library side.
             put(f.L(QStringLiteral(".hidden-local.md")), "local hidden");
         },
         [](SyncFixture &f) {
             EXPECT_EQ(passError(f), std::nullopt);
             // Two passes, so a deletion based on the planted key or on any key the first pass
             // stored would show.
             EXPECT_EQ(passError(f), std::nullopt);
             EXPECT_EQ(read(f.R(QStringLiteral(".trash-ideas.md"))), QByteArray("ideas"));
             EXPECT_EQ(read(f.R(QStringLiteral(".stversions/n.md"))), QByteArray("version"));
             EXPECT_EQ(read(f.R(QStringLiteral("sub/.draft.md"))), QByteArray("draft"));
             EXPECT_FALSE(QFileInfo::exists(f.L(QStringLiteral(".trash-ideas.md"))));
             EXPECT_FALSE(QFileInfo::exists(f.L(QStringLiteral(".stversions"))));
             EXPECT_FALSE(QFileInfo::exists(f.L(QStringLiteral("sub/.draft.md"))));
             // The hidden local file is not uploaded, and stays where it is.
             EXPECT_FALSE(QFileInfo::exists(f.R(QStringLiteral(".hidden-local.md"))));
             EXPECT_EQ(read(f.L(QStringLiteral(".hidden-local.md"))), QByteArray("local hidden"));
         }},
        {"a sync folder inside the library is refused with a clear error",
         [](SyncFixture &f) {
             put(f.L(P), "n");
             QDir().mkpath(f.L(QStringLiteral("Mirror")));
         },
         [](SyncFixture &f) {
             // A sync folder lying inside the library.
             LocalFolderStorage nested{f.L(QStringLiteral("Mirror")), QStringLiteral("folder")};
             f.sync->setClouds({&nested});
             const auto error = passError(f);
             ASSERT_TRUE(error);
             EXPECT_TRUE(error->contains(QStringLiteral("lie inside one another"))) << error->toStdString();
             // Nothing was uploaded into it.
             EXPECT_TRUE(QDir(f.L(QStringLiteral("Mirror"))).isEmpty());
             // The temporary root contains the library: the reverse nesting.
             LocalFolderStorage around{f.tmp.path(), QStringLiteral("folder")};
             f.sync->setClouds({&around});
             EXPECT_TRUE(passError(f)) << "nor a library inside the sync folder";
             // The fixture's storage is put back for the rest of the test.
             f.sync->setClouds({&f.cloud});
         }},
        {"downloaded notes are listed, tagged and searchable at once, and restorable once trashed",
         [](SyncFixture &f) {
             // A note in a new folder, with a heading and a tag.
             put(f.R(QStringLiteral("Shop/list.md")), "# Groceries\nmilk and #errands");
             put(f.L(P), "old title", kT0);
             f.pass();
             // An edit from elsewhere to a note the library already has a row for.
             put(f.R(P), "# New title\nfrom elsewhere", kT0 + 50);
         },
         [](SyncFixture &f) {
             QStringList changed;
             // Collects every path the pass reports as changed.
             QObject::connect(f.sync.get(), &SyncManager::notesChanged,
                              [&](const QStringList &paths) { changed << paths; });
             EXPECT_EQ(passError(f), std::nullopt);
             const auto note = f.notes.byFilePath(f.L(QStringLiteral("Shop/list.md")));
             ASSERT_TRUE(note) << "a row in the same pass";
             EXPECT_EQ(note->title, QStringLiteral("Groceries"));
             EXPECT_TRUE(f.folders.byPath(QStringLiteral("Shop")));
             // Searchable within the same pass.
             EXPECT_TRUE(f.search.search(QStringLiteral("milk")).contains(note->id));
             const auto changedNote = f.notes.byFilePath(f.L(P));
             ASSERT_TRUE(changedNote);
             EXPECT_EQ(changedNote->title, QStringLiteral("New title"));
             EXPECT_TRUE(changed.contains(f.L(P))) << "the app hears which notes the pass replaced";
             // Deleted elsewhere before any rescan: it goes to the trash as a note and comes back.
             ASSERT_TRUE(QFile::remove(f.R(QStringLiteral("Shop/list.md"))));
             EXPECT_EQ(passError(f), std::nullopt);
             const auto trashed = f.notes.byId(note->id);
             // The row remains, marked deleted.
             ASSERT_TRUE(trashed && trashed->deletedAt);
             // Restoring brings back the file with its full text.
             const Note back = f.library.restoreFromTrash(*trashed);
             EXPECT_EQ(read(back.filePath), QByteArray("# Groceries\nmilk and #errands"));
         }},
    };
}

// Each safety case runs on a fresh fixture.
class SafetyMatrix : public SyncFixture, public ::testing::WithParamInterface<SafetyCase> {};

TEST_P(SafetyMatrix, NothingIsLost)
{
    GetParam().arrange(*this);
    // A fatal ASSERT inside arrange returns only from that lambda, so the test checks for it here
    // and skips check.
    if (HasFatalFailure())
        return;
    GetParam().check(*this);
}

INSTANTIATE_TEST_SUITE_P(Faults, SafetyMatrix, ::testing::ValuesIn(safetyCases()),
                         [](const ::testing::TestParamInfo<SafetyCase> &info) {
                             // The same name sanitising as the file matrix, so each case name
                             // becomes a valid test name.
                             QString name = QString::fromUtf8(info.param.name);
                             for (QChar &ch : name)
                                 if (!ch.isLetterOrNumber())
                                     ch = QLatin1Char('_');
                             return name.toStdString();
                         });

} // namespace
