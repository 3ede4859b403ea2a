#ifndef SURFACEEVEN_USERIMPLEMENT_H
#define SURFACEEVEN_USERIMPLEMENT_H

#include <QString>

#include "arithm.h"

class ParamGray8;
class StepDataHub;

namespace SurfaceEven
{
// The detection's record for a Gray8 picture as a config string sets it: its
// pixels and size, the mask of <MaskPicID> when the store holds it with the
// picture's size (looked up without creating), the <ROIs>.
Arithm::DataInfo dataOf(StepDataHub* pcRAZ, const QString& strConfig, ParamGray8* pcSrc);
// The verdict of the config's <ArithmType> and <Params> on the record: false
// when the config skips the detection (another <ArithmType>, fewer than five
// parameters), bEven and nSamples then untouched. What the run writes and the
// dialog's test shows.
bool judge(const QString& strConfig, const Arithm::DataInfo& cDI, bool& bEven, int& nSamples);
} // namespace SurfaceEven

#endif
