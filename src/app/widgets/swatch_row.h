#pragma once
// The theme's seed colours as a row of circles, 28 px wide and 10 px apart; the current one
// has a ring in the on-surface colour and a white check mark. Picked with the mouse, or with
// the arrow keys and Space/Enter.
#include <QWidget>

#include <cstdint>
#include <vector>

namespace quillon {

class SwatchRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSize = 28;
    static constexpr int kGap = 10;

    explicit SwatchRow(std::vector<uint32_t> colors, QWidget *parent = nullptr);
    void setCurrent(uint32_t argb);
    uint32_t current() const { return current_; }
    const std::vector<uint32_t> &colors() const { return colors_; }
    QRect swatchRect(int index) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void picked(uint32_t argb);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    std::vector<uint32_t> colors_;
    uint32_t current_ = 0;
    int focusIndex_ = 0;
};

} // namespace quillon
