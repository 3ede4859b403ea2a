// The step's run: finds one or several objects in a Gray8 picture by a
// contour template and writes confidence, x, y and angle per object.

#include "UserImplement.h"

#include "StepDataHub.h"
#include "algorithmimpl.h"
#include "globalfunction.h"
#include "stepframe.h"
#include "stepkit.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMutex>
#include <QMutexLocker>
#include <QTextStream>

#include <atomic>
#include <map>

// This message is returned when the config text has no usable Output id.
const char gszErrOutMsg[] = "Error output doubles info.";
const char gszErrLoadTmplFailedMsg[] =
    "Load template file failed, bad format(only 8bit supported) or file is not exists.";

namespace
{
// The pictures a cached template was made from, with their times then.
struct SourceFiles
{
    // These are the full paths of the mask and mask-source pictures, with each one's modification
    // time in milliseconds, or -1 when the file was missing at decode time.
    QString strMask;
    QString strSource;
    qint64 nMaskTime = 0;
    qint64 nSourceTime = 0;
};

// This mutex guards g_mapSources only; the template cache is not locked here.
QMutex g_cMutex;
std::map<QString, SourceFiles> g_mapSources;
// This counts every call to decodeTemplate, including failed decodes, because it is incremented
// before the file is read.
std::atomic<int> g_nReads(0);

qint64 fileTime(const QString& strPath)
{
    QFileInfo cInfo(strPath);
    // A missing file gives -1, so a picture that vanishes or reappears differs from its stored
    // time and counts as changed.
    if (!cInfo.exists())
        return -1;
    return cInfo.lastModified().toMSecsSinceEpoch();
}

Nivo::Templates::TemplateFileCache& cache()
{
    // The cache is a function-local static, made on the first call.
    static Nivo::Templates::TemplateFileCache s_cCache;
    return s_cCache;
}

PicInfoPtr decodeTemplate(const QString& strPath)
{
    ++g_nReads;
    ContourTemplateFile stFile;
    if (!readContourTemplateFile(strPath, stFile))
        return PicInfoPtr();
    // The times are taken before the pictures are loaded. A picture changed in between then shows
    // a newer time at the next request, and the template is decoded again.
    SourceFiles stFiles;
    stFiles.strMask = stFile.strMask;
    stFiles.strSource = stFile.strMaskSource;
    stFiles.nMaskTime = fileTime(stFiles.strMask);
    stFiles.nSourceTime = fileTime(stFiles.strSource);
    const QImage cSource(stFiles.strSource);
    // The mask source must be an 8-bit indexed picture; any other format fails the decode and
    // records nothing.
    if (cSource.format() != QImage::Format_Indexed8)
        return PicInfoPtr();
    PicInfoPtr pInfo = templateFromPictures(cSource, QImage(stFiles.strMask));
    if (!pInfo)
        return pInfo;
    // The sources are recorded only for a template that decoded successfully, so an unknown path
    // skips the time check in requestTemplate.
    QMutexLocker cLock(&g_cMutex);
    g_mapSources[strPath] = stFiles;
    return pInfo;
}
} // namespace

bool readContourTemplateFile(const QString& strPath, ContourTemplateFile& stFile)
{
    QFile cFile(strPath);
    if (!cFile.open(QIODevice::ReadOnly))
        return false;
    QTextStream cStream(&cFile);
    stFile.strText = cStream.readAll();
    cFile.close();
    stFile.strFolder = QFileInfo(strPath).absolutePath();
    const QString& s = stFile.strText;
    stFile.strMaskName = GlobalFunction::getBody(s, "<maskImageName>", "</maskImageName>");
    stFile.strMaskSourceName = GlobalFunction::getBody(s, "<maskSourceImageName>", "</maskSourceImageName>");
    stFile.strSourceName = GlobalFunction::getBody(s, "<sourceImageName>", "</sourceImageName>");
    // Each path is the file's folder joined with the name from the file, for example /a/t.xml with
    // mask name m.bmp giving /a/m.bmp.
    stFile.strMask = stFile.strFolder + "/" + stFile.strMaskName;
    stFile.strMaskSource = stFile.strFolder + "/" + stFile.strMaskSourceName;
    stFile.strSource = stFile.strFolder + "/" + stFile.strSourceName;
    return true;
}

