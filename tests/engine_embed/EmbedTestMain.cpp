// The tests run under one QApplication, as a host with dialogs would; none
// of them runs its event loop unless a test says so. The minimal platform
// serves and frees its screen.

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "minimal");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication cApp(argc, argv);
    return RUN_ALL_TESTS();
}
