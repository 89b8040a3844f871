// quillonctl end to end: the built binary run with QProcess against a temporary library.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

#include "data/library_services.h"
#include "data/app_db.h"
#include "data/folders_repo.h"
#include "data/history_service.h"
#include "data/library_storage.h"
#include "data/notes_repo.h"
#include "data/search_index_service.h"
#include "data/tags_repo.h"
#include "support/other_user.h"

using namespace quillon;

namespace {

// Outcome of one run; code stays -1 unless the process exited normally.
struct Result {
    int code = -1;
    QString out;
    QString err;
    // Parses stdout as JSON and returns its array or its object. Output that is not JSON gives a
    // null document, whose object() is empty, so lookups on it find nothing.
    QJsonValue json() const
    {
        const auto doc = QJsonDocument::fromJson(out.toUtf8());
        return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    }
};

// root lies inside the temporary directory and is not created here, so each test starts with no
// library at all.
class CtlTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString root = tmp.path() + QStringLiteral("/quillon_library");
    // A command put before quillonctl (setpriv, to run it as another user).
    QStringList wrapper;

    // Without a wrapper the built quillonctl runs directly; with one, the wrapper's first word is
    // the program, then its remaining words, then the other-user copy of quillonctl, then
    // "--library ROOT" and the arguments, with that copy's environment.
    Result ctl(QStringList args, const QByteArray &stdinBytes = {})
    {
        QProcess p;
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/quillonctl");
        const QStringList arguments = QStringList{QStringLiteral("--library"), root} + args;
        if (wrapper.isEmpty()) {
            p.setProgram(program);
            p.setArguments(arguments);
        } else {
            const quillon::test::OtherUserCtl &copy = quillon::test::quillonctlForOtherUsers();
            p.setProgram(wrapper.front());
            p.setArguments(wrapper.mid(1) + QStringList{copy.program} + arguments);
            p.setProcessEnvironment(copy.environment);
        }
        p.start();
        EXPECT_TRUE(p.waitForStarted(10000)) << "quillonctl not found next to the test";
        p.write(stdinBytes);
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(60000));
        // A crash or kill yields -1, so it can never pass for exit code 0 or 1.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    // Expects exit code 0 and returns stdout trimmed, so ids and bodies compare without their
    // trailing newline.
    QString ok(const QStringList &args, const QByteArray &stdinBytes = {})
    {
        const Result r = ctl(args, stdinBytes);
        EXPECT_EQ(r.code, 0) << args.join(' ').toStdString() << ": " << r.err.toStdString();
        return r.out.trimmed();
    }
};

TEST_F(CtlTest, NotesFromCreationToSearchAndHistory)
{
    // mkdir creates both levels of the path; the Cyrillic name checks non-ASCII folder paths.
    ok({"mkdir", "Work/Отчёты"});
    const QString id = ok({"new", "--folder", "Work/Отчёты", "-"}, "# Квартальный отчёт\n- [ ] send #q3\n");
    // 36 characters is the textual UUID form: 32 hex digits and 4 hyphens.
    ASSERT_EQ(id.size(), 36);
    // The trailing newline of the stored body is gone because ok() trims the output.
    EXPECT_EQ(ok({"cat", id}), QStringLiteral("# Квартальный отчёт\n- [ ] send #q3"));
    // save accepts the first 8 characters of the id and prints the full id.
    EXPECT_EQ(ok({"save", id.left(8), "-"}, "# Квартальный отчёт\n- [x] send #q3\n"), id);

    // The upper-case Cyrillic query still finds the note, so matching ignores case beyond ASCII.
    // Each search line starts with the id, followed by a tab.
    EXPECT_EQ(ok({"search", "КВАРТАЛЬНЫЙ"}).split('\t').value(0), id);
    const QJsonArray found = ctl({"--json", "search", "send"}).json().toArray();
    ASSERT_EQ(found.size(), 1);
    // The title comes from the first line without its "# ".
    EXPECT_EQ(found[0]["title"].toString(), QStringLiteral("Квартальный отчёт"));

    // ls of a folder in JSON gives an object whose "notes" array holds that folder's notes.
    const QJsonObject listing = ctl({"--json", "ls", "Work/Отчёты"}).json().toObject();
    ASSERT_EQ(listing["notes"].toArray().size(), 1);
    EXPECT_EQ(listing["notes"][0]["id"].toString(), id);
    EXPECT_EQ(ctl({"--json", "ls"}).json()["folders"][0]["path"].toString(), QStringLiteral("Work"));

    QStringList actions;
    // history lists newest first; prepending reverses that into oldest first.
    for (const QJsonValue &e : ctl({"--json", "history"}).json().toArray())
        actions.prepend(e["action"].toString());
    // Two folder creations from the two-level mkdir, the creation, then the single save recorded
    // as both "check" and "edit".
    EXPECT_EQ(actions, (QStringList{"folder_create", "folder_create", "create", "check", "edit"}));
    const qint64 newest = ctl({"--json", "history"}).json()[0]["ts"].toInteger();
    // --before excludes its own time stamp: five events minus the newest leaves four.
    EXPECT_EQ(ctl({"--json", "history", "--before", QString::number(newest)}).json().toArray().size(), 4);
    // All events fall on one day, so days returns a single entry.
    EXPECT_EQ(ctl({"--json", "days"}).json().toArray().size(), 1);
}

