#ifndef SCANFIELDS_H
#define SCANFIELDS_H

// The border-scan fields of the step dialogs on a RotatedRectCanvas, found
// in the dialog by object name: the scan-line counts (edtDetectGroup,
// edtScanLinePerGroup) that the canvas keeps, the edge threshold
// (edtThreshold), the polarity (rbDarkToBright, rbBrightToDark,
// rbIgnoreDarkBright) and the transition width (edtDenoiseWidth).

#include <QString>

class QWidget;
class RotatedRectCanvas;

namespace ScanFields
{
// <SegInfo>, <Threshold>, <DarkToBright> and <DenoiseWidth> of a config
// string: the count fields show the texts as written and the canvas keeps
// the counts within its limits (fewer than two parts: both as they were);
// threshold and width as written; polarity 1 and -1 check their buttons,
// any other value "ignore".
void read(QWidget* pcDialog, RotatedRectCanvas* pcCanvas, const QString& strConfig);
// The count fields confirmed: the canvas takes them (a text that is not a
// number counts as 0) and repaints, the fields show what it kept.
void applyCounts(QWidget* pcDialog, RotatedRectCanvas* pcCanvas);
// The threshold field as a number, 30 when it is not one.
int threshold(const QWidget* pcDialog);
// 1 dark to bright, -1 bright to dark, 0 either.
int polarity(const QWidget* pcDialog);
} // namespace ScanFields

#endif
