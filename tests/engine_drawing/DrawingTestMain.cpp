// Text drawing needs the font database, which a QGuiApplication provides.
// Listing the tests needs none (the offscreen platform never frees its
// screen, which a leak checker would report at every listing).

#include <gtest/gtest.h>

#include <memory>

#include <QGuiApplication>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    std::unique_ptr<QGuiApplication> pcApp;
    if (!::testing::GTEST_FLAG(list_tests))
        pcApp.reset(new QGuiApplication(argc, argv));
    return RUN_ALL_TESTS();
}