TEST_F(CtlTest, OptionsHelpAndTheEndOfOptions)
{
    // Help for one command names its options; the overview names every command.
    const Result help = ctl({"history", "--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("usage: quillonctl [--library DIR] [--json] history [--before MS]")))
        << help.out.toStdString();
    EXPECT_TRUE(help.out.contains(QStringLiteral("--before MS"))) << help.out.toStdString();
    EXPECT_FALSE(help.out.contains(QStringLiteral("--folder"))) << "history takes no folder";
    // "help import" and "import -h" print the same text.
    EXPECT_EQ(ctl({"help", "import"}).out, ctl({"import", "-h"}).out);
    const Result overview = ctl({"--help"});
    EXPECT_EQ(overview.code, 0);
    // The overview lists each command on its own line, indented by two spaces.
    for (const char *command : {"new", "cat", "mv-folder", "reconcile", "days", "sync"})
        EXPECT_TRUE(overview.out.contains(QStringLiteral("\n  ") + QLatin1String(command))) << command;
    EXPECT_FALSE(overview.out.contains(QStringLiteral("generate"))) << "the generator is a bench tool";
    // None of the help calls created the library directory.
    EXPECT_FALSE(QFileInfo::exists(root)) << "help opens no library";

    // Long options with "=", options after the command, and "--" ending the options.
    ok({"mkdir", "In"});
    // "--folder=In" is the "=" form of the option, and "--" ends the options, so "--not-an-option"
    // becomes the note's text.
    const QString id = ok({"new", "--folder=In", "--", "--not-an-option"});
    EXPECT_EQ(ok({"cat", id}), QStringLiteral("--not-an-option"));
    // --json after the command is accepted like one before it.
    EXPECT_EQ(ctl({"ls", "In", "--json"}).json()["notes"][0]["id"].toString(), id);

    // Unknown options and options of other commands are usage errors.
    const Result unknown = ctl({"ls", "--frobnicate"});
    EXPECT_EQ(unknown.code, 1);
    // The message names the option without its dashes and is followed by the usage text.
    EXPECT_TRUE(unknown.err.startsWith(QStringLiteral("Unknown option 'frobnicate'."))) << unknown.err.toStdString();
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("usage: quillonctl")));
    // --before belongs to history, so cat rejects it.
    EXPECT_EQ(ctl({"cat", "--before", "5", id}).code, 1);
    // The first line of stderr is the specific complaint; any usage text follows it.
    EXPECT_EQ(ctl({"history", "--before", "yesterday"}).err.section('\n', 0, 0),
              QStringLiteral("--before takes a time in ms since the epoch"));
    // generate is not offered by this tool, so it is an unknown command.
    EXPECT_EQ(ctl({"generate", "10"}).code, 1);
}

