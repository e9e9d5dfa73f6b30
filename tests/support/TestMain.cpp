#include "TestDb.h"

#include <QApplication>
#include <gtest/gtest.h>

// Every test program gets a QApplication (offscreen) so that screens can be
// driven headless, and a private app home.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    storeroom::test::temporaryHome();
    return RUN_ALL_TESTS();
}
