// Two libraries that sync through one folder with "quillonctl sync --folder" converge: new
// notes and folders, edits, deletions and a conflict travel both ways.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QSet>
#include <QStandardPaths>
#include <QThread>

#include <unistd.h>

#include <gtest/gtest.h>

#include "data/app_db.h"
#include "support/other_user.h"
#include "data/notes_repo.h"

using namespace std::chrono_literals;

namespace {

// Outcome of one quillonctl run: its exit code and its standard output and standard error decoded
// as UTF-8.
struct Result {
    int code;
    QString out;
    QString err;
};

// Three paths inside one temporary directory: a and b are the two libraries and shared is the
// folder both sync through. Only shared is created up front; a and b are made by the first
// quillonctl command that writes to them.
class CtlSyncTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString a = tmp.path() + QStringLiteral("/a");
    QString b = tmp.path() + QStringLiteral("/b");
    QString shared = tmp.path() + QStringLiteral("/shared");

    void SetUp() override { QDir().mkpath(shared); }

    // Runs the quillonctl built next to the test binary, with "--library" put before the given
    // arguments. The input is written and stdin is then closed, so a command that reads its body
    // from "-" sees the end of the input. A failed start or a timeout is recorded with EXPECT
    // rather than stopping the test, so the exit code and both outputs are still returned.
    Result ctl(const QString &library, QStringList args, const QByteArray &input = {})
    {
        QProcess p;
        p.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/quillonctl"));
        p.setArguments(QStringList{QStringLiteral("--library"), library} + args);
        p.start();
        EXPECT_TRUE(p.waitForStarted(10000));
        p.write(input);
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(60000));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
    // Expects exit code 0 and reports the command line and its stderr when it is not. Stdout is
    // returned as printed, including any trailing newline.
    QString ok(const QString &library, const QStringList &args, const QByteArray &input = {})
    {
        const Result r = ctl(library, args, input);
        EXPECT_EQ(r.code, 0) << args.join(' ').toStdString() << ": " << r.err.toStdString();
        return r.out;
    }
    // One sync pass of the given library against the shared folder; a non-zero exit fails the test
    // through ok().
    QString sync(const QString &library) { return ok(library, {QStringLiteral("sync"), QStringLiteral("--folder"), shared}); }

    // The id of the top-level note with that title, from the library's listing.
    QString idOf(const QString &library, const QString &title)
    {
        // Each ls line is tab-separated with the id in field 0 and the title in field 1; the first
        // line whose title matches wins. An empty string comes back when no line matches, which
        // the caller asserts against.
        for (const QString &line : ok(library, {QStringLiteral("ls")}).split(QLatin1Char('\n')))
            if (line.section(QLatin1Char('\t'), 1, 1) == title)
                return line.section(QLatin1Char('\t'), 0, 0);
        return {};
    }

    // Library-relative path → content of every note file outside the trash and the history.
    static QMap<QString, QByteArray> notes(const QString &root)
    {
        QMap<QString, QByteArray> out;
        QDirIterator it(root, {QStringLiteral("*.md")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString rel = QDir(root).relativeFilePath(path);
            // A relative path that starts with '.' lies under a hidden top-level entry, so
            // everything below such a directory is left out.
            if (rel.startsWith(QLatin1Char('.')))
                continue; // the trash, the history, the sync folder's trash
            QFile f(path);
            // The result of open() is not checked: a file that cannot be read is recorded with
            // empty content.
            f.open(QIODevice::ReadOnly);
            out.insert(rel, f.readAll());
        }
        return out;
    }
    // Every sub-directory at any depth, relative to root and minus hidden ones, sorted so the
    // comparison does not depend on the order the iterator walks in.
    static QStringList dirs(const QString &root)
    {
        QStringList out;
        QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString rel = QDir(root).relativeFilePath(it.next());
            if (!rel.startsWith(QLatin1Char('.')))
                out << rel;
        }
        out.sort();
        return out;
    }
    // Notes are compared between a and b and between a and the shared folder; directories only
    // between the two libraries.
    void expectConverged()
    {
        EXPECT_EQ(notes(a), notes(b));
        EXPECT_EQ(notes(a), notes(shared));
        EXPECT_EQ(dirs(a), dirs(b));
    }
};

