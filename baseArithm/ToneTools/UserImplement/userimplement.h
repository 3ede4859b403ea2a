#ifndef TONETOOLS_USERIMPLEMENT_H
#define TONETOOLS_USERIMPLEMENT_H

// What the step's config string asks of the gray operation, read the same way
// by the run and by the dialog's preview.

#include <QString>

class StepDataHub;

namespace ToneStep
{
// Runs the operation of <ArithmType> on a gray picture (w x h bytes, rows
// packed) in place, with the parameters of <ArithmParam> (their defaults when
// the list is short), the regions of <ROIs>, the GPU setting of <UseCUDA> and
// the mask of <MaskPicID>, looked up without creating anything (left out when
// missing or of another size). An operation outside the list changes nothing.
// The run's result text: empty on success, else its error (picture unchanged).
const char* processPicture(StepDataHub* pcRAZ, const QString& strConfig, unsigned char* puchGray, int nWidth,
                           int nHeight);
} // namespace ToneStep

#endif
