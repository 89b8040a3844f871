/*
 * Implements quillonctl. QuillonCtl::run parses the arguments in two passes into Options, then a
 * Runner dispatches the command by name to a handler that works over a Library opened on first
 * use. Commands that write the library take its lock before their handler runs. sync, cloud and
 * the ZIP export are delegated to modules loaded on demand through moduleEntry, while the PDF
 * export runs the separate quillon-pdf program. Handlers fail by throwing; run prints a
 * UsageError's message together with the usage text, prints any other exception's message alone,
 * and exits with status 1.
 */
#include "cli/quillon_ctl.h"

#include <QCommandLineParser>
#include <QLibrary>
#include <QDateTime>
#include <QFileInfo>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <optional>

#include "cli/cloud_commands.h"
#include "cli/export_commands.h"
#include "data/library_lock.h"
#include "data/library_services.h"
#include "data/note_text.h"
#include "data/note_versions.h"
#include "util/config.h"
#include "util/errors.h"
#include "util/files.h"

namespace quillon {

namespace {

using ctl::UsageError;

// The parsed command line. A command's own options are left unset unless that command declares
// them.
struct Options {
    // Unset means the default library root from AppDb.
    std::optional<QString> library;
    bool json = false;
    bool allowMassDelete = false;
    std::optional<QString> folder;
    // Milliseconds since the epoch, already checked to be a number by parse().
    std::optional<int64_t> before;
    std::optional<QString> format;
    std::optional<QString> output;
    QString command;
    QStringList positional; // the command's arguments
    std::optional<QString> cloud;
    std::optional<QString> token;
    bool noBrowser = false;
};

// One command: its name, the arguments it takes, what it does, and the options it accepts
// beside the global --library and --json.
struct Command {
    QString name;
    QString syntax;
    QString summary;
    // The long names of the options this command accepts. parse() and commandHelp() match these
    // strings by name, so an option missing from this list is unknown to the command.
    QStringList options;
};

// Each option is a function-local static built on first use, so the parsers and the help texts
// share one definition of it.
const QCommandLineOption &folderOption()
{
    static const QCommandLineOption o(QStringLiteral("folder"), QStringLiteral("library-relative folder PATH"),
                                      QStringLiteral("PATH"));
    return o;
}
const QCommandLineOption &beforeOption()
{
    static const QCommandLineOption o(QStringLiteral("before"), QStringLiteral("only events older than MS (ms since the epoch)"),
                                      QStringLiteral("MS"));
    return o;
}
const QCommandLineOption &allowMassDeleteOption()
{
    static const QCommandLineOption o(QStringLiteral("allow-mass-delete"),
                                      QStringLiteral("make deletions even when they pass the mass-delete limit"));
    return o;
}
const QCommandLineOption &cloudOption()
{
    static const QCommandLineOption o(QStringLiteral("cloud"), QStringLiteral("only the cloud NAME (google or yandex)"),
                                      QStringLiteral("NAME"));
    return o;
}
const QCommandLineOption &tokenOption()
{
    static const QCommandLineOption o(QStringLiteral("token"),
                                      QStringLiteral("a Yandex token, the address Yandex redirected to, or - (standard input)"),
                                      QStringLiteral("TOKEN"));
    return o;
}
const QCommandLineOption &noBrowserOption()
{
    static const QCommandLineOption o(QStringLiteral("no-browser"),
                                      QStringLiteral("print the sign-in address instead of opening a browser"));
    return o;
}
const QCommandLineOption &formatOption()
{
    static const QCommandLineOption o(QStringLiteral("format"), QStringLiteral("md, zip or pdf"), QStringLiteral("FORMAT"));
    return o;
}
const QCommandLineOption &outputOption()
{
    static const QCommandLineOption o(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                      QStringLiteral("the file to write"), QStringLiteral("FILE"));
    return o;
}
const QCommandLineOption &libraryOption()
{
    static const QCommandLineOption o(QStringLiteral("library"), QStringLiteral("the library directory DIR"),
                                      QStringLiteral("DIR"));
    return o;
}
const QCommandLineOption &jsonOption()
{
    static const QCommandLineOption o(QStringLiteral("json"), QStringLiteral("print records as JSON"));
    return o;
}
const QCommandLineOption &helpOption()
{
    static const QCommandLineOption o(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                      QStringLiteral("show this help"));
    return o;
}

// The order here is the order of the usage text and of findCommand's search. A summary may contain
// "\n"; usage() indents each following line under the first.
const std::vector<Command> &commands()
{
    static const std::vector<Command> list{
        {"new", "[--folder PATH] [TEXT|-]", "create a note (\"-\": text from standard input)", {"folder"}},
        {"cat", "ID", "print a note's text", {}},
        {"save", "ID -", "replace a note's text with standard input", {}},
        {"ls", "[FOLDER]", "folders and notes of a folder (default: the library)", {}},
        {"trashed", "", "notes in the trash", {}},
        {"search", "QUERY", "notes whose title or text contains QUERY", {}},
        {"mkdir", "PATH", "create a folder and any missing parents", {}},
        {"mv-folder", "PATH [TARGET]", "move a folder into TARGET (none: the top level)", {}},
        {"rename-folder", "PATH NAME", "rename a folder", {}},
        {"rm-folder", "PATH", "move a folder's notes to the trash and delete it", {}},
        {"move", "ID FOLDER", "move a note (\"/\": the library directory)", {}},
        {"trash", "ID", "move a note to the trash", {}},
        {"restore", "ID", "bring a note back from the trash", {}},
        {"destroy", "ID", "delete a note in the trash for good", {}},
        {"import", "[--folder PATH] FILE...", "import Markdown files", {"folder"}},
        {"rescan", "", "bring the database in line with the files", {}},
        {"repair", "", "fix stored paths of notes and folders moved outside the application", {}},
        {"reconcile", "", "bring the search index in line with the notes and rebuild the trigram\nindex when it is out of date", {}},
        {"history", "[--before MS]", "the 50 newest history events (older than MS)", {"before"}},
        {"days", "", "the days that hold history events", {}},
        {"versions", "ID", "the note's stored versions, newest first: time stamp (ms), action,\nsize in bytes", {}},
        {"show-version", "ID TS", "the note's text as stored at TS", {}},
        {"restore-version", "ID TS", "make that text the note's current one (kept as a new version)", {}},
        {"sync", "[--cloud google|yandex | --folder DIR] [--allow-mass-delete]",
         "one two-way sync pass with every connected cloud (--cloud: only that one), or with\n"
         "the folder DIR (a Nextcloud, Syncthing or network-drive folder); conflicts go to the\n"
         "newer version, the local one on equal times, and the other version is kept as a\n"
         "conflict copy. A pass that would delete many notes stops unless --allow-mass-delete\n"
         "is given",
         {"folder", "cloud", "allow-mass-delete"}},
        {"cloud", "status | connect google [--no-browser] | connect yandex --token TOKEN|URL|- | disconnect google|yandex",
         "status: a line per cloud (id, connected or not, root folder); connect google: sign in\n"
         "with the browser (--no-browser: print the address); connect yandex: a Yandex token,\n"
         "the address Yandex redirected to, or - to read it from standard input; disconnect:\n"
         "forget a cloud's sign-in",
         {"token", "no-browser"}},
        {"export", "ID --format md|zip|pdf -o FILE",
         "the note as Markdown, as a ZIP with its attachments, or as PDF (diagrams drawn\n"
         "offscreen); exit status 0 only when the file was written",
         {"format", "output"}},
    };
    return list;
}

// A linear search over the table; it returns nullptr for an unknown name.
const Command *findCommand(const QString &name)
{
    for (const Command &c : commands())
        if (c.name == name)
            return &c;
    return nullptr;
}

// Lists --library and --json first, then the command's own options in the fixed order of the
// checks below, whatever order c.options has.
QString commandHelp(const Command &c)
{
    QString text = QStringLiteral("usage: quillonctl [--library DIR] [--json] %1 %2\n\n%3\n")
                       .arg(c.name, c.syntax, c.summary);
    text += QStringLiteral("\noptions:\n");
    QList<QCommandLineOption> shown{libraryOption(), jsonOption()};
    if (c.options.contains(QStringLiteral("folder")))
        shown << folderOption();
    if (c.options.contains(QStringLiteral("before")))
        shown << beforeOption();
    if (c.options.contains(QStringLiteral("allow-mass-delete")))
        shown << allowMassDeleteOption();
    if (c.options.contains(QStringLiteral("cloud")))
        shown << cloudOption();
    if (c.options.contains(QStringLiteral("token")))
        shown << tokenOption();
    if (c.options.contains(QStringLiteral("no-browser")))
        shown << noBrowserOption();
    if (c.options.contains(QStringLiteral("format")))
        shown << formatOption();
    if (c.options.contains(QStringLiteral("output")))
        shown << outputOption();
    for (const QCommandLineOption &o : shown) {
        // names().constLast() picks the long name. For {"o", "output"} this gives "--output FILE".
        const QString name = QStringLiteral("--") + o.names().constLast() +
                             (o.valueName().isEmpty() ? QString() : QLatin1Char(' ') + o.valueName());
        // leftJustified(16) pads without truncating, so a longer name pushes its description to
        // the right instead of being cut.
        text += QStringLiteral("  %1%2\n").arg(name.leftJustified(16), o.description());
    }
    text += QStringLiteral("  --help          show this help\n  --              the arguments after it are never options\n");
    return text;
}

// Global options come before the command; the command's own options (and the global ones
// again) may follow it. "--" ends the options: what follows is an argument even when it
// starts with "-". A lone "-" is an argument (standard input).
// Answers nullopt when help was asked for; `help` is then the text to print.
std::optional<Options> parse(const QStringList &args, QString &help)
{
    // The first pass knows only the global options and treats everything from the first positional
    // argument on as positional. The command and its own options therefore come back untouched in
    // rest.
    QCommandLineParser global;
    // Single-dash words parse as long options, so "-help" equals "--help" and "-o" names the "o"
    // option.
    global.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    global.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    global.addOptions({libraryOption(), jsonOption(), helpOption()});
    // "quillonctl" is prepended because QCommandLineParser skips the first element as the program
    // name.
    if (!global.parse(QStringList{QStringLiteral("quillonctl")} + args))
        throw UsageError(global.errorText());
    const QStringList rest = global.positionalArguments();
    if (global.isSet(helpOption()) || rest.value(0) == QStringLiteral("help")) {
        // "help ls" and "--help ls" both give the help for ls. "help" or "--help" alone finds no
        // command at that index and falls back to the general usage.
        const Command *c = findCommand(rest.value(rest.value(0) == QStringLiteral("help") ? 1 : 0));
        help = c ? commandHelp(*c) : QuillonCtl::usage();
        return std::nullopt;
    }
    if (rest.isEmpty())
        throw UsageError(QStringLiteral("no command given"));
    const Command *command = findCommand(rest.front());
    if (!command)
        throw UsageError(QStringLiteral("unknown command ") + rest.front());

    // The second pass parses rest again, command name included, with the global options plus
    // exactly those the command declares. parse() rejects any other option as unknown.
    QCommandLineParser own;
    own.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    own.addOptions({libraryOption(), jsonOption(), helpOption()});
    if (command->options.contains(QStringLiteral("folder")))
        own.addOption(folderOption());
    if (command->options.contains(QStringLiteral("before")))
        own.addOption(beforeOption());
    if (command->options.contains(QStringLiteral("allow-mass-delete")))
        own.addOption(allowMassDeleteOption());
    if (command->options.contains(QStringLiteral("cloud")))
        own.addOption(cloudOption());
    if (command->options.contains(QStringLiteral("token")))
        own.addOption(tokenOption());
    if (command->options.contains(QStringLiteral("no-browser")))
        own.addOption(noBrowserOption());
    if (command->options.contains(QStringLiteral("format")))
        own.addOption(formatOption());
    if (command->options.contains(QStringLiteral("output")))
        own.addOption(outputOption());
    if (!own.parse(QStringList{QStringLiteral("quillonctl")} + rest))
        throw UsageError(own.errorText());
    if (own.isSet(helpOption())) {
        help = commandHelp(*command);
        return std::nullopt;
    }

    Options o;
    o.command = command->name;
    // mid(1) drops the command name, leaving only its arguments.
    o.positional = own.positionalArguments().mid(1);
    // A --library given after the command wins over one given before it.
    if (own.isSet(libraryOption()))
        o.library = own.value(libraryOption());
    else if (global.isSet(libraryOption()))
        o.library = global.value(libraryOption());
    o.json = global.isSet(jsonOption()) || own.isSet(jsonOption());
    // Checking command->options first keeps isSet from being asked about an option this parser
    // never registered.
    if (command->options.contains(QStringLiteral("folder")) && own.isSet(folderOption()))
        o.folder = own.value(folderOption());
    if (command->options.contains(QStringLiteral("before")) && own.isSet(beforeOption())) {
        bool ok = false;
        // toLongLong rejects non-numbers, so "--before abc" is a usage error; any signed 64-bit
        // value is accepted.
        o.before = own.value(beforeOption()).toLongLong(&ok);
        if (!ok)
            throw UsageError(QStringLiteral("--before takes a time in ms since the epoch"));
    }
    if (command->options.contains(QStringLiteral("format")) && own.isSet(formatOption()))
        o.format = own.value(formatOption());
    if (command->options.contains(QStringLiteral("output")) && own.isSet(outputOption()))
        o.output = own.value(outputOption());
    o.allowMassDelete = command->options.contains(QStringLiteral("allow-mass-delete")) && own.isSet(allowMassDeleteOption());
    if (command->options.contains(QStringLiteral("cloud")) && own.isSet(cloudOption()))
        o.cloud = own.value(cloudOption());
    if (command->options.contains(QStringLiteral("token")) && own.isSet(tokenOption()))
        o.token = own.value(tokenOption());
    o.noBrowser = command->options.contains(QStringLiteral("no-browser")) && own.isSet(noBrowserOption());
    return o;
}

// An absent value becomes JSON null instead of being left out, so every record has the same keys.
QJsonValue opt(const std::optional<QString> &s) { return s ? QJsonValue(*s) : QJsonValue(); }
QJsonValue opt(const std::optional<int64_t> &v) { return v ? QJsonValue(qint64(*v)) : QJsonValue(); }

// Times go out as integer milliseconds; folderId and deletedAt are null when unset.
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

// Used for the human-readable column of history lines, in the machine's local time zone.
QString localTime(int64_t ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The entry point `symbol` of `file`, a module beside the core library, loaded on first use.
// The module stays loaded for the rest of the process: what it creates may outlive the call
// (queued deletes, Qt's type registry). `what` names the command that needs it.
QFunctionPointer moduleEntry(const char *file, const char *symbol, const QString &what)
{
    // Keyed by file name, so each module gets one QLibrary that is reused by every later call.
    static std::map<std::string, std::unique_ptr<QLibrary>> loaded;
    std::unique_ptr<QLibrary> &module = loaded[file];
    if (!module)
        module = std::make_unique<QLibrary>(config::libraryDirectory() + QLatin1Char('/') + QLatin1String(file));
    // resolve() loads the module when needed. On failure errorString() carries the loader's reason
    // into the message, and the entry stays in the map, so a later call tries the same QLibrary
    // again.
    if (QFunctionPointer entry = module->resolve(symbol))
        return entry;
    throw Error(QStringLiteral("%1 needs %2, which cannot be loaded: %3")
                    .arg(what, module->fileName(), module->errorString()));
}

// Everything a command works with, over one library: the shared wiring of the data layer,
// plus the lookups by id prefix and folder path that command lines use.
struct Library : LibraryServices {
    explicit Library(const QString &root, std::optional<int> pageCacheLimit = std::nullopt) : LibraryServices(root)
    {
        // The cache limit is set before open(), so it applies to the connection opened here;
        // nullopt passes no limit of its own.
        db.setPageCacheLimit(pageCacheLimit);
        db.open();
    }

    // A full id, or an unambiguous prefix of at least 4 characters.
    Note note(const QString &id)
    {
        // An exact id is tried first, as given.
        if (auto n = notes.byId(id))
            return *n;
        if (id.size() >= 4) {
            // substr(id, 1, len) compares the first len characters, and LIMIT 2 is enough to tell
            // one match from several. For example, prefix "ab12" with ids "ab12cd…" and "ab12ef…"
            // returns two rows and is ambiguous.
            Statement st(db.open(), QStringLiteral("SELECT id FROM notes WHERE substr(id, 1, ?) = ? LIMIT 2"));
            // The prefix is lowercased before comparison; the exact lookup above uses the id
            // unchanged.
            st.bindAll(int64_t(id.size()), id.toLower());
            QStringList found;
            while (st.step())
                found << st.text(0);
            if (found.size() == 1)
                return *notes.byId(found.front());
            if (found.size() > 1)
                throw Error(QStringLiteral("note id %1 is ambiguous").arg(id));
        }
        // Reached for an unknown id, and for any id under 4 characters that is not an exact match.
        throw Error(QStringLiteral("no note with id %1").arg(id));
    }

    // A folder by library-relative path; "" or "/" is the library directory (none).
    std::optional<Folder> folder(const QString &pathIn)
    {
        QString path = pathIn;
        // Slashes are trimmed at both ends, so "/work/" and "work" name the same folder. "", "/"
        // and "//" give nullopt, meaning the library directory.
        while (path.endsWith(QLatin1Char('/')))
            path.chop(1);
        while (path.startsWith(QLatin1Char('/')))
            path.remove(0, 1);
        if (path.isEmpty())
            return std::nullopt;
        if (auto f = folders.byPath(path))
            return f;
        // An unknown path throws rather than returning nullopt, so nullopt always means the
        // library directory.
        throw Error(QStringLiteral("no folder \"%1\"").arg(path));
    }
    std::optional<QString> folderId(const std::optional<QString> &path)
    {
        // No path given and a path naming the library directory both give nullopt, that is, no
        // folder.
        if (!path)
            return std::nullopt;
        const auto f = folder(*path);
        return f ? std::optional<QString>(f->id) : std::nullopt;
    }
};

// Runs one parsed command. It holds references to the options and streams for its lifetime, plus
// the library once opened.
class Runner {
public:
    Runner(const Options &o, QIODevice &in, QTextStream &out, QTextStream &err)
        : o_(o), in_(in), out_(out), err_(err)
    {
    }

    void run()
    {
        const QString cmd = o_.command;
        // The handlers read their arguments from args_, and each checks the count itself with
        // need().
        args_ = o_.positional;
        // The table is built on each call. Every lambda captures the runner by reference and calls
        // the matching handler.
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
            {"versions", [&] { cmdVersions(); }},
            {"show-version", [&] { need(2); out_ << versionText(); }},
            {"restore-version", [&] { cmdRestoreVersion(); }},
            {"days", [&] { cmdDays(); }},
            {"sync", [&] { runCloudCommand(); }},
            {"cloud", [&] { runCloudCommand(); }},
            {"export", [&] { cmdExport(); }},
        };
        const auto it = commands.find(cmd);
        // The assertion is active only in debug builds; this table and commands() must list the
        // same names.
        Q_ASSERT(it != commands.end()); // parse() accepts only known commands
        // Every command that writes the library holds its lock while it runs, so it never
        // lands in the middle of a sync pass of the application or of another run.
        static const QStringList writers{"new",     "save",    "mkdir",   "mv-folder", "rename-folder",
                                         "rm-folder", "move",  "trash",   "restore",   "destroy",
                                         "import",  "rescan",  "repair",  "reconcile", "restore-version"};
        // The lock is taken before the handler runs and released when lock is destroyed at the end
        // of run(), whether the handler returns or throws. Taking it calls lib(), so for these
        // commands the library is opened, or its absence reported, before the handler checks its
        // arguments.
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
            // Relative paths are made absolute against the current directory.
            const QString root = QFileInfo(o_.library.value_or(AppDb::defaultLibraryRoot())).absoluteFilePath();
            // For new, import, mkdir and sync a missing directory is passed on to Library; every
            // other command fails here instead.
            if (!QFileInfo(root).isDir() && !creating.contains(o_.command))
                throw Error(QStringLiteral("no library at %1").arg(root));
            // A search reads each page of the databases about once and then the process ends.
            static const QStringList readingOnce{QStringLiteral("search")};
            // Only search gets Database::kReadOncePageCache; every other command uses the default
            // cache.
            lib_ = std::make_unique<Library>(root, readingOnce.contains(o_.command)
                                                       ? std::optional<int>(Database::kReadOncePageCache)
                                                       : std::nullopt);
        }
        return *lib_;
    }