TEST_F(CtlSyncTest, TwoLibrariesConvergeThroughOneFolder)
{
    // The nested empty folder "plans" gives the directory comparison a folder that no note travels
    // with.
    ok(a, {QStringLiteral("mkdir"), QStringLiteral("work/plans")});
    // new prints the new note's id; trimmed() drops the newline after it.
    const QString first = ok(a, {QStringLiteral("new"), QStringLiteral("--folder"), QStringLiteral("work"),
                                 QStringLiteral("Meeting notes\nagenda")})
                              .trimmed();
    ok(a, {QStringLiteral("new"), QStringLiteral("Shopping\nmilk")});
    const QString out = sync(a);
    // Each transfer is printed as a line tagged with its kind and a tab, so "upload\t" shows that
    // a pushed at least one file.
    EXPECT_TRUE(out.contains(QStringLiteral("upload\t"))) << out.toStdString();

    // Library b does not exist yet, so this first pass has to take everything from the folder.
    const QString bOut = sync(b); // creates library b
    EXPECT_TRUE(bOut.contains(QStringLiteral("download\t"))) << bOut.toStdString();
    expectConverged();
    // b's database knows the downloaded notes once a rescan ran (the folders came with them).
    EXPECT_TRUE(ok(b, {QStringLiteral("ls"), QStringLiteral("work")}).contains(QStringLiteral("Meeting notes")));

    // An edit in b travels back to a.
    const QString bNote = idOf(b, QStringLiteral("Shopping"));
    ASSERT_FALSE(bNote.isEmpty());
    // "-" makes save read the new body from stdin, here the third argument passed to ok().
    ok(b, {QStringLiteral("save"), bNote, QStringLiteral("-")}, "Shopping\nmilk\nbread");
    sync(b);
    // b's pass uploads the edit and a's pass brings it down; the reverse order would leave a
    // without it.
    sync(a);
    expectConverged();
    EXPECT_TRUE(notes(a).values().contains("Shopping\nmilk\nbread"));

    // A note trashed in a goes to b's trash; a folder created in b reaches a.
    ok(a, {QStringLiteral("trash"), first});
    ok(b, {QStringLiteral("mkdir"), QStringLiteral("travel")});
    // Three passes: a uploads its trashing, b applies it and uploads its new folder, and a then
    // downloads that folder.
    sync(a);
    sync(b);
    sync(a);
    expectConverged();
    EXPECT_TRUE(QDir(a + QStringLiteral("/travel")).exists());
    // notes() leaves out the trash, so the trashed note must be gone from b's live notes.
    EXPECT_FALSE(notes(b).values().contains("Meeting notes\nagenda"));

    // Both edit the same note, b first. The folder's copy keeps a's edit time, so at b's pass
    // the folder's version is the newer one and wins everywhere; b's text, decided away
    // without anyone asked, stays as a conflict copy that travels too.
    const QString aNote = idOf(a, QStringLiteral("Shopping"));
    ok(b, {QStringLiteral("save"), bNote, QStringLiteral("-")}, "Shopping\nfrom b");
    // Keeps the two edits more than a second apart, so a's edit is the newer one even if edit
    // times are kept in whole seconds.
    QThread::msleep(1100);
    ok(a, {QStringLiteral("save"), aNote, QStringLiteral("-")}, "Shopping\nfrom a");
    // a uploads first, so the folder already holds a's newer text when b, which also changed the
    // note, runs its pass.
    sync(a);
    const QString conflict = sync(b);
    EXPECT_TRUE(conflict.contains(QStringLiteral("conflict\t"))) << conflict.toStdString();
    EXPECT_TRUE(conflict.contains(QStringLiteral("folder wins"))) << conflict.toStdString();
    // A third pass carries b's conflict copy down to a.
    sync(a);
    expectConverged();
    EXPECT_TRUE(notes(b).values().contains("Shopping\nfrom a"));
    EXPECT_TRUE(notes(a).values().contains("Shopping\nfrom b")) << "the losing text is kept";

    // Nothing left to do: a further round transfers nothing.
    EXPECT_TRUE(sync(a).contains(QStringLiteral("0 transferred, 0 conflicts")));
    EXPECT_TRUE(sync(b).contains(QStringLiteral("0 transferred, 0 conflicts")));
}

