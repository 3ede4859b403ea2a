#ifndef FISSURESCAN_USERIMPLEMENT_H
#define FISSURESCAN_USERIMPLEMENT_H

#include <QString>

class StepDataHub;

namespace FissureScan
{
// The marks of a Gray8 picture (w x h) as a config string sets them: its
// <ArithmType>, <Params>, <ROIs>, <UseCUDA> and the mask of <MaskPicID> when
// the store holds it with the picture's size (looked up without creating),
// written into puchDst (w x h bytes: 255 on marks, else 0; all 0 when the
// config skips the detection). What the run writes and the dialog's preview
// shows. False when the work memory cannot be had.
bool detectMarks(StepDataHub* pcRAZ, const QString& strConfig, const unsigned char* puchSrc, int nWidth, int nHeight,
                 unsigned char* puchDst);
} // namespace FissureScan

#endif