TEST_F(CtlTest, ErrorsExitWithOneAndTheirText)
{
    // The library does not exist yet, and listing does not create it.
    const Result noLibrary = ctl({"ls"});
    EXPECT_EQ(noLibrary.code, 1);
    EXPECT_EQ(noLibrary.err.trimmed(), QStringLiteral("no library at ") + root);
    EXPECT_FALSE(QFileInfo::exists(root)) << "nothing created by a listing";

    ok({"mkdir", "a/b"});
    // "a/b" lies inside "a", so moving "a" there is refused.
    const Result subtree = ctl({"mv-folder", "a", "a/b"});
    EXPECT_EQ(subtree.code, 1);
    EXPECT_EQ(subtree.err.trimmed(), QStringLiteral("Bad state: cannot move a folder into its own subtree"));
    // A failed command prints nothing on stdout.
    EXPECT_EQ(subtree.out, QString());

    // Renaming keeps the parent "a", so the new path would be "a/b" again, which already exists.
    const Result exists = ctl({"rename-folder", "a/b", "b"});
    EXPECT_EQ(exists.code, 1);
    EXPECT_EQ(exists.err.trimmed(), QStringLiteral("Bad state: \"a/b\" already exists"));

    // A well-formed id that names no note.
    const Result missing = ctl({"cat", "00000000-0000-4000-8000-000000000000"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.err.trimmed(), QStringLiteral("no note with id 00000000-0000-4000-8000-000000000000"));

    EXPECT_EQ(ctl({"frobnicate"}).code, 1);
    EXPECT_EQ(ctl({"new", "--folder", "nope", "x"}).err.trimmed(), QStringLiteral("no folder \"nope\""));

    QFile bad(tmp.path() + QStringLiteral("/bad.md"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // A lone 0xE9 byte with no continuation bytes after it is not valid UTF-8.
    bad.write("caf\xE9");
    bad.close();
    const Result import = ctl({"import", bad.fileName()});
    EXPECT_EQ(import.code, 1);
    EXPECT_TRUE(import.err.contains(QStringLiteral("not valid UTF-8"))) << import.err.toStdString();
    // Only the folder created earlier is listed, with "/" after its name: the import added
    // nothing.
    EXPECT_EQ(ctl({"ls"}).out, QStringLiteral("a/\n")) << "nothing imported";
}

TEST_F(CtlTest, TrashRestoreDestroyAndRescan)
{
    const QString id = ok({"new", "Keep me"});
    ok({"trash", id});
    // A trashed note is not found by search, so ok() returns an empty string.
    EXPECT_EQ(ok({"search", "keep"}), QString());
    EXPECT_EQ(ok({"trashed"}).split('\t').value(0), id);
    ok({"restore", id});
    EXPECT_EQ(ok({"search", "keep"}).split('\t').value(0), id);
    // destroy works only on a trashed note, so the restored note has to be trashed again first.
    EXPECT_EQ(ctl({"destroy", id}).err.trimmed(), QStringLiteral("Bad state: only a note in the trash can be destroyed"));
    ok({"trash", id});
    ok({"destroy", id});
    EXPECT_EQ(ok({"trashed"}), QString());

    // Files dropped in by hand appear after rescan and become searchable after reconcile.
    QDir().mkpath(root + QStringLiteral("/Inbox"));
    QFile f(root + QStringLiteral("/Inbox/dropped.md"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("# Dropped\nneedle in a haystack");
    f.close();
    ok({"repair"});
    ok({"rescan"});
    // After rescan the file is listed with the title taken from its heading.
    EXPECT_EQ(ctl({"--json", "ls", "Inbox"}).json()["notes"][0]["title"].toString(), QStringLiteral("Dropped"));
    // reconcile prints 1 here; the dropped file is the only note left in the library.
    EXPECT_EQ(ok({"reconcile"}), QStringLiteral("1"));
    // The second field of a search line is the title.
    EXPECT_EQ(ok({"search", "needle"}).split('\t').value(1), QStringLiteral("Dropped"));
}

TEST_F(CtlTest, FoldersAndImport)
{
    // Two files with the same base name and different extensions, imported into one folder.
    QFile a(tmp.path() + QStringLiteral("/Plan.markdown")), b(tmp.path() + QStringLiteral("/Plan.md"));
    ASSERT_TRUE(a.open(QIODevice::WriteOnly) && b.open(QIODevice::WriteOnly));
    a.write("first plan #p");
    b.write("second plan");
    a.close();
    b.close();
    ok({"mkdir", "Inbox"});
    const QJsonArray imported = ctl({"--json", "import", "--folder", "Inbox", a.fileName(), b.fileName()}).json().toArray();
    ASSERT_EQ(imported.size(), 2);
    // The results come back in argument order; the first import takes the name Plan.md.
    EXPECT_TRUE(imported[0]["filePath"].toString().endsWith(QStringLiteral("/Inbox/Plan.md")));
    // The second file would also become Plan.md, so it is stored as Plan_1.md.
    EXPECT_TRUE(imported[1]["filePath"].toString().endsWith(QStringLiteral("/Inbox/Plan_1.md")));

    ok({"mkdir", "Archive/2025"});
    // mv-folder prints the folder's new path.
    EXPECT_EQ(ok({"mv-folder", "Inbox", "Archive/2025"}), QStringLiteral("Archive/2025/Inbox"));
    EXPECT_EQ(ok({"rename-folder", "Archive/2025/Inbox", "Done"}), QStringLiteral("Archive/2025/Done"));
    // The note is still readable after its folder was moved and renamed.
    EXPECT_EQ(ok({"cat", imported[1]["id"].toString()}), QStringLiteral("second plan"));
    // rm-folder prints the number of notes it moved to the trash: the two imports.
    EXPECT_EQ(ok({"rm-folder", "Archive"}), QStringLiteral("2"));
    EXPECT_EQ(ctl({"--json", "trashed"}).json().toArray().size(), 2);
    // ls at the top is empty: "Archive" went away together with its sub-folders.
    EXPECT_EQ(ok({"ls"}), QString());
}

TEST_F(CtlTest, ImportPrintsEachResultAsItHappens)
{
    const QString a = tmp.path() + QStringLiteral("/a.md"), b = tmp.path() + QStringLiteral("/b.md");
    const QString fifo = tmp.path() + QStringLiteral("/pipe.md");
    for (const QString &path : {a, b}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("# " + QFileInfo(path).baseName()).toUtf8());
    }
    // A named pipe among the files; the tool has to refuse it rather than read from it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const Result r = ctl({"import", a, fifo, b}); // a FIFO would block a reader for ever
    // Exit code 1 because one of the three files failed.
    EXPECT_EQ(r.code, 1);
    const QStringList lines = r.out.trimmed().split('\n');
    // Two result lines, so b was still imported after the pipe failed and each result was printed.
    ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
    // Each file's title is its heading, "# " plus its base name.
    EXPECT_EQ(lines[0].split('\t').value(1), QStringLiteral("a"));
    EXPECT_EQ(lines[1].split('\t').value(1), QStringLiteral("b"));
    EXPECT_TRUE(r.err.contains(QStringLiteral("cannot import ") + fifo + QStringLiteral(": ") + fifo +
                               QStringLiteral(" is not a regular file")))
        << r.err.toStdString();
    // The closing summary counts the failures against all files given.
    EXPECT_TRUE(r.err.contains(QStringLiteral("1 of 3 files were not imported")));
}

TEST_F(CtlTest, RescanSaysWhichFilesItSkippedAndWhy)
{
    ok({"new", "existing"});
    QDir().mkpath(root + QStringLiteral("/a"));
    QDir().mkpath(root + QStringLiteral("/b"));
    // 0xFF never occurs in UTF-8, so bad.md cannot be decoded; good.md is a plain heading.
    for (const auto &[rel, bytes] : {std::pair<QString, QByteArray>{"a/bad.md", "\xFF\xFE"}, {"b/good.md", "# Good"}}) {
        QFile f(root + QLatin1Char('/') + rel);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const Result r = ctl({"rescan"});
    // Exit code 1 signals that a file was skipped even though the rescan went on.
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("skipped ") + root + QStringLiteral("/a/bad.md: not valid UTF-8 text")))
        << r.err.toStdString();
    // Only good.md was added; the note created through the tool was already known.
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("1 added"))) << r.out.toStdString();
    EXPECT_EQ(ctl({"--json", "ls", "b"}).json()["notes"][0]["title"].toString(), QStringLiteral("Good"));
}

// Runs quillonctl as an unprivileged user: permissions mean nothing to root.
class CtlAsUserTest : public CtlTest {
protected:
    // Lets group and others into the temporary directory, so the account 65534 can reach the
    // library inside it.
    void SetUp() override
    {
        QFile::setPermissions(tmp.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                              QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    }
    // From here on the library belongs to the unprivileged user, who runs every command.
    void becomeUser()
    {
        // Not running as root: commands already run as an ordinary user, so nothing changes.
        if (::geteuid() != 0)
            return;
        // User and group 65534 by number, the same ones setpriv switches to below.
        QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("65534:65534"), root});
        // From now on ctl() runs every command through this setpriv prefix.
        wrapper = QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                              QStringLiteral("--clear-groups")};
    }
};

