#ifndef TONETOOLS_ARITHM_H
#define TONETOOLS_ARITHM_H

#include <QList>
#include <QRect>

// The step's operations on one Gray8 image of the store, either on the whole
// image or region by region. Every operation changes the image in place and
// returns false only when the work buffer for its regions cannot be had (the
// image is then left as it was).
class Arithm
{
public:
    // One image to work on. The pointers are the store's buffers, not owned;
    // a copy shares the pixels.
    struct DataInfo
    {
        unsigned char* m_puchData = nullptr; // m_nWidth x m_nHeight bytes, rows packed
        unsigned char* m_puchMask = nullptr; // same size, non-zero pixels take part; null for none
        int m_nWidth = 0;
        int m_nHeight = 0;
        QList<QRect> m_lstROIs; // processed in list order
    };

    Arithm();
    ~Arithm();

    // nFillValOutROI in 0..255: every pixel outside the regions takes that
    // value (only with regions); any other value keeps them. bUseCuda: the
    // step's GPU setting; none of these operations has a GPU form.
    static bool doInverse(DataInfo cDI, int nFillValOutROI, bool bUseCuda);
    static bool doThreshold(DataInfo cDI, int nThreshold, int nFillValOutROI, bool bUseCuda);
    static bool doFitHistogram(DataInfo cDI, float fCutDark, float fCutBright, int nFillValOutROI, bool bUseCuda);
    static bool doAutoThresholdWithRatio(DataInfo cDI, float fBrightRatio, int nFillValOutROI, bool bUseCuda);
    static bool doAutoThresholdWithMaxDetail(DataInfo cDI, int nFillValOutROI, bool bUseCuda);
    // Needs a mask: without one nothing happens at all.
    static bool doMultiply(DataInfo cDI, int nFillValOutROI, bool bUseCuda);
    // No mask and no fill value.
    static bool doGamma(DataInfo cDI, float fGamma, bool bUseCuda);

private:
    // Library operation on a sub-image, in place (source and result are one
    // buffer): pixels, result, width, height, mask or null.
    typedef void (*SubOperation)(const unsigned char* puchSrc, unsigned char* puchImg, int nWidth, int nHeight,
                                 const unsigned char* puchMask, const void* pvParam);

    // Largest region area (width x height over the regions with both sizes
    // positive); 0 without such a region.
    static qint64 getMaxBuffLen(DataInfo& cDI);
    static qint64 getMaxPixNum(DataInfo& cDI);
    // Region copy by the centre rule; parts outside the image read as 0 and
    // are never written back. Nothing for a region of width or height 1 or less.
    static void getSubPic(const unsigned char* puchSrc, int nWidth, int nHeight, QRect cArea,
                          unsigned char* puchData);
    static void setSubPic(unsigned char* puchSrc, int nWidth, int nHeight, QRect cArea, const unsigned char* puchData);
    // Mono result (1/0) to a gray image: non-zero pixels that take part become 255.
    static void setMonoBrightTo255(unsigned char* puchMono, int nWidth, int nHeight, const unsigned char* puchMask);

    static bool runOverRegions(DataInfo& cDI, int nFillValOutROI, bool bMonoResult, SubOperation pfnOperation,
                               const void* pvParam);

    friend class ArithmTestAccess;
};

#endif
