#pragma once
// Paints the rows of the notes list (LibraryListModel): folder rows (folder icon, name,
// cloud-upload mark, chevron), note rows (document icon, first line, last-opened time with a
// paper clip for attachments, cloud-upload and lock marks, highlight when selected) and the
// 300 px high empty-list message. Rows are separated by 1 px dividers.
#include <QStyledItemDelegate>

namespace quillon {

class NoteTile : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kFolderHeight = 56;
    static constexpr int kNoteHeight = 72;
    static constexpr int kEmptyHeight = 300;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace quillon
