#pragma once
// A Material 3 small top app bar: 64 px high, the title on the leading side and room for
// action buttons on the trailing side.
#include <QWidget>

class QHBoxLayout;

namespace quillon {

class ElidedLabel;

class TopBar : public QWidget {
    Q_OBJECT
public:
    explicit TopBar(const QString &title, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    // Adds a widget (usually an icon button) to the trailing side.
    void addTrailing(QWidget *action);
    // Puts the navigation button (back) before the title, 8 px from the edge.
    void insertLeading(QWidget *navigation);

private:
    ElidedLabel *title_;
    QHBoxLayout *layout_;
};

// A 1 px rule in the outline-variant colour.
QWidget *makeDivider(Qt::Orientation orientation, QWidget *parent);

} // namespace quillon
