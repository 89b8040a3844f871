#pragma once
// A Material 3 small top app bar: 64 px high, an optional navigation button, the title on the
// leading side (cut with an ellipsis when the room is short) and action buttons on the trailing
// side. Its icon buttons draw the Material icon font in the on-surface-variant colour and are
// tinted again when the theme changes.
#include <QWidget>

class QHBoxLayout;
class QMenu;
class QToolButton;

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
    // Puts a widget (a mark such as a lock) before the title, after what is there already.
    void addLeading(QWidget *widget);

    // The navigation button, first in the bar, 8 px from the edge ("backButton", "arrow_back"
    // unless another icon is named, mirrored right to left; Alt+Left presses it). Its clicks are
    // navigationClicked.
    QToolButton *addNavigation(const QString &tooltip, const QString &icon = QStringLiteral("arrow_back"));
    // An icon button on the trailing side; icon is a ligature of the Material icon font.
    QToolButton *addIconAction(const QString &icon, const QString &tooltip, const QString &objectName);
    // The overflow button, last on the trailing side: "more_vert", opening `menu` at once.
    QToolButton *addMenu(QMenu *menu, const QString &tooltip, const QString &objectName);
    // Another icon for one of the bar's icon buttons (a lock that opens, a view that switches);
    // the theme tints it like the others.
    void setActionIcon(QToolButton *button, const QString &icon);

Q_SIGNALS:
    void navigationClicked();

protected:
    void changeEvent(QEvent *event) override;

private:
    QToolButton *makeIconButton(const QString &icon, const QString &tooltip, const QString &objectName);
    void tintIcons();

    ElidedLabel *title_;
    QHBoxLayout *layout_;
};

// A 1 px rule in the outline-variant colour.
QWidget *makeDivider(Qt::Orientation orientation, QWidget *parent);

} // namespace quillon
