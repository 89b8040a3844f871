// Shared main for every test executable: a QApplication (widgets work offscreen) and a
// private HOME so no test touches the real library or preferences.
#include <QApplication>

#include <gtest/gtest.h>

#include "support/temp_home.h"

int main(int argc, char **argv)
{
    quillon::test::TempHome::installProcessHome();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillon-test"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
