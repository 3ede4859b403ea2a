#ifndef FISSURESCAN_ARITHM_H
#define FISSURESCAN_ARITHM_H

#include <QList>
#include <QRect>

// Thin line-like marks (cracks, scratches) of a Gray8 picture: stretched,
// thresholded, cleared of everything wider than the widest mark, optionally
// dilated and searched with straight probes along the marks.
class Arithm
{
public:
    struct DataInfo
    {
        const unsigned char* m_puchData = nullptr; // the picture, read only
        unsigned char* m_puchMask = nullptr;       // same size, non-zero pixels take part; null for none
        unsigned char* m_puchDst = nullptr;        // result of the same size: 255 on marks, 0 elsewhere
        int m_nWidth = 0;
        int m_nHeight = 0;
        QList<QRect> m_lstROIs; // empty: the whole picture
    };

    Arithm();
    ~Arithm();

    // nThreshold below 0: Otsu's level, found once a run (in the first region
    // searched) and kept for the later regions. Regions are cut to the picture
    // first; one keeping less than 2 x 2 pixels inside is skipped; with regions
    // the result is 0 outside them. False (result unchanged) when the work
    // memory cannot be had.
    static bool detectCrackWithProbe(DataInfo cDI, int nThreshold, bool bWhiteCrack, int nProbeLength, int nMaxWidth,
                                     float fCoverRatio, bool bDrawProbe, int nDilate, int nAcceleration, bool bUseCuda);
    static qint64 getMaxPixNum(DataInfo& cDI);
    static void getSubPic(const unsigned char* puchSrc, int nWidth, int nHeight, QRect cArea, unsigned char* puchData);
    static void setSubPic(unsigned char* puchSrc, int nWidth, int nHeight, QRect cArea, unsigned char* puchData);
};

#endif
