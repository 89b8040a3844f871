// Shared main for the interface tests (ui/): a QApplication (widgets work offscreen) and a
// private HOME so no test touches the real library or preferences.
#include <QApplication>

#include <gtest/gtest.h>

#include "l10n/app_localizations.h"
#include "support/temp_home.h"

int main(int argc, char **argv)
{
    quillon::test::TempHome::installProcessHome();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillon-test"));
    // Screens read their texts from the installed catalogue; tests see the English one,
    // whatever the machine's language, unless QUILLON_LANG chooses another.
    if (qEnvironmentVariableIsEmpty("QUILLON_LANG"))
        qputenv("QUILLON_LANG", "en");
    quillon::AppL10n::install();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
