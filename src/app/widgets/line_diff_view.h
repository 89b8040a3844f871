#pragma once
// A line diff as a list: lines only in the old text read "- " on the error-container colour,
// lines only in the new text "+ " on the tertiary-container colour, common lines plain, all in
// a monospaced face. A model keeps a 20,000-line comparison cheap to show.
#include <QListView>

#include <vector>

#include "util/line_diff.h"

namespace quillon {

class LineDiffView : public QListView {
    Q_OBJECT
public:
    explicit LineDiffView(QWidget *parent = nullptr);

    void setLines(std::vector<DiffLine> lines);
    const std::vector<DiffLine> &lines() const;

    // The row backgrounds of the current theme: removed, added.
    static QColor removedColor();
    static QColor addedColor();

private:
    class Model;
    Model *model_;
    int widest_ = 0; // px, the longest line
};

} // namespace quillon
