// The tests run under one QApplication, so queued end reports of tasks can be
// delivered and designer widgets can be made. The widgets are never shown:
// the minimal platform serves, and unlike offscreen it frees its screen.

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "minimal");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication cApp(argc, argv);
    return RUN_ALL_TESTS();
}
