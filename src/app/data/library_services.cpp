/*
 * Builds the data-layer services of one library over a single database, either borrowed or owned,
 * and gives the storage the repositories and services built before it.
 */
#include "data/library_services.h"

namespace quillon {

LibraryServices::LibraryServices(AppDb &database)
    : db(database), notes(db), folders(db), tags(db), attachments(db), history(db), search(db),
      storage(db, notes, folders, tags, history, search)
{
}

// db binds to the AppDb just created in ownDb_, so every service shares that owned database.
LibraryServices::LibraryServices(const QString &root)
    : ownDb_(std::make_unique<AppDb>(root)), db(*ownDb_), notes(db), folders(db), tags(db), attachments(db),
      history(db), search(db), storage(db, notes, folders, tags, history, search)
{
}

} // namespace quillon
