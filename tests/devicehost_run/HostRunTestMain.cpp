// The tests drive the programs with blocking sockets and processes, under one
// application object of their own.

#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication cApp(argc, argv);
    return RUN_ALL_TESTS();
}