    // n alone means exactly n arguments; n and max give a range, as in needArgs.
    void need(int n, int max = -1) { ctl::needArgs(o_.command, args_, n, max); }

    QString readStdin()
    {
        // The source name is passed along so decoding errors can say where the bad bytes came
        // from.
        return notetext::decodeUtf8(in_.readAll(), QStringLiteral("standard input"));
    }

    void printJson(const QJsonValue &v)
    {
        // QJsonDocument holds only an array or an object, so the value is unwrapped to whichever
        // it is.
        const QJsonDocument doc = v.isArray() ? QJsonDocument(v.toArray()) : QJsonDocument(v.toObject());
        out_ << doc.toJson(QJsonDocument::Indented);
    }
    // Plain output is the id alone, so a script can capture it directly.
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
        // new takes zero or one argument; with none, the note is created with empty text.
        need(0, 1);
        QString text;
        if (!args_.isEmpty())
            text = args_[0] == QStringLiteral("-") ? readStdin() : args_[0];
        // The folder is resolved before the note is created, so an unknown --folder fails without
        // making anything.
        const auto folder = lib().folderId(o_.folder);
        printNote(lib().storage.createNote(folder, text));
    }

    void cmdSave()
    {
        need(2);
        // The "-" is required, so "save ID" alone cannot silently wait on standard input.
        if (args_[1] != QStringLiteral("-"))
            throw UsageError(QStringLiteral("save reads the text from standard input: save ID -"));
        const Note n = lib().note(args_[0]);
        if (n.deletedAt)
            throw StateError(QStringLiteral("note is in the trash"));
        // A locked note is read-only everywhere, as in the editor.
        if (n.locked)
            throw StateError(QStringLiteral("note is locked"));
        // Standard input is read only after the note passed every check.
        const QString text = readStdin();
        printNote(lib().storage.saveBody(n, text));
    }

