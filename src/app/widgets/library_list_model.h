#pragma once
// The rows of the notes list: sub-folders first, then notes; or one "empty" row when there
// are neither. Rows carry what NoteTile paints; the content is replaced as a whole.
#include <QAbstractListModel>
#include <QSet>

#include <optional>
#include <vector>

#include "data/models.h"

namespace quillon {

class LibraryListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class Kind { Folder, Note, Empty };
    enum Role {
        KindRole = Qt::UserRole + 1,
        IdRole,
        SubtitleRole,     // notes: last-opened time text
        AttachmentsRole,  // notes: has live attachments
        PendingRole,      // cloud-upload mark (notes not in the cloud, folders not synced)
        LockedRole,       // notes
        SelectedRole,     // notes: the highlighted note
    };

    struct Content {
        std::vector<Folder> folders;
        std::vector<Note> notes;
        bool cloudOn = false;
        QSet<QString> pendingUpload; // note ids
        QSet<QString> syncedFolders; // library-relative folder paths
        QSet<QString> withAttachments;
    };

    explicit LibraryListModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    void setContent(Content content);
    void setEmptyText(const QString &text);
    void setSelectedNoteId(const std::optional<QString> &id);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    Kind kindAt(int row) const;
    const Folder *folderAt(int row) const;
    const Note *noteAt(int row) const;
    const Content &content() const { return content_; }
    int rowOfNote(const QString &id) const;

private:
    Content content_;
    QString emptyText_;
    std::optional<QString> selected_;
};

} // namespace quillon
