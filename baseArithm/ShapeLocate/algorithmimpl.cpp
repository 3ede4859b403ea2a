/*
 * Keeps prepared contour templates in a static map keyed by template id and matches them against
 * Gray8 pictures. Each entry holds a shared, read-only TmplInfo and a main key-point position.
 * loadTemplate builds a whole new record and only then swaps it in under the mutex, so a search
 * still holding the old pointer is unaffected. A search starts in searchCandidates, which finds
 * shape matches on a scaled border picture and ranks them by correlation. Each candidate then goes
 * through refine, a full-resolution rotation search. countMatchGray8 keeps the best refined pose,
 * and countMatchGray8Ext keeps up to a limit of poses kept apart by a minimum distance.
 */
#include "algorithmimpl.h"

#include "DeNoise.h"
#include "FlagProcess.h"
#include "PictureMatch.h"
#include "Shape.h"
#include "ToneTools.h"

#include <QMutexLocker>

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Guards s_mapMapTmplInfo; records are never changed after they are published, so they are read
// outside the lock.
QMutex AlgorithmImpl::s_cMutex;
std::map<int, AlgorithmImpl::Entry> AlgorithmImpl::s_mapMapTmplInfo;

namespace
{
QMutex g_cClockMutex;
// When set, it replaces time() in genTemplateID.
std::function<time_t()> g_fnClock;

// Searches never allocate beyond this many pixels for a window or template.
const long long gnMaxPixels = 32767LL * 32767LL;
} // namespace

// A shape match together with the correlation of the scaled template at its pose; candidates are
// ranked by the correlation.
struct AlgorithmImpl::Candidate
{
    Nivo::Shape::MatchInfo stMatch;
    float fCorrelation;
};

void AlgorithmImpl::setClock(std::function<time_t()> fnClock)
{
    QMutexLocker cLock(&g_cClockMutex);
    g_fnClock = std::move(fnClock);
}

int AlgorithmImpl::genTemplateID()
{
    time_t t;
    {
        QMutexLocker cLock(&g_cClockMutex);
        t = g_fnClock ? g_fnClock() : time(nullptr);
    }
    struct tm stTm;
    localtime_r(&t, &stTm);
    // Seconds since the start of a base year, using 365-day years: year offset 1, day 2, 3:04:05
    // gives 31536000 + 172800 + 10800 + 240 + 5 = 31719845. Two calls within the same second
    // return the same id.
    return (stTm.tm_year + 1900 - 2010) * 31536000 + stTm.tm_yday * 86400 + stTm.tm_hour * 3600 + stTm.tm_min * 60 +
           stTm.tm_sec;
}

AlgorithmImpl::Entry AlgorithmImpl::lookUp(int nID, bool bCreate)
{
    QMutexLocker cLock(&s_cMutex);
    // Returns a copy of the entry. An unknown id gets a fresh default record, which is stored only
    // when bCreate is set.
    auto it = s_mapMapTmplInfo.find(nID);
    if (it != s_mapMapTmplInfo.end())
        return it->second;
    Entry stEntry;
    stEntry.pInfo = std::make_shared<const TmplInfo>();
    if (bCreate)
        s_mapMapTmplInfo.emplace(nID, stEntry);
    return stEntry;
}

AlgorithmImpl::TmplInfoPtr AlgorithmImpl::record(int nID)
{
    QMutexLocker cLock(&s_cMutex);
    auto it = s_mapMapTmplInfo.find(nID);
    // Unlike lookUp, an unknown id gives a null pointer and creates nothing.
    return it == s_mapMapTmplInfo.end() ? TmplInfoPtr() : it->second.pInfo;
}

bool AlgorithmImpl::IsTemplateLoaded(int nID)
{
    QMutexLocker cLock(&s_cMutex);
    // True for any entry, including one made only by setMainCharactorPos or lookUp, not only after
    // loadTemplate.
    return s_mapMapTmplInfo.count(nID) != 0;
}