    void cmdLs()
    {
        need(0, 1);
        // With no argument value(0) is "", which folder() maps to the library directory.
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
        // Folders come first with a trailing "/", then the notes as "id TAB title".
        for (const Folder &f : children)
            out_ << f.path << "/\n";
        printNotes(notes);
    }

    void cmdSearch()
    {
        need(1);
        // Search yields ids, which are then loaded as notes for printing.
        printNotes(lib().notes.listByIds(lib().search.search(args_[0])));
    }

    void cmdMkdir()
    {
        need(1);
        // Creates every missing folder along the path, like "mkdir -p".
        std::optional<Folder> parent;
        std::optional<Folder> last;
        QString path;
        // SkipEmptyParts drops doubled, leading and trailing slashes, so "a//b/" visits "a" and
        // then "a/b". Each level is looked up by its full path and created under the previous
        // level only when it is missing.
        for (const QString &part : args_[0].split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            path = path.isEmpty() ? part : path + QLatin1Char('/') + part;
            last = lib().folders.byPath(path);
            if (!last)
                last = lib().storage.createFolder(part, parent ? std::optional<QString>(parent->id) : std::nullopt);
            parent = last;
        }
        // An empty path, or one made only of slashes, has no parts, so last stays unset.
        if (!last)
            throw UsageError(QStringLiteral("mkdir needs a folder path"));
        printFolder(*last);
    }

