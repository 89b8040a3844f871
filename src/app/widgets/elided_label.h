#pragma once
// A one-line label that cuts its text with an ellipsis to the width it is given; the full
// text stays available as text() and as the tooltip when it does not fit.
#include <QLabel>

namespace quillon {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr);

    void setFullText(const QString &text);
    const QString &fullText() const { return full_; }
    QSize minimumSizeHint() const override { return {16, QLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void elide();
    QString full_;
};

} // namespace quillon