TEST_F(CtlAsUserTest, ReadOnlyLibraryCanStillBeListedAndRead)
{
    // The note and folder are made before becomeUser, as the test's own user.
    const QString id = ok({"new", "# Read me\nbody"});
    ok({"mkdir", "Folder"});
    becomeUser();
    // Takes write permission away from everyone on the whole library tree.
    QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("a-w"), root});
    const Result ls = ctl({"ls"});
    EXPECT_EQ(ls.code, 0) << ls.err.toStdString();
    EXPECT_TRUE(ls.out.contains(QStringLiteral("Folder/"))) << ls.out.toStdString();
    // A listing line is the id, a tab and the title.
    EXPECT_TRUE(ls.out.contains(id + QStringLiteral("\tRead me")));
    const Result cat = ctl({"cat", id});
    EXPECT_EQ(cat.code, 0) << cat.err.toStdString();
    EXPECT_EQ(cat.out, QStringLiteral("# Read me\nbody"));
    // Creating a note needs write access, so it fails with a message.
    const Result write = ctl({"new", "x"});
    EXPECT_EQ(write.code, 1);
    EXPECT_FALSE(write.err.trimmed().isEmpty());
    // Write permission for the owner comes back so the temporary directory can be deleted
    // afterwards.
    QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("-R"), QStringLiteral("u+w"), root});
}

