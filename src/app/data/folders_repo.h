#pragma once
// Queries on the folders table.
#include <optional>
#include <vector>

#include "data/app_db.h"
#include "data/models.h"

namespace quillon {

class FoldersRepo {
public:
    explicit FoldersRepo(AppDb &db) : db_(db) {}

    // Update by id; insert when no row changed. A path another folder holds fails with the
    // database's uniqueness error.
    void upsert(const Folder &folder);
    std::optional<Folder> byId(const QString &id);
    std::optional<Folder> byPath(const QString &path);
    // Direct children, names starting with "." left out, ordered by name ignoring case.
    std::vector<Folder> childrenOf(const std::optional<QString> &parentId);
    std::vector<Folder> listAll();
    // The folder at path and every folder below it, ordered by path. Matches whole path
    // components only ("a" never brings "ab" or "a_b"'s look-alikes).
    std::vector<Folder> subtree(const QString &path);
    void deleteById(const QString &id);

private:
    std::vector<Folder> query(const QString &where, const QStringList &args);
    AppDb &db_;
};

} // namespace quillon
