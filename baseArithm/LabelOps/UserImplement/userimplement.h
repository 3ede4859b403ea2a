#ifndef LABELOPS_USERIMPLEMENT_H
#define LABELOPS_USERIMPLEMENT_H

// The step's settings as its config string gives them, and the run of the
// chosen label operation on a label image; the step's run and its dialog's
// preview both use them.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

namespace LabelRun
{
struct Settings
{
    int nType = 0;
    int nMin = 0;
    int nMax = 0;
    int nSource = 0;
    int nTarget = 0;
    int nTimes = 1;
    float fAcceleration = 0.5f;
    QList<QPoint> lstPoints;
    QList<QRect> lstROIs;
};

// Every item the step reads, defaults and limits applied.
Settings readSettings(const QString& strConfig);
// The "<Points>" body as positions (records of fewer than two fields skipped).
QList<QPoint> readPoints(const QString& strText);
// Runs the operation in place on w x h label bytes (rows packed): "" when
// done, else the step's error text (a picture it cannot work on, no memory).
const char* runOn(unsigned char* puchLabels, int nWidth, int nHeight, const Settings& st);
} // namespace LabelRun

#endif
