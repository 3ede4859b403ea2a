/*
 * Implements the built-in saving step. execute reads the tagged config string and builds a file
 * name from a name part, a separator, an identity text and an extension. It then writes one image,
 * either a picture from the store (window 4) or what view 0 to 3 shows. A name read from a store
 * text is cut on a UTF-8 character boundary and reduced to a single file-name part. The identity
 * is either a timestamp or a process-wide counter, and showConfigWindow runs the dialog and
 * returns its result through a per-thread text buffer.
 */
#include "saving.h"

#include <cstring>

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QVector>

#include "StepDataHub.h"
#include "drawing.h"
#include "globalfunction.h"
#include "stepdialog.h"
#include "steptext.h"

#include <QApplication>
#include <QThread>

#include "dlgsavefile.h"

#ifdef LUMO_DESIGNER_BUILD
#include "viewform.h"
#endif

// Starts at 0; fetch_add hands out the old value, so the first numbered file gets "0".
std::atomic<int> gNumber{0};

const char* Saving::s_ID = "Nivo_Saving";

namespace {

// One NUL byte: every empty result points here, and Arithm turns it into an empty QString.
char s_achEmpty[1] = {0};

// Longest name taken from a store text, in UTF-8 bytes.
const int s_nMaxNameBytes = 1023;

// Per-thread, so results that steps hand back on different threads do not share a buffer.
thread_local StepText t_cText;

// A name part from a store text stays one plain file name inside the folder:
// separators, control characters and ".." become "_".
QString safeNamePart(const QString& strText)
{
    QString strSafe = strText;
    for (int i = 0; i < strSafe.length(); ++i)
    {
        const ushort c = strSafe.at(i).unicode();
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F)
            strSafe[i] = QLatin1Char('_');
    }
    // Repeated until no pair is left: "a/../b" becomes "a_.._b" after the loop above and "a___b"
    // here, and "..." becomes "_.".
    while (strSafe.contains(QLatin1String("..")))
        strSafe.replace(QLatin1String(".."), QLatin1String("_"));
    return strSafe;
}

// First text of texts value nID, read without creating anything.
QString nameFromStore(StepDataHub* pcRAZ, int nID)
{
    // value() with a default reads the map without inserting a key, which operator[] on a
    // non-const QMap would do.
    ParamStrings* pcStrings = pcRAZ->requestParamStringsMap()->value(nID, nullptr);
    // A missing entry, or one holding no texts, gives an empty name.
    if (pcStrings == nullptr || pcStrings->getStringNum() < 1)
        return QString();
    char achName[s_nMaxNameBytes + 1];
    int nLen = pcStrings->getString(achName, s_nMaxNameBytes, 0);
    // A cut text ends on a whole character.
    if (nLen == s_nMaxNameBytes)
    {
        // Only a text that filled the limit can end inside a multi-byte character. Step back over
        // continuation bytes (10xxxxxx) to the lead byte, read how many bytes it needs, and drop
        // the character if it runs past the end. For example, when a 3-byte character's first two
        // bytes end the buffer, nStart is 1021, and since 1021 + 3 > 1023, nLen becomes 1021.
        int nStart = nLen - 1;
        while (nStart > 0 && (static_cast<unsigned char>(achName[nStart]) & 0xC0) == 0x80)
            --nStart;
        const unsigned char uchLead = static_cast<unsigned char>(achName[nStart]);
        const int nNeed = uchLead < 0x80 ? 1 : (uchLead >= 0xF0 ? 4 : (uchLead >= 0xE0 ? 3 : 2));
        if (nStart + nNeed > nLen)
            nLen = nStart;
    }
    return safeNamePart(QString::fromUtf8(achName, nLen));
}