bool AlgorithmImpl::getTemplateInfo(int nID, int& nCropX, int& nCropY, int& nCropWidth, int& nCropHeight, int& nWidth,
                                    int& nHeight)
{
    TmplInfoPtr p = record(nID);
    // For an unknown id the outputs keep whatever the caller passed in.
    if (!p)
        return false;
    nCropX = p->m_nTmplX;
    nCropY = p->m_nTmplY;
    nCropWidth = p->m_nTmplWidth;
    nCropHeight = p->m_nTmplHeight;
    nWidth = p->m_nPicWidth;
    nHeight = p->m_nPicHeight;
    return true;
}

void AlgorithmImpl::setMainCharactorPos(int nID, int nPos)
{
    QMutexLocker cLock(&s_cMutex);
    auto it = s_mapMapTmplInfo.find(nID);
    // Makes an entry when missing, so a position can be set before the template is loaded;
    // loadTemplate replaces only pInfo and keeps this position.
    if (it == s_mapMapTmplInfo.end())
    {
        Entry stEntry;
        stEntry.pInfo = std::make_shared<const TmplInfo>();
        it = s_mapMapTmplInfo.emplace(nID, stEntry).first;
    }
    it->second.nMainPos = nPos;
}

int AlgorithmImpl::getMainCharactorPos(int nID)
{
    // Creates an empty entry for an unknown id as a side effect.
    return lookUp(nID, true).nMainPos;
}

int AlgorithmImpl::getCharactors(int nID, int* pnOut, int nMaxNum)
{
    Entry stEntry = lookUp(nID, true);
    const TmplInfo& st = *stEntry.pInfo;
    const int n = std::min(nMaxNum, st.m_nKeyPointNum);
    // With a null buffer only the count is returned.
    if (n < 1 || pnOut == nullptr)
        return n < 1 ? 0 : n;
    for (int i = 0; i < n; ++i)
    {
        // Key points are stored at working scale and divided back to template-picture coordinates:
        // scale 0.25 and stored x 30 give 120.
        pnOut[2 * i] = static_cast<int>(st.m_vKeyPoints[2 * i] / st.m_fScale);
        pnOut[2 * i + 1] = static_cast<int>(st.m_vKeyPoints[2 * i + 1] / st.m_fScale);
    }
    return n;
}

float AlgorithmImpl::workingScale(int nCropWidth, int nCropHeight)
{
    // The crop's longer side is brought to about 200 pixels, but never above half size: 800x400
    // gives 0.25, and 300x100 gives 0.667, capped to 0.5.
    float fScale = 200.0f / static_cast<float>(std::max(nCropWidth, nCropHeight));
    return fScale > 0.5f ? 0.5f : fScale;
}

int AlgorithmImpl::refineLevel(float fScale)
{
    // Each halving of the scale adds a level: 0.5 gives 1 and 0.2 gives 2; 0.0625 and below give
    // 0.
    if (fScale > 0.25f && fScale <= 0.5f)
        return 1;
    if (fScale > 0.125f && fScale <= 0.25f)
        return 2;
    if (fScale > 0.0625f && fScale <= 0.125f)
        return 3;
    return 0;
}

