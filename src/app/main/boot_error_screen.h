#pragma once
// Shown when the launch failed: the error text, selectable, and no action.
#include <QWidget>

class QPlainTextEdit;

namespace quillon {

class BootErrorScreen : public QWidget {
    Q_OBJECT
public:
    explicit BootErrorScreen(const QString &error, QWidget *parent = nullptr);
    QString text() const;

private:
    QPlainTextEdit *body_;
};

} // namespace quillon