// A folder that does not exist fails with exit code 1 and a message, and the library keeps its
// single note; sync without --folder is a usage error.
TEST_F(CtlSyncTest, AMissingFolderIsAnErrorAndChangesNothing)
{
    ok(a, {QStringLiteral("new"), QStringLiteral("x")});
    const Result r = ctl(a, {QStringLiteral("sync"), QStringLiteral("--folder"), tmp.path() + QStringLiteral("/nope")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Cloud folder missing: "))) << r.err.toStdString();
    EXPECT_EQ(notes(a).size(), 1);
    const Result usage = ctl(a, {QStringLiteral("sync")});
    EXPECT_EQ(usage.code, 1);
    EXPECT_TRUE(usage.err.contains(QStringLiteral("sync --folder DIR"))) << usage.err.toStdString();
}

TEST_F(CtlSyncTest, AnEmptyFolderStopsThePassUnlessMassDeletionIsAllowed)
{
    for (int i = 0; i < 4; ++i)
        ok(a, {QStringLiteral("new"), QStringLiteral("note %1").arg(i)});
    sync(a);
    // The folder's drive is not mounted: its mount point is an empty directory.
    ASSERT_TRUE(QDir(shared).removeRecursively());
    QDir().mkpath(shared);
    const Result refused = ctl(a, {QStringLiteral("sync"), QStringLiteral("--folder"), shared});
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("stopped before deleting anything"))) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(QStringLiteral("--allow-mass-delete"))) << refused.err.toStdString();
    // The refused pass left all four local notes in place.
    EXPECT_EQ(notes(a).size(), 4);
    // With --allow-mass-delete the empty folder is taken as four deletions and applied to the
    // library.
    ok(a, {QStringLiteral("sync"), QStringLiteral("--folder"), shared, QStringLiteral("--allow-mass-delete")});
    EXPECT_EQ(notes(a).size(), 0);
    // trashed prints one line per note, so four newlines means all four deleted notes are in the
    // trash.
    EXPECT_EQ(ok(a, {QStringLiteral("trashed")}).count(QLatin1Char('\n')), 4) << "in the trash, restorable";
}

TEST_F(CtlSyncTest, TwoRunsOnOneLibraryAtOnceNeverLoseANote)
{
    // Every text created over all rounds, 4 rounds of 15 notes each, checked at the end in both
    // libraries.
    QSet<QByteArray> written;
    for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < 15; ++i) {
            const QByteArray text = QStringLiteral("round %1 note %2").arg(round).arg(i).toUtf8();
            ok(a, {QStringLiteral("new"), QString::fromUtf8(text)});
            written.insert(text);
        }
        QProcess first, second;
        // Both processes are started before either is waited for, so the two passes can run
        // against library a at the same time.
        for (QProcess *p : {&first, &second}) {
            p->setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/quillonctl"));
            p->setArguments({QStringLiteral("--library"), a, QStringLiteral("sync"), QStringLiteral("--folder"), shared});
            p->start();
        }
        for (QProcess *p : {&first, &second}) {
            ASSERT_TRUE(p->waitForFinished(60000));
            const QString err = QString::fromUtf8(p->readAllStandardError());
            // Each run either finishes with exit code 0 or is turned away because the other one is
            // already running.
            EXPECT_TRUE(p->exitCode() == 0 || err.contains(QStringLiteral("sync is already running"))) << err.toStdString();
        }
        // b syncs after every round, downloading what a's runs uploaded and uploading nothing new
        // of its own.
        sync(b);
    }
    // One last pass of a brings it level with what b has.
    sync(a);
    const auto inA = notes(a);
    const auto inB = notes(b);
    for (const QByteArray &text : written) {
        EXPECT_TRUE(inA.values().contains(text)) << text.toStdString();
        EXPECT_TRUE(inB.values().contains(text)) << text.toStdString();
    }
    // No note may end up in a's trash as a result of the overlapping runs.
    EXPECT_TRUE(ok(a, {QStringLiteral("trashed")}).isEmpty());
}

