#pragma once
// A Markdown table in the rendered note: header rows bold on the highest surface container,
// thin lines in the outline-variant colour, every column as wide as its widest cell, and
// horizontal scrolling when the table is wider than the view. Cells show plain text.
#include <QScrollArea>

#include <vector>

#include "util/markdown_tree.h"

namespace quillon {

class MarkdownTable : public QScrollArea {
    Q_OBJECT
public:
    struct Row {
        bool header = false;
        std::vector<QString> cells;
        std::vector<Qt::Alignment> align;
    };

    // nullptr when the table has no row (the text renderer keeps it then).
    static MarkdownTable *build(const MdNode &table, QWidget *parent = nullptr);
    static std::vector<Row> rows(const MdNode &table);

    const std::vector<Row> &tableRows() const { return rows_; }
    const std::vector<double> &columnWidths() const { return widths_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Grid;
    MarkdownTable(std::vector<Row> rows, QWidget *parent);
    void measure();
    void fitHeight();

    std::vector<Row> rows_;
    std::vector<double> widths_;
    double rowHeight_ = 0;
    Grid *grid_;
};

} // namespace quillon
