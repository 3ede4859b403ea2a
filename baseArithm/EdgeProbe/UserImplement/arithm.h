#ifndef EDGEPROBE_ARITHM_H
#define EDGEPROBE_ARITHM_H

#include <QList>
#include <QRect>
#include <QString>

// The border picture of a Gray8 picture, in place: 255 on the borders the
// chosen operator finds, 0 elsewhere; on the whole picture or region by region.
class Arithm
{
public:
    struct DataInfo
    {
        unsigned char* m_puchData = nullptr; // m_nWidth x m_nHeight, rows packed; overwritten
        unsigned char* m_puchMask = nullptr; // same size, non-zero pixels take part; null for none
        int m_nWidth = 0;
        int m_nHeight = 0;
        QList<QRect> m_lstROIs; // in list order; empty: the whole picture
    };

    // Operators in the order of <ArithmType>: simple, Sobel, Canny on the
    // simple gradient, Canny on Sobel; any other index is the simple one.
    enum ArithmType
    {
        TYPE_SIMPLE = 0,
        TYPE_SOBEL = 1,
        TYPE_CANNY = 2,
        TYPE_CANNY_SOBEL = 3
    };

    // The settings of one run as a config string gives them: <ArithmType>
    // (0 when not a number), <ArithmParam> "contrast,sigma,fill" (fewer than
    // three parts: 20, 0.5, 0; a part that is not a number: 0; a sigma that
    // is no finite number: no smoothing) and the <ROIs>.
    struct Params
    {
        int nType = TYPE_SIMPLE;
        int nContrast = 20;
        float fSigma = 0.5f;
        int nFillValOutROI = 0;
        QList<QRect> lstROIs;
    };

    Arithm();
    ~Arithm();

    static Params readParams(const QString& strConfig);

    // Regions are cut to the picture first (one keeping less than 2 x 2
    // pixels inside is skipped), so the picture's edge is never taken for a
    // border. nFillValOutROI 0..255: pixels outside all regions take it (only
    // with regions); any other value keeps them. bUseCuda: no GPU form, the
    // result is the same. False when the work memory cannot be had.
    static bool findBorder(DataInfo cDI, int nType, int nContrast, float fSigma, int nFillValOutROI, bool bUseCuda);
    // Largest width x height over the regions; 0 for none.
    static qint64 getMaxBuffLen(DataInfo& cDI);
    static qint64 getMaxPixNum(DataInfo& cDI);
    static void setMonoBrightTo255(unsigned char* puchMono, int nWidth, int nHeight, unsigned char* puchMask);
    static void getSubPic(unsigned char* puchSrc, int nWidth, int nHeight, QRect cArea, unsigned char* puchData);
    static void setSubPic(unsigned char* puchSrc, int nWidth, int nHeight, QRect cArea, unsigned char* puchData);
};

#endif
