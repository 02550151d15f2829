#include <cstdlib>

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

// Headless Qt, a fresh data folder per test process, and GoogleTest.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QTemporaryDir dataDir;
    qputenv("MUDCLIENT_DATA_DIR", dataDir.path().toUtf8());
    return RUN_ALL_TESTS();
}