    Folder existingFolder(const QString &path)
    {
        // A path naming the library directory gives nullopt, which cannot be renamed, moved or
        // deleted.
        const auto f = lib().folder(path);
        if (!f)
            throw StateError(QStringLiteral("the library directory itself cannot be changed"));
        return *f;
    }

    void cmdMoveFolder()
    {
        need(1, 2);
        const Folder f = existingFolder(args_[0]);
        // With no TARGET, value(1) is "", which gives nullopt: the top level.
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
        // Prints the count returned by the storage.
        const int n = lib().storage.deleteFolderToTrash(existingFolder(args_[0]));
        out_ << n << '\n';
    }

    void cmdMove()
    {
        need(2);
        const Note n = lib().note(args_[0]);
        if (n.deletedAt)
            throw StateError(QStringLiteral("note is in the trash"));
        // The target is resolved through folderId, so "/" gives nullopt: the library directory.
        // The attachments repository is passed along with the note.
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
        // Destroying needs deletedAt to be set, so a note must be trashed first.
        if (!n.deletedAt)
            throw StateError(QStringLiteral("only a note in the trash can be destroyed"));
        lib().storage.destroyNote(n);
    }

    // Each file's result is printed as soon as it is known, so a failure in the middle never
    // hides the ids of the notes already made; the command fails when any file did.
    void cmdImport()
    {
        // import does not call need(), so any number of files from one upward is accepted.
        if (args_.isEmpty())
            throw UsageError(QStringLiteral("import needs at least one file"));
        // The folder is resolved once, before the loop, so a bad --folder fails before any file is
        // imported.
        const auto folder = lib().folderId(o_.folder);
        QJsonArray imported;
        int failed = 0;
        for (const QString &file : args_) {
            try {
                const Note n = lib().storage.importMarkdownFile(QFileInfo(file).absoluteFilePath(), folder);
                // JSON results are collected and printed once after the loop, including the notes
                // made before a failure; plain lines are flushed one at a time.
                if (o_.json) {
                    imported.append(toJson(n));
                } else {
                    out_ << n.id << '\t' << n.title << '\n';
                    out_.flush();
                }
            } catch (...) {
                ++failed;
                // Standard output is flushed before standard error is written, so the lines keep
                // their order when both streams go to the same terminal.
                out_.flush();
                err_ << "cannot import " << file << ": " << currentExceptionText() << '\n';
                err_.flush();
            }
        }
        if (o_.json)
            printJson(imported);
        // For example, "1 of 3 files were not imported" gives exit status 1 even though two notes
        // were made.
        if (failed > 0)
            throw Error(QStringLiteral("%1 of %2 files were not imported").arg(failed).arg(args_.size()));
    }

