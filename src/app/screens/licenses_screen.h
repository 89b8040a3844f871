#pragma once
// The licences page: the application's name and version, the libraries and assets we ship
// with their licences (each licence text opened from the system's copy where Debian installs
// one), and Qt's own about page.
#include <QString>
#include <QWidget>

#include <vector>

class QToolButton;

namespace quillon {

class LicensesScreen : public QWidget {
    Q_OBJECT
public:
    struct Library {
        QString name;
        QString license; // SPDX identifier or short name
        QString textPath; // the licence text on this system, or empty
    };
    // What the application ships or links, in the order shown.
    static std::vector<Library> libraries();

    explicit LicensesScreen(QString versionText, QWidget *parent = nullptr);
};

} // namespace quillon
