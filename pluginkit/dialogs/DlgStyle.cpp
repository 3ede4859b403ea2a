/*
 * Builds the blue, framed style of an active mode button, with nGap blanks between declarations (a
 * negative gap counts as none), and applies it or clears it.
 */
#include "DlgStyle.h"

#include <QAbstractButton>

QString DlgStyle::activeButton(int nGap)
{
    const QString strGap(qMax(0, nGap), ' ');
    return "background-color: rgb(100, 150, 250);" + strGap + "border:1px solid rgb(0, 0, 0);" + strGap +
           "border-radius:5px;";
}

void DlgStyle::markActive(QAbstractButton* pcButton, bool bOn, int nGap)
{
    pcButton->setStyleSheet(bOn ? activeButton(nGap) : QString());
}
