#pragma once
// Queries on the attachments table.
#include <vector>

#include "data/app_db.h"
#include "data/models.h"

namespace quillon {

class AttachmentsRepo {
public:
    explicit AttachmentsRepo(AppDb &db) : db_(db) {}

    Attachment create(const QString &fileName, const QString &noteId, int64_t accessedAt);
    // All rows of the note, soft-deleted ones included (callers skip those).
    std::vector<Attachment> forNote(const QString &noteId);
    std::vector<Attachment> byFileName(const QString &fileName);
    void touch(const QString &id, int64_t time);
    // Live rows last accessed before time.
    std::vector<Attachment> olderThan(int64_t time);
    // Every live row.
    std::vector<Attachment> live();

private:
    std::vector<Attachment> query(const QString &where, const QString &arg);
    AppDb &db_;
};

} // namespace quillon
