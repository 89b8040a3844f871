#pragma once
// One row of a settings list: an optional leading icon, a title, an optional subtitle, an
// optional trailing control and an optional control below the texts. A row with a command
// answers a click, Enter and Space, and shows Material's hover and press layers.
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace quillon {

class SettingRow : public QWidget {
    Q_OBJECT
public:
    // icon: a Material icon name, or empty for none.
    SettingRow(const QString &icon, const QString &title, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    QString title() const;
    QString subtitle() const;
    void setTrailing(QWidget *widget);
    void setBelow(QWidget *widget);
    void setClickable(bool clickable);
    bool clickable() const { return clickable_; }
    // Runs the row's command as a click would (when it has one and is enabled).
    void activate();

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyTheme();

    QString iconName_;
    QLabel *icon_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *subtitle_ = nullptr;
    QVBoxLayout *texts_ = nullptr;
    QWidget *trailing_ = nullptr;
    bool clickable_ = false;
    bool hovered_ = false;
    bool pressed_ = false;
};

} // namespace quillon
