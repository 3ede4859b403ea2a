/*
 * Finds the regions of a gray range in a Gray8 picture, either in the whole picture or region by
 * region. readSettings fills DataInfo from the items. RegionSeeks clips the regions to the picture
 * and takes work memory sized by getMaxPixNum. It then copies each region into a packed buffer,
 * searches it with FlagProcess, shifts the found areas back into picture coordinates and stops at
 * the count limit.
 */
#include "arithm.h"

#include <vector>

#include "FlagProcess.h"
#include "stepkit.h"

Arithm::Arithm()
{
}

Arithm::~Arithm()
{
}

qint64 Arithm::getMaxPixNum(DataInfo& cDI)
{
    if (cDI.m_lstROIs.isEmpty())
        return static_cast<qint64>(cDI.m_nWidth) * cDI.m_nHeight;
    return StepKit::getMaxPixNum(cDI.m_lstROIs);
}

void Arithm::getSubPic(const unsigned char* puchSrc, int nWidth, int nHeight, QRect cArea, unsigned char* puchData)
{
    StepKit::getSubPic(puchSrc, nWidth, nHeight, cArea, puchData);
}

Arithm::DataInfo Arithm::readSettings(const QString& strConfig)
{
    DataInfo cDI;
    // Absent or non-number items read as 0, not as the DataInfo defaults. For example, a missing
    // MaxAreaNum gives 0, and RegionSeeks then returns nothing.
    cDI.m_nLow = StepKit::intItemOr(strConfig, "StartY", 0);
    cDI.m_nHigh = StepKit::intItemOr(strConfig, "EndY", 0);
    cDI.m_nMinArea = StepKit::intItemOr(strConfig, "MinArea", 0);
    cDI.m_nMaxArea = StepKit::intItemOr(strConfig, "MaxArea", 0);
    cDI.m_nMaxNum = StepKit::intItemOr(strConfig, "MaxAreaNum", 0);
    cDI.m_bToLarge = StepKit::intItemOr(strConfig, "ToLarge", 0) == 1;
    cDI.m_lstROIs = StepKit::readROIsItem(strConfig);
    return cDI;
}

QList<Arithm::AreaInfo> Arithm::RegionSeeks(DataInfo cDI)
{
    QList<AreaInfo> lstAreas;
    if (cDI.m_puchData == nullptr || cDI.m_nWidth < 1 || cDI.m_nHeight < 1)
        return lstAreas;
    bool bHadRegions = false;
    // bHadRegions tells a list that clipping emptied apart from one that was empty from the start.
    // Only the first returns no areas.
    cDI.m_lstROIs = StepKit::clipROIs(cDI.m_lstROIs, cDI.m_nWidth, cDI.m_nHeight, &bHadRegions);
    if (bHadRegions && cDI.m_lstROIs.isEmpty())
        return lstAreas; // every region lies outside the picture
    // Negative limits become 99999999 pixels and 999 areas. A count of 0 ends the search before
    // any memory is taken.
    const int nMaxArea = cDI.m_nMaxArea < 0 ? 99999999 : cDI.m_nMaxArea;
    const int nMaxNum = cDI.m_nMaxNum < 0 ? 999 : cDI.m_nMaxNum;
    if (nMaxNum == 0)
        return lstAreas;

    const qint64 nMax = getMaxPixNum(cDI);
    // The work memory holds three shorts per pixel of the largest window; a clipped 1000 x 1000
    // region needs 3,000,000. If the allocation fails, the list is empty.
    std::unique_ptr<short[]> pStack = StepKit::newArray<short>(3 * nMax);
    if (!pStack)
        return lstAreas;

    QList<QRect> lstWindows = cDI.m_lstROIs;
    std::unique_ptr<unsigned char[]> pSub;
    // Without regions the picture is searched directly. With regions, each one is copied into
    // pSub, which is sized for the largest.
    if (lstWindows.isEmpty())
        lstWindows.append(QRect(0, 0, cDI.m_nWidth, cDI.m_nHeight));
    else
    {
        pSub = StepKit::newArray<unsigned char>(nMax);
        if (!pSub)
            return lstAreas;
    }

    for (const QRect& cArea : qAsConst(lstWindows))
    {
        const unsigned char* puchImg = cDI.m_puchData;
        if (pSub)
        {
            getSubPic(cDI.m_puchData, cDI.m_nWidth, cDI.m_nHeight, cArea, pSub.get());
            puchImg = pSub.get();
        }
        // Areas come back in the window's own coordinates. For a window at (100, 50), a found
        // nMinX of 3 becomes 103.
        const std::vector<Nivo::FlagProcess::AreaInfo> vFound = Nivo::FlagProcess::getAreaInfo<unsigned char>(
            pStack.get(), puchImg, cArea.width(), cArea.height(), cDI.m_nMinArea, nMaxArea, cDI.m_nLow, cDI.m_nHigh,
            cDI.m_bToLarge);
        const int dx = cArea.x();
        const int dy = cArea.y();
        for (const Nivo::FlagProcess::AreaInfo& st : vFound)
        {
            // Values are listed in AreaInfo's field order, with the largest Y first.
            const AreaInfo stArea = {st.nMaxY + dy,    st.nMinY + dy,    st.nMinX + dx, st.nMaxX + dx,
                                     st.nCenterX + dx, st.nCenterY + dy, st.nArea};
            lstAreas.append(stArea);
            // The limit counts across all windows. With a limit of 5, a first region holding 7
            // areas uses it up with its first five in sort order.
            if (lstAreas.size() >= nMaxNum)
                return lstAreas;
        }
    }
    return lstAreas;
}
