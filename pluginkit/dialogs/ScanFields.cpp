/*
 * Moves the border-scan parameters between a config string, the step dialog's fields and the
 * canvas that draws the scan lines. Widgets are looked up by object name on every call, so a
 * dialog without one of these fields or buttons is skipped rather than failing. read fills the
 * dialog and canvas from a config string; applyCounts sends edited counts to the canvas and writes
 * back what it kept; threshold and polarity read the current field values.
 */
#include "ScanFields.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QStringList>
#include <QWidget>

#include "RotatedRectCanvas.h"
#include "stepkit.h"

namespace
{
QLineEdit* field(const QWidget* pcDialog, const char* pchName)
{
    return pcDialog->findChild<QLineEdit*>(QLatin1String(pchName));
}
bool isChecked(const QWidget* pcDialog, const char* pchName)
{
    const QRadioButton* pc = pcDialog->findChild<QRadioButton*>(QLatin1String(pchName));
    // A missing button counts as unchecked, so polarity then falls back to 0.
    return pc != nullptr && pc->isChecked();
}
void check(QWidget* pcDialog, const char* pchName)
{
    if (QRadioButton* pc = pcDialog->findChild<QRadioButton*>(QLatin1String(pchName)))
        pc->setChecked(true);
}
void setText(QWidget* pcDialog, const char* pchName, const QString& strText)
{
    if (QLineEdit* pc = field(pcDialog, pchName))
        pc->setText(strText);
}
int numberOf(const QWidget* pcDialog, const char* pchName, int nDefault)
{
    const QLineEdit* pc = field(pcDialog, pchName);
    // A missing field reads as empty text and so yields nDefault.
    return StepKit::toIntOr(pc != nullptr ? pc->text() : QString(), nDefault);
}
} // namespace

void ScanFields::read(QWidget* pcDialog, RotatedRectCanvas* pcCanvas, const QString& strConfig)
{
    const QStringList lstSeg = StepKit::splitKeep(StepKit::item(strConfig, "SegInfo"), QLatin1Char(','));
    if (lstSeg.size() >= 2)
    {
        setText(pcDialog, "edtDetectGroup", lstSeg.at(0));
        setText(pcDialog, "edtScanLinePerGroup", lstSeg.at(1));
        // The fields keep the text as written while the canvas gets it parsed, so a field showing
        // "x" sets a count of 0.
        pcCanvas->setGroupNum(StepKit::toIntOr(lstSeg.at(0), 0));
        pcCanvas->setDetectLineNumPerGroup(StepKit::toIntOr(lstSeg.at(1), 0));
    }
    setText(pcDialog, "edtThreshold", StepKit::item(strConfig, "Threshold"));
    const int nPolarity = StepKit::intItemOr(strConfig, "DarkToBright", 0);
    // Example: 1 checks rbDarkToBright, -1 checks rbBrightToDark, and 0, 2 or a missing item
    // checks rbIgnoreDarkBright.
    check(pcDialog, nPolarity == 1 ? "rbDarkToBright" : (nPolarity == -1 ? "rbBrightToDark" : "rbIgnoreDarkBright"));
    setText(pcDialog, "edtDenoiseWidth", StepKit::item(strConfig, "DenoiseWidth"));
}

void ScanFields::applyCounts(QWidget* pcDialog, RotatedRectCanvas* pcCanvas)
{
    // New counts also clear the points of an earlier trial.
    pcCanvas->setGroupNum(numberOf(pcDialog, "edtDetectGroup", 0));
    pcCanvas->setDetectLineNumPerGroup(numberOf(pcDialog, "edtScanLinePerGroup", 0));
    pcCanvas->update();
    // Writing the canvas's own values back shows the user any count it changed.
    setText(pcDialog, "edtDetectGroup", QString::asprintf("%d", pcCanvas->getGroupNum()));
    setText(pcDialog, "edtScanLinePerGroup", QString::asprintf("%d", pcCanvas->getDetectLineNumPerGroup()));
}

int ScanFields::threshold(const QWidget* pcDialog)
{
    return numberOf(pcDialog, "edtThreshold", 30);
}

int ScanFields::polarity(const QWidget* pcDialog)
{
    if (isChecked(pcDialog, "rbDarkToBright"))
        return 1;
    if (isChecked(pcDialog, "rbBrightToDark"))
        return -1;
    return 0;
}