void AlgorithmImpl::loadTemplate(int nID, const unsigned char* puchGray, const unsigned char* puchMask, int w, int h,
                                 int nContrast, int nMaxKeyPoints, int nMinArea, std::shared_ptr<const void> pSource)
{
    auto pInfo = std::make_shared<TmplInfo>();
    TmplInfo& st = *pInfo;
    st.m_nPicWidth = w;
    st.m_nPicHeight = h;
    st.m_nContrast = nContrast;
    st.m_pSource = std::move(pSource);
    st.m_nMaxKeyPoints = nMaxKeyPoints;
    st.m_nMinArea = nMinArea;
    // Every exit stores the record, so a failed load still replaces any earlier template under
    // this id; early exits leave m_bLoaded unset and searches return nothing.
    auto store = [&]() {
        QMutexLocker cLock(&s_cMutex);
        Entry& stEntry = s_mapMapTmplInfo[nID];
        stEntry.pInfo = pInfo;
    };
    if (puchGray == nullptr || w < 1 || h < 1 || static_cast<long long>(w) * h > gnMaxPixels)
    {
        store();
        return;
    }
    // Crop: the mask's bounding box, or the whole picture.
    int cx = 0, cy = 0, cw = w, ch = h;
    if (puchMask != nullptr)
    {
        // Rows are scanned top to bottom, so the last row with a set pixel is the bottom edge.
        int nMinX = w, nMaxX = -1, nMinY = h, nMaxY = -1;
        for (int y = 0; y < h; ++y)
        {
            const unsigned char* p = puchMask + static_cast<size_t>(y) * w;
            for (int x = 0; x < w; ++x)
                if (p[x] != 0)
                {
                    nMinX = std::min(nMinX, x);
                    nMaxX = std::max(nMaxX, x);
                    nMinY = std::min(nMinY, y);
                    nMaxY = y;
                }
        }
        if (nMaxX < 0)
        {
            // No template pixel: the record stays unusable.
            store();
            return;
        }
        cx = nMinX;
        cy = nMinY;
        cw = nMaxX - nMinX + 1;
        ch = nMaxY - nMinY + 1;
    }
    st.m_nTmplX = cx;
    st.m_nTmplY = cy;
    st.m_nTmplWidth = cw;
    st.m_nTmplHeight = ch;
    st.m_vTmpl.assign(static_cast<size_t>(cw) * ch, 0);
    Nivo::ToneTools::getSubGray(puchGray, w, h, st.m_vTmpl.data(), cw, ch, cx, cy);
    std::vector<unsigned char> vMask01;
    if (puchMask != nullptr)
    {
        // The mask is made 0/1 over the whole picture before it is cropped and scaled.
        vMask01.resize(static_cast<size_t>(w) * h);
        for (size_t i = 0; i < vMask01.size(); ++i)
            vMask01[i] = puchMask[i] != 0 ? 1 : 0;
        st.m_vTmplMask.assign(static_cast<size_t>(cw) * ch, 0);
        Nivo::ToneTools::getSubGray(vMask01.data(), w, h, st.m_vTmplMask.data(), cw, ch, cx, cy);
    }
    const float fScale = workingScale(cw, ch);
    st.m_fScale = fScale;
    // The whole picture and the crop are scaled by the same factor, so the border skeleton found
    // on the scaled picture lines up with the scaled crop.
    const int sw = static_cast<int>(w * fScale), sh = static_cast<int>(h * fScale);
    const int scw = static_cast<int>(cw * fScale), sch = static_cast<int>(ch * fScale);
    if (sw < 1 || sh < 1 || scw < 1 || sch < 1)
    {
        store();
        return;
    }
    std::vector<unsigned char> vA(static_cast<size_t>(sw) * sh), vM, vS(static_cast<size_t>(sw) * sh);
    const int anPic[2] = {w, h}, anScaled[2] = {sw, sh};
    Nivo::ToneTools::scaleTwoLinear(vA.data(), puchGray, anScaled, anPic, false);
    const int anCrop[2] = {cw, ch}, anScaledCrop[2] = {scw, sch};
    st.m_vScaledTmpl.resize(static_cast<size_t>(scw) * sch);
    Nivo::ToneTools::scaleTwoLinear(st.m_vScaledTmpl.data(), st.m_vTmpl.data(), anScaledCrop, anCrop, false);
    if (puchMask != nullptr)
    {
        vM.resize(vA.size());
        Nivo::ToneTools::scaleTwoLinear(vM.data(), vMask01.data(), anScaled, anPic, false);
        st.m_vScaledMask.resize(st.m_vScaledTmpl.size());
        Nivo::ToneTools::scaleTwoLinear(st.m_vScaledMask.data(), st.m_vTmplMask.data(), anScaledCrop, anCrop, false);
    }
    std::vector<short> vScratch(2 * vA.size());
    // The resulting border size becomes the reference for discarding small border pieces during a
    // search (0.9 times it).
    st.m_nBorderSize = Nivo::Shape::findBorderBone(Nivo::Shape::Sobel, vScratch.data(), vA.data(), vS.data(), sw, sh,
                                                   nContrast, vM.empty() ? nullptr : vM.data(), 0.9f, nMinArea);
    // Key-point spacing: the first level from 2 on whose count is below the
    // maximum; bounded by the skeleton's pixel count.
    const std::vector<unsigned char> vCopy(vS);
    const long long nBone = std::count_if(vCopy.begin(), vCopy.end(), [](unsigned char v) { return v != 0; });
    int nLevel = 2;
    int k = Nivo::Shape::findBoneKey(vS.data(), sw, sh, nLevel);
    // findBoneKey changes vS, so it is restored before each try. Example with maximum 50: 80
    // points at level 2, 55 at 3 and 41 at 4 stop at level 4. The loop is bounded by the skeleton
    // pixel count.
    while (k >= nMaxKeyPoints && nMaxKeyPoints >= 2 && nLevel <= nBone)
    {
        ++nLevel;
        vS = vCopy;
        k = Nivo::Shape::findBoneKey(vS.data(), sw, sh, nLevel);
    }
    st.m_nLevel = nLevel;
    // At least two slots are allocated even when no key point was found.
    st.m_vKeyPoints.assign(2 * static_cast<size_t>(std::max(k, 1)), 0);
    st.m_nKeyPointNum = k > 0 ? Nivo::Shape::getShapePoints(vS.data(), sw, sh, st.m_vKeyPoints.data(), k) : 0;
    st.m_bLoaded = 1;
    // Blurred only after the scaled template was made from the sharp crop; refine compares this
    // blurred crop with the blurred image.
    Nivo::DeNoise::FastBlurGray(st.m_vTmpl.data(), cw, cw, ch, 2);
    store();
}

