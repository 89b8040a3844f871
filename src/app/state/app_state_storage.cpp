// The operations of AppState on the library's files beside the notes: the storage figures,
// the media cache, attachment fetches and uploads, the history merge with the cloud, and the
// folder on this computer as a sync target. File and SQLite work runs on the library worker;
// the clouds are asked from this thread, where they live.
#include "state/app_state.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

#include "data/attachments_repo.h"
#include "data/history_service.h"
#include "data/library_worker.h"
#include "data/media_cleaner.h"
#include "state/preferences.h"
#include "sync/local_folder_storage.h"
#include "util/errors.h"
#include "util/files.h"
#include "util/log.h"

namespace quillon {

namespace {

// Counts the regular files below root and their bytes. Links are neither followed nor counted;
// a file whose size cannot be read still counts. A directory that cannot be listed fails.
// Files come and go while the walk runs (SQLite's journal and WAL files beside the databases,
// a note being saved through a temporary file): one that is gone by the time it is looked at is
// simply not counted, and a folder that went away under the walk starts the count again.
std::pair<int64_t, int64_t> countFiles(const QString &root)
{
    namespace fs = std::filesystem;
    const fs::path top(QFile::encodeName(root).toStdString());
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(top, ec)))
        return {0, 0};
    const auto gone = [](const std::error_code &e) { return e == std::errc::no_such_file_or_directory; };
    constexpr int kAttempts = 5;
    for (int attempt = 1;; ++attempt) {
        ec.clear();
        int64_t count = 0;
        int64_t total = 0;
        fs::recursive_directory_iterator it(top, fs::directory_options::none, ec);
        const fs::recursive_directory_iterator end;
        while (!ec && it != end) {
            const fs::file_status status = it->symlink_status(ec);
            if (gone(ec)) {
                ec.clear();
                it.disable_recursion_pending();
            } else if (ec) {
                break;
            } else if (fs::is_regular_file(status)) {
                ++count;
                std::error_code sizeError;
                const auto size = it->file_size(sizeError);
                if (!sizeError)
                    total += int64_t(size);
            }
            it.increment(ec);
        }
        if (!ec)
            return {count, total};
        if (!gone(ec) || attempt == kAttempts)
            throw Error(QStringLiteral("Cannot count the library's files: %1").arg(QString::fromStdString(ec.message())));
    }
}

// The path of a chosen folder as the engine compares it: canonical when it exists.
QString canonicalOrClean(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : canonical;
}

bool isSameOrUnder(const QString &path, const QString &dir)
{
    return path == dir || path.startsWith(dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/'));
}

} // namespace

QCoro::Task<std::pair<int64_t, int64_t>> AppState::libraryStats()
{
    const QString root = libraryRoot();
    auto job = worker().run([root](LibraryServices &) { return countFiles(root); });
    co_return co_await std::move(job);
}

QCoro::Task<int64_t> AppState::clearMediaCache()
{
    MediaCleaner cleaner(worker(), [this] { return clouds(); });
    auto clearing = cleaner.clearCache();
    const int64_t freed = co_await std::move(clearing);
    notifyListeners();
    co_return freed;
}

QCoro::Task<int> AppState::evictOldMedia()
{
    try {
        auto running = mediaCleaner_->run(mediaThresholdDays_);
        co_return co_await std::move(running);
    } catch (...) {
        qCWarning(log::bootstrap, "media eviction: %s", qUtf8Printable(currentExceptionText()));
    }
    co_return 0;
}