PicInfoPtr templateFromPictures(const QImage& cSourcePicture, const QImage& cMask)
{
    // Below 8 bits a row holds fewer bytes than pixels: such a picture is
    // read through its 8-bit gray form.
    const QImage cSource = cSourcePicture.depth() < 8 ? cSourcePicture.convertToFormat(QImage::Format_Grayscale8)
                                                      : cSourcePicture;
    // An empty picture gives no template.
    if (cSource.width() < 1 || cSource.height() < 1)
        return PicInfoPtr();
    const int w = cSource.width(), h = cSource.height();
    auto pInfo = std::make_shared<PicInfo>(w, h, 8);
    // Rows are copied one at a time because QImage rows are padded to 4 bytes while the template
    // rows are packed. For example, a width of 10 has 12-byte scanlines but 10-byte template rows.
    for (int y = 0; y < h; ++y)
        memcpy(pInfo->m_puchData + static_cast<size_t>(y) * w, cSource.constScanLine(y), w);
    unsigned char* puchMask = pInfo->addMask();
    // Only an 8-bit indexed mask of the same size is used, and its bytes are reduced to 0 or 1.
    // Any other mask leaves every pixel set to 1.
    if (cMask.width() == w && cMask.height() == h && cMask.format() == QImage::Format_Indexed8)
    {
        bool bAny = false;
        for (int y = 0; y < h; ++y)
        {
            const unsigned char* p = cMask.constScanLine(y);
            unsigned char* q = puchMask + static_cast<size_t>(y) * w;
            for (int x = 0; x < w; ++x)
            {
                q[x] = p[x] != 0 ? 1 : 0;
                bAny = bAny || q[x] != 0;
            }
        }
        // A mask without a set pixel leaves nothing to find.
        if (!bAny)
            return PicInfoPtr();
    }
    else
        memset(puchMask, 1, static_cast<size_t>(w) * h);
    return pInfo;
}

PicInfoPtr requestTemplate(const QString& strPath)
{
    Nivo::Templates::TemplateFileCache& cCache = cache();
    cCache.ensureLatest(strPath);
    {
        // A picture with a new time drops the template too.
        SourceFiles stFiles;
        // The record is copied under the lock, and the file times are read after it is released,
        // so disk access never holds the mutex.
        bool bKnown = false;
        {
            QMutexLocker cLock(&g_cMutex);
            auto it = g_mapSources.find(strPath);
            if (it != g_mapSources.end())
            {
                stFiles = it->second;
                bKnown = true;
            }
        }
        // The template is dropped only when it is known and one picture's time differs from the
        // one stored at decode time.
        if (bKnown &&
            (fileTime(stFiles.strMask) != stFiles.nMaskTime || fileTime(stFiles.strSource) != stFiles.nSourceTime))
            cCache.drop(strPath);
    }
    // decodeTemplate is handed to the cache as the function that loads the file.
    return cCache.request(strPath, decodeTemplate);
}

void clearTemplate()
{
    // The cache is emptied before the source records, both from this file's shared state.
    cache().clear();
    QMutexLocker cLock(&g_cMutex);
    g_mapSources.clear();
}

int templateReadCount()
{
    return g_nReads.load();
}