    // One line per file or directory the rescan could not read; those keep their rows.
    void cmdRescan()
    {
        need(0);
        const RescanReport r = lib().storage.rescan();
        // Skipped entries go to standard error, so standard output holds only the summary line.
        for (const auto &s : r.skipped) {
            err_ << "skipped " << s.path << ": " << s.reason << '\n';
        }
        err_.flush();
        out_ << r.notesAdded << " added, " << r.notesUpdated << " updated, " << r.notesMoved << " moved, "
             << r.foldersAdded << " folders added, " << r.foldersRemoved << " folders removed";
        // The recovered count appears only when it is nonzero.
        if (r.trashRestored > 0)
            out_ << ", " << r.trashRestored << " trashed notes recovered";
        out_ << '\n';
        // The summary is printed before this check, so a partial rescan still reports what it did
        // before exiting with status 1.
        if (!r.skipped.empty())
            throw Error(QStringLiteral("%1 could not be read and were skipped").arg(r.skipped.size()));
    }

    void cmdReconcile()
    {
        need(0);
        LibraryStorage &storage = lib().storage;
        // The storage's body reader is passed to the search index, and the count it returns is
        // printed afterwards.
        const int n = lib().search.reconcile(lib().notes, [&](const Note &note) { return storage.readBody(note); });
        // The derived trigram index too, when it is missing or out of date (the application
        // does this in the background).
        if (!lib().search.trigramIndexCurrent())
            lib().search.rebuildTrigramIndex();
        out_ << n << '\n';
    }

