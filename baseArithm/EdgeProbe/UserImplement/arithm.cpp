/*
 * Turns a Gray8 picture into its border picture, region by region. readParams reads the operator,
 * contrast, sigma, fill value and ROIs from a config string. findBorder hands every region to
 * StepKit::runOverRegions with opBorder as the operator for each region. The settings reach
 * opBorder inside a BorderParam passed through an untyped pointer. The remaining static helpers
 * pass straight through to StepKit.
 */
#include "arithm.h"

#include <cmath>

#include <QStringList>

#include "Shape.h"
#include "stepkit.h"

namespace {

// The three settings opBorder needs, packed so they can pass through the kit's untyped parameter
// pointer.
struct BorderParam
{
    int nType;
    int nContrast;
    float fSigma;
};

void opBorder(const unsigned char* puchSrc, unsigned char* puchDst, int nWidth, int nHeight,
              const unsigned char* puchMask, const void* pvParam)
{
    // Types 1 and 3 use the Sobel gradient and every other index uses the simple one. Types 2 and
    // 3 add Canny with sigma. For example, type 3 gives Canny on Sobel, and type 7 gives the plain
    // simple border.
    const BorderParam* pst = static_cast<const BorderParam*>(pvParam);
    const Nivo::Shape::OperatorType eOp = (pst->nType == Arithm::TYPE_SOBEL || pst->nType == Arithm::TYPE_CANNY_SOBEL)
                                              ? Nivo::Shape::Sobel
                                              : Nivo::Shape::Simple;
    if (pst->nType == Arithm::TYPE_CANNY || pst->nType == Arithm::TYPE_CANNY_SOBEL)
        Nivo::Shape::findBorderCanny(eOp, puchSrc, puchDst, nWidth, nHeight, pst->fSigma, pst->nContrast, puchMask);
    else
        Nivo::Shape::findBorder(eOp, puchSrc, puchDst, nWidth, nHeight, pst->nContrast, puchMask);
}

} // namespace

Arithm::Arithm()
{
}

Arithm::~Arithm()
{
}

Arithm::Params Arithm::readParams(const QString& strConfig)
{
    Params st;
    st.nType = StepKit::intItemOr(strConfig, "ArithmType", 0);
    const QStringList lstFields = StepKit::splitKeep(StepKit::item(strConfig, "ArithmParam"), QLatin1Char(','));
    // With fewer than three parts, all three values keep the Params defaults of 20, 0.5 and 0.
    if (lstFields.size() >= 3)
    {
        st.nContrast = StepKit::toIntOr(lstFields.at(0), 0);
        st.fSigma = StepKit::toFloatOr(lstFields.at(1), 0.0f);
        st.nFillValOutROI = StepKit::toIntOr(lstFields.at(2), 0);
    }
    // A NaN or infinite sigma from the text becomes 0, meaning no smoothing.
    if (!std::isfinite(st.fSigma))
        st.fSigma = 0.0f;
    st.lstROIs = StepKit::readROIsItem(strConfig);
    return st;
}

bool Arithm::findBorder(DataInfo cDI, int nType, int nContrast, float fSigma, int nFillValOutROI, bool bUseCuda)
{
    Q_UNUSED(bUseCuda);
    // The brace order must follow BorderParam's field order: type, contrast, sigma.
    const BorderParam stParam = {nType, nContrast, fSigma};
    StepKit::RegionRun stRun;
    stRun.bInPlace = false;
    stRun.bMonoTo255 = true;
    // Clipping regions to the picture first is what keeps the picture's own edge from being read
    // as a border.
    stRun.bClipToPicture = true;
    stRun.nFillValOutROI = nFillValOutROI;
    return StepKit::runOverRegions(cDI.m_puchData, cDI.m_puchMask, cDI.m_nWidth, cDI.m_nHeight, cDI.m_lstROIs, stRun,
                                   &opBorder, &stParam);
}

// This returns the same largest region pixel count as getMaxPixNum.
qint64 Arithm::getMaxBuffLen(DataInfo& cDI)
{
    return StepKit::getMaxPixNum(cDI.m_lstROIs);
}

qint64 Arithm::getMaxPixNum(DataInfo& cDI)
{
    return StepKit::getMaxPixNum(cDI.m_lstROIs);
}

void Arithm::setMonoBrightTo255(unsigned char* puchMono, int nWidth, int nHeight, unsigned char* puchMask)
{
    StepKit::setMonoBrightTo255(puchMono, nWidth, nHeight, puchMask);
}

void Arithm::getSubPic(unsigned char* puchSrc, int nWidth, int nHeight, QRect cArea, unsigned char* puchData)
{
    StepKit::getSubPic(puchSrc, nWidth, nHeight, cArea, puchData);
}

void Arithm::setSubPic(unsigned char* puchSrc, int nWidth, int nHeight, QRect cArea, unsigned char* puchData)
{
    StepKit::setSubPic(puchSrc, nWidth, nHeight, cArea, puchData);
}
