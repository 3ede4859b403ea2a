#ifndef IMAGECLARIFY_USERIMPLEMENT_H
#define IMAGECLARIFY_USERIMPLEMENT_H

// What the step's config string asks of the denoise or enhance operation,
// read the same way by the run and by the dialog's preview.

#include <QString>

namespace ClarifyStep
{
// Runs the operation of <ArithmType> on a picture in place (Gray8 rows of w
// bytes when bGray, else colour rows of (3w + 3) & ~3 bytes), with the seven
// parameters of <ArithmParam> (all 1.0 when the list is short), the regions of
// <ROIs> and the GPU setting of <UseCUDA>. An operation outside the list
// changes nothing. The run's result text: empty on success, else its error
// (the GPU asked for and not usable for an operation with a GPU form, or no
// work memory), the picture then unchanged.
// True when <UseCUDA> is 1 and the operation of <ArithmType> has a GPU form
// (Gaussian blur to WLS enhancement): such a run computes only with a usable
// GPU environment.
bool asksGpu(const QString& strConfig);
const char* processPicture(const QString& strConfig, unsigned char* puchImg, int nWidth, int nHeight, bool bGray);
} // namespace ClarifyStep

#endif