TEST_F(CtlSyncTest, AnUnreadableSubFolderOnEitherSideFailsThePassAndDeletesNothing)
{
    // Root reads every directory: the runs then go as the unprivileged user "nobody".
    const bool asRoot = ::geteuid() == 0;
    if (asRoot && QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        GTEST_SKIP() << "running as root without setpriv";
    // Runs one sync pass of the library; as root it goes through setpriv as nobody:nogroup with no
    // extra groups, using the program and environment from quillonctlForOtherUsers().
    auto run = [&](const QString &library) {
        QProcess p;
        const QString ctlPath = QCoreApplication::applicationDirPath() + QStringLiteral("/quillonctl");
        const QStringList args{QStringLiteral("--library"), library, QStringLiteral("sync"), QStringLiteral("--folder"),
                               shared};
        if (asRoot) {
            const quillon::test::OtherUserCtl &copy = quillon::test::quillonctlForOtherUsers();
            p.setProgram(QStringLiteral("setpriv"));
            p.setArguments(QStringList{QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                                       QStringLiteral("--clear-groups"), copy.program} +
                           args);
            p.setProcessEnvironment(copy.environment);
        } else {
            p.setProgram(ctlPath);
            p.setArguments(args);
        }
        p.start();
        EXPECT_TRUE(p.waitForFinished(60000));
        return Result{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                      QString::fromUtf8(p.readAllStandardError())};
    };
    ok(a, {QStringLiteral("mkdir"), QStringLiteral("private")});
    for (int i = 0; i < 3; ++i)
        ok(a, {QStringLiteral("new"), QStringLiteral("--folder"), QStringLiteral("private"), QStringLiteral("secret %1").arg(i)});
    ok(a, {QStringLiteral("new"), QStringLiteral("public")});
    // Only as root: hands the tree to nobody:nogroup so the passes run as that user can read and
    // write it.
    auto chownAll = [&](const QString &dir) {
        if (asRoot)
            QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("nobody:nogroup"), dir});
    };
    chownAll(tmp.path());
    // A first pass uploads all four notes: three in "private" and one at the top.
    ASSERT_EQ(run(a).code, 0);
    const auto before = notes(a);
    ASSERT_EQ(before.size(), 4);

    // The sync folder's sub-folder cannot be read (root-owned mode 000 when running as root).
    const QString remoteSub = shared + QStringLiteral("/private");
    // As root the directory is also handed back to root, so the unprivileged run can neither read
    // it nor change its mode back.
    if (asRoot)
        QProcess::execute(QStringLiteral("chown"), {QStringLiteral("root:root"), remoteSub});
    // An empty permission set is mode 000: no one but root can list the directory.
    ASSERT_TRUE(QFile::setPermissions(remoteSub, QFileDevice::Permissions()));
    const Result remoteFail = run(a);
    EXPECT_EQ(remoteFail.code, 1);
    EXPECT_TRUE(remoteFail.err.contains(QStringLiteral("cannot list"))) << remoteFail.err.toStdString();
    // The local notes stay as they were: files that could not be listed in the folder are not
    // treated as deleted there.
    EXPECT_EQ(notes(a), before) << "nothing trashed because of a listing that failed";
    // Read, write and execute for the owner again, then chownAll returns it to nobody for the next
    // step.
    ASSERT_TRUE(QFile::setPermissions(remoteSub, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ExeOwner));
    chownAll(remoteSub);

    // The library's sub-folder cannot be read.
    const QString localSub = a + QStringLiteral("/private");
    if (asRoot)
        QProcess::execute(QStringLiteral("chown"), {QStringLiteral("root:root"), localSub});
    // Now the library's own "private" directory cannot be listed, with the same ownership trick as
    // root.
    ASSERT_TRUE(QFile::setPermissions(localSub, QFileDevice::Permissions()));
    const Result localFail = run(a);
    EXPECT_EQ(localFail.code, 1);
    EXPECT_TRUE(localFail.err.contains(QStringLiteral("cannot list"))) << localFail.err.toStdString();
    ASSERT_TRUE(QFile::setPermissions(localSub, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner));
    chownAll(localSub);
    // Counts every .md file under the shared folder at any depth, hidden directories included.
    QDirIterator it(shared, {QStringLiteral("*.md")}, QDir::Files, QDirIterator::Subdirectories);
    int remoteNotes = 0;
    while (it.hasNext()) {
        it.next();
        ++remoteNotes;
    }
    EXPECT_EQ(remoteNotes, 4) << "no cloud copy deleted because of a listing that failed";
    // With both sides readable again a pass succeeds and the library still holds the same four
    // notes.
    EXPECT_EQ(run(a).code, 0) << "readable again: the pass goes through";
    EXPECT_EQ(notes(a), before);
}

TEST_F(CtlSyncTest, SaveRefusesALockedNote)
{
    const QString id = ok(a, {QStringLiteral("new"), QStringLiteral("locked text")}).trimmed();
    {
        quillon::AppDb db(a);
        db.open();
        quillon::NotesRepo repo(db);
        auto note = repo.byId(id);
        ASSERT_TRUE(note);
        // The lock is set directly through the repository and written back with upsert, since the
        // test drives no quillonctl command for it.
        note->locked = true;
        repo.upsert(*note);
    }
    const Result r = ctl(a, {QStringLiteral("save"), id, QStringLiteral("-")}, "overwritten");
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("note is locked"))) << r.err.toStdString();
    // The cat output still equals the text the note was created with.
    EXPECT_EQ(ok(a, {QStringLiteral("cat"), id}), QStringLiteral("locked text"));
}

} // namespace