QString identityText(int nIdentity)
{
    // Kind 0 is local time as year.month.day, hour.minute.second and milliseconds, each without
    // zero padding.
    if (nIdentity == 0)
    {
        const QDateTime cNow = QDateTime::currentDateTime();
        const QDate cDate = cNow.date();
        const QTime cTime = cNow.time();
        return QString::asprintf("[%d.%d.%d][%d.%d.%d][%d]", cDate.year(), cDate.month(), cDate.day(), cTime.hour(),
                                 cTime.minute(), cTime.second(), cTime.msec());
    }
    if (nIdentity == 1)
        return QString::asprintf("%d", gNumber.fetch_add(1));
    // Any other kind adds no identity, leaving only the name and the separator.
    return QString();
}

QString extensionText(int nFormat)
{
    // Formats 0, 1 and 2 give .jpg, .png and .bmp; any other format gives no extension.
    switch (nFormat)
    {
    case 0:
        return QStringLiteral(".jpg");
    case 1:
        return QStringLiteral(".png");
    case 2:
        return QStringLiteral(".bmp");
    default:
        return QString();
    }
}

QVector<QRgb> grayTable()
{
    // Entry i is opaque gray with red, green and blue all equal to i, so i = 128 gives 0xFF808080.
    QVector<QRgb> vecTable(256);
    for (int i = 0; i < 256; ++i)
        vecTable[i] = 0xFF000000u + static_cast<unsigned int>(i) * 0x00010101u;
    return vecTable;
}

// Colour picture of the store, red and blue exchanged on a copy.
void saveDIB(ParamDIB* pcDIB, const QString& strFilePath)
{
    const int nWidth = pcDIB->getWidth();
    const int nHeight = pcDIB->getHeight();
    const unsigned char* puchSrc = pcDIB->getDIB();
    // An empty or missing picture writes nothing.
    if (nWidth < 1 || nHeight < 1 || puchSrc == nullptr)
        return;
    QImage cImage(nWidth, nHeight, QImage::Format_RGB888);
    if (cImage.isNull())
        return;
    // Source rows are read as padded to 4 bytes: width 5 uses 15 bytes of pixels and steps 16
    // bytes per row.
    const int nRowBytes = (nWidth * 3 + 3) & ~3;
    for (int y = 0; y < nHeight; ++y)
    {
        const unsigned char* puchRow = puchSrc + static_cast<size_t>(y) * nRowBytes;
        uchar* puchDst = cImage.scanLine(y);
        for (int x = 0; x < nWidth; ++x)
        {
            // The store's pixel order is read as blue, green, red; bytes 0 and 2 trade places to
            // give QImage's red, green, blue.
            puchDst[3 * x] = puchRow[3 * x + 2];
            puchDst[3 * x + 1] = puchRow[3 * x + 1];
            puchDst[3 * x + 2] = puchRow[3 * x];
        }
    }
    // With a null format, QImage picks the format from the file suffix; -1 uses the default
    // quality.
    cImage.save(strFilePath, nullptr, -1);
}

// Gray8 picture of the store: wrapped as it is when its rows are 4-byte
// aligned, otherwise through one padded copy.
void saveGray8(ParamGray8* pcGray, const QString& strFilePath)
{
    const int nWidth = pcGray->getWidth();
    const int nHeight = pcGray->getHeight();
    const unsigned char* puchSrc = pcGray->getGray8();
    if (nWidth < 1 || nHeight < 1 || puchSrc == nullptr)
        return;
    QImage cImage;
    // When the width is a multiple of 4, unpadded rows already end on 4-byte boundaries, so the
    // image wraps the store's pixels without a copy. In both branches the source is read as rows
    // of exactly nWidth bytes.
    if (nWidth % 4 == 0)
    {
        cImage = QImage(puchSrc, nWidth, nHeight, nWidth, QImage::Format_Indexed8);
    }
    else
    {
        cImage = QImage(nWidth, nHeight, QImage::Format_Indexed8);
        if (cImage.isNull())
            return;
        // Copies row by row because the new image pads each scan line to 4 bytes: width 6 puts
        // each 6-byte source row into an 8-byte scan line.
        for (int y = 0; y < nHeight; ++y)
            memcpy(cImage.scanLine(y), puchSrc + static_cast<size_t>(y) * nWidth, static_cast<size_t>(nWidth));
    }
    // An Indexed8 image maps each byte through this table, so without it the image has no colours.
    cImage.setColorTable(grayTable());
    cImage.save(strFilePath, nullptr, -1);
}

} // namespace