bool AlgorithmImpl::searchCandidates(const TmplInfo& st, int nMainPos, const unsigned char* puchImg, int W, int H,
                                     float fMaxRotation, float fMinMatchRatio, int nMergeDistance, int nFlex,
                                     const int* pnRegion, bool bUseGpu, std::vector<Candidate>& vCandidates,
                                     std::vector<unsigned char>& vCopy, int& x0, int& y0)
{
    if (puchImg == nullptr || W < 1 || H < 1 || static_cast<long long>(W) * H > gnMaxPixels)
        return false;
    const float fScale = st.m_fScale;
    int ww = W, wh = H;
    x0 = 0;
    y0 = 0;
    if (pnRegion != nullptr)
    {
        // Entries 0 and 1 are one pair of rows and 2 and 3 one pair of columns; min and absolute
        // difference make their order within each pair irrelevant.
        const long long nTop = pnRegion[0], nBottom = pnRegion[1], nLeft = pnRegion[2], nRight = pnRegion[3];
        long long lx = std::min(nLeft, nRight), ly = std::min(nTop, nBottom);
        long long lw = std::llabs(nRight - nLeft), lh = std::llabs(nBottom - nTop);
        // Beyond the left or top edge only the part inside the picture counts.
        if (lx < 0)
        {
            lw += lx;
            lx = 0;
        }
        if (ly < 0)
        {
            lh += ly;
            ly = 0;
        }
        if (lx + lw > W)
            lw = W - lx;
        if (ly + lh > H)
            lh = H - ly;
        if (lw < 1 || lh < 1)
            return false;
        x0 = static_cast<int>(lx);
        y0 = static_cast<int>(ly);
        ww = static_cast<int>(lw);
        wh = static_cast<int>(lh);
    }
    // The whole picture is kept and blurred at the end for refine, which works in full-picture
    // coordinates.
    vCopy.assign(puchImg, puchImg + static_cast<size_t>(W) * H);
    std::vector<unsigned char> vWin(static_cast<size_t>(ww) * wh);
    Nivo::ToneTools::getSubGray(vCopy.data(), W, H, vWin.data(), ww, wh, x0, y0);
    // The window is scaled by the template's factor so borders have the same size as the
    // template's key points.
    const int sw = static_cast<int>(ww * fScale), sh = static_cast<int>(wh * fScale);
    if (sw < 1 || sh < 1)
        return false;
    std::vector<unsigned char> vP(static_cast<size_t>(sw) * sh), vB(vP.size());
    const int anWin[2] = {ww, wh}, anScaled[2] = {sw, sh};
    Nivo::ToneTools::scaleTwoLinear(vP.data(), vWin.data(), anScaled, anWin, false);
    vWin.clear();
    vWin.shrink_to_fit();
    Nivo::Shape::findBorder(Nivo::Shape::Sobel, vP.data(), vB.data(), sw, sh, st.m_nContrast, nullptr);
    // Pieces smaller than 0.9 x the template's smallest border piece go.
    std::vector<short> vStack(2 * vP.size());
    const double dMinPiece = 0.9 * st.m_nBorderSize;
    for (int x = 0; x < sw; ++x)
        for (int y = 0; y < sh; ++y)
        {
            if (vB[static_cast<size_t>(y) * sw + x] != 1)
                continue;
            // flagArea marks the piece at (x,y) with 2 and gives its size; a piece below the limit
            // is marked again with 0. Pixels already marked 2 fail the != 1 test, and all
            // survivors are set back to 1 below.
            const int n =
                Nivo::FlagProcess::flagArea<unsigned char>(vStack.data(), vB.data(), sw, sh, x, y, 2, nullptr);
            if (n < dMinPiece)
                Nivo::FlagProcess::flagArea<unsigned char>(vStack.data(), vB.data(), sw, sh, x, y, 0, nullptr);
        }
    for (unsigned char& v : vB)
        if (v != 0)
            v = 1;
    const std::vector<Nivo::Shape::MatchInfo> vShapes =
        Nivo::Shape::findShapes(vB.data(), sw, sh, st.m_vKeyPoints.data(), st.m_nKeyPointNum, nMainPos, nullptr, 0.0f,
                                fMaxRotation, fMinMatchRatio, nMergeDistance, nFlex, bUseGpu);
    Nivo::DeNoise::FastBlurGray(vP.data(), sw, sw, sh, 1);
    const int cw = st.m_nTmplWidth, ch = st.m_nTmplHeight;
    const int cx0 = st.m_nTmplX + cw / 2, cy0 = st.m_nTmplY + ch / 2;
    const int scw = static_cast<int>(cw * fScale), sch = static_cast<int>(ch * fScale);
    // Sampling step for the correlation: a 400x400 crop at scale 0.5 gives 0.5 * 0.5 * 160000 /
    // 2500 = 16, so every 4th pixel.
    const float fArea = fScale * (fScale * cw * ch) / 2500.0f;
    const int nStep = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(fArea))));
    vCandidates.clear();
    for (const Nivo::Shape::MatchInfo& m : vShapes)
    {
        const float t = m.angle / 180.0f * 3.14159f;
        const float s = std::sin(t), c = std::cos(t);
        // The match position is brought back to full scale, and the rotated crop centre is added
        // to reach the crop's place in the window.
        const int ux = static_cast<int>(m.x / fScale + c * cx0 - s * cy0);
        const int uy = static_cast<int>(m.y / fScale + s * cx0 + c * cy0);
        const float fCorr = Nivo::PictureMatch::getRelativeCoefficient(
            vP.data(), sw, sh, st.m_vScaledTmpl.data(), scw, sch, static_cast<int>(fScale * ux),
            static_cast<int>(fScale * uy), nStep, st.m_vScaledMask.empty() ? nullptr : st.m_vScaledMask.data(),
            m.angle);
        vCandidates.push_back(Candidate{m, fCorr});
    }
    // Descending correlation (ascending 1 - c); equal keys keep their order.
    std::stable_sort(vCandidates.begin(), vCandidates.end(),
                     [](const Candidate& a, const Candidate& b) { return 1.0f - a.fCorrelation < 1.0f - b.fCorrelation; });
    Nivo::DeNoise::FastBlurGray(vCopy.data(), W, W, H, 2);
    return true;
}