const char* executeArithm(char* szConfigString, StepDataHub* pcRAZ)
{
    if (pcRAZ == nullptr)
        return gszErrArithmDataHubMsg;
    const QString strConfig = StepKit::configText(szConfigString);

    int nOutput = -1;
    if (!StepKit::idItem(strConfig, "Output", nOutput))
        return gszErrOutMsg;

    // TemplateInfo must split into exactly two parts, the path and the parameters, for example
    // "t.xml|50,500,50,0".
    const QStringList lstTmpl = StepKit::splitKeep(StepKit::item(strConfig, "TemplateInfo"), '|');
    if (lstTmpl.size() != 2)
        return gszErrLoadTmplFailedMsg;
    const PicInfoPtr pTmpl = requestTemplate(lstTmpl[0]);
    if (!pTmpl)
        return gszErrLoadTmplFailedMsg;

    // The GPU gate is checked before any store value is touched, so a refusal leaves the store
    // unchanged.
    const StepKit::GpuGate cGpu(strConfig);
    if (!cGpu.canCompute())
        return StepKit::resultText(cGpu.errorText());
    const bool bUseGpu = cGpu.requested();

    // Nothing fails from here on: a failed run has left the store as it was.
    // Sources are fetched as the store does, but never under an automatic id.
    const int nSrcType = StepKit::intItemOr(strConfig, "SrcPicType", 0);
    const int nSrcID = StepKit::intItemOr(strConfig, "SrcPicID", -1);
    int W = 0, H = 0;
    const unsigned char* puchSrc = nullptr;
    // A negative source id means no picture: W and H stay 0 and there are no pixels, so the
    // confidence comes out 0.
    if (nSrcID >= 0)
    {
        if (nSrcType == 0)
        {
            ParamDIB* pcDIB = pcRAZ->getParamDIB(nSrcID);
            W = pcDIB->getWidth();
            H = pcDIB->getHeight();
        }
        else
        {
            ParamGray8* pcGray = pcRAZ->getParamGray8(nSrcID);
            W = pcGray->getWidth();
            H = pcGray->getHeight();
            // Only a Gray8 source gives pixel data; an RGB source gives only its size.
            puchSrc = pcGray->getGray8();
        }
    }
    ParamDoubles* pcOut = pcRAZ->getParamDoubles(nOutput);
    pcOut->setName(StepKit::item(strConfig, "OutputName"));

    // By default the region is the whole picture. With W = 0, right is -1, so the region stays at
    // zeros.
    long long nLeft = 0, nTop = 0, nRight = W - 1, nBottom = H - 1;
    const QStringList lstROI = StepKit::item(strConfig, "ROIs").split(',');
    if (lstROI.size() == 4)
    {
        const long long x = StepKit::toIntOr(lstROI[0], 0), y = StepKit::toIntOr(lstROI[1], 0);
        const long long w = StepKit::toIntOr(lstROI[2], 0), h = StepKit::toIntOr(lstROI[3], 0);
        // For example, "10,20,100,50" gives left 10, top 20, right 109 and bottom 69. The sums are
        // done in long long and clamped to INT_MAX so they still fit an int.
        if (w >= 2 && h >= 2)
        {
            nLeft = x;
            nTop = y;
            nRight = std::min<long long>(x + w - 1, INT_MAX);
            nBottom = std::min<long long>(y + h - 1, INT_MAX);
        }
    }

    int nContrast = 50, nMaxKeys = 500, nMinArea = 50, nMainPos = 0;
    const QStringList lstParam = StepKit::splitKeep(lstTmpl[1], ',');
    // Exactly four values replace the defaults. A value that is present but cannot be read becomes
    // 0, not the default.
    if (lstParam.size() == 4)
    {
        nContrast = StepKit::toIntOr(lstParam[0], 0);
        nMaxKeys = StepKit::toIntOr(lstParam[1], 0);
        nMinArea = StepKit::toIntOr(lstParam[2], 0);
        nMainPos = StepKit::toIntOr(lstParam[3], 0);
    }

    bool bOneTarget = true;
    float fMaxRotation = 90.0f, fMinMatch = 0.7f, fMinVerify = 0.8f;
    int nFlex = 0, nMinDistance = 50;
    const QStringList lstMatch = StepKit::splitKeep(StepKit::item(strConfig, "MatchParam"), ',');
    if (lstMatch.size() == 6)
    {
        // Only "0" selects a single target; any other text selects several.
        bOneTarget = lstMatch[0] == "0";
        fMaxRotation = StepKit::toFloatOr(lstMatch[1], 0.0f);
        nFlex = StepKit::toIntOr(lstMatch[2], 0);
        fMinMatch = StepKit::toFloatOr(lstMatch[3], 0.0f);
        fMinVerify = StepKit::toFloatOr(lstMatch[4], 0.0f);
        nMinDistance = StepKit::toIntOr(lstMatch[5], 0);
    }

    // The matcher's record is prepared again when it was made from another
    // file or other numbers; a changed main key point alone is just set.
    const int nTmplID = StepKit::intItemOr(strConfig, "TemplateID", 0);
    const AlgorithmImpl::TmplInfoPtr pRecord = AlgorithmImpl::record(nTmplID);
    // The record is compared with the template by pointer, so a template decoded again is a new
    // object and forces the record to be prepared again.
    if (!pRecord || !pRecord->m_bLoaded || pRecord->m_pSource != pTmpl || pRecord->m_nContrast != nContrast ||
        pRecord->m_nMaxKeyPoints != nMaxKeys || pRecord->m_nMinArea != nMinArea)
    {
        AlgorithmImpl::loadTemplate(nTmplID, pTmpl->m_puchData, pTmpl->m_puchMask, pTmpl->m_nWidth, pTmpl->m_nHeight,
                                    nContrast, nMaxKeys, nMinArea, pTmpl);
        AlgorithmImpl::setMainCharactorPos(nTmplID, nMainPos);
    }
    else if (AlgorithmImpl::getMainCharactorPos(nTmplID) != nMainPos)
        AlgorithmImpl::setMainCharactorPos(nTmplID, nMainPos);

    int anRegion[4] = {0, 0, 0, 0};
    // The region order is top, bottom, left, right; an empty ROI leaves all four at 0.
    if (nRight - nLeft >= 0 && nBottom - nTop >= 0)
    {
        anRegion[0] = static_cast<int>(nTop);
        anRegion[1] = static_cast<int>(nBottom);
        anRegion[2] = static_cast<int>(nLeft);
        anRegion[3] = static_cast<int>(nRight);
    }

    // Existing outputs are zeroed first, so a run that finds fewer objects leaves no stale values
    // behind.
    for (int i = 0; i < pcOut->getDoubleNum(); ++i)
        pcOut->setDouble(0.0, i);
    // Offsets are relative to the picture's centre, for example cx = 319.5 for W = 640.
    const float cx = (W - 1) / 2.0f, cy = (H - 1) / 2.0f;
    // Only a Gray8 source is matched. Any other source type returns with the outputs zeroed.
    if (nSrcType != 1)
        return gszBlank;
    if (bOneTarget)
    {
        float fAngle = 0.0f, fDx = 0.0f, fDy = 0.0f;
        const float fConf = puchSrc == nullptr ? 0.0f
                                               : AlgorithmImpl::countMatchGray8(nTmplID, puchSrc, W, H, fMaxRotation,
                                                                                fMinMatch, &fAngle, &fDx, &fDy,
                                                                                nFlex, anRegion, bUseGpu);
        // In single-target mode the output holds at least four doubles: confidence, x, y and
        // angle.
        while (pcOut->getDoubleNum() < 4)
            pcOut->addDouble(0.0);
        pcOut->setDouble(fConf, 0);
        pcOut->setDouble(cx + fDx, 1);
        pcOut->setDouble(cy + fDy, 2);
        pcOut->setDouble(fAngle, 3);
        return gszBlank;
    }
    // At most 100 objects are found. Object i fills doubles 4i to 4i+3, so n = 2 uses indexes 0 to
    // 7.
    float afAngles[100], afDx[100], afDy[100], afConf[100];
    const int n = puchSrc == nullptr ? 0
                                     : AlgorithmImpl::countMatchGray8Ext(nTmplID, puchSrc, W, H, nMinDistance,
                                                                         fMaxRotation, fMinMatch, fMinVerify, afAngles,
                                                                         afDx, afDy, afConf, 100, nFlex, anRegion,
                                                                         bUseGpu);
    // The output only grows; doubles beyond 4n keep the zeros set above.
    while (pcOut->getDoubleNum() < 4 * n)
        pcOut->addDouble(0.0);
    for (int i = 0; i < n; ++i)
    {
        pcOut->setDouble(afConf[i], 4 * i);
        pcOut->setDouble(cx + afDx[i], 4 * i + 1);
        pcOut->setDouble(cy + afDy[i], 4 * i + 2);
        pcOut->setDouble(afAngles[i], 4 * i + 3);
    }
    return gszBlank;
}
