#pragma once
// A Material 3 on/off switch (52 × 32): toggled by a click, Space or Enter.
#include <QWidget>

namespace quillon {

class ToggleSwitch : public QWidget {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget *parent = nullptr);
    bool isChecked() const { return checked_; }
    // Does not emit toggled.
    void setChecked(bool checked);
    // Flips the state and emits toggled.
    void toggle();
    QSize sizeHint() const override { return {52, 32}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void toggled(bool checked);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool checked_ = false;
};

} // namespace quillon