namespace
{
struct Refined
{
    int sx, sy;
    float fScore, fAngle, fDx, fDy;
};

Refined refine(const AlgorithmImpl::TmplInfo& st, unsigned char* puchWork, const unsigned char* puchBlurred, int W,
               int H, const Nivo::Shape::MatchInfo& m, int x0, int y0, float fRange)
{
    const float fScale = st.m_fScale;
    const int cw = st.m_nTmplWidth, ch = st.m_nTmplHeight;
    const int cx0 = st.m_nTmplX + cw / 2, cy0 = st.m_nTmplY + ch / 2;
    const float t = m.angle / 180.0f * 3.14159f;
    const float s = std::sin(t), c = std::cos(t);
    Refined r;
    // The window origin (x0, y0) is added so the start point lies in full-picture coordinates.
    r.sx = static_cast<int>(m.x / fScale + c * cx0 - s * cy0 + x0);
    r.sy = static_cast<int>(m.y / fScale + s * cx0 + c * cy0 + y0);
    const int nLevel = AlgorithmImpl::refineLevel(fScale);
    const float fQuot = static_cast<float>(cw * ch) / 10000.0f;
    // One sample per 100x100 block of the crop, at least 2: a 400x300 crop gives sqrt(12),
    // truncated to 3.
    const int nSample = std::max(2, static_cast<int>(std::sqrt(static_cast<double>(fQuot))));
    const Nivo::PictureMatch::Pose p = Nivo::PictureMatch::getRotationGray(
        puchWork, puchBlurred, W, H, st.m_vTmpl.data(), cw, ch, fRange, 3.0f, 0.05f, nLevel,
        static_cast<float>(r.sx), static_cast<float>(r.sy), 4, nSample,
        st.m_vTmplMask.empty() ? nullptr : st.m_vTmplMask.data(), m.angle, true);
    float R = p.fScore;
    // Scores above 0.1 are replaced by their square root, so 0.49 becomes 0.7; lower scores stay
    // as they are.
    if (static_cast<double>(R) > 0.1)
        R = std::sqrt(R);
    r.fScore = R;
    r.fAngle = p.fAngle;
    const float pt = p.fAngle / 180.0f * 3.14159f;
    const double ps = std::sin(pt), pc = std::cos(pt);
    const double ex = (st.m_nPicWidth - 1) * 0.5 - (st.m_nTmplX + (cw - 1) * 0.5);
    const double ey = (st.m_nPicHeight - 1) * 0.5 - (st.m_nTmplY + (ch - 1) * 0.5);
    // The pose's (x, y) is where the crop's middle ((cw - 1) / 2, (ch - 1) / 2)
    // lies; (ex, ey) lead from there to the template picture's middle. The
    // pose search reads each turned template pixel at the truncated image
    // place, so its x and y come out half a pixel past the object on average
    // over all angles and sub-pixel places: the half pixel is taken off.
    r.fDx = static_cast<float>(p.fX - 0.5 + pc * ex - ps * ey - (W - 1) * 0.5);
    r.fDy = static_cast<float>(p.fY - 0.5 + ps * ex + pc * ey - (H - 1) * 0.5);
    return r;
}
} // namespace

