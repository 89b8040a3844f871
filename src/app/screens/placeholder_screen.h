#pragma once
// A section whose screen is not part of the application yet: its top bar and an empty page.
#include <QWidget>

namespace quillon {

class PlaceholderScreen : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderScreen(const QString &title, QWidget *parent = nullptr);
    QString title() const;
};

} // namespace quillon
