/*
 * This is the pose search of the precise positioning step. readParam turns the config string into
 * match settings and a fast flag. locate checks the sizes and allocates a work buffer of the size
 * rotationWorkSize asks for. It then runs the rotation search from the picture's centre.
 * requestGray8 gets template and mask records through the template cache.
 */
#include "arithm.h"

#include <memory>

#include "stepkit.h"

namespace FineLocate {

Nivo::Templates::PicInfoPtr requestGray8(const QString& strPath)
{
    // An empty path gives a null record without touching the cache.
    if (strPath.isEmpty())
        return Nivo::Templates::PicInfoPtr();
    return Nivo::Templates::requestPicInfo(strPath);
}

Arithm::Param Arithm::readParam(const QString& strConfig)
{
    Param stParam;
    stParam.stMatch = StepKit::readPoseMatchParam(StepKit::item(strConfig, "MatchParam"));
    // A missing Fast tag reads as empty text, which is not "0", so fast matching stays on.
    stParam.bFast = StepKit::item(strConfig, "Fast") != QLatin1String("0");
    return stParam;
}

bool Arithm::locate(const unsigned char* puchImg, int nWidth, int nHeight, const unsigned char* puchTmpl,
                    int nTmplWidth, int nTmplHeight, const unsigned char* puchMask, const Param& stParam,
                    Nivo::PictureMatch::Pose& stPose)
{
    // The pose is reset first, so every early false return leaves a default pose.
    stPose = Nivo::PictureMatch::Pose();
    if (puchImg == nullptr || puchTmpl == nullptr || nWidth < 1 || nHeight < 1 || nTmplWidth < 1 || nTmplHeight < 1)
        return false;
    // The halves are integer, so a width of 101 starts the search at x = 50.0.
    const float fStartX = static_cast<float>(nWidth / 2);
    const float fStartY = static_cast<float>(nHeight / 2);
    // A template larger than the picture gives the start pose with the default score and still
    // returns true.
    if (nTmplWidth > nWidth || nTmplHeight > nHeight)
    {
        stPose.fX = fStartX;
        stPose.fY = fStartY;
        return true;
    }
    const size_t nWorkBytes = Nivo::PictureMatch::rotationWorkSize(nWidth, nHeight, nTmplWidth, nTmplHeight);
    // A null buffer from newBuffer means no work memory. The unique_ptr frees the buffer on every
    // return.
    std::unique_ptr<unsigned char[]> pWork(StepKit::newBuffer(static_cast<qint64>(nWorkBytes)));
    if (!pWork)
        return false;
    const StepKit::PoseMatchParam& m = stParam.stMatch;
    stPose = Nivo::PictureMatch::getRotationGray(pWork.get(), puchImg, nWidth, nHeight, puchTmpl, nTmplWidth,
                                                 nTmplHeight, m.fAngleRange, static_cast<float>(m.trialAngleStep()),
                                                 m.fPrecision, m.nMaxLevel, fStartX, fStartY, m.nSampleLevels,
                                                 m.sampleStep(), puchMask, 0.0f, stParam.bFast);
    return true;
}

} // namespace FineLocate
