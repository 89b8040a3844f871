#pragma once
// The notes list's trail from the library root to the current folder: a home button, then a
// chevron and a name per folder. Every element but the last jumps back to its level; the last
// (the current folder) is highlighted and does nothing. Scrolls horizontally when long, and
// keeps its end in view.
#include <QScrollArea>
#include <QStringList>

class QHBoxLayout;

namespace quillon {

class Breadcrumbs : public QScrollArea {
    Q_OBJECT
public:
    explicit Breadcrumbs(QWidget *parent = nullptr);

    // names: the folders from the root down to the current one (empty at the root).
    void setPath(const QStringList &names);
    QStringList path() const { return names_; }

Q_SIGNALS:
    // n: how many folders stay on the trail (0: the root).
    void jumpTo(int n);

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();

    QWidget *row_;
    QHBoxLayout *layout_;
    QStringList names_;
};

} // namespace quillon
