#pragma once
// What a screen shows when it has nothing to list: a Material icon and one line under it,
// centred, in the muted on-surface colour — the same for the editor's empty pane, the trash,
// the sync records and any other empty list.
#include <QWidget>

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

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString icon_;
    QString text_;
};

} // namespace quillon
