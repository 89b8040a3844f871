#pragma once
// Immutable records of the library database. Times are milliseconds since the Unix epoch.
#include <QString>

#include <cstdint>
#include <optional>

namespace quillon {

// A fresh random version-4 UUID in canonical lower-case 36-character form.
QString newId();

struct Note {
    QString id;
    std::optional<QString> folderId; // none: the library directory itself
    QString title;
    QString firstLine;
    QString filePath; // absolute
    int64_t createdAt = 0;
    int64_t updatedAt = 0;
    int64_t openedAt = 0;
    bool locked = false;
    std::optional<int64_t> deletedAt; // set while in the trash

    // Values not given keep the current ones; id, folderId and createdAt never change here.
    // deletedAt given as none keeps the current value: only clearDeletedAt clears it.
    struct Changes {
        std::optional<QString> title;
        std::optional<QString> firstLine;
        std::optional<QString> filePath;
        std::optional<int64_t> updatedAt;
        std::optional<int64_t> openedAt;
        std::optional<bool> locked;
        std::optional<int64_t> deletedAt;
        bool clearDeletedAt = false;
    };
    Note copyWith(const Changes &c) const;

    bool isTrashed() const { return deletedAt.has_value(); }
    bool operator==(const Note &) const = default;
};

struct Folder {
    QString id;
    std::optional<QString> parentId; // none: top-level folder
    QString name;                    // the directory's own name
    QString path;                    // library-relative, "/"-separated
    int64_t createdAt = 0;
    int64_t updatedAt = 0;

    bool operator==(const Folder &) const = default;
};

struct Attachment {
    QString id;
    QString noteId;
    QString fileName; // bare name; the file lies beside the owning note's file
    int64_t lastAccessedAt = 0;
    std::optional<int64_t> deletedAt;

    bool operator==(const Attachment &) const = default;
};

// What a note's file holds compared with the text an editor loaded: the same, another text
// (someone else wrote it), or no note any more (trashed, deleted, file gone).
struct NoteDiskState {
    enum Kind { asLoaded, changed, gone } kind = asLoaded;
    std::optional<Note> note; // the current row, when there is one
    QString text;             // the file's text when changed
};

// What a deleted folder left behind that belongs to none of its notes (pictures no note
// names, documents, sub-folders of data), kept in the trash as one directory.
struct TrashedFolder {
    QString name;     // the folder's name
    QString path;     // library-relative path it had, where a restore puts it back
    QString trashDir; // absolute path of the directory inside the trash
    int64_t deletedAt = 0; // ms
};

} // namespace quillon
