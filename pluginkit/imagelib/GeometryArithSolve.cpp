// The decomposition family of GeometryArith (singular value decomposition,
// pseudo-inverse, least-squares solver) and the ellipse fit. Single precision
// throughout; the index arithmetic below keeps the 1-based row and column
// numbers of the textbook form of the algorithm.
#include "GeometryArith.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Nivo
{

namespace
{

// Used only to turn the fitted angle from radians into degrees; DOUBLE_PI below is kept apart
// because it is compared exactly against an atan2 result.
const double PI_ANGLE = 3.1415926;
const double DOUBLE_PI = 3.141592653589793;

// Turns columns c1 and c2 (0-based) of a matrix with nRows rows of nStride
// floats by the plane rotation (c, s): x' = c x + s y, y' = -s x + c y.
inline void rotateColumns(float* pfMat, int nRows, int nStride, int c1, int c2, const float* cs)
{
    // Rows are independent, so each is turned on its own; only columns c1 and c2 change.
    for (int j = 0; j < nRows; j++)
    {
        float* pfRow = pfMat + static_cast<size_t>(j) * nStride;
        // The new c1 is held in d so that the new c2 on the next line is still computed from the
        // old c1; writing c1 first would feed the turned value into c2.
        const float d = cs[0] * pfRow[c1] + cs[1] * pfRow[c2];
        pfRow[c2] = -cs[1] * pfRow[c1] + cs[0] * pfRow[c2];
        pfRow[c1] = d;
    }
}

// Keeps the columns of u and v in step when decompose reorders the singular values.
inline void swapColumns(float* pfMat, int nRows, int nStride, int c1, int c2)
{
    for (int j = 0; j < nRows; j++)
        std::swap(pfMat[static_cast<size_t>(j) * nStride + c1], pfMat[static_cast<size_t>(j) * nStride + c2]);
}

// The rotation (1, 0) leaves every column as it is, so callers skip the column pass for it; sss
// returns exactly that pair for a zero input.
inline bool turns(const float* cs)
{
    return (cs[0] != 1.0f) || (cs[1] != 0.0f);
}

// Householder reduction of the m x n matrix a to bidiagonal form, then
// implicitly shifted QR sweeps. u has ldu columns per row; only its first
// min(m, n) columns are used, so a caller that owns u may make ldu that small.
int decompose(float* a, int m, int n, float* u, int ldu, float* v, float eps, int ka)
{
    int i, j, k, l, it, ll, kk, ix, iy, mm, nn, iz, m1, ks;
    float d, dd, t, sm, sm1, em1, sk, ek, b, c, shh, fg[2], cs[2];
    // One buffer holds three arrays of equal length: s (diagonal), e (superdiagonal) and w (row
    // workspace). The length is at least max(m, n) + 1 whatever ka is.
    std::vector<float> vWork(3 * static_cast<size_t>(std::max(ka, std::max(m, n) + 1)));
    float* s = vWork.data();
    float* e = s + vWork.size() / 3;
    float* w = e + vWork.size() / 3;

    // k = min(n, m - 1) column reflections and l = max(0, min(m, n - 2)) row reflections; ll is
    // the larger. For m = n = 5: k = 4, l = 3, ll = 4. For m = 3, n = 2: k = 2, l = 0.
    k = n;
    if (m - 1 < n)
        k = m - 1;
    l = m;
    if (n - 2 < m)
        l = n - 2;
    if (l < 0)
        l = 0;
    ll = k;
    if (l > k)
        ll = l;
    if (ll >= 1)
    {
        for (kk = 1; kk <= ll; kk++)
        {
            if (kk <= k)
            {
                // Column reflector for column kk: its norm below the diagonal gets the sign of the
                // diagonal entry, the column is scaled by it and 1 is added to the diagonal. That
                // leaves the diagonal of the stored vector at least 1, which later divisions by
                // u[iz] rely on. A zero column gets no reflector and s stays 0.
                d = 0.0f;
                for (i = kk; i <= m; i++)
                {
                    ix = (i - 1) * n + kk - 1;
                    d = d + a[ix] * a[ix];
                }
                s[kk - 1] = std::sqrt(d);
                if (s[kk - 1] != 0.0f)
                {
                    ix = (kk - 1) * n + kk - 1;
                    if (a[ix] != 0.0f)
                    {
                        s[kk - 1] = std::fabs(s[kk - 1]);
                        if (a[ix] < 0.0f)
                            s[kk - 1] = -s[kk - 1];
                    }
                    for (i = kk; i <= m; i++)
                    {
                        iy = (i - 1) * n + kk - 1;
                        a[iy] = a[iy] / s[kk - 1];
                    }
                    a[ix] = 1.0f + a[ix];
                }
                // s receives the negated signed norm, which is the diagonal value the reflection
                // leaves behind.
                s[kk - 1] = -s[kk - 1];
            }
            if (n >= kk + 1)
            {
                // Each later column j loses its projection on the reflector, d = -(v . a_j) /
                // v_kk. Row kk of the result is gathered in e to form the row reflector.
                for (j = kk + 1; j <= n; j++)
                {
                    if ((kk <= k) && (s[kk - 1] != 0.0f))
                    {
                        d = 0.0f;
                        for (i = kk; i <= m; i++)
                        {
                            ix = (i - 1) * n + kk - 1;
                            iy = (i - 1) * n + j - 1;
                            d = d + a[ix] * a[iy];
                        }
                        d = -d / a[(kk - 1) * n + kk - 1];
                        for (i = kk; i <= m; i++)
                        {
                            ix = (i - 1) * n + j - 1;
                            iy = (i - 1) * n + kk - 1;
                            a[ix] = a[ix] + d * a[iy];
                        }
                    }
                    e[j - 1] = a[(kk - 1) * n + j - 1];
                }
            }
            if (kk <= k)
            {
                for (i = kk; i <= m; i++)
                {
                    // The reflector vector is copied into column kk of u, where it is expanded
                    // into a singular vector once the reduction is done.
                    ix = (i - 1) * ldu + kk - 1;
                    iy = (i - 1) * n + kk - 1;
                    u[ix] = a[iy];
                }
            }
            if (kk <= l)
            {
                // Row reflector on e[kk .. n - 1], with the same sign rule as the column step;
                // e[kk - 1] ends as the negated norm, the superdiagonal value.
                d = 0.0f;
                for (i = kk + 1; i <= n; i++)
                    d = d + e[i - 1] * e[i - 1];
                e[kk - 1] = std::sqrt(d);
                if (e[kk - 1] != 0.0f)
                {
                    if (e[kk] != 0.0f)
                    {
                        e[kk - 1] = std::fabs(e[kk - 1]);
                        if (e[kk] < 0.0f)
                            e[kk - 1] = -e[kk - 1];
                    }
                    for (i = kk + 1; i <= n; i++)
                        e[i - 1] = e[i - 1] / e[kk - 1];
                    e[kk] = 1.0f + e[kk];
                }
                e[kk - 1] = -e[kk - 1];
                // Applied to the rows below as a rank-one update: w = A e, then A -= w e^T /
                // e[kk]. It is skipped when no rows remain below or the norm is zero.
                if ((kk + 1 <= m) && (e[kk - 1] != 0.0f))
                {
                    for (i = kk + 1; i <= m; i++)
                        w[i - 1] = 0.0f;
                    for (j = kk + 1; j <= n; j++)
                        for (i = kk + 1; i <= m; i++)
                            w[i - 1] = w[i - 1] + e[j - 1] * a[(i - 1) * n + j - 1];
                    for (j = kk + 1; j <= n; j++)
                        for (i = kk + 1; i <= m; i++)
                        {
                            ix = (i - 1) * n + j - 1;
                            a[ix] = a[ix] - w[i - 1] * e[j - 1] / e[kk];
                        }
                }
                // The row reflector is parked in column kk of v so it can be expanded later.
                for (i = kk + 1; i <= n; i++)
                    v[(i - 1) * n + kk - 1] = e[i - 1];
            }
        }
    }
    // mm = min(n, m + 1) is the order of the bidiagonal. For m = 5 and n = 5, k = 4 < n, so s[4]
    // takes the diagonal entry that no reflector touched.
    mm = n;
    if (m + 1 < n)
        mm = m + 1;
    if (k < n)
        s[k] = a[k * n + k];
    // With more columns than rows the bidiagonal has one column past the last row, whose diagonal
    // value is 0.
    if (m < mm)
        s[mm - 1] = 0.0f;
    if (l + 1 < mm)
        e[l] = a[l * n + mm - 1];
    // e[mm - 1] = 0 closes the superdiagonal, so the convergence scans stop there.
    e[mm - 1] = 0.0f;
    nn = m;
    if (m > n)
        nn = n;
    // The min(m, n) columns of u past the last reflector start as unit vectors.
    if (nn >= k + 1)
    {
        for (j = k + 1; j <= nn; j++)
        {
            for (i = 1; i <= m; i++)
                u[(i - 1) * ldu + j - 1] = 0.0f;
            u[(j - 1) * ldu + j - 1] = 1.0f;
        }
    }
    if (k >= 1)
    {
        // Reflectors are expanded from the last to the first, so each one only has to act on
        // columns that are already built. A column with no reflector (s zero) becomes a unit
        // vector.
        for (ll = 1; ll <= k; ll++)
        {
            kk = k - ll + 1;
            iz = (kk - 1) * ldu + kk - 1;
            if (s[kk - 1] != 0.0f)
            {
                if (nn >= kk + 1)
                    for (j = kk + 1; j <= nn; j++)
                    {
                        d = 0.0f;
                        for (i = kk; i <= m; i++)
                        {
                            ix = (i - 1) * ldu + kk - 1;
                            iy = (i - 1) * ldu + j - 1;
                            // u[iz] is the stored diagonal of the reflector, which the sign rule
                            // above keeps at least 1.
                            d = d + u[ix] * u[iy] / u[iz];
                        }
                        d = -d;
                        for (i = kk; i <= m; i++)
                        {
                            ix = (i - 1) * ldu + j - 1;
                            iy = (i - 1) * ldu + kk - 1;
                            u[ix] = u[ix] + d * u[iy];
                        }
                    }
                for (i = kk; i <= m; i++)
                {
                    ix = (i - 1) * ldu + kk - 1;
                    u[ix] = -u[ix];
                }
                u[iz] = 1.0f + u[iz];
                if (kk - 1 >= 1)
                    for (i = 1; i <= kk - 1; i++)
                        u[(i - 1) * ldu + kk - 1] = 0.0f;
            }
            else
            {
                for (i = 1; i <= m; i++)
                    u[(i - 1) * ldu + kk - 1] = 0.0f;
                u[(kk - 1) * ldu + kk - 1] = 1.0f;
            }
        }
    }
    // v is built the same way from its parked row reflectors. Afterwards column kk is reset to the
    // unit vector at (kk, kk), which is why iz - n addresses the diagonal.
    for (ll = 1; ll <= n; ll++)
    {
        kk = n - ll + 1;
        iz = kk * n + kk - 1;
        if ((kk <= l) && (e[kk - 1] != 0.0f))
        {
            for (j = kk + 1; j <= n; j++)
            {
                d = 0.0f;
                for (i = kk + 1; i <= n; i++)
                {
                    ix = (i - 1) * n + kk - 1;
                    iy = (i - 1) * n + j - 1;
                    d = d + v[ix] * v[iy] / v[iz];
                }
                d = -d;
                for (i = kk + 1; i <= n; i++)
                {
                    ix = (i - 1) * n + j - 1;
                    iy = (i - 1) * n + kk - 1;
                    v[ix] = v[ix] + d * v[iy];
                }
            }
        }
        for (i = 1; i <= n; i++)
            v[(i - 1) * n + kk - 1] = 0.0f;
        v[iz - n] = 1.0f;
    }
    // a is cleared here; ppp writes the values back when the sweeps end.
    for (i = 1; i <= m; i++)
        for (j = 1; j <= n; j++)
            a[(i - 1) * n + j - 1] = 0.0f;
    m1 = mm;
    // Each value gets a budget of 60 sweeps. The budget is reset whenever a value converges, so -1
    // means one value took 60 sweeps.
    it = 60;
    while (true)
    {
        if (mm == 0)
        {
            GeometryArith::ppp(a, e, s, v, m, n);
            return 1;
        }
        if (it == 0)
        {
            GeometryArith::ppp(a, e, s, v, m, n);
            return -1;
        }
        kk = mm - 1;
        // Walks up from the bottom and zeroes any superdiagonal value no larger than eps times its
        // two neighbours on the diagonal. kk stops at a zero one, or at 0, so rows kk + 1 .. mm
        // form an unreduced block.
        while ((kk != 0) && (std::fabs(e[kk - 1]) != 0.0f))
        {
            d = std::fabs(s[kk - 1]) + std::fabs(s[kk]);
            dd = std::fabs(e[kk - 1]);
            if (dd > eps * d)
                kk = kk - 1;
            else
                e[kk - 1] = 0.0f;
        }
        if (kk == mm - 1)
        {
            // The last value has converged: make it non-negative and move it
            // down past the smaller ones.
            kk = kk + 1;
            // A negative value is flipped together with its vector in v, so the product stays the
            // same.
            if (s[kk - 1] < 0.0f)
            {
                s[kk - 1] = -s[kk - 1];
                for (i = 1; i <= n; i++)
                {
                    ix = (i - 1) * n + kk - 1;
                    v[ix] = -v[ix];
                }
            }
            // Values below mm have already converged and are sorted, so one bubble pass keeps the
            // order non-increasing. For example, 2 converging above 7 and 4 moves down to give 7,
            // 4, 2. m1 is the original order and bounds the pass.
            while ((kk != m1) && (s[kk - 1] < s[kk]))
            {
                d = s[kk - 1];
                s[kk - 1] = s[kk];
                s[kk] = d;
                if (kk < n)
                    swapColumns(v, n, n, kk - 1, kk);
                if (kk < m)
                    swapColumns(u, m, ldu, kk - 1, kk);
                kk = kk + 1;
            }
            it = 60;
            mm = mm - 1;
        }
        else
        {
            ks = mm;
            // Looks for a negligible diagonal value inside the block, judged against the
            // superdiagonal values next to it. A zero diagonal value needs a chase instead of a
            // sweep.
            while ((ks > kk) && (std::fabs(s[ks - 1]) != 0.0f))
            {
                d = 0.0f;
                if (ks != mm)
                    d = d + std::fabs(e[ks - 1]);
                if (ks != kk + 1)
                    d = d + std::fabs(e[ks - 2]);
                dd = std::fabs(s[ks - 1]);
                if (dd > eps * d)
                    ks = ks - 1;
                else
                    s[ks - 1] = 0.0f;
            }
            if (ks == kk)
            {
                // One shifted QR sweep over rows kk + 1 .. mm.
                kk = kk + 1;
                // The five elements involved are scaled by the largest magnitude.
                const float afInvolved[5] = {s[mm - 1], s[mm - 2], e[mm - 2], s[kk - 1], e[kk - 1]};
                d = 0.0f;
                for (float f : afInvolved)
                {
                    t = std::fabs(f);
                    if (t > d)
                        d = t;
                }
                // Scaling keeps the squares below from overflowing or underflowing.
                sm = s[mm - 1] / d;
                sm1 = s[mm - 2] / d;
                em1 = e[mm - 2] / d;
                sk = s[kk - 1] / d;
                ek = e[kk - 1] / d;
                // Shift from the trailing 2x2 block, written as c / (b + sign(b) sqrt(b^2 + c)) so
                // the denominator never cancels. For sm = 1, sm1 = 2, em1 = 0: b = 1.5, c = 0 and
                // the shift is 0.
                b = ((sm1 + sm) * (sm1 - sm) + em1 * em1) / 2.0f;
                c = sm * em1;
                c = c * c;
                shh = 0.0f;
                if ((b != 0.0f) || (c != 0.0f))
                {
                    shh = std::sqrt(b * b + c);
                    if (b < 0.0f)
                        shh = -shh;
                    shh = c / (b + shh);
                }
                // The first rotation comes from (sk^2 - sm^2 - shift, sk ek); the loop then chases
                // the bulge down the band.
                fg[0] = (sk + sm) * (sk - sm) - shh;
                fg[1] = sk * ek;
                for (i = kk; i <= mm - 1; i++)
                {
                    // decompose reads only the r that sss puts in fg[0]; fg[1] is always
                    // overwritten before the next call. From the second step on, that r closes the
                    // superdiagonal value left behind at i - 2.
                    GeometryArith::sss(fg, cs);
                    if (i != kk)
                        e[i - 2] = fg[0];
                    fg[0] = cs[0] * s[i - 1] + cs[1] * e[i - 1];
                    e[i - 1] = cs[0] * e[i - 1] - cs[1] * s[i - 1];
                    fg[1] = cs[1] * s[i];
                    s[i] = cs[0] * s[i];
                    // The rotation from the right turns columns of v; the one from the left
                    // (second sss) turns columns of u. u is only touched while i < m.
                    if (turns(cs))
                        rotateColumns(v, n, n, i - 1, i, cs);
                    GeometryArith::sss(fg, cs);
                    s[i - 1] = fg[0];
                    fg[0] = cs[0] * e[i - 1] + cs[1] * s[i];
                    s[i] = -cs[1] * e[i - 1] + cs[0] * s[i];
                    fg[1] = cs[1] * e[i];
                    e[i] = cs[0] * e[i];
                    if (i < m && turns(cs))
                        rotateColumns(u, m, ldu, i - 1, i, cs);
                }
                e[mm - 2] = fg[0];
                it = it - 1;
            }
            else
            {
                if (ks == mm)
                {
                    // The last diagonal value vanished: chase e[mm - 2] up.
                    kk = kk + 1;
                    fg[1] = e[mm - 2];
                    e[mm - 2] = 0.0f;
                    for (ll = kk; ll <= mm - 1; ll++)
                    {
                        // i runs from mm - 1 down to kk, pairing each column with column mm - 1
                        // until e[mm - 2] is gone.
                        i = mm + kk - ll - 1;
                        fg[0] = s[i - 1];
                        GeometryArith::sss(fg, cs);
                        s[i - 1] = fg[0];
                        if (i != kk)
                        {
                            fg[1] = -cs[1] * e[i - 2];
                            e[i - 2] = cs[0] * e[i - 2];
                        }
                        if (turns(cs))
                            rotateColumns(v, n, n, i - 1, mm - 1, cs);
                    }
                }
                else
                {
                    // A diagonal value inside vanished: chase e[ks - 1] down.
                    kk = ks + 1;
                    fg[1] = e[kk - 2];
                    e[kk - 2] = 0.0f;
                    // Rotations from the left pair row ks with each lower row i, turning u columns
                    // i - 1 and ks - 1.
                    for (i = kk; i <= mm; i++)
                    {
                        fg[0] = s[i - 1];
                        GeometryArith::sss(fg, cs);
                        s[i - 1] = fg[0];
                        fg[1] = -cs[1] * e[i - 1];
                        e[i - 1] = cs[0] * e[i - 1];
                        if (turns(cs))
                            rotateColumns(u, m, ldu, i - 1, kk - 2, cs);
                    }
                }
            }
        }
    }
}

// Pseudo-inverse from the decomposition: aa(i, j) = sum over the leading
// non-zero singular values l of v(l, i) u(j, l) / s(l), summed in l order.
int pseudoInverse(float* a, int m, int n, float* aa, float eps, float* u, int ldu, float* v, int ka)
{
    // Size 0 is passed through as 0, and failed convergence as -1, without touching aa.
    if (m < 1 || n < 1)
        return 0;
    if (decompose(a, m, n, u, ldu, v, eps, ka) < 0)
        return -1;
    const int nDiag = std::min(m, n);
    int nRank = 0;
    // The values are sorted non-increasing, so the first zero ends the rank. Values the sweeps set
    // to zero are excluded; small non-zero ones are still divided by. For singular values 4, 0.5,
    // 0 the rank is 2.
    while (nRank < nDiag && a[nRank * n + nRank] != 0.0f)
        ++nRank;
    for (int i = 0; i < n; ++i)
    {
        // Row i of aa (n rows of m) is built from column l of u, read with stride ldu through pfU.
        // Only the first nRank columns are read, which is why ldu may be min(m, n).
        float* pfRow = aa + static_cast<size_t>(i) * m;
        for (int j = 0; j < m; ++j)
            pfRow[j] = 0.0f;
        for (int l = 0; l < nRank; ++l)
        {
            const float fV = v[l * n + i];
            const float fS = a[l * n + l];
            const float* pfU = u + l;
            for (int j = 0; j < m; ++j)
                pfRow[j] = pfRow[j] + fV * pfU[static_cast<size_t>(j) * ldu] / fS;
        }
    }
    return 1;
}

int solve(float* a, int m, int n, const float* b, float* x, float* aa, float eps, float* u, int ldu, float* v,
          int ka)
{
    // Returns 0 or -1 unchanged, with x unwritten.
    const int nResult = pseudoInverse(a, m, n, aa, eps, u, ldu, v, ka);
    if (nResult != 1)
        return nResult;
    // x = aa b, the minimum-norm least-squares solution.
    for (int i = 0; i < n; ++i)
    {
        const float* pfRow = aa + static_cast<size_t>(i) * m;
        float fSum = 0.0f;
        for (int j = 0; j < m; ++j)
            fSum = fSum + pfRow[j] * b[j];
        x[i] = fSum;
    }
    return 1;
}

} // namespace

void GeometryArith::sss(float* fg, float* cs)
{
    float r, d;
    // A zero pair gives the identity rotation, d = 0, and r = 1 through the cs[0] branch below.
    if ((std::fabs(fg[0]) + std::fabs(fg[1])) == 0.0f)
    {
        cs[0] = 1.0f;
        cs[1] = 0.0f;
        d = 0.0f;
    }
    else
    {
        // d = sqrt(f^2 + g^2) takes the sign of the larger component, with ties going to g. For f
        // = 3, g = 4: d = 5, cs = (0.6, 0.8), and r = 1 / 0.6.
        d = std::sqrt(fg[0] * fg[0] + fg[1] * fg[1]);
        if (std::fabs(fg[0]) > std::fabs(fg[1]))
        {
            d = std::fabs(d);
            if (fg[0] < 0.0f)
                d = -d;
        }
        if (std::fabs(fg[1]) >= std::fabs(fg[0]))
        {
            d = std::fabs(d);
            if (fg[1] < 0.0f)
                d = -d;
        }
        cs[0] = fg[0] / d;
        cs[1] = fg[1] / d;
    }
    r = 1.0f;
    // r packs the rotation into one number: s when |f| > |g|, else 1 / c, or 1 when c is 0.
    if (std::fabs(fg[0]) > std::fabs(fg[1]))
        r = cs[1];
    else if (cs[0] != 0.0f)
        r = 1.0f / cs[0];
    fg[0] = d;
    fg[1] = r;
}

void GeometryArith::ppp(float* a, const float* e, const float* s, float* v, int m, int n)
{
    // Writes min(m, n) diagonal values and the superdiagonal between them into a. On -1 those
    // superdiagonal values may be non-zero. With m < n one extra superdiagonal value sits in
    // column i + 1.
    int i = m >= n ? n : m;
    for (int j = 1; j <= i - 1; j++)
    {
        a[(j - 1) * n + j - 1] = s[j - 1];
        a[(j - 1) * n + j] = e[j - 1];
    }
    a[(i - 1) * n + i - 1] = s[i - 1];
    if (m < n)
        a[(i - 1) * n + i] = e[i - 1];
    // In-place transpose, so v ends with the right singular vectors in its rows as the header
    // states.
    for (i = 1; i <= n - 1; i++)
        for (int j = i + 1; j <= n; j++)
            std::swap(v[(i - 1) * n + j - 1], v[(j - 1) * n + i - 1]);
}

int GeometryArith::muav(float* a, int m, int n, float* u, float* v, float eps, int ka)
{
    if (m < 1 || n < 1)
        return 0;
    // Here u keeps all m columns per row.
    return decompose(a, m, n, u, m, v, eps, ka);
}

int GeometryArith::ginv(float* a, int m, int n, float* aa, float eps, float* u, float* v, int ka)
{
    return pseudoInverse(a, m, n, aa, eps, u, m, v, ka);
}

int GeometryArith::gmiv(float* a, int m, int n, const float* b, float* x, float* aa, float eps, float* u, float* v,
                        int ka)
{
    return solve(a, m, n, b, x, aa, eps, u, m, v, ka);
}

int GeometryArith::SVD(float* a, int m, int n, const float* b, float* x, float eps)
{
    if (m < 1 || n < 1)
        return 0;
    // Only the first min(m, n) columns of u are ever used: keep just those.
    const int nU = std::min(m, n);
    const size_t nAA = static_cast<size_t>(m) * n;
    std::vector<float> vScratch(nAA + static_cast<size_t>(m) * nU + static_cast<size_t>(n) * n);
    float* pfAA = vScratch.data();
    float* pfU = pfAA + nAA;
    float* pfV = pfU + static_cast<size_t>(m) * nU;
    return solve(a, m, n, b, x, pfAA, eps, pfU, nU, pfV, std::max(m, n) + 1);
}

bool GeometryArith::fitEllipse(const float* pfPts, int n, float* out)
{
    if (n < 1)
        return false;
    // The fit works on coordinates relative to the mean; the mean is added back at the end.
    float mx = 0.0f, my = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        mx += pfPts[2 * i];
        my += pfPts[2 * i + 1];
    }
    mx /= n;
    my /= n;

    // Conic through the centred points: -g0 x^2 - g1 y^2 - g2 x y + g3 x + g4 y = 10000.
    std::vector<float> vWork(6 * static_cast<size_t>(n));
    float* pfA = vWork.data();
    // Five columns of n rows for the first fit, then n right-hand values; the second fit reuses
    // the first 3n floats as an n x 3 matrix. The constant right side fixes the conic's free scale
    // and keeps the mean off the curve.
    float* pfB = pfA + 5 * static_cast<size_t>(n);
    for (int i = 0; i < n; ++i)
    {
        const float x = pfPts[2 * i] - mx;
        const float y = pfPts[2 * i + 1] - my;
        float* r = pfA + 5 * i;
        r[0] = -(x * x);
        r[1] = -(y * y);
        r[2] = -(x * y);
        r[3] = x;
        r[4] = y;
        pfB[i] = 10000.0f;
    }
    float g[5];
    // SVD destroys pfA, and fewer than five points still give the minimum-norm fit. Only
    // non-convergence fails here.
    if (SVD(pfA, n, 5, pfB, g, 1e-6f) != 1)
        return false;

    // Centre: where both derivatives of the conic vanish.
    float afC[4] = {2 * g[0], g[2], g[2], 2 * g[1]};
    const float afCB[2] = {g[3], g[4]};
    float afCentre[2];
    if (SVD(afC, 2, 2, afCB, afCentre, 1e-6f) != 1)
        return false;
    const double cx = afCentre[0];
    const double cy = afCentre[1];

    // The conic again about that centre: h0 x^2 + h1 y^2 + h2 x y = 1.
    for (int i = 0; i < n; ++i)
    {
        // Points are re-centred on the conic centre in double before being stored as floats.
        const double x = static_cast<double>(pfPts[2 * i] - mx) - cx;
        const double y = static_cast<double>(pfPts[2 * i + 1] - my) - cy;
        float* r = pfA + 3 * i;
        r[0] = static_cast<float>(x * x);
        r[1] = static_cast<float>(y * y);
        r[2] = static_cast<float>(x * y);
        pfB[i] = 1.0f;
    }
    float h[3];
    if (SVD(pfA, n, 3, pfB, h, 1e-6f) != 1)
        return false;

    // For the form h0 x^2 + h1 y^2 + h2 x y, R = hypot(h1 - h0, h2). Then h2 / sin(2 angle) equals
    // R, and the eigenvalues are (h0 + h1 +- R) / 2.
    const double dTwiceAngle = std::atan2(static_cast<double>(h[2]), static_cast<double>(h[1] - h[0]));
    const double t = -0.5 * dTwiceAngle;
    const double dSin = std::sin(-2.0 * t);
    // An axis-parallel ellipse whose long axis lies along y gives 2t = +-pi
    // exactly, whose sine is not 0 in double: it takes the axis-parallel
    // branch too, or both axes would come out equal.
    const bool bAxisParallel = std::fabs(dTwiceAngle) == DOUBLE_PI;
    float q;
    // When the sine is too small to divide by, q = h1 - h0 instead. For h0 = 1, h1 = 4, h2 = 0: q
    // = 3, semi-axes 1 and 0.5, output axes 1 and 2, angle 90.
    if (!bAxisParallel && std::fabs(dSin) > std::fabs(h[2]) * 1e-6)
        q = static_cast<float>(h[2] / dSin);
    else
        q = h[1] - h[0];
    float r1 = std::fabs(h[0] + h[1] - q);
    float r2 = std::fabs(h[0] + h[1] + q);
    // Each term is |2 lambda|, so sqrt(2 / term) is a semi-axis; values at or below 1e-6 are kept
    // as they are rather than inverted.
    if (r1 > 1e-6f)
        r1 = std::sqrt(2.0f / r1);
    if (r2 > 1e-6f)
        r2 = std::sqrt(2.0f / r2);

    float afOut[5];
    afOut[2] = 2 * r1;
    afOut[3] = 2 * r2;
    if (afOut[2] > afOut[3])
        std::swap(afOut[2], afOut[3]);
    afOut[0] = static_cast<float>(mx + cx);
    afOut[1] = static_cast<float>(my + cy);
    // t lies in [-pi/2, pi/2], so the angle comes out close to the range 0 .. 180 degrees.
    double dAngle = t * 180.0 / PI_ANGLE + 90.0;
    if (dAngle < -180.0)
        dAngle += 360.0;
    if (dAngle > 360.0)
        dAngle -= 360.0;
    afOut[4] = static_cast<float>(dAngle);
    // Any non-finite output rejects the fit; out is written only after every check has passed.
    for (float f : afOut)
        if (!std::isfinite(f))
            return false;
    std::copy(afOut, afOut + 5, out);
    return true;
}

} // namespace Nivo
