#pragma once
// Static screen shown while the launch runs: gradient, icon, title and a spinner.
#include <QWidget>

namespace quillon {

class SplashScreen : public QWidget {
    Q_OBJECT
public:
    explicit SplashScreen(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    QPixmap icon_;
    int angle_ = 0;
    int timer_ = 0;
};

} // namespace quillon