    // Every version of the note, newest first: its time stamp in ms, action and size in bytes.
    void cmdVersions()
    {
        need(1);
        const Note note = lib().note(args_[0]);
        const auto versions = lib().history.versions(note.id, std::nullopt, 0);
        if (o_.json) {
            QJsonArray arr;
            for (const NoteVersion &v : versions)
                arr.append(QJsonObject{{"ts", qint64(v.ts)}, {"action", v.action}, {"size", qint64(v.size)}});
            printJson(arr);
            return;
        }
        for (const NoteVersion &v : versions)
            out_ << v.ts << '\t' << v.action << '\t' << v.size << '\n';
    }

    int64_t versionTime()
    {
        bool ok = false;
        // Every caller has already required two arguments, so args_[1] exists here.
        const int64_t ts = args_[1].toLongLong(&ok);
        if (!ok)
            throw UsageError(QStringLiteral("TS is a version's time stamp in ms, as \"versions\" prints it"));
        return ts;
    }

    QString versionText()
    {
        const Note note = lib().note(args_[0]);
        const int64_t ts = versionTime();
        // The snapshot is looked up at exactly this time stamp, as "versions" prints it.
        const auto text = lib().history.snapshot(note.id, ts);
        if (!text)
            throw Error(QStringLiteral("note %1 has no version at %2").arg(note.id).arg(ts));
        return *text;
    }

