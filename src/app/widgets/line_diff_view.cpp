#include "widgets/line_diff_view.h"

#include <QAbstractListModel>
#include <QFontDatabase>
#include <QPainter>
#include <QStyledItemDelegate>

#include "theme/material_theme.h"

namespace quillon {

namespace {

// Paints each row itself: the application's style sheet styles list items and would hide the
// model's row colours, which carry the meaning here; a diff also wants tight rows, one per line.
class DiffDelegate : public QStyledItemDelegate {
public:
    DiffDelegate(const int &widest, QObject *parent) : QStyledItemDelegate(parent), widest_(widest) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return QSize(widest_ + 2 * kPadding, QFontMetrics(option.font).lineSpacing() + 6);
    }
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        p->save();
        const QVariant background = index.data(Qt::BackgroundRole);
        if (background.isValid())
            p->fillRect(option.rect, background.value<QColor>());
        p->setPen(index.data(Qt::ForegroundRole).value<QColor>());
        p->setFont(option.font);
        p->drawText(option.rect.adjusted(kPadding, 0, -kPadding, 0),
                    Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine | Qt::TextExpandTabs,
                    index.data(Qt::DisplayRole).toString());
        p->restore();
    }

    static constexpr int kPadding = 8;

private:
    const int &widest_;
};

} // namespace

// One row per diff line. The colours are read from the theme when a row is painted, so a theme
// change shows at the next repaint.
class LineDiffView::Model : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void setLines(std::vector<DiffLine> lines)
    {
        beginResetModel();
        lines_ = std::move(lines);
        endResetModel();
    }
    const std::vector<DiffLine> &lines() const { return lines_; }

    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : int(lines_.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const DiffLine &line = lines_[size_t(index.row())];
        switch (role) {
        case Qt::DisplayRole:
            switch (line.op) {
            case DiffOp::removed:
                return QStringLiteral("- ") + line.text;
            case DiffOp::added:
                return QStringLiteral("+ ") + line.text;
            case DiffOp::equal:
                return QStringLiteral("  ") + line.text;
            }
            return {};
        case Qt::BackgroundRole:
            if (line.op == DiffOp::removed)
                return removedColor();
            if (line.op == DiffOp::added)
                return addedColor();
            return {};
        case Qt::ForegroundRole: {
            const ColorScheme &s = MaterialTheme::scheme();
            if (line.op == DiffOp::removed)
                return s.onErrorContainer;
            if (line.op == DiffOp::added)
                return s.onTertiaryContainer;
            return s.onSurface;
        }
        default:
            return {};
        }
    }

private:
    std::vector<DiffLine> lines_;
};

namespace {
// Rows are tinted, not filled: the container colours at 55 % over the surface keep the text
// legible and tell the two kinds apart even where the containers' hues lie close together.
QColor tint(QColor c)
{
    c.setAlphaF(0.55f);
    return c;
}
} // namespace

QColor LineDiffView::removedColor() { return tint(MaterialTheme::scheme().errorContainer); }

QColor LineDiffView::addedColor() { return tint(MaterialTheme::scheme().tertiaryContainer); }

LineDiffView::LineDiffView(QWidget *parent) : QListView(parent), model_(new Model(this))
{
    setItemDelegate(new DiffDelegate(widest_, this));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    setFont(mono);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setModel(model_);
}

void LineDiffView::setLines(std::vector<DiffLine> lines)
{
    // Rows share one size (cheap for long diffs), wide enough for the longest line, so the
    // view scrolls sideways instead of cutting lines.
    const QFontMetrics fm(font());
    widest_ = 0;
    for (const DiffLine &line : lines)
        widest_ = std::max(widest_, fm.horizontalAdvance(line.text) + fm.horizontalAdvance(QStringLiteral("- ")));
    model_->setLines(std::move(lines));
}

const std::vector<DiffLine> &LineDiffView::lines() const { return model_->lines(); }

} // namespace quillon
