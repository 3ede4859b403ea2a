#include "loading.h"

#include <cstring>

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QThread>

#include "StepDataHub.h"
#include "dlgloadfile.h"
#include "globalfunction.h"
#include "stepdialog.h"
#include "steptext.h"

const char* Loading::s_ID = "Nivo_Loading";

namespace {

char s_achEmpty[1] = {0};

thread_local StepText t_cText;

// Rows of a DIB: 3 bytes a pixel, padded to a multiple of 4.
inline int dibRowBytes(int nWidth)
{
    return (nWidth * 3 + 3) & ~3;
}

// Largest picture the step reads, in pixels (8192 x 8192): a file of a few
// kilobytes can claim any size, and the reader would ask for the memory of
// that size (three copies of it on the way into the store) before it finds
// the file short.
const qint64 s_nMaxPixels = qint64(1) << 26;

bool tooLarge(const QSize& cSize)
{
    return static_cast<qint64>(cSize.width()) * cSize.height() > s_nMaxPixels;
}

// The GIF decoder makes a picture of the file's whole logical screen
// (width and height in bytes 6 to 9 of the file, low byte first), however
// small its frames are, and the reader's size is the first frame's.
bool gifScreenTooLarge(const QString& strFilePath)
{
    QFile cFile(strFilePath);
    if (!cFile.open(QIODevice::ReadOnly))
        return false;
    const QByteArray baHead = cFile.read(10);
    if (baHead.size() < 10 || !baHead.startsWith("GIF"))
        return false;
    const uchar* puch = reinterpret_cast<const uchar*>(baHead.constData());
    return tooLarge(QSize(puch[6] | puch[7] << 8, puch[8] | puch[9] << 8));
}

// The picture of the file, or a null image; pictures above s_nMaxPixels are
// not read.
QImage readPicture(const QString& strFilePath)
{
    QImageReader cReader(strFilePath);
    if (cReader.size().isValid() && tooLarge(cReader.size()))
        return QImage();
    if (cReader.format() == "gif" && gifScreenTooLarge(strFilePath))
        return QImage();
    QImage cImage = cReader.read();
    return tooLarge(cImage.size()) ? QImage() : cImage;
}

} // namespace

Loading::Loading()
{
}

Loading::~Loading()
{
}

const char* Loading::getID()
{
    return s_ID;
}

QString Loading::getName()
{
    return QString::fromUtf8("加载图像");
}

QString Loading::getClass()
{
    return QString::fromUtf8("系统");
}

char* Loading::transConfigStr(QString& strConfigStr)
{
    return t_cText.set(strConfigStr);
}

char* Loading::showConfigWindow(char* szConfigStr, StepDataHub* pcRAZ, bool bCallInQT)
{
    Q_UNUSED(bCallInQT);
    static bool s_bOpen = false;
    QString strResult = runStepDialog<DlgLoadFile>(s_bOpen, szConfigStr, pcRAZ);
    if (strResult.isEmpty())
        return s_achEmpty;
    return transConfigStr(strResult);
}

char* Loading::execute(char* szConfigStr, StepDataHub* pcRAZ)
{
    if (pcRAZ == nullptr)
        return s_achEmpty;
    const QString strConfig = QString::fromUtf8(szConfigStr != nullptr ? szConfigStr : "");
    const QString strFilePath = GlobalFunction::getBody(strConfig, "<FilePath>", "</FilePath>");
    const QString strName = GlobalFunction::getBody(strConfig, "<OutputName>", "</OutputName>");
    const QString strDescribe = GlobalFunction::getBody(strConfig, "<Describe>", "</Describe>");
    const bool bGray = GlobalFunction::getBody(strConfig, "<BeGray>", "</BeGray>").toInt() == 1;
    bool bOk = false;
    int nPicID = GlobalFunction::getBody(strConfig, "<PicID>", "</PicID>").toInt(&bOk);
    if (!bOk)
        nPicID = -1;
    // A negative id would make a new value on every run: nothing is written.
    if (nPicID < 0)
        return s_achEmpty;

    if (strFilePath.isEmpty())
        return s_achEmpty;
    QImage cImage = readPicture(strFilePath);
    if (cImage.isNull())
        return s_achEmpty;
    // 8-bit pictures give their bytes as they are (indexes of an indexed
    // picture, levels of a gray one); everything else goes through 24-bit.
    const bool bEightBit =
        cImage.format() == QImage::Format_Indexed8 || cImage.format() == QImage::Format_Grayscale8;
    if (!bEightBit && cImage.format() != QImage::Format_RGB888)
        cImage = cImage.convertToFormat(QImage::Format_RGB888);
    const int nWidth = cImage.width();
    const int nHeight = cImage.height();
    if (nWidth < 1 || nHeight < 1 || (!bEightBit && cImage.format() != QImage::Format_RGB888))
        return s_achEmpty;

    if (bGray)
    {
        ParamGray8* pcGray = pcRAZ->getParamGray8(nPicID);
        pcGray->setName(strName);
        pcGray->setDescribe(strDescribe);
        pcGray->resize(nWidth, nHeight);
        unsigned char* puchDst = pcGray->getGray8();
        if (puchDst == nullptr || pcGray->getWidth() != nWidth || pcGray->getHeight() != nHeight)
            return s_achEmpty;
        for (int y = 0; y < nHeight; ++y)
        {
            const uchar* puchSrc = cImage.constScanLine(y);
            unsigned char* puchRow = puchDst + static_cast<size_t>(y) * nWidth;
            if (bEightBit)
            {
                memcpy(puchRow, puchSrc, static_cast<size_t>(nWidth));
                continue;
            }
            for (int x = 0; x < nWidth; ++x)
            {
                const uchar* p = puchSrc + 3 * x;
                const double dGray = (p[0] * 0.299 + p[1] * 0.587) + p[2] * 0.114;
                puchRow[x] = static_cast<unsigned char>(dGray);
            }
        }
    }
    else
    {
        ParamDIB* pcDIB = pcRAZ->getParamDIB(nPicID);
        pcDIB->setName(strName);
        pcDIB->setDescribe(strDescribe);
        pcDIB->resize(nWidth, nHeight);
        unsigned char* puchDst = pcDIB->getDIB();
        if (puchDst == nullptr || pcDIB->getWidth() != nWidth || pcDIB->getHeight() != nHeight)
            return s_achEmpty;
        const int nRowBytes = dibRowBytes(nWidth);
        for (int y = 0; y < nHeight; ++y)
        {
            const uchar* puchSrc = cImage.constScanLine(y);
            unsigned char* puchRow = puchDst + static_cast<size_t>(y) * nRowBytes;
            if (bEightBit)
            {
                for (int x = 0; x < nWidth; ++x)
                {
                    const unsigned char uch = puchSrc[x];
                    puchRow[3 * x] = uch;
                    puchRow[3 * x + 1] = uch;
                    puchRow[3 * x + 2] = uch;
                }
            }
            else
            {
                for (int x = 0; x < nWidth; ++x)
                {
                    puchRow[3 * x] = puchSrc[3 * x + 2];
                    puchRow[3 * x + 1] = puchSrc[3 * x + 1];
                    puchRow[3 * x + 2] = puchSrc[3 * x];
                }
            }
            // Padding bytes are kept defined.
            for (int x = nWidth * 3; x < nRowBytes; ++x)
                puchRow[x] = 0;
        }
    }
    return s_achEmpty;
}