    void cmdRestoreVersion()
    {
        need(2);
        const Note note = lib().note(args_[0]);
        // versionTime() runs after the note lookup, so an unknown id is reported before a
        // malformed time stamp.
        printNote(restoreNoteVersion(lib().notes, lib().history, lib().storage, note.id, versionTime()));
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

    // export ID --format md|zip|pdf -o FILE: the same files the editor's share menu makes.
    // Markdown and ZIP are written here; the PDF needs the interface's renderers (fonts,
    // pictures, diagrams), so quillon-pdf beside this program writes it.
    void cmdExport()
    {
        // The format is checked, then the output path, then the note, so usage errors are reported
        // before the library is searched.
        need(1);
        const QString format = o_.format.value_or(QString());
        if (format != QLatin1String("md") && format != QLatin1String("zip") && format != QLatin1String("pdf"))
            throw UsageError(QStringLiteral("export needs --format md|zip|pdf"));
        if (!o_.output || o_.output->isEmpty())
            throw UsageError(QStringLiteral("export needs -o FILE"));
        const Note note = lib().note(args_[0]);
        // The path is made absolute and printed as such on success; the PDF tool also receives
        // this absolute form.
        const QString out = QFileInfo(*o_.output).absoluteFilePath();
        if (format == QLatin1String("pdf")) {
            exportPdf(note, out);
        } else {
            const QString text = lib().storage.readBody(note);
            // The Markdown file holds the note's stored text, UTF-8 encoded, written atomically.
            if (format == QLatin1String("md"))
                files::writeAtomic(out, text.toUtf8());
            else
                writeZip({note, text, lib().attachments.forNote(note.id), out});
        }
        out_ << out << '\n';
    }

    // `sync` and `cloud` run in the cloud module, opened only now: the network and keychain
    // libraries it brings cost every other command a third of its start-up.
    void runCloudCommand()
    {
        // The cast gives the resolved symbol the RunCloudCommand signature, which the module's
        // exported function must match.
        const auto entry = reinterpret_cast<ctl::RunCloudCommand>(
            moduleEntry(ctl::kCloudModuleFile, ctl::kRunCloudCommandSymbol, o_.command));
        ctl::CloudRequest r;
        r.command = o_.command;
        r.args = args_;
        r.folder = o_.folder;
        r.cloud = o_.cloud;
        r.token = o_.token;
        r.allowMassDelete = o_.allowMassDelete;
        r.noBrowser = o_.noBrowser;
        // The library is opened only if the module asks for it, through the same lib() the other
        // commands use. The runner stays alive for the whole entry(r) call.
        r.library = [this]() -> LibraryServices & { return lib(); };
        r.readStdin = [this] { return readStdin(); };
        r.out = &out_;
        entry(r);
    }

    // The ZIP is written by the export module, opened only now (see export_commands.h).
    void writeZip(const ctl::ZipExport &request)
    {
        const auto entry = reinterpret_cast<ctl::WriteZipExport>(
            moduleEntry(ctl::kExportModuleFile, ctl::kWriteZipExportSymbol, QStringLiteral("export --format zip")));
        // The call blocks until the module has written the file or thrown.
        entry(request);
    }

    void exportPdf(const Note &note, const QString &out)
    {
        // quillon-pdf is expected beside this executable, not on PATH.
        const QString tool = QCoreApplication::applicationDirPath() + QStringLiteral("/quillon-pdf");
        if (!QFileInfo(tool).isExecutable())
            throw Error(QStringLiteral("PDF export needs %1, which is not installed").arg(tool));
        QProcess p;
        p.setProgram(tool);
        // The note's full id is passed, not the prefix the user typed, so the tool does an exact
        // lookup.
        p.setArguments({QStringLiteral("--library"), *lib().db.libraryRoot(), note.id, QStringLiteral("-o"), out});
        // The child's standard error goes straight to ours, so its failure reason reaches the
        // user.
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start();
        // Diagrams may wait for the web renderer (8 s each at most): no overall limit here.
        if (!p.waitForStarted() || !p.waitForFinished(-1))
            throw Error(QStringLiteral("Cannot run %1: %2").arg(tool, p.errorString()));
        // A crash and a nonzero exit code get separate messages.
        if (p.exitStatus() != QProcess::NormalExit)
            throw Error(QStringLiteral("%1 crashed; %2 was not written").arg(tool, out));
        if (p.exitCode() != 0)
            throw Error(QStringLiteral("%1 was not written").arg(out));
    }


    const Options &o_;
    QIODevice &in_;
    QTextStream &out_;
    QTextStream &err_;
    QStringList args_;
    // Null until the first lib() call.
    std::unique_ptr<Library> lib_;
};

} // namespace