float AlgorithmImpl::countMatchGray8(int nID, const unsigned char* puchImg, int W, int H, float fMaxRotation,
                                     float fMinMatchRatio, float* pfAngle, float* pfDx, float* pfDy, int nFlex,
                                     int* pnRegion, bool bUseGpu)
{
    const Entry stEntry = lookUp(nID, true);
    const TmplInfo& st = *stEntry.pInfo;
    if (!st.m_bLoaded)
        return 0.0f;
    // Rotation is clamped to 0 to 180 degrees, and refine searches at most 5 degrees around each
    // candidate's angle.
    fMaxRotation = std::min(180.0f, std::max(0.0f, fMaxRotation));
    std::vector<Candidate> vCand;
    std::vector<unsigned char> vBlurred;
    int x0 = 0, y0 = 0;
    if (!searchCandidates(st, stEntry.nMainPos, puchImg, W, H, fMaxRotation, fMinMatchRatio, 10, nFlex, pnRegion,
                          bUseGpu, vCand, vBlurred, x0, y0) ||
        vCand.empty())
        return 0.0f;
    std::vector<unsigned char> vWork(
        Nivo::PictureMatch::rotationWorkSize(W, H, st.m_nTmplWidth, st.m_nTmplHeight));
    const float fRange = std::min(fMaxRotation, 5.0f);
    float fBest = 0.0f;
    for (size_t i = 0; i < vCand.size(); ++i)
    {
        // The list is sorted by descending correlation, so the loop ends at the first candidate
        // below its limit: 0 for the first five and 0.5 after them.
        if (vCand[i].fCorrelation < (i < 5 ? 0.0f : 0.5f))
            break;
        const Refined r = refine(st, vWork.data(), vBlurred.data(), W, H, vCand[i].stMatch, x0, y0, fRange);
        // Outputs are written only when a score reaches the best so far, starting from 0; with >=
        // a later equal score replaces an earlier one.
        if (r.fScore >= fBest)
        {
            fBest = r.fScore;
            *pfAngle = r.fAngle;
            *pfDx = r.fDx;
            *pfDy = r.fDy;
        }
    }
    return fBest;
}

