/*
 * Shows the application's name and version, one row per entry of libraries() with its licence
 * name, and a button opening Qt's about dialog, all in a scrollable column capped at 760 px and
 * centred. A row gets a button for its licence text only when it has a path and that file exists
 * on this system; the button opens the file with the desktop's default handler. The top bar's
 * navigation button closes the screen through the navigator.
 */
#include "screens/licenses_screen.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "theme/material_theme.h"
#include "widgets/material_icons.h"
#include "screens/navigator.h"
#include "widgets/setting_row.h"
#include "widgets/top_bar.h"

namespace quillon {

namespace {
QString debianCopyright(const char *package)
{
    return QStringLiteral("/usr/share/doc/%1/copyright").arg(QString::fromLatin1(package));
}
} // namespace

std::vector<LicensesScreen::Library> LicensesScreen::libraries()
{
    // An entry with an empty path, such as Mermaid, never gets a licence-text button; the others
    // get one only where their package is installed.
    return {
        {QStringLiteral("Qt 6"), QStringLiteral("LGPL-3.0"), debianCopyright("libqt6core6")},
        {QStringLiteral("Qt WebEngine (Chromium)"), QStringLiteral("LGPL-3.0, BSD-3-Clause"),
         debianCopyright("libqt6webenginecore6")},
        {QStringLiteral("QCoro"), QStringLiteral("MIT"), debianCopyright("libqcoro6core0")},
        {QStringLiteral("QtKeychain"), QStringLiteral("BSD-3-Clause"), debianCopyright("libqt6keychain1")},
        {QStringLiteral("QuaZip"), QStringLiteral("LGPL-2.1 with static linking exception"),
         debianCopyright("libquazip1-qt6-1")},
        {QStringLiteral("cmark-gfm"), QStringLiteral("BSD-2-Clause"), debianCopyright("libcmark-gfm0.29.0.gfm.6")},
        {QStringLiteral("SQLite"), QStringLiteral("Public domain"), debianCopyright("libsqlite3-0")},
        {QStringLiteral("OpenBLAS"), QStringLiteral("BSD-3-Clause"), debianCopyright("libopenblas0")},
        {QStringLiteral("Mermaid"), QStringLiteral("MIT"), QString()},
        {QStringLiteral("DejaVu fonts"), QStringLiteral("Bitstream Vera License"), debianCopyright("fonts-dejavu-core")},
        {QStringLiteral("Material Icons"), QStringLiteral("Apache-2.0"),
         debianCopyright("fonts-material-design-icons-iconfont")},
    };
}

LicensesScreen::LicensesScreen(QString versionText, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("licensesScreen"));
    const AppL10n &t = AppL10n::of();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new TopBar(t.profileLicenses(), this);
    bar->addNavigation(QString());
    connect(bar, &TopBar::navigationClicked, this, [this] { navigator::close(this); });
    layout->addWidget(bar);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Created without a parent; scroll->setWidget at the end takes ownership of it.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("surfacePane"));
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(8, 8, 8, 24);
    auto *columnWidget = new QWidget(page);
    columnWidget->setMaximumWidth(760);
    columnWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The two stretches of 1 around a factor of 100 centre the column; once it reaches its 760 px
    // maximum, the stretches take up the extra width.
    centre->addStretch(1);
    centre->addWidget(columnWidget, 100);
    centre->addStretch(1);
    auto *column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *app = new SettingRow(QString(), t.appTitle(), columnWidget);
    app->setSubtitle(versionText);
    column->addWidget(app);
    auto *intro = new QLabel(t.licensesIntro(), columnWidget);
    intro->setWordWrap(true);
    intro->setContentsMargins(16, 8, 16, 8);
    column->addWidget(intro);
    column->addWidget(makeDivider(Qt::Horizontal, columnWidget));
    for (const Library &lib : libraries()) {
        auto *row = new SettingRow(QString(), lib.name, columnWidget);
        row->setObjectName(QStringLiteral("licenseRow"));
        row->setSubtitle(lib.license);
        // The file is checked once, when the screen is built; a package installed later shows no
        // button until the screen is opened again.
        if (!lib.textPath.isEmpty() && QFileInfo::exists(lib.textPath)) {
            auto *open = new QPushButton(t.licenseText());
            open->setProperty("variant", QStringLiteral("text"));
            open->setCursor(Qt::PointingHandCursor);
            // The path is copied into the lambda because the vector returned by libraries() is a
            // temporary gone after the loop.
            const QString path = lib.textPath;
            connect(open, &QPushButton::clicked, this,
                    [path] { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); });
            row->setTrailing(open);
        }
        column->addWidget(row);
    }
    column->addWidget(makeDivider(Qt::Horizontal, columnWidget));
    auto *aboutQt = new QPushButton(t.aboutQt(), columnWidget);
    aboutQt->setObjectName(QStringLiteral("aboutQtButton"));
    aboutQt->setProperty("variant", QStringLiteral("outlined"));
    // The about box is parented to this screen, so it is centred over it.
    connect(aboutQt, &QPushButton::clicked, this, [this] { QMessageBox::aboutQt(this); });
    auto *buttonLine = new QHBoxLayout;
    buttonLine->setContentsMargins(16, 16, 16, 0);
    buttonLine->addWidget(aboutQt);
    buttonLine->addStretch(1);
    column->addLayout(buttonLine);
    // The trailing stretch keeps the rows at the top when the page is taller than its content.
    column->addStretch(1);
    scroll->setWidget(page);
    layout->addWidget(scroll, 1);
}

} // namespace quillon
