// The Data Matrix step's run: one symbol read by libdmtx from the whole
// picture or one region, written as text 0 of the output strings value.

#include <dmtx.h>

#include <QByteArray>
#include <QString>

#include "StepDataHub.h"
#include "decoderinput.h"
#include "stepframe.h"
#include "stepkit.h"
#include "userimplement.h"

namespace {

// libdmtx asserts (and ends the process) on an image whose larger side is 2
// pixels or less: such an input has no symbol to find.
const int s_nMinDmtxSide = 3;

// The first symbol libdmtx finds before the deadline: its bytes up to the
// first zero byte, or nothing.
QByteArray decodeDataMatrix(const unsigned char* puchGray, int nWidth, int nHeight, int nTimeoutMs, bool& bFound)
{
    bFound = false;
    QByteArray baContent;
    if (puchGray == nullptr || qMax(nWidth, nHeight) < s_nMinDmtxSide)
        return baContent;
    DmtxImage* pImage = dmtxImageCreate(const_cast<unsigned char*>(puchGray), nWidth, nHeight, DmtxPack8bppK);
    if (pImage == nullptr)
        return baContent;
    DmtxDecode* pDecode = dmtxDecodeCreate(pImage, 1);
    if (pDecode != nullptr)
    {
        DmtxTime stDeadline = dmtxTimeAdd(dmtxTimeNow(), nTimeoutMs);
        DmtxRegion* pRegion = dmtxRegionFindNext(pDecode, &stDeadline);
        if (pRegion != nullptr)
        {
            DmtxMessage* pMessage = dmtxDecodeMatrixRegion(pDecode, pRegion, DmtxUndefined);
            if (pMessage != nullptr)
            {
                const char* pch = reinterpret_cast<const char*>(pMessage->output);
                int nLen = 0;
                while (pch != nullptr && nLen < static_cast<int>(pMessage->outputIdx) && pch[nLen] != '\0')
                    ++nLen;
                baContent = QByteArray(pch, nLen);
                bFound = true;
                dmtxMessageDestroy(&pMessage);
            }
            dmtxRegionDestroy(&pRegion);
        }
        dmtxDecodeDestroy(&pDecode);
    }
    dmtxImageDestroy(&pImage);
    return baContent;
}

} // namespace

QByteArray readDataMatrix(const unsigned char* puchGray, int nWidth, int nHeight, const QString& strConfig)
{
    bool bFound = false;
    const QByteArray baContent =
        decodeDataMatrix(puchGray, nWidth, nHeight, StepKit::toIntOr(StepKit::item(strConfig, "Timeout"), 0), bFound);
    if (!bFound)
        return QByteArray();
    return QByteArrayLiteral("<Type>DPM</Type><Content>") + baContent + QByteArrayLiteral("</Content>");
}

const char* executeArithm(char* szConfigString, StepDataHub* pcRAZ)
{
    return StepKit::runCodeReader(szConfigString, pcRAZ, &readDataMatrix);
}