TEST_F(CtlAsUserTest, RescanSkipsAnUnreadableFolderAndGoesOn)
{
    ok({"new", "existing"});
    // Rows for what lies below the folder exist from an earlier rescan: a folder that cannot
    // be listed is no reason to think its sub-folders are gone.
    QDir().mkpath(root + QStringLiteral("/closed/inner"));
    {
        QFile f(root + QStringLiteral("/closed/inner/deep.md"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("# Deep");
    }
    // The first rescan records closed/inner and deep.md before "closed" is made unreadable.
    ok({"rescan"});
    // Two more files, added after that rescan: one in the folder that will be closed, one in a new
    // folder.
    for (const QString &rel : {QStringLiteral("closed/inside.md"), QStringLiteral("open/visible.md")}) {
        QDir().mkpath(QFileInfo(root + QLatin1Char('/') + rel).path());
        QFile f(root + QLatin1Char('/') + rel);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("# " + rel.toUtf8());
    }
    becomeUser();
    // Mode 000 after becomeUser, so the user who runs the command cannot list "closed" even though
    // it owns it.
    QFile::setPermissions(root + QStringLiteral("/closed"), QFileDevice::Permissions());
    const Result r = ctl({"rescan"});
    // Permissions come back right after the run, so the later listings and the cleanup can read
    // the folder.
    QFile::setPermissions(root + QStringLiteral("/closed"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("skipped ") + root + QStringLiteral("/closed: cannot list ")))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Permission denied"))) << r.err.toStdString();
    const QJsonObject open = ctl({"--json", "ls", "open"}).json().toObject();
    // The new note in "open" was picked up, so the walk carried on past the closed folder.
    ASSERT_EQ(open["notes"].toArray().size(), 1) << "the walk went on past the closed folder";
    EXPECT_TRUE(ctl({"ls"}).out.contains(QStringLiteral("closed/"))) << "the folder itself is kept";
    const QJsonObject inner = ctl({"--json", "ls", "closed/inner"}).json().toObject();
    ASSERT_EQ(inner["notes"].toArray().size(), 1) << "its sub-folder and the notes there are kept too";
    EXPECT_EQ(inner["notes"][0]["title"].toString(), QStringLiteral("Deep"));
}

TEST_F(CtlTest, WorksBesideAnOpenApplication)
{
    // The application's own connections stay open (WAL) while the companion writes.
    LibraryServices app(root);
    NotesRepo &notes = app.notes;
    HistoryService &history = app.history;
    LibraryStorage &lib = app.storage;
    const Note mine = lib.createNote(std::nullopt, QStringLiteral("from the app"));
    // The history is read once before the companion writes, so the in-process connection is
    // already in use.
    history.page();

    const QString id = ok({"new", "from the command line"});
    // The in-process repository finds a note written by the separate quillonctl process.
    EXPECT_TRUE(notes.byId(id)) << "the application sees the companion's note";
    EXPECT_EQ(ok({"cat", mine.id}), QStringLiteral("from the app"));
    lib.saveBody(mine, QStringLiteral("changed in the app"));
    // The command-line search finds the body the application just saved.
    EXPECT_EQ(ok({"search", "changed"}).split('\t').value(0), mine.id);
    const auto events = history.page();
    // The application's history page includes an event for the note the companion made.
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [&](const HistoryEvent &e) { return e.noteId == id; }))
        << "both write one history";
}

} // namespace

