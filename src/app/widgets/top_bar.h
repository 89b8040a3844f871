#pragma once
// A Material 3 small top app bar: 64 px high, an optional navigation button, the title on the
// leading side (cut with an ellipsis when the room is short) and action buttons on the trailing
// side. Its icon buttons draw the Material icon font in the on-surface-variant colour and are
// tinted again when the theme changes.
#include <QWidget>

class QHBoxLayout;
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
    // Puts a widget (a back button) before the title.
    void addLeading(QWidget *widget);
    // Puts the navigation button (back) before the title, 8 px from the edge.
    void insertLeading(QWidget *navigation);

    // The navigation button before the title ("backButton", "arrow_back" unless another icon
    // is named; Alt+Left presses it). Its clicks are navigationClicked.
    QToolButton *addNavigation(const QString &tooltip, const QString &icon = QStringLiteral("arrow_back"));
    // An icon button on the trailing side; icon is a ligature of the Material icon font.
    QToolButton *addIconAction(const QString &icon, const QString &tooltip, const QString &objectName);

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
