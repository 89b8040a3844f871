#pragma once
// A Material circular progress indicator: an arc that turns while the widget is shown, or a
// fixed arc of a given fraction (for the pull-to-refresh gesture).
#include <QWidget>

class QTimer;

namespace quillon {

class ProgressRing : public QWidget {
    Q_OBJECT
public:
    explicit ProgressRing(int diameter = 40, qreal strokeWidth = 4.0, QWidget *parent = nullptr);

    // fraction < 0: spinning; 0..1: a still arc of that share of the circle.
    void setFraction(qreal fraction);
    // Over a filled button or surface in the primary colour: the ring takes the on-primary one.
    void setOnPrimary(bool onPrimary);
    QSize sizeHint() const override { return {diameter_, diameter_}; }

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    int diameter_;
    qreal stroke_;
    qreal fraction_ = -1;
    bool onPrimary_ = false;
    int angle_ = 0;
    QTimer *timer_;
};

} // namespace quillon
