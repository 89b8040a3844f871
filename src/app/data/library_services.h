#pragma once
// The data layer over one library, wired in one place: the database, the four repositories,
// the history and search index services, and the library storage that keeps files, rows,
// history and index in step. The application (through AppState), quillonctl, the tests and
// the benchmarks all build it here, so a new service is added once.
// Nothing is opened by construction: each part opens the database on first use.
#include <QString>

#include <memory>

#include "data/app_db.h"
#include "data/attachments_repo.h"
#include "data/folders_repo.h"
#include "data/history_service.h"
#include "data/library_storage.h"
#include "data/notes_repo.h"
#include "data/search_index_service.h"
#include "data/tags_repo.h"

namespace quillon {

class LibraryServices {
public:
    // Over a database owned elsewhere (the application's process-wide one, a test's own).
    explicit LibraryServices(AppDb &db);
    // Over its own database in the library directory `root` (quillonctl --library, benchmarks).
    explicit LibraryServices(const QString &root);
    LibraryServices(const LibraryServices &) = delete;
    LibraryServices &operator=(const LibraryServices &) = delete;

private:
    // Declared first: it must outlive every service below.
    std::unique_ptr<AppDb> ownDb_;

public:
    AppDb &db;
    NotesRepo notes;
    FoldersRepo folders;
    TagsRepo tags;
    AttachmentsRepo attachments;
    HistoryService history;
    SearchIndexService search;
    LibraryStorage storage;
};

} // namespace quillon