QCoro::Task<int> AppState::ensureAttachmentsLocal(Note note)
{
    struct Row {
        QString id;
        MediaFile file;
        bool present = false;
    };
    // The note's live rows, each with its file and whether it is here.
    auto listing = worker().run([note](LibraryServices &s) {
        std::vector<Row> rows;
        const QString root = s.db.libraryRoot().value_or(QString());
        for (const Attachment &a : s.attachments.forNote(note.id)) {
            if (a.deletedAt)
                continue;
            Row r{a.id, MediaCleaner::fileFor(root, note.filePath, a.fileName), false};
            r.present = r.file.path.isEmpty() || QFileInfo::exists(r.file.path);
            rows.push_back(std::move(r));
        }
        return rows;
    });
    const std::vector<Row> rows = co_await std::move(listing);

    struct Fetched {
        QString path;
        QByteArray bytes;
    };
    std::vector<Fetched> fetched;
    for (const Row &r : rows) {
        if (r.present)
            continue;
        for (CloudStorage *cloud : clouds()) {
            if (!cloud->isConnected())
                continue;
            try {
                auto reading = cloud->readFile(r.file.cloudPath);
                QByteArray bytes = co_await std::move(reading);
                fetched.push_back(Fetched{r.file.path, std::move(bytes)});
                break;
            } catch (...) {
                // The next cloud may have it.
            }
        }
    }

    // Writes what came, then marks every live row as used now.
    QStringList ids;
    for (const Row &r : rows)
        ids << r.id;
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    auto storing = worker().run([fetched = std::move(fetched), ids, now](LibraryServices &s) {
        int written = 0;
        for (const Fetched &f : fetched) {
            try {
                // A file that appeared meanwhile (a sync pass, another fetch) is kept.
                if (QFileInfo::exists(f.path))
                    continue;
                files::writeAtomic(f.path, f.bytes);
                ++written;
            } catch (...) {
                qCWarning(log::editor, "could not store the attachment %s: %s", qUtf8Printable(f.path),
                          qUtf8Printable(currentExceptionText()));
            }
        }
        for (const QString &id : ids)
            s.attachments.touch(id, now);
        return written;
    });
    co_return co_await std::move(storing);
}

QCoro::Task<void> AppState::uploadAttachmentToClouds(Note note, QString fileName)
{
    const QString root = libraryRoot();
    const MediaFile file = MediaCleaner::fileFor(root, note.filePath, fileName);
    if (file.path.isEmpty())
        co_return;
    auto reading = worker().run([path = file.path](LibraryServices &) -> std::optional<QByteArray> {
        if (!QFileInfo(path).isFile())
            return std::nullopt;
        return files::readAll(path);
    });
    const std::optional<QByteArray> bytes = co_await std::move(reading);
    if (!bytes)
        co_return;
    for (CloudStorage *cloud : clouds()) {
        if (!cloud->isConnected())
            continue;
        try {
            auto writing = cloud->writeFile(file.cloudPath, *bytes);
            co_await std::move(writing);
        } catch (...) {
            qCWarning(log::sync, "upload of %s to %s failed: %s", qUtf8Printable(file.cloudPath),
                      qUtf8Printable(cloud->id()), qUtf8Printable(currentExceptionText()));
        }
    }
}

QCoro::Task<void> AppState::mergeHistoryWithCloud()
{
    auto merging = history().syncWithCloud(clouds());
    co_await std::move(merging);
}

QCoro::Task<void> AppState::connectSyncFolder(QString directory)
{
    const QString dir = canonicalOrClean(directory);
    const QString lib = canonicalOrClean(libraryRoot());
    if (isSameOrUnder(dir, lib) || isSameOrUnder(lib, dir))
        throw StateError(QStringLiteral("The sync folder %1 and the library %2 lie inside one another; choose a "
                                        "folder outside the library")
                             .arg(directory, libraryRoot()));
    // The storage checks that the folder is there before anything is stored.
    LocalFolderStorage probe(dir);
    auto checking = probe.ensureRootFolder();
    co_await std::move(checking);
    if (prefs_)
        prefs_->setString(QStringLiteral("sync_folder"), dir);
    useSyncFolder(dir);
    notifyListeners();
}

void AppState::disconnectSyncFolder()
{
    if (prefs_)
        prefs_->setString(QStringLiteral("sync_folder"), QString());
    useSyncFolder(QString());
    notifyListeners();
}

} // namespace quillon