TEST_F(CtlTest, VersionsListShowAndRestore)
{
    // Three bodies for one note: the creation and two saves, the last with multi-byte characters.
    const QString id = ok({"new", "-"}, "# Plan\nfirst\n");
    ok({"save", id, "-"}, "# Plan\nsecond\n");
    ok({"save", id, "-"}, "# Plan\nthird — третий\n");

    // versions lists newest first, so index 2 is the creation.
    const QJsonArray versions = ctl({"--json", "versions", id}).json().toArray();
    ASSERT_EQ(versions.size(), 3);
    QStringList actions;
    for (const QJsonValue &v : versions) {
        actions << v["action"].toString();
        // Each entry has exactly these keys; QJsonObject keys come back sorted.
        EXPECT_EQ(v.toObject().keys(), (QStringList{"action", "size", "ts"}));
    }
    EXPECT_EQ(actions, (QStringList{"edit", "edit", "create"}));
    // size counts UTF-8 bytes, so the Cyrillic letters and the dash count for more than one each.
    EXPECT_EQ(versions[0]["size"].toInteger(), QByteArray("# Plan\nthird — третий\n").size());
    const qint64 created = versions[2]["ts"].toInteger();
    EXPECT_GT(versions[0]["ts"].toInteger(), created);

    // Plain lines: time stamp, action, size.
    const QStringList lines = ok({"versions", id.left(6)}).split('\n');
    ASSERT_EQ(lines.size(), 3);
    // The last line is the creation: its time stamp, "create" and 13, the bytes of "#
    // Plan\nfirst\n".
    EXPECT_EQ(lines[2], QStringLiteral("%1\tcreate\t%2").arg(created).arg(QByteArray("# Plan\nfirst\n").size()));

    // show-version prints the stored body exactly, trailing newline included, since ctl() does not
    // trim.
    EXPECT_EQ(ctl({"show-version", id, QString::number(created)}).out, QStringLiteral("# Plan\nfirst\n"));
    // The time stamp must match exactly: one millisecond later names no version.
    const Result none = ctl({"show-version", id, QString::number(created + 1)});
    EXPECT_EQ(none.code, 1);
    EXPECT_EQ(ctl({"show-version", id, "yesterday"}).code, 1);

    // restore-version prints the note's id first, then a tab.
    EXPECT_EQ(ok({"restore-version", id, QString::number(created)}).split('\t').value(0), id);
    EXPECT_EQ(ok({"cat", id}), QStringLiteral("# Plan\nfirst"));
    // Restoring adds a fourth version rather than dropping the later ones.
    EXPECT_EQ(ctl({"--json", "versions", id}).json().toArray().size(), 4) << "the restore is a version too";
    // The restored text is what search now finds.
    EXPECT_EQ(ok({"search", "first"}).split('\t').value(0), id);

    ok({"trash", id});
    // A trashed note's version cannot be restored.
    const Result trashed = ctl({"restore-version", id, QString::number(created)});
    EXPECT_EQ(trashed.code, 1);
    EXPECT_EQ(trashed.err.trimmed(), QStringLiteral("Bad state: note is in the trash"));
}

TEST_F(CtlTest, ReconcileBuildsTheTrigramIndexSearchesUse)
{
    const QString a = ok({"new", "-"}, "# Алфавит\nсодержимое заметки\n");
    const QString b = ok({"new", "-"}, "# Second\nnothing here\n");
    // The trigram database does not exist until reconcile builds it.
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/.history/search_trigram.db")));
    ok({"reconcile"});
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/.history/search_trigram.db")));
    // The upper-case query matches the lower-case body through the index.
    EXPECT_EQ(ok({"search", "СОДЕРЖИМОЕ"}).split('\t').value(0), a);
    ok({"save", b, "-"}, "# Second\nсодержимое тоже\n");
    // After the save both notes match, one line each.
    EXPECT_EQ(ok({"search", "содержимое"}).split('\n').size(), 2) << "a save keeps the index current";
}

