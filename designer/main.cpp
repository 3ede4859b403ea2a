/*
 * Runs the designer: shows the main window and returns the event loop's exit code.
 */
#include <QApplication>

#include "mainwindow.h"

int main(int argc, char* argv[])
{
    QApplication cApp(argc, argv);
    MainWindow cWindow(nullptr);
    cWindow.show();
    return cApp.exec();
}
