#ifndef NIVO_FFTCORRELATION_H
#define NIVO_FFTCORRELATION_H

// Exact integer cross sums of a byte template over every placement inside a
// byte picture, from double-precision Fourier transforms rounded to the
// nearest integer.

#include <vector>

namespace Nivo
{
namespace fftcorrelation
{

// Sums sum(T(u, v) I(x + u, y + v)) over the template's pixels for every
// corner (x, y) with 0 <= x <= w - tw and 0 <= y <= h - th, into vOut
// ((w - tw + 1) x (h - th + 1), row by row). The picture is cut into
// overlapping tiles of power-of-two sizes, two tiles per complex transform
// (one as the real, one as the imaginary part). The transforms' rounding
// error is at most ||Z|| ||T|| 64 (log2 N + 2) 2^-53 (Z a tile pair, N its
// size, norms over the pixels); the result is taken only while that bound
// stays below 1/4, so that rounding gives the exact integer. Returns false
// (vOut untouched) when the sizes are unusable or the bound does not hold.
// Picture rows lie nStride bytes apart.
bool crossSums(const unsigned char* puchImg, int nWidth, int nHeight, int nStride, const unsigned char* puchTmpl,
               int nTw, int nTh, std::vector<long long>& vOut);

// The cost of crossSums on a picture and template of these sizes, in
// transform points times stages (tiles too large for the cache weighted as
// they run), 0 when it would refuse them, for callers that weigh it against
// summing directly.
double crossSumsCost(int nWidth, int nHeight, int nTw, int nTh);

} // namespace fftcorrelation
} // namespace Nivo

#endif
