#include "DlgStyle.h"

#include <QAbstractButton>

QString DlgStyle::activeButton()
{
    const QString strGap(39, ' ');
    return "background-color: rgb(100, 150, 250);" + strGap + "border:1px solid rgb(0, 0, 0);" + strGap +
           "border-radius:5px;";
}

void DlgStyle::markActive(QAbstractButton* pcButton, bool bOn)
{
    pcButton->setStyleSheet(bOn ? activeButton() : QString());
}
