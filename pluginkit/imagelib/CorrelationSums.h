#ifndef CORRELATIONSUMS_H
#define CORRELATIONSUMS_H

// The normalised correlation of the template matches formed from exact
// integer sums, shared by the coefficient (PictureMatch.cpp) and the
// correlation map (PictureMatchProjection.cpp).

#include <cmath>
#include <cstdint>

namespace Nivo
{
namespace correlation
{

// Spreads are compared against single-precision epsilon.
constexpr double SCORE_EPSILON = 1.1920928955078125e-7;

// |Sit| / (sqrt(Sii) sqrt(Stt)) of exact integer sums, 0 for a flat side.
inline double correlationOf(long long nSii, long long nStt, long long nSit)
{
    const double dSii = static_cast<double>(nSii);
    const double dStt = static_cast<double>(nStt);
    if (!(dSii > SCORE_EPSILON && dStt > SCORE_EPSILON))
        return 0.0;
    return std::fabs(static_cast<double>(nSit)) / (std::sqrt(dSii) * std::sqrt(dStt));
}

// nSum / n truncated, n > 0, in 32 bits where both fit (the same quotient;
// a 64-bit division is a library call on 32-bit processors).
inline long long truncatedMean(long long nSum, long long n)
{
    if (nSum >= 0 && nSum <= 0xFFFFFFFFLL && n > 0 && n <= 0xFFFFFFFFLL)
        return static_cast<std::uint32_t>(nSum) / static_cast<std::uint32_t>(n);
    return nSum / n;
}

// The integer form of a placement whose n template pixels all lie on the
// image: the deviations from the truncated means, from the plain sums of the
// image values I and template values T.
inline double wholeRunCoefficient(long long n, long long nSumI, long long nSumII, long long nSumIT, long long nSumT,
                                  long long nSumTT)
{
    const long long mt = truncatedMean(nSumT, n);
    const long long mi = truncatedMean(nSumI, n);
    return correlationOf(nSumII - 2 * mi * nSumI + n * mi * mi, nSumTT - 2 * mt * nSumT + n * mt * mt,
                         nSumIT - mt * nSumI - mi * nSumT + n * mi * mt);
}

} // namespace correlation
} // namespace Nivo

#endif
