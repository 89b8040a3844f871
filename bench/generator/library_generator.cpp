/*
 * Builds a synthetic library on disk: a fixed three-level folder tree, Markdown note files spread
 * over it, a small picture file beside some notes and, when withRows is set, matching rows written
 * through the repositories. generate makes the directories first, then, if rows are wanted, opens
 * the database, starts one transaction and upserts every folder before any note. A generator
 * seeded with options.seed picks each note's folder and size, while noteText draws from its own
 * generator per note. Note texts therefore repeat across runs, but file names and row times carry
 * the current clock.
 */
#include "generator/library_generator.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <random>
#include <vector>

#include "data/app_db.h"
#include "data/attachments_repo.h"
#include "data/folders_repo.h"
#include "data/models.h"
#include "data/note_text.h"
#include "data/notes_repo.h"
#include "data/tags_repo.h"

namespace quillon::bench {

namespace {

const char *const kWords[] = {
    "meeting", "project",  "budget",  "garden",   "coffee",  "release", "design",  "review", "travel",
    "recipe",  "kernel",   "window",  "library",  "market",  "summer",  "winter",  "letter", "invoice",
    "планы",   "встреча",  "работа",  "дом",      "книга",   "отпуск",  "заметка", "идея",   "список",
    "river",   "mountain", "station", "question", "answer",  "draft",   "version", "server", "client",
    "note",    "paper",    "friday",  "monday",   "deploy",  "tests",   "backup",  "photo",  "music",
    "bread",   "apple",    "orange",  "ticket",   "contract"};
constexpr int kWordCount = int(sizeof(kWords) / sizeof(kWords[0]));

const char *const kTopNames[] = {"Work", "Home", "Projects", "Archive", "Reading", "Travel", "Ideas", "Заметки"};

} // namespace

QString LibraryGenerator::noteText(uint32_t seed, int index, int bytes)
{
    // Mixing the seed with the index (wrapping uint32 arithmetic) gives each note its own stream,
    // so a text depends only on seed and index, not on how many notes came before.
    std::mt19937 rng(seed * 2654435761u + uint32_t(index));
    auto word = [&] { return QString::fromUtf8(kWords[rng() % kWordCount]); };
    QString t;
    t += QStringLiteral("# ") + word() + QLatin1Char(' ') + word() + QLatin1Char(' ') + QString::number(index) +
         QStringLiteral("\n\n");
    // Indices 7, 1007, 2007 and so on carry the rare word: ten notes in a library of 10,000.
    if (index % 1000 == 7)
        t += rareWord() + QStringLiteral(" sighting logged.\n");
    int line = 0;
    // Sizes are counted in UTF-8 bytes, where Cyrillic letters take two. The loop ends after the
    // line that reaches `bytes`, so a text can exceed it by up to one line.
    qsizetype size = t.toUtf8().size();
    while (size < bytes) {
        ++line;
        QString l;
        // Out of ten draws, 0 gives a heading, 1 and 2 give a task item, and 3 to 9 give a
        // sentence of 6 to 17 words ending in a period.
        const int kind = int(rng() % 10);
        if (kind == 0) {
            l = QStringLiteral("## ") + word() + QLatin1Char('\n');
        } else if (kind <= 2) {
            l = (rng() % 2 ? QStringLiteral("- [x] ") : QStringLiteral("- [ ] ")) + word() + QLatin1Char(' ') +
                word() + QLatin1Char('\n');
        } else {
            const int n = 6 + int(rng() % 12);
            for (int i = 0; i < n; ++i) {
                l += word();
                l += i + 1 < n ? QLatin1Char(' ') : QLatin1Char('.');
            }
            l += QLatin1Char('\n');
        }
        if (line % 7 == 3) {
            static const QString tags[] = {QStringLiteral("#work"), QStringLiteral("#home"), QStringLiteral("#тег")};
            l += tags[rng() % 3] + QStringLiteral(" #project-") + QString::number(rng() % 40) + QLatin1Char('\n');
        }
        size += l.toUtf8().size();
        t += l;
    }
    return t;
}

LibraryGenerator::Result LibraryGenerator::generate(const QString &rootIn, const Options &options)
{
    Result result;
    result.root = QDir(rootIn).absolutePath();
    QDir().mkpath(result.root);

    // Folders: 8 x 4 x 3 over three levels.
    std::vector<Folder> folders;
    const int64_t t0 = QDateTime::currentMSecsSinceEpoch();
    // 8 top folders, 8 × 4 = 32 middle ones and 32 × 3 = 96 leaves make 136. Each path is built
    // from the parent's path, so the disk layout mirrors the rows.
    for (int a = 0; a < 8; ++a) {
        const QString top = QString::fromUtf8(kTopNames[a]);
        folders.push_back(Folder{newId(), std::nullopt, top, top, t0, t0});
        const QString topId = folders.back().id;
        for (int b = 0; b < 4; ++b) {
            const QString mid = QStringLiteral("Sub %1").arg(b + 1);
            const QString midPath = top + QLatin1Char('/') + mid;
            folders.push_back(Folder{newId(), topId, mid, midPath, t0, t0});
            const QString midId = folders.back().id;
            for (int c = 0; c < 3; ++c) {
                const QString leaf = QStringLiteral("leaf_%1").arg(c + 1);
                folders.push_back(Folder{newId(), midId, leaf, midPath + QLatin1Char('/') + leaf, t0, t0});
            }
        }
    }
    for (const Folder &f : folders)
        QDir().mkpath(result.root + QLatin1Char('/') + f.path);
    result.folders = int(folders.size());

    std::unique_ptr<AppDb> db;
    std::unique_ptr<Transaction> tx;
    std::unique_ptr<NotesRepo> notes;
    std::unique_ptr<FoldersRepo> folderRepo;
    std::unique_ptr<TagsRepo> tags;
    std::unique_ptr<AttachmentsRepo> attachments;
    if (options.withRows) {
        db = std::make_unique<AppDb>(result.root);
        Database &c = db->open();
        notes = std::make_unique<NotesRepo>(*db);
        folderRepo = std::make_unique<FoldersRepo>(*db);
        tags = std::make_unique<TagsRepo>(*db);
        attachments = std::make_unique<AttachmentsRepo>(*db);
        tx = std::make_unique<Transaction>(c);
        for (const Folder &f : folders)
            folderRepo->upsert(f);
    }

    std::mt19937 rng(options.seed);
    const QString stamp = notetext::stamp(t0);
    for (int i = 0; i < options.notes; ++i) {
        // A tenth of the notes lie in the library directory itself.
        const int slot = int(rng() % (folders.size() + folders.size() / 9));
        const Folder *folder = slot < int(folders.size()) ? &folders[size_t(slot)] : nullptr;
        const QString dir = folder ? result.root + QLatin1Char('/') + folder->path : result.root;
        // Target sizes run from 500 to 3499 bytes.
        const int bytes = 500 + int(rng() % 3000);
        const QString text = noteText(options.seed, i, bytes);
        const QString line = notetext::firstLine(text);
        // The trailing index keeps names unique when two notes share a first line.
        const QString path = dir + QLatin1Char('/') + notetext::slugForFile(line) + QLatin1Char('_') + stamp +
                             QLatin1Char('_') + QString::number(i) + QStringLiteral(".md");
        const QByteArray utf8 = text.toUtf8();
        QFile f(path);
        // A failed open or short write aborts the whole run.
        if (!f.open(QIODevice::WriteOnly) || f.write(utf8) != utf8.size())
            qFatal("generator: cannot write %s", qPrintable(path));
        f.close();
        result.bytes += utf8.size();
        result.notePaths << path;

        QString attachment;
        // Notes 3, 13, 23 and so on get an attachment.
        if (i % 10 == 3) {
            attachment = QStringLiteral("picture_%1.png").arg(i);
            QFile a(dir + QLatin1Char('/') + attachment);
            if (a.open(QIODevice::WriteOnly))
                a.write(QByteArray("\x89PNG\r\n\x1a\n generated", 19));
            ++result.attachments;
        }
        if (options.withRows) {
            // Times step back one second per note from t0. With 1,000 notes, note 0 is 1,000 s old
            // and the last note 1 s old.
            const int64_t t = t0 - int64_t(options.notes - i) * 1000;
            Note n;
            n.id = newId();
            n.folderId = folder ? std::optional<QString>(folder->id) : std::nullopt;
            n.title = notetext::titleFor(line);
            n.firstLine = line;
            n.filePath = path;
            n.createdAt = n.updatedAt = n.openedAt = t;
            notes->upsert(n);
            tags->writeLinks(n.id, TagsRepo::parseTags(text));
            if (!attachment.isEmpty())
                attachments->create(attachment, n.id, t);
            // The transaction is committed after notes 4999, 9999 and so on, then reopened on the
            // same connection; the commit after the loop covers the remainder.
            if (i % 5000 == 4999) { // keep the write-ahead log small
                tx->commit();
                tx = std::make_unique<Transaction>(db->open());
            }
        }
    }
    // tx is set only when withRows is true.
    if (tx)
        tx->commit();
    result.notes = options.notes;
    return result;
}

} // namespace quillon::bench
