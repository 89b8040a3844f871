#include "cli/quillon_ctl.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <optional>

#include "data/app_db.h"
#include "data/attachments_repo.h"
#include "data/folders_repo.h"
#include "data/history_service.h"
#include "data/library_lock.h"
#include "data/library_storage.h"
#include "data/note_text.h"
#include "data/notes_repo.h"
#include "data/search_index_service.h"
#include "data/tags_repo.h"
#include "generator/library_generator.h"
#include "sync/local_folder_storage.h"
#include "sync/sync_manager.h"
#include "util/errors.h"

namespace quillon {

namespace {

class UsageError : public Error {
public:
    using Error::Error;
};

struct Options {
    std::optional<QString> library;
    bool json = false;
    bool allowMassDelete = false;
    std::optional<QString> folder;
    std::optional<int64_t> before;
    QStringList positional;
};

Options parse(const QStringList &args)
{
    Options o;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        auto value = [&]() -> QString {
            if (i + 1 >= args.size())
                throw UsageError(a + QStringLiteral(" needs a value"));
            return args[++i];
        };
        if (a == QStringLiteral("--library"))
            o.library = value();
        else if (a.startsWith(QStringLiteral("--library=")))
            o.library = a.mid(10);
        else if (a == QStringLiteral("--json"))
            o.json = true;
        else if (a == QStringLiteral("--allow-mass-delete"))
            o.allowMassDelete = true;
        else if (a == QStringLiteral("--folder"))
            o.folder = value();
        else if (a.startsWith(QStringLiteral("--folder=")))
            o.folder = a.mid(9);
        else if (a == QStringLiteral("--before") || a.startsWith(QStringLiteral("--before="))) {
            const QString v = a.contains(QLatin1Char('=')) ? a.mid(9) : value();
            bool ok = false;
            o.before = v.toLongLong(&ok);
            if (!ok)
                throw UsageError(QStringLiteral("--before takes a time in ms since the epoch"));
        } else if (a == QStringLiteral("--")) {
            o.positional << args.mid(i + 1);
            break;
        } else if (a.startsWith(QStringLiteral("--")))
            throw UsageError(QStringLiteral("unknown option ") + a);
        else
            o.positional << a;
    }
    return o;
}

QJsonValue opt(const std::optional<QString> &s) { return s ? QJsonValue(*s) : QJsonValue(); }
QJsonValue opt(const std::optional<int64_t> &v) { return v ? QJsonValue(qint64(*v)) : QJsonValue(); }

QJsonObject toJson(const Note &n)
{
    return {{"id", n.id},
            {"folderId", opt(n.folderId)},
            {"title", n.title},
            {"firstLine", n.firstLine},
            {"filePath", n.filePath},
            {"createdAt", qint64(n.createdAt)},
            {"updatedAt", qint64(n.updatedAt)},
            {"openedAt", qint64(n.openedAt)},
            {"locked", n.locked},
            {"deletedAt", opt(n.deletedAt)}};
}

QJsonObject toJson(const Folder &f)
{
    return {{"id", f.id},
            {"parentId", opt(f.parentId)},
            {"name", f.name},
            {"path", f.path},
            {"createdAt", qint64(f.createdAt)},
            {"updatedAt", qint64(f.updatedAt)}};
}

QJsonObject toJson(const HistoryEvent &e)
{
    return {{"ts", qint64(e.ts)},         {"action", e.action},         {"noteId", opt(e.noteId)},
            {"title", e.title},           {"folderPath", e.folderPath}, {"snippet", e.snippet}};
}

QString localTime(int64_t ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Everything a command works with, over one library.
struct Library {
    explicit Library(const std::optional<QString> &root)
        : db(root.value_or(AppDb::defaultLibraryRoot())), notes(db), folders(db), tags(db), attachments(db),
          history(db), search(db), storage(db, notes, folders, tags, history, search)
    {
        db.open();
    }
    AppDb db;
    NotesRepo notes;
    FoldersRepo folders;
    TagsRepo tags;
    AttachmentsRepo attachments;
    HistoryService history;
    SearchIndexService search;
    LibraryStorage storage;

    // A full id, or an unambiguous prefix of at least 4 characters.
    Note note(const QString &id)
    {
        if (auto n = notes.byId(id))
            return *n;
        if (id.size() >= 4) {
            Statement st(db.open(), QStringLiteral("SELECT id FROM notes WHERE substr(id, 1, ?) = ? LIMIT 2"));
            st.bindAll(int64_t(id.size()), id.toLower());
            QStringList found;
            while (st.step())
                found << st.text(0);
            if (found.size() == 1)
                return *notes.byId(found.front());
            if (found.size() > 1)
                throw Error(QStringLiteral("note id %1 is ambiguous").arg(id));
        }
        throw Error(QStringLiteral("no note with id %1").arg(id));
    }

    // A folder by library-relative path; "" or "/" is the library directory (none).
    std::optional<Folder> folder(const QString &pathIn)
    {
        QString path = pathIn;
        while (path.endsWith(QLatin1Char('/')))
            path.chop(1);
        while (path.startsWith(QLatin1Char('/')))
            path.remove(0, 1);
        if (path.isEmpty())
            return std::nullopt;
        if (auto f = folders.byPath(path))
            return f;
        throw Error(QStringLiteral("no folder \"%1\"").arg(path));
    }
    std::optional<QString> folderId(const std::optional<QString> &path)
    {
        if (!path)
            return std::nullopt;
        const auto f = folder(*path);
        return f ? std::optional<QString>(f->id) : std::nullopt;
    }
};

class Runner {
public:
    Runner(const Options &o, QIODevice &in, QTextStream &out, QTextStream &err)
        : o_(o), in_(in), out_(out), err_(err)
    {
    }

    void run()
    {
        if (o_.positional.isEmpty())
            throw UsageError(QStringLiteral("no command given"));
        const QString cmd = o_.positional.front();
        args_ = o_.positional.mid(1);
        const QHash<QString, std::function<void()>> commands{
            {"new", [&] { cmdNew(); }},
            {"cat", [&] { need(1); out_ << lib().storage.readBody(lib().note(args_[0])); }},
            {"save", [&] { cmdSave(); }},
            {"ls", [&] { cmdLs(); }},
            {"trashed", [&] { printNotes(lib().notes.listTrashed()); }},
            {"search", [&] { cmdSearch(); }},
            {"mkdir", [&] { cmdMkdir(); }},
            {"mv-folder", [&] { cmdMoveFolder(); }},
            {"rename-folder", [&] { cmdRenameFolder(); }},
            {"rm-folder", [&] { cmdDeleteFolder(); }},
            {"move", [&] { cmdMove(); }},
            {"trash", [&] { need(1); printNote(lib().storage.moveToTrash(lib().note(args_[0]))); }},
            {"restore", [&] { cmdRestore(); }},
            {"destroy", [&] { cmdDestroy(); }},
            {"import", [&] { cmdImport(); }},
            {"rescan", [&] { cmdRescan(); }},
            {"repair", [&] { need(0); lib().storage.repairPaths(); }},
            {"reconcile", [&] { cmdReconcile(); }},
            {"history", [&] { cmdHistory(); }},
            {"days", [&] { cmdDays(); }},
            {"generate", [&] { cmdGenerate(); }},
            {"sync", [&] { cmdSync(); }},
        };
        const auto it = commands.find(cmd);
        if (it == commands.end())
            throw UsageError(QStringLiteral("unknown command ") + cmd);
        // Every command that writes the library holds its lock while it runs, so it never
        // lands in the middle of a sync pass of the application or of another run.
        static const QStringList writers{"new",     "save",    "mkdir",   "mv-folder", "rename-folder",
                                         "rm-folder", "move",  "trash",   "restore",   "destroy",
                                         "import",  "rescan",  "repair",  "reconcile"};
        std::unique_ptr<LibraryLock> lock;
        if (writers.contains(cmd))
            lock = LibraryLock::acquire(*lib().db.libraryRoot());
        (*it)();
    }

private:
    Library &lib()
    {
        if (!lib_) {
            // Only commands that add content create a library; a mistyped --library fails
            // instead of leaving an empty library behind.
            static const QStringList creating{QStringLiteral("new"), QStringLiteral("import"), QStringLiteral("mkdir"),
                                              QStringLiteral("sync")};
            const QString root = QFileInfo(o_.library.value_or(AppDb::defaultLibraryRoot())).absoluteFilePath();
            if (!QFileInfo(root).isDir() && !creating.contains(o_.positional.front()))
                throw Error(QStringLiteral("no library at %1").arg(root));
            lib_ = std::make_unique<Library>(root);
        }
        return *lib_;
    }

    void need(int n, int max = -1)
    {
        if (args_.size() < n || args_.size() > (max < 0 ? n : max))
            throw UsageError(QStringLiteral("wrong number of arguments for ") + o_.positional.front());
    }

    QString readStdin()
    {
        return notetext::decodeUtf8(in_.readAll(), QStringLiteral("standard input"));
    }

    void printJson(const QJsonValue &v)
    {
        const QJsonDocument doc = v.isArray() ? QJsonDocument(v.toArray()) : QJsonDocument(v.toObject());
        out_ << doc.toJson(QJsonDocument::Indented);
    }
    void printNote(const Note &n)
    {
        if (o_.json)
            printJson(toJson(n));
        else
            out_ << n.id << '\n';
    }
    void printNotes(const std::vector<Note> &notes)
    {
        if (o_.json) {
            QJsonArray arr;
            for (const Note &n : notes)
                arr.append(toJson(n));
            printJson(arr);
            return;
        }
        for (const Note &n : notes)
            out_ << n.id << '\t' << n.title << '\n';
    }
    void printFolder(const Folder &f)
    {
        if (o_.json)
            printJson(toJson(f));
        else
            out_ << f.path << '\n';
    }

    void cmdNew()
    {
        need(0, 1);
        QString text;
        if (!args_.isEmpty())
            text = args_[0] == QStringLiteral("-") ? readStdin() : args_[0];
        const auto folder = lib().folderId(o_.folder);
        printNote(lib().storage.createNote(folder, text));
    }

    void cmdSave()
    {
        need(2);
        if (args_[1] != QStringLiteral("-"))
            throw UsageError(QStringLiteral("save reads the text from standard input: save ID -"));
        const Note n = lib().note(args_[0]);
        if (n.deletedAt)
            throw StateError(QStringLiteral("note is in the trash"));
        // A locked note is read-only everywhere, as in the editor.
        if (n.locked)
            throw StateError(QStringLiteral("note is locked"));
        const QString text = readStdin();
        printNote(lib().storage.saveBody(n, text));
    }

    void cmdLs()
    {
        need(0, 1);
        const auto folder = lib().folder(args_.value(0));
        const auto id = folder ? std::optional<QString>(folder->id) : std::nullopt;
        const auto children = lib().folders.childrenOf(id);
        const auto notes = lib().notes.listInFolder(id);
        if (o_.json) {
            QJsonArray fs, ns;
            for (const Folder &f : children)
                fs.append(toJson(f));
            for (const Note &n : notes)
                ns.append(toJson(n));
            printJson(QJsonObject{{"folders", fs}, {"notes", ns}});
            return;
        }
        for (const Folder &f : children)
            out_ << f.path << "/\n";
        printNotes(notes);
    }

    void cmdSearch()
    {
        need(1);
        printNotes(lib().notes.listByIds(lib().search.search(args_[0])));
    }

    void cmdMkdir()
    {
        need(1);
        // Creates every missing folder along the path, like "mkdir -p".
        std::optional<Folder> parent;
        std::optional<Folder> last;
        QString path;
        for (const QString &part : args_[0].split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            path = path.isEmpty() ? part : path + QLatin1Char('/') + part;
            last = lib().folders.byPath(path);
            if (!last)
                last = lib().storage.createFolder(part, parent ? std::optional<QString>(parent->id) : std::nullopt);
            parent = last;
        }
        if (!last)
            throw UsageError(QStringLiteral("mkdir needs a folder path"));
        printFolder(*last);
    }

    Folder existingFolder(const QString &path)
    {
        const auto f = lib().folder(path);
        if (!f)
            throw StateError(QStringLiteral("the library directory itself cannot be changed"));
        return *f;
    }

    void cmdMoveFolder()
    {
        need(1, 2);
        const Folder f = existingFolder(args_[0]);
        const auto target = lib().folder(args_.value(1));
        printFolder(lib().storage.moveFolder(f, target ? std::optional<QString>(target->id) : std::nullopt));
    }

    void cmdRenameFolder()
    {
        need(2);
        printFolder(lib().storage.renameFolder(existingFolder(args_[0]), args_[1]));
    }

    void cmdDeleteFolder()
    {
        need(1);
        const int n = lib().storage.deleteFolderToTrash(existingFolder(args_[0]));
        out_ << n << '\n';
    }

    void cmdMove()
    {
        need(2);
        const Note n = lib().note(args_[0]);
        if (n.deletedAt)
            throw StateError(QStringLiteral("note is in the trash"));
        printNote(lib().storage.moveNote(n, lib().folderId(args_[1]), lib().attachments));
    }

    void cmdRestore()
    {
        need(1);
        printNote(lib().storage.restoreFromTrash(lib().note(args_[0])));
    }

    void cmdDestroy()
    {
        need(1);
        const Note n = lib().note(args_[0]);
        if (!n.deletedAt)
            throw StateError(QStringLiteral("only a note in the trash can be destroyed"));
        lib().storage.destroyNote(n);
    }

    // Each file's result is printed as soon as it is known, so a failure in the middle never
    // hides the ids of the notes already made; the command fails when any file did.
    void cmdImport()
    {
        if (args_.isEmpty())
            throw UsageError(QStringLiteral("import needs at least one file"));
        const auto folder = lib().folderId(o_.folder);
        QJsonArray imported;
        int failed = 0;
        for (const QString &file : args_) {
            try {
                const Note n = lib().storage.importMarkdownFile(QFileInfo(file).absoluteFilePath(), folder);
                if (o_.json) {
                    imported.append(toJson(n));
                } else {
                    out_ << n.id << '\t' << n.title << '\n';
                    out_.flush();
                }
            } catch (...) {
                ++failed;
                out_.flush();
                err_ << "cannot import " << file << ": " << currentExceptionText() << '\n';
                err_.flush();
            }
        }
        if (o_.json)
            printJson(imported);
        if (failed > 0)
            throw Error(QStringLiteral("%1 of %2 files were not imported").arg(failed).arg(args_.size()));
    }

    // One line per file or directory the rescan could not read; those keep their rows.
    void cmdRescan()
    {
        need(0);
        const RescanReport r = lib().storage.rescan();
        for (const auto &s : r.skipped) {
            err_ << "skipped " << s.path << ": " << s.reason << '\n';
        }
        err_.flush();
        out_ << r.notesAdded << " added, " << r.notesUpdated << " updated, " << r.notesMoved << " moved, "
             << r.foldersAdded << " folders added, " << r.foldersRemoved << " folders removed";
        if (r.trashRestored > 0)
            out_ << ", " << r.trashRestored << " trashed notes recovered";
        out_ << '\n';
        if (!r.skipped.empty())
            throw Error(QStringLiteral("%1 could not be read and were skipped").arg(r.skipped.size()));
    }

    void cmdReconcile()
    {
        need(0);
        LibraryStorage &storage = lib().storage;
        const int n = lib().search.reconcile(lib().notes, [&](const Note &note) { return storage.readBody(note); });
        // The derived trigram index too, when it is missing or out of date (the application
        // does this in the background).
        if (!lib().search.trigramIndexCurrent())
            lib().search.rebuildTrigramIndex();
        out_ << n << '\n';
    }

    void cmdHistory()
    {
        need(0);
        const auto events = lib().history.page(o_.before);
        if (o_.json) {
            QJsonArray arr;
            for (const HistoryEvent &e : events)
                arr.append(toJson(e));
            printJson(arr);
            return;
        }
        for (const HistoryEvent &e : events)
            out_ << e.ts << '\t' << localTime(e.ts) << '\t' << e.action << '\t' << e.title << '\t' << e.folderPath
                 << '\t' << e.snippet << '\n';
    }

    void cmdDays()
    {
        need(0);
        const auto days = lib().history.daysWithEvents();
        if (o_.json) {
            QJsonArray arr;
            for (int64_t d : days)
                arr.append(qint64(d));
            printJson(arr);
            return;
        }
        for (int64_t d : days)
            out_ << QDateTime::fromMSecsSinceEpoch(d, Qt::LocalTime).toString(QStringLiteral("yyyy-MM-dd")) << '\n';
    }

    // One sync pass against a folder storage. Conflicts go to the newer version, the local one
    // on equal times, and the other version is kept as a conflict copy: no one was asked.
    // Each finished transfer is printed as it happens. A pass that would delete more notes
    // than the limit stops unless --allow-mass-delete is given.
    void cmdSync()
    {
        need(0);
        if (!o_.folder || o_.folder->isEmpty())
            throw UsageError(QStringLiteral("sync needs --folder DIR"));
        LocalFolderStorage folder(*o_.folder);
        if (!folder.isConnected())
            throw CloudFolderMissing(folder.directory());
        Library &l = lib();
        int conflicts = 0;
        SyncManager sync(
            l.db, l.storage,
            [this, &conflicts](QString path, int64_t localMs, int64_t remoteMs, std::optional<QString>,
                               std::optional<QString>) -> QCoro::Task<ConflictDecision> {
                const ConflictChoice choice = localMs < remoteMs ? ConflictChoice::useRemote : ConflictChoice::useLocal;
                ++conflicts;
                out_ << "conflict\t" << path << '\t' << (choice == ConflictChoice::useLocal ? "local" : "folder")
                     << " wins, the other version is kept as a conflict copy\n";
                out_.flush();
                co_return ConflictDecision{choice, false};
            },
            {&folder});
        const bool allow = o_.allowMassDelete;
        sync.setDeletionConfirmer([allow](DeletionPlan) -> QCoro::Task<bool> { co_return allow; });
        int transfers = 0, failed = 0;
        QObject::connect(&sync, &SyncManager::activity, [&](const SyncActivityPtr &r) {
            if (r->status == SyncStatus::running)
                return;
            (r->status == SyncStatus::done ? transfers : failed)++;
            out_ << (r->op == SyncOp::upload ? "upload" : "download") << '\t' << r->path
                 << (r->status == SyncStatus::failed ? "\tFAILED" : "") << '\n';
            out_.flush();
        });
        std::exception_ptr error;
        QCoro::waitFor(runCapturing(sync.syncNow(), error));
        if (error) {
            try {
                std::rethrow_exception(error);
            } catch (const MassDeleteRefused &e) {
                throw Error(e.text() + QStringLiteral("\nRun again with --allow-mass-delete to delete them."));
            }
        }
        out_ << transfers << " transferred, " << conflicts << " conflicts\n";
    }

    static QCoro::Task<void> runCapturing(QCoro::Task<void> task, std::exception_ptr &error)
    {
        try {
            co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
    }

    // Hidden: fills an empty directory with a synthetic library for benchmarks.
    void cmdGenerate()
    {
        need(1);
        bool ok = false;
        const int n = args_[0].toInt(&ok);
        if (!ok || n < 0)
            throw UsageError(QStringLiteral("generate takes a number of notes"));
        const QString root = o_.library.value_or(AppDb::defaultLibraryRoot());
        if (QFileInfo::exists(root + QStringLiteral("/quillon.db")))
            throw StateError(QStringLiteral("\"%1\" already holds a library").arg(root));
        const auto r = bench::LibraryGenerator::generate(root, {.notes = n});
        out_ << r.notes << " notes, " << r.folders << " folders, " << r.bytes << " bytes in " << r.root << '\n';
    }

    const Options &o_;
    QIODevice &in_;
    QTextStream &out_;
    QTextStream &err_;
    QStringList args_;
    std::unique_ptr<Library> lib_;
};

} // namespace

QString QuillonCtl::usage()
{
    return QStringLiteral(
        "usage: quillonctl [--library DIR] [--json] COMMAND [ARGS]\n"
        "\n"
        "  new [--folder PATH] [TEXT|-]   create a note (\"-\": text from standard input)\n"
        "  cat ID                         print a note's text\n"
        "  save ID -                      replace a note's text with standard input\n"
        "  ls [FOLDER]                    folders and notes of a folder (default: the library)\n"
        "  trashed                        notes in the trash\n"
        "  search QUERY                   notes whose title or text contains QUERY\n"
        "  mkdir PATH                     create a folder and any missing parents\n"
        "  mv-folder PATH [TARGET]        move a folder into TARGET (none: the top level)\n"
        "  rename-folder PATH NAME        rename a folder\n"
        "  rm-folder PATH                 move a folder's notes to the trash and delete it\n"
        "  move ID FOLDER                 move a note (\"/\": the library directory)\n"
        "  trash ID | restore ID | destroy ID\n"
        "  import [--folder PATH] FILE... import Markdown files\n"
        "  rescan | repair | reconcile    bring the database and search index in line with the files\n"
        "                                 (reconcile also rebuilds the trigram index when out of date)\n"
        "  history [--before MS]          the 50 newest history events (older than MS)\n"
        "  days                           the days that hold history events\n"
        "  sync --folder DIR [--allow-mass-delete]\n"
        "                                 one two-way sync pass with the folder DIR (a Nextcloud,\n"
        "                                 Syncthing or network-drive folder); conflicts go to\n"
        "                                 the newer version, the local one on equal times, and\n"
        "                                 the other version is kept as a conflict copy. A pass\n"
        "                                 that would delete many notes stops unless\n"
        "                                 --allow-mass-delete is given\n"
        "\n"
        "IDs may be shortened to an unambiguous prefix of at least 4 characters.\n"
        "The default library is %1.\n")
        .arg(AppDb::defaultLibraryRoot());
}

int QuillonCtl::run(const QStringList &args, QIODevice &in, QTextStream &out, QTextStream &err)
{
    if (args.contains(QStringLiteral("-h")) || args.contains(QStringLiteral("--help")) ||
        args.value(0) == QStringLiteral("help")) {
        out << usage();
        return 0;
    }
    try {
        const Options o = parse(args);
        Runner(o, in, out, err).run();
        out.flush();
        return 0;
    } catch (const UsageError &e) {
        out.flush();
        err << e.text() << "\n\n" << usage();
    } catch (...) {
        out.flush();
        err << currentExceptionText() << '\n';
    }
    err.flush();
    return 1;
}

} // namespace quillon
