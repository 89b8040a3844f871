// Two libraries that sync through one folder with "quillonctl sync --folder" converge: new
// notes and folders, edits, deletions and a conflict travel both ways.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

struct Result {
    int code;
    QString out;
    QString err;
};

class CtlSyncTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString a = tmp.path() + QStringLiteral("/a");
    QString b = tmp.path() + QStringLiteral("/b");
    QString shared = tmp.path() + QStringLiteral("/shared");

    void SetUp() override { QDir().mkpath(shared); }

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
    QString ok(const QString &library, const QStringList &args, const QByteArray &input = {})
    {
        const Result r = ctl(library, args, input);
        EXPECT_EQ(r.code, 0) << args.join(' ').toStdString() << ": " << r.err.toStdString();
        return r.out;
    }
    QString sync(const QString &library) { return ok(library, {QStringLiteral("sync"), QStringLiteral("--folder"), shared}); }

    // The id of the top-level note with that title, from the library's listing.
    QString idOf(const QString &library, const QString &title)
    {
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
            if (rel.startsWith(QLatin1String(".trash")) || rel.startsWith(QLatin1String(".history")))
                continue;
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            out.insert(rel, f.readAll());
        }
        return out;
    }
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
    void expectConverged()
    {
        EXPECT_EQ(notes(a), notes(b));
        EXPECT_EQ(notes(a), notes(shared));
        EXPECT_EQ(dirs(a), dirs(b));
    }
};

TEST_F(CtlSyncTest, TwoLibrariesConvergeThroughOneFolder)
{
    ok(a, {QStringLiteral("mkdir"), QStringLiteral("work/plans")});
    const QString first = ok(a, {QStringLiteral("new"), QStringLiteral("--folder"), QStringLiteral("work"),
                                 QStringLiteral("Meeting notes\nagenda")})
                              .trimmed();
    ok(a, {QStringLiteral("new"), QStringLiteral("Shopping\nmilk")});
    const QString out = sync(a);
    EXPECT_TRUE(out.contains(QStringLiteral("upload\t"))) << out.toStdString();

    const QString bOut = sync(b); // creates library b
    EXPECT_TRUE(bOut.contains(QStringLiteral("download\t"))) << bOut.toStdString();
    expectConverged();
    // b's database knows the downloaded notes once a rescan ran (the folders came with them).
    EXPECT_TRUE(ok(b, {QStringLiteral("ls"), QStringLiteral("work")}).contains(QStringLiteral("Meeting notes")));

    // An edit in b travels back to a.
    const QString bNote = idOf(b, QStringLiteral("Shopping"));
    ASSERT_FALSE(bNote.isEmpty());
    ok(b, {QStringLiteral("save"), bNote, QStringLiteral("-")}, "Shopping\nmilk\nbread");
    sync(b);
    sync(a);
    expectConverged();
    EXPECT_TRUE(notes(a).values().contains("Shopping\nmilk\nbread"));

    // A note trashed in a goes to b's trash; a folder created in b reaches a.
    ok(a, {QStringLiteral("trash"), first});
    ok(b, {QStringLiteral("mkdir"), QStringLiteral("travel")});
    sync(a);
    sync(b);
    sync(a);
    expectConverged();
    EXPECT_TRUE(QDir(a + QStringLiteral("/travel")).exists());
    EXPECT_FALSE(notes(b).values().contains("Meeting notes\nagenda"));

    // Both edit the same note. The folder's copy is dated by a's upload, which comes after
    // b's edit, so at b's pass the folder's version is the newer one and wins everywhere.
    const QString aNote = idOf(a, QStringLiteral("Shopping"));
    ok(b, {QStringLiteral("save"), bNote, QStringLiteral("-")}, "Shopping\nfrom b");
    QThread::msleep(1100);
    ok(a, {QStringLiteral("save"), aNote, QStringLiteral("-")}, "Shopping\nfrom a");
    sync(a);
    const QString conflict = sync(b);
    EXPECT_TRUE(conflict.contains(QStringLiteral("conflict\t"))) << conflict.toStdString();
    EXPECT_TRUE(conflict.contains(QStringLiteral("folder wins"))) << conflict.toStdString();
    sync(a);
    expectConverged();
    EXPECT_TRUE(notes(b).values().contains("Shopping\nfrom a"));

    // Nothing left to do: a further round transfers nothing.
    EXPECT_TRUE(sync(a).contains(QStringLiteral("0 transferred, 0 conflicts")));
    EXPECT_TRUE(sync(b).contains(QStringLiteral("0 transferred, 0 conflicts")));
}

TEST_F(CtlSyncTest, AMissingFolderIsAnErrorAndChangesNothing)
{
    ok(a, {QStringLiteral("new"), QStringLiteral("x")});
    const Result r = ctl(a, {QStringLiteral("sync"), QStringLiteral("--folder"), tmp.path() + QStringLiteral("/nope")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Cloud folder missing: "))) << r.err.toStdString();
    EXPECT_EQ(notes(a).size(), 1);
    const Result usage = ctl(a, {QStringLiteral("sync")});
    EXPECT_EQ(usage.code, 1);
    EXPECT_TRUE(usage.err.contains(QStringLiteral("sync needs --folder DIR")));
}

} // namespace