QString QuillonCtl::usage()
{
    QString text = QStringLiteral("usage: quillonctl [--library DIR] [--json] COMMAND [ARGS]\n\n");
    for (const Command &c : commands()) {
        // trimmed() drops the trailing space left by commands with empty syntax, such as
        // "trashed".
        const QString head = (c.name + QLatin1Char(' ') + c.syntax).trimmed();
        const QStringList lines = c.summary.split(QLatin1Char('\n'));
        // A long synopsis gets a line of its own, the summary starting below it.
        if (head.size() > 30)
            text += QStringLiteral("  %1\n").arg(head) + QString(33, QLatin1Char(' ')) + lines.front() + QLatin1Char('\n');
        else
            text += QStringLiteral("  %1 %2\n").arg(head.leftJustified(30), lines.front());
        for (const QString &more : lines.mid(1))
            text += QString(33, QLatin1Char(' ')) + more + QLatin1Char('\n');
    }
    text += QStringLiteral("\n"
                           "\"quillonctl COMMAND --help\" describes one command; \"quillonctl --version\" prints the version.\n"
                           "IDs may be shortened to an unambiguous prefix of at least 4 characters.\n"
                           "The default library is %1.\n")
                .arg(AppDb::defaultLibraryRoot());
    return text;
}

int QuillonCtl::run(const QStringList &args, QIODevice &in, QTextStream &out, QTextStream &err)
{
    try {
        // --version is recognised only when it is the sole argument.
        if (args == QStringList{QStringLiteral("--version")}) {
            out << "quillonctl " << config::appVersion() << " (build " << config::buildNumber() << ", revision "
                << config::buildRevision() << ")\n";
            out.flush();
            return 0;
        }
        QString help;
        const std::optional<Options> o = parse(args, help);
        if (!o) {
            // Help goes to standard output with exit status 0.
            out << help;
            out.flush();
            return 0;
        }
        Runner(*o, in, out, err).run();
        out.flush();
        return 0;
    } catch (const UsageError &e) {
        // Standard output is flushed before standard error is written, so partial results appear
        // before the error message.
        out.flush();
        err << e.text() << "\n\n" << usage();
    } catch (...) {
        out.flush();
        err << currentExceptionText() << '\n';
    }
    err.flush();
    // Reached from both catch blocks: any error ends with exit status 1.
    return 1;
}

} // namespace quillon
