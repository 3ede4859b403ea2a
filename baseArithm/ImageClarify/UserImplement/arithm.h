#ifndef IMAGECLARIFY_ARITHM_H
#define IMAGECLARIFY_ARITHM_H

#include <QList>
#include <QRect>

#include "stepkit.h"

// The step's operations on one store image (colour or Gray8), in place, on
// the whole image or region by region. Each returns false only when its work
// memory cannot be had; the image is then unchanged.
class Arithm
{
public:
    struct DataInfo
    {
        unsigned char* m_puchData = nullptr; // the store image's pixels
        int m_nWidth = 0;
        int m_nHeight = 0;
        bool m_bGray = true;    // Gray8 rows of width bytes; else colour rows of (3w + 3) & ~3
        QList<QRect> m_lstROIs; // empty (or no positive area): the whole image
    };

    Arithm();
    ~Arithm();

    static bool doMidValue(DataInfo cDI, int nRadius, bool bUseCuda);
    static bool doGaussianBlur(DataInfo cDI, float fSigma, bool bUseCuda);
    static bool doCleanPic(DataInfo cDI, int nRadius, int nLevel, bool bUseCuda);
    static bool doLREnhance(DataInfo cDI, float fSigma, int nRadius, int nIterations, bool bUseCuda);
    static bool doWLSEnhance(DataInfo cDI, float fAlpha, float fLambda, float fRate, int nIterations, bool bUseCuda);
    static bool doFastBlur(DataInfo cDI, int nRadius, bool bUseCuda);

    // Region cut by the centre rule (parts outside the image 0) and paste
    // (only the part inside the image); nothing for a region under 2 x 2.
    static void getSubPic(const unsigned char* puchImg, int nWidth, int nHeight, QRect cArea, unsigned char* puchPatch,
                          bool bGray);
    static void setSubPic(unsigned char* puchImg, int nWidth, int nHeight, QRect cArea, const unsigned char* puchPatch,
                          bool bGray);
    // Largest region area; 0 when no region has a positive area.
    static qint64 getMaxPixNum(DataInfo& cDI);
    // Largest patch in bytes (colour rows padded); 0 likewise.
    static qint64 getMaxBuffLen(DataInfo& cDI);

private:
    // The call on the whole image, or region by region through one patch
    // buffer with nWorkBytes of work memory in the same allocation.
    static bool run(DataInfo& cDI, qint64 nWorkBytes, StepKit::PatchOperation pfnOperation, const void* pvParam);
};

#endif
