#ifndef LABELOPS_ARITHM_H
#define LABELOPS_ARITHM_H

#include <QList>
#include <QPoint>
#include <QRect>

// The step's label operations on one Gray8 label image (0 background), in
// place, on the whole image or region by region (each region seen as a
// picture of its own, zero outside the image). Each returns false only when
// its work memory cannot be had; the image is then unchanged.
class Arithm
{
public:
    struct DataInfo
    {
        unsigned char* m_puchData = nullptr; // w x h bytes, rows packed
        int m_nWidth = 0;
        int m_nHeight = 0;
        QList<QRect> m_lstROIs;
    };

    Arithm();
    ~Arithm();

    static bool erode(DataInfo cDI, int nTimes);
    // Every grown pixel takes the label it grows from, in regions too.
    static bool expand(DataInfo cDI, int nTimes);
    // 4-connected fill from each position (with regions: the positions each
    // region contains, relative to it); positions outside are skipped.
    static bool flagArea(DataInfo cDI, const QList<QPoint>& lstPositions, int nTarget);
    static bool replaceFlag(DataInfo cDI, int nSource, int nTarget);
    static bool monolizeFlag(DataInfo cDI);
    static bool reverseFlag(DataInfo cDI);
    static bool removeBlankArea(DataInfo cDI, int nMin, int nMax, int nTarget);
    static bool removeArea(DataInfo cDI, int nMin, int nMax);
    static bool findBone(DataInfo cDI);
    static bool erodeKeepShape(DataInfo cDI, int nTimes, float fAcceleration);
    static bool expandKeepShape(DataInfo cDI, int nTimes, float fAcceleration);

    // Largest region area; 0 when no region has a positive area.
    static qint64 getMaxBuffLen(DataInfo& cDI);
    static qint64 getMaxPixNum(DataInfo& cDI);
    static void getSubPic(const unsigned char* puchSrc, int nWidth, int nHeight, QRect cArea,
                          unsigned char* puchData);
    static void setSubPic(unsigned char* puchSrc, int nWidth, int nHeight, QRect cArea, const unsigned char* puchData);
};

#endif
