#pragma once
// What a screen shows when it has nothing to list: a Material icon and one line under it,
// centred, in the muted on-surface colour — the same for the editor's empty pane, the trash,
// the sync records and any other empty list.
#include <QWidget>

class QPainter;

namespace quillon {

class EmptyState : public QWidget {
    Q_OBJECT
public:
    // icon: a ligature of the Material icon font ("description", "delete", "sync", …).
    EmptyState(const QString &icon, const QString &text, QWidget *parent = nullptr);

    const QString &icon() const { return icon_; }
    const QString &text() const { return text_; }
    void setText(const QString &text);
    QSize sizeHint() const override;
    // Paints an icon and its line centred in r, for lists that draw their empty row themselves.
    static void paint(QPainter &p, const QRect &r, const QString &icon, const QString &text, const QFont &base);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString icon_;
    QString text_;
};

} // namespace quillon