Saving::Saving()
{
}

Saving::~Saving()
{
}

const char* Saving::getID()
{
    return s_ID;
}

QString Saving::getName()
{
    return QString::fromUtf8("保存图像");
}

QString Saving::getClass()
{
    return QString::fromUtf8("系统");
}

char* Saving::transConfigStr(QString& strConfigStr)
{
    return t_cText.set(strConfigStr);
}

char* Saving::showConfigWindow(char* szConfigStr, StepDataHub* pcRAZ, bool bCallInQT)
{
    Q_UNUSED(bCallInQT);
    static bool s_bOpen = false;
    // Without a store there is no dialog. s_bOpen lives across calls and is shared by every call
    // of this method.
    QString strResult = pcRAZ != nullptr ? runStepDialog<DlgSaveFile>(s_bOpen, szConfigStr, pcRAZ) : QString();
    // An empty dialog result stands for a cancel and comes back as the shared empty text.
    if (strResult.isEmpty())
        return s_achEmpty;
    return transConfigStr(strResult);
}

char* Saving::execute(char* szConfigStr, StepDataHub* pcRAZ)
{
    // Without a store nothing is saved, and the step still returns no error text.
    if (pcRAZ == nullptr)
        return s_achEmpty;
    // A null config reads as empty, so every tag is missing: getBody gives empty and toInt gives
    // 0. That means no name, a timestamp identity, .jpg and view 0.
    const QString strConfig = QString::fromUtf8(szConfigStr != nullptr ? szConfigStr : "");
    QString strBasePath = GlobalFunction::getBody(strConfig, "<BasePath>", "</BasePath>");
    const QString strStringID = GlobalFunction::getBody(strConfig, "<StringID>", "</StringID>");
    const bool bIsStringID = GlobalFunction::getBody(strConfig, "<IsStringID>", "</IsStringID>").toInt() > 0;
    const QString strSeparator = GlobalFunction::getBody(strConfig, "<Separator>", "</Separator>");
    const int nIdentity = GlobalFunction::getBody(strConfig, "<Identity>", "</Identity>").toInt();
    const int nFormat = GlobalFunction::getBody(strConfig, "<Format>", "</Format>").toInt();
    const int nExg = GlobalFunction::getBody(strConfig, "<Exg>", "</Exg>").toInt();
    const int nWnd = GlobalFunction::getBody(strConfig, "<Wnd>", "</Wnd>").toInt();

    // With IsStringID set, StringID is the id of a store text and the name comes from that text;
    // otherwise StringID is itself the name.
    const QString strName = bIsStringID ? nameFromStore(pcRAZ, strStringID.toInt()) : strStringID;
    const QString strIdentity = identityText(nIdentity);
    const QString strExtension = extensionText(nFormat);
    // Exg 1 puts the identity first. With name "A", separator "_", identity kind 1 and format 1,
    // the first numbered file is "A_0.png", or "0_A.png" with Exg 1.
    const QString strFileName = nExg == 1 ? strIdentity + strSeparator + strName + strExtension
                                          : strName + strSeparator + strIdentity + strExtension;

    // QDir::mkdir makes only the last folder of the path, so its parent has to exist already.
    if (!strBasePath.isEmpty() && !QFileInfo::exists(strBasePath))
        QDir().mkdir(strBasePath);
    // Adds one separator between folder and file name when the folder is given without a trailing
    // slash.
    if (!strBasePath.endsWith(QLatin1Char('/')))
        strBasePath += QLatin1Char('/');
    const QString strFilePath = strBasePath + strFileName;

    // Window 4 is a store picture chosen by PicID and PicType, 0 to 3 is a view, and any other
    // value writes nothing.
    if (nWnd == 4)
    {
        const int nPicID = GlobalFunction::getBody(strConfig, "<PicID>", "</PicID>").toInt();
        // A negative PicID writes nothing.
        if (nPicID >= 0)
        {
            // Pictures are looked up without creating anything.
            const QString strType = GlobalFunction::getBody(strConfig, "<PicType>", "</PicType>");
            // "RGB" picks the colour map and "Gray" the Gray8 map; any other type writes nothing.
            if (strType == QLatin1String("RGB"))
            {
                ParamDIB* pcDIB = pcRAZ->requestParamDIBMap()->value(nPicID, nullptr);
                if (pcDIB != nullptr)
                    saveDIB(pcDIB, strFilePath);
            }
            else if (strType == QLatin1String("Gray"))
            {
                ParamGray8* pcGray = pcRAZ->requestParamGray8Map()->value(nPicID, nullptr);
                if (pcGray != nullptr)
                    saveGray8(pcGray, strFilePath);
            }
        }
    }
    else if (nWnd >= 0 && nWnd <= 3)
    {
        saveView(nWnd, strFilePath);
    }
    // The step never returns an error text.
    return s_achEmpty;
}

