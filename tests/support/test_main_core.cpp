// Shared main for the core tests (unit/, integration/): a QCoreApplication, so nothing here
// can reach a widget, and a private HOME so no test touches the real library or preferences.
#include <QCoreApplication>

#include <gtest/gtest.h>

#include "support/temp_home.h"

int main(int argc, char **argv)
{
    quillon::test::TempHome::installProcessHome();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillon-test"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
