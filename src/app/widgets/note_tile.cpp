/*
 * Paints each row of the library list, choosing by the model's kind role between an empty-state
 * message, a folder row and a note row. Folder and note rows are one pixel taller than their
 * nominal height; paint keeps that bottom pixel for a divider and fills the highlight layers in
 * the tile above it. Trailing marks are placed from the right edge inward, and the title gets the
 * width left between the leading icon column and them. Note rows stack title and subtitle as one
 * vertically centred block.
 */
#include "widgets/note_tile.h"

#include <QPainter>

#include "theme/material_theme.h"
#include "widgets/empty_state.h"
#include "widgets/library_list_model.h"
#include "widgets/material_icons.h"

namespace quillon {

namespace {
constexpr int kPadding = 16;
constexpr int kLeadingWidth = 40; // icon column before the text
using Kind = LibraryListModel::Kind;
} // namespace

QSize NoteTile::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto kind = Kind(index.data(LibraryListModel::KindRole).toInt());
    // The option's width is used when it has one, otherwise 320; only the height depends on the
    // kind.
    const int w = option.rect.width() > 0 ? option.rect.width() : 320;
    switch (kind) {
    case Kind::Empty:
        return {w, kEmptyHeight};
    case Kind::Folder:
        // The extra pixel is the divider line that paint draws at the rect's bottom; the empty
        // state draws no divider and gets none.
        return {w, kFolderHeight + 1};
    case Kind::Note:
        return {w, kNoteHeight + 1};
    }
    return {w, kNoteHeight};
}

void NoteTile::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ColorScheme &c = MaterialTheme::scheme();
    const auto kind = Kind(index.data(LibraryListModel::KindRole).toInt());
    const QRect r = option.rect;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setRenderHint(QPainter::TextAntialiasing);

    if (kind == Kind::Empty) {
        EmptyState::paint(*p, r, QStringLiteral("description"), index.data(Qt::DisplayRole).toString(), option.font);
        p->restore();
        return;
    }

    // The tile leaves out the divider pixel: a folder row's 57 px rect gives a 56 px tile with the
    // divider on the rect's last line.
    const QRect tile(r.left(), r.top(), r.width(), r.height() - 1);
    // The layers are not exclusive: a selected row under the pointer gets both fills, one over the
    // other.
    if (index.data(LibraryListModel::SelectedRole).toBool())
        p->fillRect(tile, withOpacity(c.primaryContainer, 0.4));
    if (option.state & QStyle::State_MouseOver)
        p->fillRect(tile, withOpacity(c.onSurface, 0.06));
    if (option.state & QStyle::State_HasFocus && option.state & QStyle::State_Selected)
        p->fillRect(tile, withOpacity(c.onSurface, 0.10));

    // Divider below the row.
    p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), c.outlineVariant);

    const int centreY = tile.center().y();
    materialIcons::paint(*p, kind == Kind::Folder ? QStringLiteral("folder") : QStringLiteral("description"),
                         QRectF(tile.left() + kPadding, centreY - 12, 24, 24), c.onSurfaceVariant);

    // Trailing marks, right to left.
    int right = tile.right() - kPadding;
    // Each mark takes its size from right, then a 6 px gap: with right at 303, an 18 px chevron
    // sits at 285 and leaves right at 279 for the next mark.
    auto trailing = [&](const QString &name, int size, const QColor &color) {
        right -= size;
        materialIcons::paint(*p, name, QRectF(right, centreY - size / 2.0, size, size), color);
        right -= 6;
    };
    if (kind == Kind::Folder) {
        trailing(QStringLiteral("chevron_right"), 18, c.onSurfaceVariant);
        if (index.data(LibraryListModel::PendingRole).toBool())
            trailing(QStringLiteral("cloud_upload"), 16, c.onSurfaceVariant);
    } else {
        if (index.data(LibraryListModel::LockedRole).toBool())
            trailing(QStringLiteral("lock"), 18, c.onSurfaceVariant);
        if (index.data(LibraryListModel::PendingRole).toBool())
            trailing(QStringLiteral("cloud_upload"), 16, c.onSurfaceVariant);
    }

    const int textLeft = tile.left() + kPadding + kLeadingWidth;
    // The text stops 4 px short of the last mark's gap, and a row too narrow for any text gets
    // width 0 rather than a negative one.
    const int textWidth = std::max(0, right - textLeft - 4);
    QFont titleFont = option.font;
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.08);
    const QFontMetrics tm(titleFont);
    const QString title = tm.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textWidth);
    p->setFont(titleFont);
    p->setPen(c.onSurface);
    if (kind == Kind::Folder) {
        p->drawText(QRect(textLeft, tile.top(), textWidth, tile.height()), Qt::AlignVCenter | Qt::AlignLeft, title);
        p->restore();
        return;
    }
    QFont subFont = option.font;
    subFont.setPointSizeF(subFont.pointSizeF() * 0.92);
    const QFontMetrics sm(subFont);
    // Title line, 2 px gap and subtitle line form one block, and top centres that block in the
    // tile.
    const int block = tm.height() + 2 + sm.height();
    const int top = tile.top() + (tile.height() - block) / 2;
    p->drawText(QRect(textLeft, top, textWidth, tm.height()), Qt::AlignVCenter | Qt::AlignLeft, title);
    const QString sub = index.data(LibraryListModel::SubtitleRole).toString();
    const QRect subRect(textLeft, top + tm.height() + 2, textWidth, sm.height());
    p->setFont(subFont);
    p->setPen(c.onSurfaceVariant);
    p->drawText(subRect, Qt::AlignVCenter | Qt::AlignLeft, sub);
    if (index.data(LibraryListModel::AttachmentsRole).toBool()) {
        // The clip goes 8 px after the subtitle's measured width and is left out when its 14 px
        // would pass the end of the text column.
        const int x = textLeft + sm.horizontalAdvance(sub) + 8;
        if (x + 14 <= textLeft + textWidth)
            materialIcons::paint(*p, QStringLiteral("attach_file"), QRectF(x, subRect.center().y() - 7, 14, 14),
                                 c.onSurfaceVariant);
    }
    p->restore();
}

} // namespace quillon
