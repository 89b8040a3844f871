/*
 * Shows a Markdown table node as a fixed grid inside a scroll area that scrolls only sideways.
 * rows() flattens the node into plain cell text, header flags and alignments. measure() sizes each
 * column to its widest cell and every row to one shared height, then fixes the inner Grid's size.
 * Grid::paintEvent draws from those stored rows and widths and reads theme colours at paint time.
 * fitHeight() keeps the area as tall as the grid, plus a scroll bar when one is needed.
 */
#include "widgets/markdown_table.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

#include "theme/material_theme.h"

namespace quillon {

namespace {
constexpr double kPadX = 12, kPadY = 8;

// Header rows use bold; both fonts come from the application font at 14 px, so measure() and
// paintEvent() size text alike.
QFont cellFont(bool header)
{
    QFont f = QGuiApplication::font();
    f.setPixelSize(14);
    f.setWeight(header ? QFont::Bold : QFont::Normal);
    return f;
}
} // namespace

class MarkdownTable::Grid : public QWidget {
public:
    explicit Grid(MarkdownTable *table) : QWidget(table), table_(table) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        const ColorScheme &c = MaterialTheme::scheme();
        QPainter p(this);
        const auto &rows = table_->rows_;
        const auto &widths = table_->widths_;
        const double h = table_->rowHeight_;
        // Half-pixel offsets put the 1 px lines on pixel centres so they stay sharp.
        double y = 0.5;
        for (const Row &row : rows) {
            double x = 0.5;
            if (row.header)
                p.fillRect(QRectF(x, y, width() - 1, h), c.surfaceContainerHighest);
            p.setFont(cellFont(row.header));
            p.setPen(c.onSurface);
            for (size_t i = 0; i < widths.size(); ++i) {
                // A row shorter than the widest one leaves its missing cells blank, but x still
                // advances through all columns so the grid stays aligned.
                if (i < row.cells.size()) {
                    const Qt::Alignment a = i < row.align.size() ? row.align[i] : Qt::AlignLeft;
                    p.drawText(QRectF(x + kPadX, y, widths[i] - 2 * kPadX, h), int(a | Qt::AlignVCenter), row.cells[i]);
                }
                x += widths[i];
            }
            y += h;
        }
        // Lines on every border and between all cells.
        p.setPen(QPen(c.outlineVariant, 1));
        double x = 0.5;
        // Draws widths.size() + 1 vertical lines; after the loop x is the right edge, where the
        // horizontal lines end.
        for (size_t i = 0; i <= widths.size(); ++i) {
            p.drawLine(QPointF(x, 0.5), QPointF(x, 0.5 + h * double(rows.size())));
            if (i < widths.size())
                x += widths[i];
        }
        for (size_t r = 0; r <= rows.size(); ++r)
            p.drawLine(QPointF(0.5, 0.5 + h * double(r)), QPointF(x, 0.5 + h * double(r)));
    }

private:
    MarkdownTable *table_;
};

std::vector<MarkdownTable::Row> MarkdownTable::rows(const MdNode &table)
{
    std::vector<Row> out;
    for (const MdNode &section : table.children) {
        if (section.isText)
            continue;
        for (const MdNode &tr : section.children) {
            if (!tr.is("tr"))
                continue;
            Row row;
            // Rows inside a thead section are header rows; rows of any other section are body
            // rows.
            row.header = section.is("thead");
            for (const MdNode &cell : tr.children) {
                if (cell.isText)
                    continue;
                row.cells.push_back(cell.textContent());
                const QString a = cell.attr(QStringLiteral("align"));
                // Anything other than center or right, including a missing attribute, aligns left.
                row.align.push_back(a == QLatin1String("center") ? Qt::AlignHCenter
                                    : a == QLatin1String("right") ? Qt::AlignRight
                                                                  : Qt::AlignLeft);
            }
            out.push_back(std::move(row));
        }
    }
    return out;
}

MarkdownTable *MarkdownTable::build(const MdNode &table, QWidget *parent)
{
    std::vector<Row> r = rows(table);
    // A table without any tr rows yields no widget.
    if (r.empty())
        return nullptr;
    return new MarkdownTable(std::move(r), parent);
}

MarkdownTable::MarkdownTable(std::vector<Row> rows, QWidget *parent)
    : QScrollArea(parent), rows_(std::move(rows)), grid_(new Grid(this))
{
    setObjectName(QStringLiteral("markdownTable"));
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setWidget(grid_);
    measure();
}

void MarkdownTable::measure()
{
    size_t columns = 0;
    for (const Row &r : rows_)
        columns = std::max(columns, r.cells.size());
    // Columns start at padding width so a column of empty cells still shows; e.g. a 31.3 px cell
    // gives ceil(31.3) + 24 = 56 px.
    widths_.assign(columns, 2 * kPadX);
    double lineHeight = 0;
    for (const Row &r : rows_) {
        const QFontMetricsF fm(cellFont(r.header));
        lineHeight = std::max(lineHeight, fm.height());
        for (size_t i = 0; i < r.cells.size(); ++i)
            widths_[i] = std::max(widths_[i], std::ceil(fm.horizontalAdvance(r.cells[i])) + 2 * kPadX);
    }
    // One height for all rows, from the taller of the header and body fonts plus 2 × 8 px padding.
    rowHeight_ = std::ceil(lineHeight + 2 * kPadY);
    double total = 0;
    for (double w : widths_)
        total += w;
    // The extra pixel leaves room for the right and bottom lines, drawn half a pixel past the
    // summed widths and heights.
    grid_->setFixedSize(int(std::ceil(total)) + 1, int(rowHeight_ * double(rows_.size())) + 1);
    fitHeight();
}

void MarkdownTable::fitHeight()
{
    // The scroll bar is counted only when the grid is wider than the viewport; width() > 0 leaves
    // it out before the widget has any size.
    const bool bar = grid_->width() > viewport()->width() && width() > 0;
    setFixedHeight(grid_->height() + (bar ? horizontalScrollBar()->sizeHint().height() : 0));
}

QSize MarkdownTable::sizeHint() const { return grid_->size(); }

// Width 48 lets a layout squeeze the table narrower than its grid, which then scrolls sideways.
QSize MarkdownTable::minimumSizeHint() const { return {48, grid_->height()}; }

void MarkdownTable::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // A width change can add or remove the scroll bar, so the height is refitted after every
    // resize.
    fitHeight();
}

void MarkdownTable::changeEvent(QEvent *event)
{
    QScrollArea::changeEvent(event);
    // Grid reads its colours when painting, so a repaint is enough to show a new theme.
    if (event->type() == QEvent::PaletteChange)
        grid_->update();
}

} // namespace quillon
