/*
 * Cuts a rectangle out of a colour or gray input as gray rows padded to a multiple of four bytes,
 * and writes such rows to an 8-bit indexed picture file with a gray palette. The buffer cutGray
 * fills is the one saveGray reads, with the same width and height.
 */
#include "GrayCapture.h"

#include <QImage>
#include <QVector>

#include "DIBOperator.h"
#include "FormatTransform.h"
#include "StepDataHub.h"
#include "ToneTools.h"
#include "stepkit.h"

bool GrayCapture::cutGray(ArithmParam* pcInput, int nKind, const QRect& cArea, std::vector<unsigned char>& vAligned)
{
    // The size comes from inclusive corners and the centre is left + w/2: x 10 to 19 gives w 10
    // and cx 15.
    const int w = cArea.right() - cArea.left() + 1;
    const int h = cArea.bottom() - cArea.top() + 1;
    const int cx = cArea.left() + w / 2;
    const int cy = cArea.top() + h / 2;
    // Rows are padded to (w + 3) & ~3 bytes (w 10 gives 12). The buffer is zero-filled before any
    // early return, so a false result still leaves a zeroed buffer of full padded size.
    vAligned.assign(static_cast<size_t>((w + 3) & ~3) * static_cast<size_t>(h), 0);
    if (nKind == 0)
    {
        ParamDIB* pcDIB = static_cast<ParamDIB*>(pcInput);
        if (pcDIB->getDIB() == nullptr || pcDIB->getWidth() < 1 || pcDIB->getHeight() < 1)
            return false;
        // The colour patch uses StepKit::dibStride(w) bytes per row, the row layout getSubDIB
        // writes into.
        std::vector<unsigned char> vPatch(static_cast<size_t>(StepKit::dibStride(w)) * static_cast<size_t>(h), 0);
        Nivo::DIBOperator::getSubDIB(pcDIB->getDIB(), pcDIB->getWidth(), pcDIB->getHeight(), vPatch.data(), w, h, cx,
                                     cy, 0.0f, false);
        FormatTransform::DIB_To_Gray8(true, vPatch.data(), vAligned.data(), w, h, false);
        return true;
    }
    ParamGray8* pcGray = static_cast<ParamGray8*>(pcInput);
    if (pcGray->getGray8() == nullptr || pcGray->getWidth() < 1 || pcGray->getHeight() < 1)
        return false;
    // The gray patch is unpadded, w * h bytes, and is padded only by the copy below.
    std::vector<unsigned char> vPatch(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    Nivo::ToneTools::getSubGray(pcGray->getGray8(), pcGray->getWidth(), pcGray->getHeight(), vPatch.data(), w, h, cx,
                                cy, 0.0f, false);
    FormatTransform::Gray8_To_Gray8Aligned(vPatch.data(), vAligned.data(), w, h);
    return true;
}

bool GrayCapture::saveGray(const std::vector<unsigned char>& vAligned, int nWidth, int nHeight, const QString& strPath)
{
    // The QImage wraps the rows without owning them, with bytes per line matching cutGray's
    // padding. copy() gives an image that owns its pixels, so the palette can be set on it.
    const QImage cTmpl(vAligned.data(), nWidth, nHeight, (nWidth + 3) & ~3, QImage::Format_Indexed8);
    QImage cCopy = cTmpl.copy();
    QVector<QRgb> vGrays(256);
    for (int i = 0; i < 256; ++i)
        vGrays[i] = qRgb(i, i, i);
    cCopy.setColorTable(vGrays);
    return cCopy.save(strPath);
}
