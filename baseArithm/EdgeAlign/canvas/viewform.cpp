#include "viewform.h"

#include <QPalette>

Form::Form(QWidget* parent) : RotatedRectCanvas(parent)
{
    setObjectName(QStringLiteral("Form"));
    setWindowTitle(QStringLiteral("Form"));
    resize(788, 503);
    setAutoFillBackground(true);
    setStyleSheet(QString());
    QPalette cPalette = palette();
    cPalette.setColor(QPalette::All, QPalette::Window, Qt::white);
    setPalette(cPalette);
    setMouseTracking(true);
    setMaxGroups(s_nMaxGroups);
}
