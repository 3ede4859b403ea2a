#ifndef SURFACEEVEN_ARITHM_H
#define SURFACEEVEN_ARITHM_H

#include <QList>
#include <QRect>

// Evenness of a surface: the share of foreground of the two-valued picture in
// square boxes around random points, compared between the boxes below and
// above the mean share.
class Arithm
{
public:
    struct DataInfo
    {
        unsigned char* m_puchData = nullptr; // m_nWidth x m_nHeight, rows packed; read only
        unsigned char* m_puchMask = nullptr; // same size, non-zero pixels take part; null for none
        int m_nWidth = 0;
        int m_nHeight = 0;
        QList<QRect> m_lstROIs; // where sample points may lie; empty: anywhere
    };

    // Clock and random numbers of the sampling. Shipped: QDateTime and Qt's
    // per-thread qsrand/qrand.
    struct Sources
    {
        qint64 (*pfnNowMs)();  // milliseconds since the epoch
        int (*pfnMsecOfDay)(); // millisecond part of the time of day, the seed
        void (*pfnSeed)(unsigned int);
        int (*pfnRand)(); // 0 .. RAND_MAX
    };

    // Most samples of one detection.
    enum
    {
        MAX_SAMPLES = 100000
    };

    Arithm();
    ~Arithm();

    // True: even (OK); false: uneven (NG), or no picture, or no region meeting
    // the picture (nSamples 0, at once). Sampling ends when more than nTime ms
    // have passed after a sample, or after MAX_SAMPLES points drawn. A box
    // without a mask pixel is no sample; no sample at all is even.
    static bool detectSurface(DataInfo cDI, int nTime, int nRadius, float fNGRatio, bool bInverse, int nThreshold,
                              int& nSamples);
    static bool detectSurface(const Sources& stSources, DataInfo cDI, int nTime, int nRadius, float fNGRatio,
                              bool bInverse, int nThreshold, int& nSamples);
    // False when the list holds regions but none meets the picture.
    static bool regionsMeetPicture(const DataInfo& cDI);
};

#endif
