// The dialog is made of widgets: the tests run under a QApplication, with the
// packaged CJK font as the application font.

#include <gtest/gtest.h>

#include <QApplication>

#include <QTextDocument> // Qt::mightBeRichText, used by DlgTextFit.h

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
