#pragma once
// An indeterminate circular progress indicator: a rotating arc in a given colour.
#include <QColor>
#include <QWidget>

class QTimer;

namespace quillon {

class ProgressSpinner : public QWidget {
    Q_OBJECT
public:
    ProgressSpinner(int size, QColor color, QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(size_, size_); }
    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    int size_;
    QColor color_;
    int angle_ = 0;
    QTimer *timer_;
};

} // namespace quillon
