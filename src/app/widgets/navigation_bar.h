#pragma once
// A Material 3 navigation bar: destinations side by side, each an icon over an always-shown
// label, the selected one on a pill-shaped indicator. Arrow keys move the selection.
#include <QList>
#include <QWidget>

#include <QString>

namespace quillon {

class NavigationBar : public QWidget {
    Q_OBJECT
public:
    struct Destination {
        QString icon; // a Material icon ligature ("notes", "history", …)
        QString label;
    };

    explicit NavigationBar(int height, QWidget *parent = nullptr);

    void setDestinations(const QList<Destination> &destinations);
    const QList<Destination> &destinations() const { return destinations_; }
    int selectedIndex() const { return selected_; }
    // Moves the indicator without emitting destinationSelected.
    void setSelectedIndex(int index);
    // The area of destination `index`, in widget coordinates (mirrored right to left).
    QRect destinationRect(int index) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    // The user chose a destination (also when it was already selected).
    void destinationSelected(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int indexAt(const QPoint &pos) const;
    void choose(int index);

    QList<Destination> destinations_;
    int selected_ = 0;
    int hovered_ = -1;
    bool keyboardFocus_ = false; // the focus ring shows only when the keyboard brought focus
};

} // namespace quillon
