#pragma once
// The right pane of the notes section while no note is open: an outlined document icon and
// "Pick a note", centred, in the muted on-surface colour.
#include <QWidget>

namespace quillon {

class EmptyPane : public QWidget {
    Q_OBJECT
public:
    explicit EmptyPane(QWidget *parent = nullptr);
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace quillon
