/*
 * Presents one Content snapshot as rows: folders at rows 0 … F−1, notes after them, and a single
 * Empty row when both lists are empty. Row numbers map to items by offset alone, so setContent()
 * resets the whole model. The empty text and the selected note change without a reset, signalling
 * only the rows they touch. data() answers by kind, reading upload, sync and attachment marks from
 * the snapshot's sets.
 */
#include "widgets/library_list_model.h"

#include "util/time_format.h"

namespace quillon {

void LibraryListModel::setContent(Content content)
{
    beginResetModel();
    content_ = std::move(content);
    endResetModel();
}

void LibraryListModel::setEmptyText(const QString &text)
{
    emptyText_ = text;
    // Notifies only while the Empty row is showing; otherwise no row displays this text.
    if (kindAt(0) == Kind::Empty)
        Q_EMIT dataChanged(index(0), index(0));
}

void LibraryListModel::setSelectedNoteId(const std::optional<QString> &id)
{
    if (id == selected_)
        return;
    // Rows are looked up before and after the change so the old and the new highlight both
    // repaint; a note no longer listed gives -1 and is skipped.
    const int before = selected_ ? rowOfNote(*selected_) : -1;
    selected_ = id;
    const int after = selected_ ? rowOfNote(*selected_) : -1;
    for (int row : {before, after})
        if (row >= 0)
            Q_EMIT dataChanged(index(row), index(row), {SelectedRole});
}

int LibraryListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    const int n = int(content_.folders.size() + content_.notes.size());
    // An empty content still has one row, the Empty one.
    return n == 0 ? 1 : n;
}

LibraryListModel::Kind LibraryListModel::kindAt(int row) const
{
    if (content_.folders.empty() && content_.notes.empty())
        return Kind::Empty;
    // With content present, any row at or past the folder count is treated as a note; noteAt()
    // does the range check.
    return row < int(content_.folders.size()) ? Kind::Folder : Kind::Note;
}

const Folder *LibraryListModel::folderAt(int row) const
{
    return row >= 0 && row < int(content_.folders.size()) ? &content_.folders[size_t(row)] : nullptr;
}

const Note *LibraryListModel::noteAt(int row) const
{
    // Notes start after the folders: with 2 folders, row 3 is notes[1], and rows 0–1 give nullptr.
    const int i = row - int(content_.folders.size());
    return i >= 0 && i < int(content_.notes.size()) ? &content_.notes[size_t(i)] : nullptr;
}

int LibraryListModel::rowOfNote(const QString &id) const
{
    for (size_t i = 0; i < content_.notes.size(); ++i)
        if (content_.notes[i].id == id)
            return int(content_.folders.size() + i);
    return -1;
}

QVariant LibraryListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row();
    const Kind kind = kindAt(row);
    if (role == KindRole)
        return int(kind);
    if (kind == Kind::Empty)
        return role == Qt::DisplayRole ? QVariant(emptyText_) : QVariant();
    if (const Folder *f = folderAt(row)) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return f->name;
        case IdRole:
            return f->id;
        case PendingRole:
            // A folder is pending only while the cloud is on and its library-relative path is
            // absent from syncedFolders.
            return content_.cloudOn && !content_.syncedFolders.contains(f->path);
        default:
            return {};
        }
    }
    const Note *n = noteAt(row);
    if (!n)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return n->firstLine.isEmpty() ? QStringLiteral("—") : n->firstLine;
    case Qt::ToolTipRole:
        // Only first lines longer than 40 characters also appear as a tooltip.
        return n->firstLine.size() > 40 ? n->firstLine : QVariant();
    case IdRole:
        return n->id;
    case SubtitleRole:
        return timefmt::minutes(n->openedAt);
    case AttachmentsRole:
        return content_.withAttachments.contains(n->id);
    case PendingRole:
        return content_.cloudOn && content_.pendingUpload.contains(n->id);
    case LockedRole:
        return n->locked;
    case SelectedRole:
        return selected_ && *selected_ == n->id;
    default:
        return {};
    }
}

} // namespace quillon