#ifdef LUMO_DESIGNER_BUILD

void Saving::saveView(int nWnd, const QString& strFilePath)
{
    // Indexed by nWnd, which execute keeps within 0 to 3.
    ViewForm* pcView = ViewForm::s_apcViewForms[nWnd];
    if (pcView == nullptr)
        return;
    QCoreApplication* pcApp = QCoreApplication::instance();
    // Only the GUI thread runs the drawing jobs itself; any other thread waits for the view to run
    // them.
    if (pcApp != nullptr && QThread::currentThread() == pcApp->thread())
    {
        // A single run on the GUI thread: no paint can come while it waits,
        // so the view takes its queued jobs here.
        while (pcView->drawOneJob())
        {
        }
    }
    else
    {
        // The view's paints drain the queue; the canvas is saved as it
        // stands once the queue is empty, or after about a second.
        GlobalFunction* pcGF = GlobalFunction::getInstance();
        for (int i = 0; i < 100; ++i)
        {
            // The view lock is held only for this check and is released before sleeping, so the
            // view's paint can take it in between.
            GlobalFunction::ViewDrawOption* pcVDO = pcGF->requestViewDrawOption(nWnd);
            if (pcVDO == nullptr)
                break;
            const bool bQueued = pcVDO->haveDrawingOpt();
            pcGF->releaseViewDrawOption(nWnd, pcVDO);
            if (!bQueued)
                break;
            QThread::msleep(10);
        }
    }
    // releaseCanvas follows every requestCanvas, even when no canvas came back.
    QImage* pcCanvas = pcView->requestCanvas();
    if (pcCanvas != nullptr && !pcCanvas->isNull())
        pcCanvas->save(strFilePath, nullptr, -1);
    pcView->releaseCanvas();
}

#else

void Saving::saveView(int nWnd, const QString& strFilePath)
{
    GlobalFunction* pcGF = GlobalFunction::getInstance();
    // The view lock is held from here until releaseViewDrawOption. A null queue comes back already
    // unlocked, so there is nothing to release.
    GlobalFunction::ViewDrawOption* pcVDO = pcGF->requestViewDrawOption(nWnd);
    if (pcVDO == nullptr)
        return;
    // Under the view lock: every queued job, oldest first, is drawn into a
    // new black canvas of the view's size and consumed.
    if (pcVDO->haveDrawingOpt() && pcVDO->m_nViewWidth > 0 && pcVDO->m_nViewHeight > 0)
    {
        QImage cCanvas(pcVDO->m_nViewWidth, pcVDO->m_nViewHeight, QImage::Format_RGB888);
        if (!cCanvas.isNull())
        {
            cCanvas.fill(Qt::black);
            // Each popped job belongs to this loop and is deleted after it is drawn.
            while (Drawing::DrawingOpt* pcDO = pcVDO->popDrawingOpt())
            {
                pcDO->draw(&cCanvas, pcDO->m_pcRAZ);
                delete pcDO;
            }
            // No file is written when nothing was queued or the view has no size.
            cCanvas.save(strFilePath, nullptr, -1);
        }
    }
    pcGF->releaseViewDrawOption(nWnd, pcVDO);
}

#endif