// The commands whose libraries live in modules fail with the reason when a module is missing
// (a broken installation), and write nothing: no empty ZIP, no sync reported as done.
TEST_F(CtlTest, AMissingModuleIsAnErrorAndWritesNothing)
{
    const QString id = ok({"new", "Packing list"});
    // The tool and its libraries without the modules, found first through LD_LIBRARY_PATH.
    const QString copy = tmp.path() + QStringLiteral("/without_modules");
    ASSERT_TRUE(QDir().mkpath(copy));
    // The shared libraries lie in ../lib relative to the directory of the test binary.
    const QString libDir = QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/../lib")).absoluteFilePath();
    for (const QFileInfo &lib : QDir(libDir).entryInfoList({QStringLiteral("*.so*")}, QDir::Files)) {
        // The libquillonctl_ modules are left out of the copy.
        if (lib.fileName().startsWith(QLatin1String("libquillonctl_")))
            continue;
        ASSERT_TRUE(QFile::copy(lib.absoluteFilePath(), copy + QLatin1Char('/') + lib.fileName()));
    }
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/quillonctl"),
                            copy + QStringLiteral("/quillonctl")));
    const QString zip = tmp.path() + QStringLiteral("/out.zip");
    const QString folder = tmp.path() + QStringLiteral("/sync_folder");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Each command that loads a module, with the module file its error has to name.
    const struct {
        QStringList args;
        const char *module;
    } cases[] = {
        {{"export", id, "--format", "zip", "-o", zip}, "libquillonctl_export.so"},
        {{"sync", "--folder", folder}, "libquillonctl_cloud.so"},
    };
    for (const auto &c : cases) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // LD_LIBRARY_PATH points at the copy, so the libraries there are found before the
        // installed ones.
        env.insert(QStringLiteral("LD_LIBRARY_PATH"), copy);
        p.setProcessEnvironment(env);
        p.start(copy + QStringLiteral("/quillonctl"), QStringList{QStringLiteral("--library"), root} + c.args);
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 1) << c.module;
        EXPECT_TRUE(err.contains(QLatin1String(c.module)) && err.contains(QStringLiteral("cannot be loaded")))
            << err.toStdString();
    }
    // The failed export left no ZIP file behind.
    EXPECT_FALSE(QFile::exists(zip));
    // The failed sync left the folder empty.
    EXPECT_TRUE(QDir(folder).isEmpty());
}

// The tool itself loads no network, D-Bus or keychain library (they cost every command a
// third of its start-up); `sync` and `cloud` open them through the cloud module, whose
// command-line mistakes still come with the usage text.
TEST_F(CtlTest, OnlySyncAndCloudBringTheNetworkLibraries)
{
    QProcess ldd;
    // ldd lists every shared library the binary loads at start-up, the indirect ones too.
    ldd.start(QStringLiteral("ldd"), {QCoreApplication::applicationDirPath() + QStringLiteral("/quillonctl")});
    ASSERT_TRUE(ldd.waitForFinished(30000));
    const QString linked = QString::fromUtf8(ldd.readAllStandardOutput());
    // The core library must be linked, which shows the listing worked.
    ASSERT_TRUE(linked.contains(QStringLiteral("libquillon_core.so"))) << linked.toStdString();
    for (const char *name : {"libQt6Network", "libqt6keychain", "libQt6DBus", "libquillon_net", "libgssapi_krb5"})
        EXPECT_FALSE(linked.contains(QLatin1String(name))) << name << " linked:\n" << linked.toStdString();

    ok({"new", "kept"});
    // --folder and --cloud together are a usage error, reported before anything is synced.
    const Result both = ctl({"sync", "--folder", tmp.path(), "--cloud", "google"});
    EXPECT_EQ(both.code, 1);
    EXPECT_TRUE(both.err.startsWith(QStringLiteral("sync takes --folder or --cloud, not both\n\nusage: quillonctl")))
        << both.err.toStdString();
}
