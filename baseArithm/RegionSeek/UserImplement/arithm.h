#ifndef REGIONSEEK_ARITHM_H
#define REGIONSEEK_ARITHM_H

#include <QList>
#include <QRect>
#include <QString>

// The region search of the step: the 4-connected regions of a gray range in a
// Gray8 picture, in the whole picture or region of interest by region.
class Arithm
{
public:
    struct DataInfo
    {
        const unsigned char* m_puchData = nullptr; // m_nWidth x m_nHeight, rows packed; read only
        int m_nWidth = 0;
        int m_nHeight = 0;
        int m_nLow = 128; // gray range, inclusive
        int m_nHigh = 255;
        int m_nMinArea = 10; // pixel count range, inclusive; a maximum below 0: no limit
        int m_nMaxArea = -1;
        int m_nMaxNum = 999;     // most areas reported; below 0: 999
        bool m_bToLarge = false; // small to large
        QList<QRect> m_lstROIs;  // in list order; empty: the whole picture
    };

    // One area: bounds, centre (truncated mean position) and pixel count last.
    struct AreaInfo
    {
        int nMaxY;
        int nMinY;
        int nMinX;
        int nMaxX;
        int nCenterX;
        int nCenterY;
        int nArea;
    };

    Arithm();
    ~Arithm();

    // The areas, sorted by pixel count within the whole picture or within each
    // region (regions in list order). Regions are cut to the picture first;
    // one keeping less than 2 x 2 pixels inside it is skipped, so nothing
    // outside the picture ever forms an area. A list of regions that all have
    // no area means the whole picture. Empty when the work memory cannot be
    // had.
    static QList<AreaInfo> RegionSeeks(DataInfo cDI);
    // The search settings of a config string (the picture left out):
    // <StartY>, <EndY>, <MinArea>, <MaxArea>, <MaxAreaNum> (0 when not a
    // number), <ToLarge> (exactly 1: small to large) and the <ROIs>.
    static DataInfo readSettings(const QString& strConfig);
    // Pixels the work memory holds: the picture's without regions, else the
    // largest region's (64-bit).
    static qint64 getMaxPixNum(DataInfo& cDI);
    static void getSubPic(const unsigned char* puchSrc, int nWidth, int nHeight, QRect cArea, unsigned char* puchData);
};

#endif
