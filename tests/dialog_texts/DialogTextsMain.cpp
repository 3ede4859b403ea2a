// The dialogs are widgets: the tests run under a QApplication, offscreen, in
// the packaged CJK font.

#include <gtest/gtest.h>

#include <QApplication>

#include "DlgTextFit.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication cApp(argc, argv);
    DlgTextFit::useDialogFont();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