int AlgorithmImpl::countMatchGray8Ext(int nID, const unsigned char* puchImg, int W, int H, int nMinDistance,
                                      float fMaxRotation, float fMinMatchRatio, float fMinVerifyRatio,
                                      float* pfAngles, float* pfDxs, float* pfDys, float* pfConfidences,
                                      int nMaxCount, int nFlex, int* pnRegion, bool bUseGpu)
{
    const Entry stEntry = lookUp(nID, true);
    const TmplInfo& st = *stEntry.pInfo;
    if (!st.m_bLoaded)
        return 0;
    fMaxRotation = std::min(180.0f, std::max(0.0f, fMaxRotation));
    // Candidates closer than 10 pixels are always merged, whatever smaller distance was asked for.
    nMinDistance = std::max(nMinDistance, 10);
    std::vector<Candidate> vCand;
    std::vector<unsigned char> vBlurred;
    int x0 = 0, y0 = 0;
    if (!searchCandidates(st, stEntry.nMainPos, puchImg, W, H, fMaxRotation, fMinMatchRatio, nMinDistance, nFlex,
                          pnRegion, bUseGpu, vCand, vBlurred, x0, y0) ||
        vCand.empty())
        return 0;
    std::vector<unsigned char> vWork(
        Nivo::PictureMatch::rotationWorkSize(W, H, st.m_nTmplWidth, st.m_nTmplHeight));
    const float fRange = std::min(fMaxRotation, 5.0f);
    // The caller's four arrays must hold min(nMaxCount, 500) values each.
    const int nLimit = std::min(nMaxCount, 500);
    std::vector<std::pair<int, int>> vStarts;
    int n = 0;
    for (size_t i = 0; i < vCand.size() && n < nLimit; ++i)
    {
        const Refined r = refine(st, vWork.data(), vBlurred.data(), W, H, vCand[i].stMatch, x0, y0, fRange);
        if (r.fScore < fMinVerifyRatio)
            continue;
        int j = 0;
        // A result within nMinDistance of an earlier start in both x and y is treated as the same
        // target: with distance 10, (105,95) joins (100,100) but (115,100) does not.
        for (; j < n; ++j)
            if (std::abs(r.sx - vStarts[j].first) < nMinDistance && std::abs(r.sy - vStarts[j].second) < nMinDistance)
                break;
        if (j < n)
        {
            // The kept start point stays the first one, even when a better pose replaces that
            // slot's values.
            if (pfConfidences[j] < r.fScore)
            {
                pfAngles[j] = r.fAngle;
                pfDxs[j] = r.fDx;
                pfDys[j] = r.fDy;
                pfConfidences[j] = r.fScore;
            }
            continue;
        }
        pfAngles[n] = r.fAngle;
        pfDxs[n] = r.fDx;
        pfDys[n] = r.fDy;
        pfConfidences[n] = r.fScore;
        vStarts.emplace_back(r.sx, r.sy);
        ++n;
    }
    return n;
}
