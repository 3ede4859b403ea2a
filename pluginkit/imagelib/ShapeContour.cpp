// Contour machinery of Shape: border skeletons ranked by piece size, key
// points along them and the contour-template search findShapes.
#include "Shape.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <vector>

#include "CUDA_PictureMatch.h"
#include "FlagProcess.h"
#include "ImageView.h"
#include "MonoProcess.h"

namespace Nivo
{

// Sine and cosine tables of TABLE_SIZE entries; they stay null until createRotationTables has run,
// and SearchPass reads them.
const float* Shape::s_pfSinBuff = nullptr;
const float* Shape::s_pfCosBuff = nullptr;

namespace {

typedef unsigned char uchar;

// Table entries for a full turn: index i stands for i / 10 degrees.
constexpr int TABLE_SIZE = 3600;
// Pixels of a piece under ranking.
constexpr uchar UNDER_TEST = 255;

// ---------------------------------------------------------------- border skeletons

// Ranks the 4-connected pieces of the 0/1 map dst by size and keeps the
// largest ones with their rank labels (see findBorderBone). Returns the size
// of the last piece kept.
int rankPieces(short* psStack, uchar* puchDst, int w, int h, float fKeepRatio, int nMinArea)
{
    const std::size_t nPixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    int nBorder = 0;
    for (std::size_t i = 0; i < nPixels; ++i)
        nBorder += puchDst[i] != 0;
    // The kept share of border pixels. For example, 1000 border pixels with fKeepRatio 0.5 give a
    // limit of 500.
    const int nLimit = static_cast<int>(static_cast<float>(nBorder) * fKeepRatio);

    // Size (largest first) -> seed; a later piece of an equal size takes the place.
    std::map<int, std::pair<int, int>, std::greater<int>> mRanked;
    for (int y = 0; y < h; ++y)
    {
        const uchar* row = puchDst + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        for (int x = 0; x < w; ++x)
        {
            // Only pixels still at 1 seed a fill, so pixels of a piece already marked UNDER_TEST
            // are skipped. Pieces below nMinArea stay at UNDER_TEST.
            if (row[x] != 1)
                continue;
            const int nCount = FlagProcess::flagArea<uchar>(psStack, puchDst, w, h, x, y, UNDER_TEST, nullptr);
            if (nCount >= nMinArea)
                mRanked[nCount] = std::make_pair(x, y);
        }
    }

    int nLast = 0;
    int nTotal = 0;
    int nLabel = 1;
    // Largest first, each piece is filled again with its rank label, capped at 254 so it never
    // equals UNDER_TEST. The piece that pushes the running total past the limit is still kept:
    // sizes 300, 150, 100 and 50 against a limit of 500 keep the first three and return 100. A
    // limit of 0 keeps only the largest piece.
    for (const auto& piece : mRanked)
    {
        nLast = FlagProcess::flagArea<uchar>(psStack, puchDst, w, h, piece.second.first, piece.second.second,
                                             std::min(nLabel, 254), nullptr);
        ++nLabel;
        nTotal += nLast;
        if (nTotal > nLimit)
            break;
    }
    // Pieces left at UNDER_TEST, either below the area or past the limit, are cleared.
    for (std::size_t i = 0; i < nPixels; ++i)
        puchDst[i] = puchDst[i] == UNDER_TEST ? 0 : puchDst[i];
    return nLast;
}

// Ranking and thinning of a 0/1 border map (the part every findBorderBone form shares).
int boneFromBorder(short* psScratch, uchar* puchDst, int w, int h, float fKeepRatio, int nMinArea, bool bKeepEnds)
{
    int nResult = 0;
    // Ranking runs only for a ratio strictly between 0 and 1 or a minimum area above 1. Otherwise
    // the map keeps its 0/1 values and 0 is returned.
    if ((fKeepRatio > 0 && fKeepRatio < 1) || nMinArea > 1)
        nResult = rankPieces(psScratch, puchDst, w, h, fKeepRatio, nMinArea);

    const std::size_t nPixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    // The scratch buffer is reused as bytes and must hold w * h of them. Thinning a copy leaves
    // the rank labels in dst, and they are then kept only where the thinned copy is set.
    uchar* puchThin = reinterpret_cast<uchar*>(psScratch);
    std::memcpy(puchThin, puchDst, nPixels);
    MonoProcess::findBone(puchThin, w, h, bKeepEnds, nullptr);
    for (std::size_t i = 0; i < nPixels; ++i)
        puchDst[i] = puchThin[i] == 0 ? 0 : puchDst[i];
    return nResult;
}

// The shared frame of the findBorderBone forms: checks, the border map by
// makeBorder(), then ranking and thinning. An unknown operator leaves the
// map cleared (no border, so an empty skeleton).
template <typename MakeBorder>
int skeletonOf(Shape::OperatorType eOp, short* psScratch, const uchar* puchSrc, uchar* puchDst, int w, int h,
               float fKeepRatio, int nMinArea, bool bKeepEnds, MakeBorder makeBorder)
{
    if (psScratch == nullptr || puchSrc == nullptr || puchDst == nullptr || w < 1 || h < 1)
        return 0;
    if (eOp != Shape::Simple && eOp != Shape::Sobel)
    {
        std::memset(puchDst, 0, static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        return 0;
    }
    // The callback writes the border map into puchDst, which ranking and thinning then rework in
    // place.
    makeBorder();
    return boneFromBorder(psScratch, puchDst, w, h, fKeepRatio, nMinArea, bKeepEnds);
}

// ---------------------------------------------------------------- findShapes

// Placement of the sample points at one table angle: each one's offset from
// the candidate as a whole pixel step (dx, dy) and as an index step, and the
// box of the steps. Made when an angle is first met. The index steps are
// read only when the whole box lies inside the image (below 32768 pixels a
// side), where they fit an int.
struct SampleOffsets
{
    bool bReady = false;
    int nMinDx = 0;
    int nMaxDx = 0;
    int nMinDy = 0;
    int nMaxDy = 0;
    std::vector<int> vDx;
    std::vector<int> vDy;
    std::vector<int> vIndex;
};

// Bits of the combined hit map: grown by tolerance + 1, + 2 and the wide growth.
constexpr uchar FINE_BIT = 1;
constexpr uchar COARSE_BIT = 2;
constexpr uchar WIDE_BIT = 4;

// One pass of the processor search: its samples relative to the reference
// point and the offsets of each table angle, made when first needed.
class SearchPass
{
public:
    // Keeps references to the sample vectors, which must outlive the pass. m_vOffsets has one
    // lazily filled entry per table angle.
    SearchPass(const std::vector<float>& vSampleX, const std::vector<float>& vSampleY, const uchar* puchHits,
               uchar uchHitBit, int w, int h)
        : m_vSampleX(vSampleX), m_vSampleY(vSampleY), m_puchHits(puchHits), m_uchHitBit(uchHitBit), m_nWidth(w),
          m_nHeight(h), m_vOffsets(TABLE_SIZE)
    {
    }

    // Scans the angles c - r .. c + r in steps of s at candidate (x, y):
    // returns the best score and the pose angle in fAngle.
    template <typename StepT>
    float scan(int x, int y, float c, float r, StepT s, float fMinScore, float& fAngle)
    {
        // Scores are hit fractions of the sample count; taking the max with 1 keeps an empty
        // sample list from dividing by zero.
        const float m = static_cast<float>(std::max<std::size_t>(m_vSampleX.size(), 1));
        float fBest = 0;
        float fRunSum = 0;
        int nRunCount = 0;
        bool bRun = false;
        // The 0.001 margin lets the end angle c + r still be scanned despite float rounding in the
        // summed steps.
        const double dEnd = static_cast<double>(c + r) + 0.001;
        // An angle so large that a step no longer moves it ends the scan
        // (it would never reach the end).
        for (float a = c - r; static_cast<double>(a) <= dEnd; a = nextAngle(a, s))
        {
            // The angle is folded by one turn toward 0..360, then turned into a tenth-degree table
            // index that is clamped to the table.
            float t = a;
            if (t < 0)
                t += 360;
            if (t > 360)
                t -= 360;
            int nIndex = static_cast<int>(t * 10);
            nIndex = nIndex < 0 ? 0 : (nIndex > TABLE_SIZE - 1 ? TABLE_SIZE - 1 : nIndex);
            int nHit = 0;
            int nWide = 0;
            count(offsets(nIndex), x, y, nHit, nWide);
            // When even the wide growth holds too few samples, the scan jumps 10 degrees ahead
            // before its next step.
            if (static_cast<float>(nWide) / m < fMinScore)
            {
                a += 10;
                continue;
            }
            // A new best starts a run of angles. Later scores within 0.01 of it extend the run, a
            // score further off ends it, and the pose angle is the run's mean. Scores 0.80, 0.795
            // and 0.70 at 10, 11 and 12 degrees give best 0.80 and angle 10.5.
            const float q = static_cast<float>(nHit) / m;
            if (q > fBest)
            {
                fBest = q;
                bRun = true;
                nRunCount = 1;
                fRunSum = a;
            }
            else if (std::fabs(static_cast<double>(q) - static_cast<double>(fBest)) >= 0.01)
            {
                bRun = false;
            }
            else if (bRun)
            {
                fRunSum += a;
                ++nRunCount;
            }
        }
        // With no hit at any angle, the angle is 0.
        fAngle = fBest == 0 ? 0.0f : fRunSum / static_cast<float>(nRunCount);
        return fBest;
    }

private:
    template <typename StepT>
    static float nextAngle(float a, StepT s)
    {
        const float fNext = static_cast<float>(a + s);
        return fNext > a ? fNext : std::numeric_limits<float>::infinity();
    }

    // Built on the first request for an angle and then cached. Each sample is rotated by the table
    // sine and cosine, truncated toward zero to a pixel step, flattened to v * width + u, and
    // added to the step box.
    const SampleOffsets& offsets(int nIndex)
    {
        SampleOffsets& st = m_vOffsets[static_cast<std::size_t>(nIndex)];
        if (st.bReady)
            return st;
        const float fSin = Shape::s_pfSinBuff[nIndex];
        const float fCos = Shape::s_pfCosBuff[nIndex];
        const std::size_t n = m_vSampleX.size();
        st.vDx.resize(n);
        st.vDy.resize(n);
        st.vIndex.resize(n);
        for (std::size_t i = 0; i < n; ++i)
        {
            const float dx = m_vSampleX[i];
            const float dy = m_vSampleY[i];
            const int u = static_cast<int>(fCos * dx - fSin * dy);
            const int v = static_cast<int>(fSin * dx + fCos * dy);
            st.vDx[i] = u;
            st.vDy[i] = v;
            st.vIndex[i] = static_cast<int>(static_cast<long long>(v) * m_nWidth + u);
            if (i == 0)
            {
                st.nMinDx = st.nMaxDx = u;
                st.nMinDy = st.nMaxDy = v;
            }
            st.nMinDx = std::min(st.nMinDx, u);
            st.nMaxDx = std::max(st.nMaxDx, u);
            st.nMinDy = std::min(st.nMinDy, v);
            st.nMaxDy = std::max(st.nMaxDy, v);
        }
        st.bReady = true;
        return st;
    }

    // The box test decides once whether every sample lands in the image; if so, each sample is one
    // read at its index step. Otherwise each sample is bounds-tested and off-image ones count as
    // misses. That slow path adds onto nHit and nWide, so callers must pass them zeroed.
    void count(const SampleOffsets& st, int x, int y, int& nHit, int& nWide) const
    {
        const std::size_t n = st.vIndex.size();
        const uchar uchHitBit = m_uchHitBit;
        if (x + st.nMinDx >= 0 && x + st.nMaxDx < m_nWidth && y + st.nMinDy >= 0 && y + st.nMaxDy < m_nHeight)
        {
            // Every sample inside the image: no tests.
            const uchar* p = m_puchHits + static_cast<std::ptrdiff_t>(y) * m_nWidth + x;
            const int* pIndex = st.vIndex.data();
            int nH = 0;
            int nW = 0;
            for (std::size_t i = 0; i < n; ++i)
            {
                const uchar b = p[pIndex[i]];
                nH += (b & uchHitBit) != 0;
                nW += (b & WIDE_BIT) != 0;
            }
            nHit = nH;
            nWide = nW;
            return;
        }
        for (std::size_t i = 0; i < n; ++i)
        {
            const int u = x + st.vDx[i];
            const int v = y + st.vDy[i];
            if (u < 0 || u >= m_nWidth || v < 0 || v >= m_nHeight)
                continue;
            const uchar b = m_puchHits[static_cast<std::ptrdiff_t>(v) * m_nWidth + u];
            nHit += (b & uchHitBit) != 0;
            nWide += (b & WIDE_BIT) != 0;
        }
    }

    const std::vector<float>& m_vSampleX;
    const std::vector<float>& m_vSampleY;
    const uchar* m_puchHits;
    uchar m_uchHitBit;
    int m_nWidth;
    int m_nHeight;
    std::vector<SampleOffsets> m_vOffsets;
};

// The map grown by nSteps 4-neighbour layers (FlagProcess::expand). After
// w + h layers nothing is left to reach, so larger counts stop there.
std::vector<uchar> grown(const std::vector<uchar>& vMap, std::vector<short>& vStack, int w, int h, long long nSteps)
{
    std::vector<uchar> vOut(vMap);
    if (nSteps > 0)
        FlagProcess::expand<uchar>(vStack.data(), vOut.data(), w, h,
                                   static_cast<int>(std::min<long long>(nSteps, static_cast<long long>(w) + h)), 0,
                                   -1, nullptr);
    return vOut;
}

// Moves every pose from the reference point to the template's point (0, 0).
void toTemplateOrigin(std::vector<Shape::MatchInfo>& vFound, int kx, int ky)
{
    // A match position is the reference point; subtracting the key offset, rotated by the pose
    // angle, gives the template origin. At 90 degrees, a key offset of (10, 0) moves the position
    // by 10 in y only.
    for (Shape::MatchInfo& st : vFound)
    {
        const float t = st.angle / 180 * 3.14159f;
        const float fSin = std::sin(t);
        const float fCos = std::cos(t);
        st.x = st.x - static_cast<int>(fCos * static_cast<float>(kx) - fSin * static_cast<float>(ky));
        st.y = st.y - static_cast<int>(fSin * static_cast<float>(kx) + fCos * static_cast<float>(ky));
    }
}

// Guards the single table build in createRotationTables.
std::once_flag s_cTablesOnce;

} // namespace

// ---------------------------------------------------------------- border skeletons

int Shape::findBorderBone(OperatorType eOp, short* psScratch, const uchar* puchSrc, uchar* puchDst, int nWidth,
                          int nHeight, int nContrast, const uchar* puchMask, float fKeepRatio, int nMinArea)
{
    // Border from findBorder, thinned with bKeepEnds false.
    return skeletonOf(eOp, psScratch, puchSrc, puchDst, nWidth, nHeight, fKeepRatio, nMinArea, false,
                      [&] { findBorder(eOp, puchSrc, puchDst, nWidth, nHeight, nContrast, puchMask); });
}

int Shape::findBorderBoneCanny(OperatorType eOp, short* psScratch, const uchar* puchSrc, uchar* puchDst, int nWidth,
                               int nHeight, int nBlurRadius, int nContrast, const uchar* puchMask, float fKeepRatio,
                               int nMinArea)
{
    return skeletonOf(eOp, psScratch, puchSrc, puchDst, nWidth, nHeight, fKeepRatio, nMinArea, false, [&] {
        findBorderCanny(eOp, puchSrc, puchDst, nWidth, nHeight, nBlurRadius, nContrast, puchMask);
    });
}

int Shape::findBorderBoneCanny(OperatorType eOp, short* psScratch, const uchar* puchSrc, uchar* puchDst, int nWidth,
                               int nHeight, float fSigma, int nContrast, const uchar* puchMask, float fKeepRatio,
                               int nMinArea)
{
    // Unlike the other two forms, this one thins with bKeepEnds true.
    return skeletonOf(eOp, psScratch, puchSrc, puchDst, nWidth, nHeight, fKeepRatio, nMinArea, true, [&] {
        findBorderCanny(eOp, puchSrc, puchDst, nWidth, nHeight, fSigma, nContrast, puchMask);
    });
}

// ---------------------------------------------------------------- key points

int Shape::findBoneKey(uchar* puchMap, int nWidth, int nHeight, int nSpacing)
{
    // Each 8-connected piece is walked depth-first from the first pixel met in a column-major
    // scan, and every nStep-th pixel taken is a key. The map ends up holding only the keys, with
    // their old values, and the return value is their count.
    const GrayView map(puchMap, nWidth, nHeight);
    if (puchMap == nullptr || map.empty())
        return 0;
    const int nStep = nSpacing < 1 ? 1 : nSpacing;
    static const int s_anDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
    static const int s_anDy[8] = {0, 1, 1, 1, 0, -1, -1, -1};

    struct Key
    {
        std::size_t nIndex;
        uchar uchValue;
    };
    std::vector<Key> vKeys;
    std::vector<std::pair<int, int>> vStack;
    long long nTaken = 0;
    const auto take = [&](int x, int y) {
        uchar& v = map.at(x, y);
        // nTaken runs on across pieces. With spacing 3 the keys are the 1st, 4th and 7th pixels
        // taken overall, so a piece's first pixel is not always a key.
        if (nTaken % nStep == 0)
            vKeys.push_back(Key{static_cast<std::size_t>(y) * static_cast<std::size_t>(nWidth) +
                                    static_cast<std::size_t>(x),
                                v});
        ++nTaken;
        v = 0;
        vStack.emplace_back(x, y);
    };
    // Every pixel is cleared when taken and written back at the end when it is
    // a key, so a live column scan meets each piece at its listed start.
    for (int x = 0; x < nWidth; ++x)
    {
        for (int y = 0; y < nHeight; ++y)
        {
            if (map.at(x, y) == 0)
                continue;
            take(x, y);
            while (!vStack.empty())
            {
                const std::pair<int, int> p = vStack.back();
                vStack.pop_back();
                for (int k = 0; k < 8; ++k)
                {
                    const int nx = p.first + s_anDx[k];
                    const int ny = p.second + s_anDy[k];
                    if (map.inside(nx, ny) && map.at(nx, ny) != 0)
                        take(nx, ny);
                }
            }
        }
    }
    // Keys are written back only after every piece has been walked, so they cannot restart a walk.
    for (const Key& k : vKeys)
        puchMap[k.nIndex] = k.uchValue;
    return static_cast<int>(vKeys.size());
}

// Points are emitted label by label from 1, with the pixels of one label in column order, as
// interleaved x, y shorts. psPts needs 2 * nMaxPoints entries, and labels 0 and 255 are never
// listed.
int Shape::getShapePoints(const uchar* puchMap, int nWidth, int nHeight, short* psPts, int nMaxPoints)
{
    const ConstGrayView map(puchMap, nWidth, nHeight);
    if (puchMap == nullptr || psPts == nullptr || map.empty() || nMaxPoints < 1)
        return 0;
    // One column scan puts each label's pixels in its list, in column order.
    std::vector<std::vector<std::pair<short, short>>> vByLabel(255);
    for (int x = 0; x < nWidth; ++x)
        for (int y = 0; y < nHeight; ++y)
        {
            const uchar v = map.at(x, y);
            if (v >= 1 && v <= 254)
                vByLabel[v].emplace_back(static_cast<short>(x), static_cast<short>(y));
        }
    int nCount = 0;
    for (int nLabel = 1; nLabel <= 254; ++nLabel)
    {
        const auto& vPoints = vByLabel[static_cast<std::size_t>(nLabel)];
        // The first label with no pixels ends the list, so labels after a gap are left out. With
        // rank labels from rankPieces, this puts the largest piece first.
        if (vPoints.empty())
            break;
        for (const auto& p : vPoints)
        {
            psPts[2 * nCount] = p.first;
            psPts[2 * nCount + 1] = p.second;
            if (++nCount == nMaxPoints)
                return nCount;
        }
    }
    return nCount;
}

// ---------------------------------------------------------------- findShapes

void Shape::createRotationTables()
{
    // call_once makes the build happen once, even with concurrent callers. Entry i holds the sine
    // and cosine of i / 10 degrees, so entry 900 is 90 degrees.
    std::call_once(s_cTablesOnce, [] {
        float* pfSin = new float[TABLE_SIZE];
        float* pfCos = new float[TABLE_SIZE];
        pfSin[0] = 0;
        pfCos[0] = 1;
        for (int i = 1; i < TABLE_SIZE; ++i)
        {
            const float t = static_cast<float>(i) / 10 / 180 * 3.14159f;
            pfSin[i] = std::sin(t);
            pfCos[i] = std::cos(t);
        }
        s_pfSinBuff = pfSin;
        s_pfCosBuff = pfCos;
    });
}

std::vector<Shape::MatchInfo> Shape::findShapes(const uchar* puchBorder, int nWidth, int nHeight, const short* psPts,
                                                int nPts, int nKeyIndex, const uchar* puchMask, float fCentreAngle,
                                                float fAngleRange, float fMinScore, int nMergeDistance,
                                                int nTolerance, bool bGPU)
{
    std::vector<MatchInfo> vFound;
    // A template needs at least three points.
    if (nPts <= 2 || puchBorder == nullptr || psPts == nullptr || nWidth < 1 || nHeight < 1)
        return vFound;
    // The fill stack of the growth takes 16-bit coordinates.
    if (nWidth > 32767 || nHeight > 32767)
        return vFound;
    // The key point, with its index clamped into the list, is the reference point that the search
    // places on candidate pixels.
    const int nKey = nKeyIndex < 0 ? 0 : (nKeyIndex >= nPts ? nPts - 1 : nKeyIndex);
    const int kx = psPts[2 * nKey];
    const int ky = psPts[2 * nKey + 1];
    // The angle range is clamped to 0..180, at most half a turn on each side of the centre angle.
    const float fRange = fAngleRange < 0 ? 0.0f : (fAngleRange > 180 ? 180.0f : fAngleRange);

    int nMinX = psPts[0];
    int nMaxX = psPts[0];
    int nMinY = psPts[1];
    int nMaxY = psPts[1];
    for (int i = 1; i < nPts; ++i)
    {
        nMinX = std::min<int>(nMinX, psPts[2 * i]);
        nMaxX = std::max<int>(nMaxX, psPts[2 * i]);
        nMinY = std::min<int>(nMinY, psPts[2 * i + 1]);
        nMaxY = std::max<int>(nMaxY, psPts[2 * i + 1]);
    }
    // fSize, the larger side of the template's box, sets the angle steps and the wide growth; a
    // template under 3 pixels is not searched.
    const float fSize = static_cast<float>(std::max(nMaxX - nMinX, nMaxY - nMinY));
    if (fSize < 3)
        return vFound;

    // B: the border inside the mask; SK: its skeleton, the candidates.
    const std::size_t nPixels = static_cast<std::size_t>(nWidth) * static_cast<std::size_t>(nHeight);
    std::vector<uchar> vBorder(nPixels);
    // Masked-out pixels count as no border; the rest becomes 0/1.
    for (std::size_t i = 0; i < nPixels; ++i)
        vBorder[i] = (puchMask != nullptr && puchMask[i] == 0) ? 0 : (puchBorder[i] != 0 ? 1 : 0);
    std::vector<uchar> vCandidates(vBorder);
    // Only skeleton pixels of the border are tried as positions for the reference point.
    MonoProcess::findBone(vCandidates.data(), nWidth, nHeight, false, nullptr);
    std::vector<short> vStack(3 * nPixels);
    // Tolerance bands: the fine map is grown by nTolerance + 1 layers and the coarse map by one
    // more. The sums are taken in 64 bits, and grown caps them at w + h.
    const std::vector<uchar> vFine = grown(vBorder, vStack, nWidth, nHeight, nTolerance + 1LL);
    const std::vector<uchar> vCoarse = grown(vBorder, vStack, nWidth, nHeight, nTolerance + 2LL);

    if (bGPU)
    {
        // GPU records are four floats each, read as score, angle, x and y. The reported count is
        // clipped to the buffer, and a negative count adds nothing.
        constexpr int MAX_RECORDS = 1000;
        std::vector<float> vRecords(4 * MAX_RECORDS, 0.0f);
        const int nRecords = std::min(
            CUDA_findShap(vCandidates.data(), vFine.data(), vCoarse.data(), nWidth, nHeight, psPts, nPts, fRange,
                          fCentreAngle, kx, ky, fMinScore, nMergeDistance, vRecords.data(), MAX_RECORDS),
            MAX_RECORDS);
        for (int i = 0; i < nRecords; ++i)
        {
            const float* r = vRecords.data() + 4 * i;
            vFound.push_back(MatchInfo{static_cast<int>(r[2]), static_cast<int>(r[3]), r[1], r[0]});
        }
        toTemplateOrigin(vFound, kx, ky);
        return vFound;
    }

    // The tables must exist before any SearchPass builds its offsets.
    createRotationTables();
    // The wide map grows by nTolerance plus a truncated share of fSize; for example, fSize 100
    // adds 8 layers. It only screens angles out before the coarse or fine count.
    const std::vector<uchar> vWide =
        grown(vBorder, vStack, nWidth, nHeight,
              nTolerance + static_cast<long long>(static_cast<int>(static_cast<double>(fSize) * 0.08811787587171886)));
    // Frees the fill stack once the three maps are built.
    std::vector<short>().swap(vStack);
    // The three grown maps as bits of one map: one read a sample.
    std::vector<uchar> vHits(nPixels);
    for (std::size_t i = 0; i < nPixels; ++i)
        vHits[i] = static_cast<uchar>((vFine[i] != 0 ? FINE_BIT : 0) | (vCoarse[i] != 0 ? COARSE_BIT : 0) |
                                      (vWide[i] != 0 ? WIDE_BIT : 0));

    // The minimum score is held to 0..0.99.
    float fMin = fMinScore;
    if (static_cast<double>(fMin) < 0)
        fMin = 0;
    if (static_cast<double>(fMin) > 0.99)
        fMin = 0.99f;

    // Candidates run over x and y from 2 to size - 3, which needs more than 4 pixels a side; the
    // 3x3 clearing below then stays inside the map.
    if (nWidth <= 4 || nHeight <= 4)
        return vFound;

    // Samples relative to the reference point: 20 for the coarse pass, all
    // for the fine one.
    std::vector<float> vCoarseX(20);
    std::vector<float> vCoarseY(20);
    // Sample i takes point int(i * q) modulo nPts. With 101 points q is 5 and the samples are
    // points 5, 10, ..., 100; with few points some samples repeat.
    float q = static_cast<float>(nPts - 1) / 20;
    q = q < 0 ? 0 : q;
    for (int i = 1; i <= 20; ++i)
    {
        const int k = static_cast<int>(static_cast<float>(i) * q) % nPts;
        vCoarseX[static_cast<std::size_t>(i - 1)] = static_cast<float>(psPts[2 * k] - kx);
        vCoarseY[static_cast<std::size_t>(i - 1)] = static_cast<float>(psPts[2 * k + 1] - ky);
    }
    std::vector<float> vAllX(static_cast<std::size_t>(nPts));
    std::vector<float> vAllY(static_cast<std::size_t>(nPts));
    for (int i = 0; i < nPts; ++i)
    {
        vAllX[static_cast<std::size_t>(i)] = static_cast<float>(psPts[2 * i] - kx);
        vAllY[static_cast<std::size_t>(i)] = static_cast<float>(psPts[2 * i + 1] - ky);
    }
    // Angle steps that move a point fSize away by about 5 and about 2.1 pixels; for fSize 100 they
    // are about 2.86 and 1.23 degrees. The fine pass searches one coarse step either side of the
    // coarse angle, or less when the whole range is smaller.
    const float fCoarseStep = static_cast<float>(std::atan(static_cast<double>(5 / fSize)) / 3.14159 * 180);
    const double dFineStep = std::atan(3 / (1.4 * static_cast<double>(fSize))) / 3.14159 * 180;
    const float fFineRange = std::min(fCoarseStep, fRange);

    // sk writes into vCandidates. The coarse pass turns each candidate into 0 or an angle label,
    // which the fine pass then reads.
    const GrayView sk(vCandidates.data(), nWidth, nHeight);
    SearchPass cCoarse(vCoarseX, vCoarseY, vHits.data(), COARSE_BIT, nWidth, nHeight);
    for (int y = 2; y <= nHeight - 3; ++y)
    {
        for (int x = 2; x <= nWidth - 3; ++x)
        {
            if (sk.at(x, y) == 0)
                continue;
            float fAngle = 0;
            const float fBest = cCoarse.scan(x, y, fCentreAngle, fRange, fCoarseStep, fMin, fAngle);
            // A failing candidate clears the 3x3 block around it, so unvisited neighbours in that
            // block are skipped and any already labelled ones drop out of the fine pass.
            if (fBest < fMin)
            {
                for (int dy = -1; dy <= 1; ++dy)
                    std::memset(sk.ptr(x - 1, y + dy), 0, 3);
                continue;
            }
            while (fAngle < 0)
                fAngle += 360;
            while (fAngle > 360)
                fAngle -= 360;
            // The coarse angle, folded into 0..360, is stored as a label from 2 to 255: 90 degrees
            // gives 65, which is read back below as about 89.6 degrees. A value of 0 keeps meaning
            // no candidate.
            const int nLabel = static_cast<int>(static_cast<double>(fAngle) / 360 * 253 + 2.0);
            sk.at(x, y) = static_cast<uchar>(nLabel < 2 ? 2 : (nLabel > 255 ? 255 : nLabel));
        }
    }

    SearchPass cFine(vAllX, vAllY, vHits.data(), FINE_BIT, nWidth, nHeight);
    for (int y = 2; y <= nHeight - 3; ++y)
    {
        for (int x = 2; x <= nWidth - 3; ++x)
        {
            const int nLabel = sk.at(x, y);
            if (nLabel == 0)
                continue;
            const float fCentre = static_cast<float>((nLabel - 2) / 253.0 * 360);
            float fAngle = 0;
            const float fBest = cFine.scan(x, y, fCentre, fFineRange, dFineStep, fMin, fAngle);
            if (fBest < fMin)
            {
                sk.at(x, y) = 0;
                continue;
            }
            // A match within nMergeDistance of an earlier one on both axes replaces it only when
            // it scores higher. Only the first such match in the list is compared, so the results
            // depend on scan order.
            const MatchInfo st{x, y, fAngle, fBest};
            bool bMerged = false;
            for (MatchInfo& e : vFound)
            {
                if (std::abs(e.x - x) <= nMergeDistance && std::abs(e.y - y) <= nMergeDistance)
                {
                    if (fBest > e.score)
                        e = st;
                    bMerged = true;
                    break;
                }
            }
            if (!bMerged)
                vFound.push_back(st);
        }
    }
    // Positions found so far are reference points; they are moved to the template's origin.
    toTemplateOrigin(vFound, kx, ky);
    return vFound;
}

} // namespace Nivo
