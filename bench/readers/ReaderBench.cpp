// Time per picture of each reading step's execute (engine cached) beside the
// bare library calls on the same gray bytes: the libdmtx chain with the same
// deadline, the zbar scanner on "Y800" and an initialised TessBaseAPI. Gray8
// and DIB sources, whole and with a region; the test pictures and a
// 2592 x 1944 frame holding one code. Run with OMP_THREAD_LIMIT=1 to keep
// tesseract on one thread.

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QFileInfo>
#include <QStringList>
#include <QImage>
#include <QLibrary>
#include <QPainter>
#include <QString>

#include <dmtx.h>
#include <tesseract/baseapi.h>
#include <zbar.h>

#include "BenchCommon.h"
#include "StepDataHub.h"
#include "ToneTools.h"
#include "decoderinput.h"

namespace {

typedef const char* (*FnExecute)(char*, StepDataHub*);
using Bytes = std::vector<unsigned char>;

// Loads READER_BENCH_PLUGIN_DIR/lib<name>.so and returns its "execute", or null when loading or
// resolving fails. The QLibrary object is kept for the rest of the run.
FnExecute load(const char* pchName)
{
    QLibrary* pcLib = new QLibrary(QStringLiteral(READER_BENCH_PLUGIN_DIR "/lib") + QLatin1String(pchName) +
                                   QStringLiteral(".so"));
    if (!pcLib->load())
    {
        std::fprintf(stderr, "%s\n", pcLib->errorString().toLocal8Bit().constData());
        return nullptr;
    }
    return reinterpret_cast<FnExecute>(pcLib->resolve("execute"));
}

QImage fixture(const char* pchName)
{
    // A missing file gives a null QImage.
    return QImage(QStringLiteral(READER_BENCH_DATA_DIR "/") + QLatin1String(pchName) + QStringLiteral(".png"));
}

// A white 2592 x 1944 frame with the picture in its middle.
QImage bigFrame(const QImage& cCode)
{
    QImage cFrame(Lumo::Bench::WIDTH, Lumo::Bench::HEIGHT, QImage::Format_RGB32);
    cFrame.fill(Qt::white);
    QPainter cPainter(&cFrame);
    // The picture is centred: an 80 x 80 code in 2592 x 1944 is drawn at (1256, 932). The frame
    // cases' regions, e.g. 1196,872,200,200, are centred on (1296, 972), the frame's middle.
    cPainter.drawImage((cFrame.width() - cCode.width()) / 2, (cFrame.height() - cCode.height()) / 2, cCode);
    return cFrame;
}

Bytes grayOf(const QImage& cImg)
{
    // Rows are copied one by one to drop QImage's scanline padding, giving a tight w x h buffer.
    const QImage cGray = cImg.convertToFormat(QImage::Format_Grayscale8);
    Bytes v(static_cast<size_t>(cGray.width()) * cGray.height());
    for (int y = 0; y < cGray.height(); ++y)
        std::memcpy(&v[static_cast<size_t>(y) * cGray.width()], cGray.constScanLine(y), cGray.width());
    return v;
}

// Gray goes into Gray8 slot 1 and colour into DIB slot 2, the pairs main's configurations name
// (type 1 with ID 1, type 0 with ID 2).
void putPictures(StepDataHub* pcRAZ, const QImage& cImg)
{
    const int w = cImg.width(), h = cImg.height();
    const Bytes vGray = grayOf(cImg);
    ParamGray8* pcGray = pcRAZ->getParamGray8(1);
    pcGray->resize(w, h);
    std::memcpy(pcGray->getGray8(), vGray.data(), vGray.size());
    const QImage cRgb = cImg.convertToFormat(QImage::Format_RGB888);
    const int nStride = (3 * w + 3) & ~3;
    ParamDIB* pcDib = pcRAZ->getParamDIB(2);
    pcDib->resize(w, h);
    // DIB rows are padded to 4 bytes (w = 75 gives 228), and the channel order is reversed: byte 0
    // of a pixel is RGB888's blue.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                pcDib->getDIB()[y * nStride + 3 * x + c] = cRgb.constScanLine(y)[3 * x + 2 - c];
}

int bareDmtx(const unsigned char* p, int w, int h, int nTimeout)
{
    int nFound = 0;
    // Wraps the caller's bytes. Only the first region found before the deadline, nTimeout ms from
    // now, is decoded, and the result is 1 when it yields a message. Objects are destroyed in the
    // reverse order of creation.
    DmtxImage* pImg = dmtxImageCreate(const_cast<unsigned char*>(p), w, h, DmtxPack8bppK);
    DmtxDecode* pDec = dmtxDecodeCreate(pImg, 1);
    DmtxTime t = dmtxTimeAdd(dmtxTimeNow(), nTimeout);
    DmtxRegion* pReg = dmtxRegionFindNext(pDec, &t);
    if (pReg != nullptr)
    {
        DmtxMessage* pMsg = dmtxDecodeMatrixRegion(pDec, pReg, DmtxUndefined);
        if (pMsg != nullptr)
        {
            nFound = 1;
            dmtxMessageDestroy(&pMsg);
        }
        dmtxRegionDestroy(&pReg);
    }
    dmtxDecodeDestroy(&pDec);
    dmtxImageDestroy(&pImg);
    return nFound;
}

// The data belongs to the caller's buffer, so zbar's cleanup handler does nothing.
void noFree(zbar::zbar_image_t*)
{
}

int bareZbar(const unsigned char* p, int w, int h)
{
    zbar::zbar_image_scanner_t* pScanner = zbar::zbar_image_scanner_create();
    // Setting ZBAR_CFG_ENABLE on ZBAR_NONE enables every symbology. The scanner is made per call,
    // so its set-up counts in the bare time.
    zbar::zbar_image_scanner_set_config(pScanner, zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 1);
    zbar::zbar_image_t* pImg = zbar::zbar_image_create();
    zbar::zbar_image_set_size(pImg, w, h);
    zbar::zbar_image_set_format(pImg, zbar_fourcc('Y', '8', '0', '0'));
    zbar::zbar_image_set_data(pImg, p, static_cast<unsigned long>(w) * h, noFree);
    const int n = zbar::zbar_scan_image(pScanner, pImg);
    // The data is detached before the last reference goes, so releasing the image never touches
    // the caller's buffer.
    zbar::zbar_image_set_data(pImg, nullptr, 0, noFree);
    zbar::zbar_image_ref(pImg, -1);
    zbar::zbar_image_scanner_destroy(pScanner);
    return n;
}

void row(const char* pchName, double dStep, double dBare)
{
    // The ratio is step over bare, and 0 when no bare time was taken.
    std::printf("%-34s %10.3f %10.3f %8.2f\n", pchName, dStep * 1e3, dBare * 1e3, dBare > 0 ? dStep / dBare : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    // The repetition count comes from argv[1], with 5 by default; atoi gives 0 for text that is
    // not a number.
    Lumo::Bench::setRepetitions(argc > 1 ? std::atoi(argv[1]) : 5);
    FnExecute fnDm = load("DmCodeRead");
    FnExecute fnBar = load("BarRead");
    FnExecute fnText = load("TextRead");
    if (fnDm == nullptr || fnBar == nullptr || fnText == nullptr)
        return 1;
    std::printf("ReaderBench: milliseconds per picture, median of %d runs; ratio = step / bare library\n",
                Lumo::Bench::repetitions());
    std::printf("%-34s %10s %10s %8s\n", "case", "step ms", "bare ms", "ratio");

    // One hub serves every case; putPictures overwrites slots 1 and 2 before each case.
    StepDataHub* pcRAZ = StepDataHub::newInstance();
    // The configuration is converted once, and the returned callable owns its own copy. It is
    // mutable because data() needs a non-const array. The step's returned text is ignored.
    auto runStep = [&](FnExecute fn, const QString& strConfig) {
        QByteArray ba = strConfig.toUtf8();
        return [fn, ba, pcRAZ]() mutable { fn(ba.data(), pcRAZ); };
    };

    // One reading case: its picture, whether the DM reader or the bar reader runs, and its region.
    struct CodeCase
    {
        const char* pchName;
        QImage cImg;
        bool bDm;
        QString strROI; // x,y,w,h around the code
    };
    const QImage cDm = fixture("dm_ascii");
    const QImage cQr = fixture("qr");
    std::vector<CodeCase> vCases = {
        {"dm_ascii", cDm, true, QStringLiteral("2,2,76,76")},
        {"dm_rotated", fixture("dm_rotated"), true, QStringLiteral("4,4,104,104")},
        {"ean13", fixture("ean13"), false, QStringLiteral("4,4,440,220")},
        {"code128", fixture("code128"), false, QStringLiteral("4,4,570,220")},
        {"qr", cQr, false, QStringLiteral("2,2,196,196")},
        {"two_codes", fixture("two_codes"), false, QStringLiteral("2,2,680,260")},
        {"frame 2592x1944 dm", bigFrame(cDm), true, QStringLiteral("1196,872,200,200")},
        {"frame 2592x1944 qr", bigFrame(cQr), false, QStringLiteral("1146,822,300,300")},
    };
    for (const CodeCase& c : vCases)
    {
        putPictures(pcRAZ, c.cImg);
        const Bytes vGray = grayOf(c.cImg);
        const int w = c.cImg.width(), h = c.cImg.height();
        const QStringList lst = c.strROI.split(QLatin1Char(','));
        const int rx = lst[0].toInt(), ry = lst[1].toInt(), rw = lst[2].toInt(), rh = lst[3].toInt();
        // The region's gray bytes are copied into a tight buffer, so the bare region timing reads
        // the same pixels as the step's region.
        Bytes vSub(static_cast<size_t>(rw) * rh, 0);
        for (int y = 0; y < rh; ++y)
            std::memcpy(&vSub[static_cast<size_t>(y) * rw], &vGray[static_cast<size_t>(y + ry) * w + rx], rw);
        FnExecute fn = c.bDm ? fnDm : fnBar;
        // %1 is the picture type, %2 the slot and %3 an optional region element. The 2000 timeout
        // matches bareDmtx's deadline.
        const QString strBase = QStringLiteral("<SrcPicType>%1</SrcPicType><SrcPicID>%2</SrcPicID>%3"
                                               "<DstStrID>10</DstStrID><Timeout>2000</Timeout>");
        // The callables capture the buffer by reference; vGray and vSub live until the end of the
        // case.
        auto bare = [&](const Bytes& v, int bw, int bh) {
            return c.bDm ? std::function<void()>([&v, bw, bh]() { bareDmtx(v.data(), bw, bh, 2000); })
                         : std::function<void()>([&v, bw, bh]() { bareZbar(v.data(), bw, bh); });
        };
        // Each bare time is taken once per case and reused for both the Gray8 and the DIB rows.
        const double dBareWhole = Lumo::Bench::timeIt(bare(vGray, w, h));
        const double dBareRegion = Lumo::Bench::timeIt(bare(vSub, rw, rh));
        const std::string strName(c.pchName);
        row((strName + " Gray8").c_str(), Lumo::Bench::timeIt(runStep(fn, strBase.arg(1).arg(1).arg(QString()))),
            dBareWhole);
        row((strName + " DIB").c_str(), Lumo::Bench::timeIt(runStep(fn, strBase.arg(0).arg(2).arg(QString()))),
            dBareWhole);
        // Only the two 2592 x 1944 frames (5,038,848 pixels) pass this test.
        if (c.cImg.width() * c.cImg.height() > 1000000)
        {
            // The colour frame's gray preparation alone, and the library's
            // conversion into a buffer that exists.
            unsigned char* puchDIB = pcRAZ->getParamDIB(2)->getDIB();
            const StepKit::DecoderWindow stWhole = StepKit::decoderWindow(QString(), w, h);
            const double dPrepare = Lumo::Bench::timeIt([&]() {
                StepKit::DecoderInput stIn;
                StepKit::prepareDecoderInput(puchDIB, true, w, h, stWhole, stIn);
            });
            Bytes vOut(static_cast<size_t>(w) * h);
            const double dConvert =
                Lumo::Bench::timeIt([&]() { Nivo::ToneTools::DIB2Gray(puchDIB, vOut.data(), w, h, false); });
            // Here the step column holds the gray preparation and the bare column the plain
            // conversion, so the ratio compares those two.
            row((strName + " DIB preparation").c_str(), dPrepare, dConvert);
        }
        const QString strROI = QStringLiteral("<ROI>%1</ROI>").arg(c.strROI);
        row((strName + " Gray8 region").c_str(), Lumo::Bench::timeIt(runStep(fn, strBase.arg(1).arg(1).arg(strROI))),
            dBareRegion);
        row((strName + " DIB region").c_str(), Lumo::Bench::timeIt(runStep(fn, strBase.arg(0).arg(2).arg(strROI))),
            dBareRegion);
    }

    // Text: the engine made on the first run, then cached.
    const QString strFont = QStringLiteral(READER_BENCH_ENG);
    const QImage cText = fixture("text_lines");
    putPictures(pcRAZ, cText);
    const Bytes vText = grayOf(cText);
    const QString strText = QStringLiteral("<SrcPicID>1</SrcPicID><FontLib>%1</FontLib><OutputStrID>12</OutputStrID>%2");
    {
        // The first run is timed alone, so the engine's creation stays out of the later medians.
        const auto t0 = std::chrono::steady_clock::now();
        runStep(fnText, strText.arg(strFont).arg(QString()))();
        std::printf("text engine set-up and first run: %.1f ms\n",
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    tesseract::TessBaseAPI cApi;
    // The engine data directory is the font file's directory with a trailing '/', and the language
    // is "eng".
    QByteArray baDir = QFileInfo(strFont).path().toLocal8Bit() + '/';
    cApi.Init(baDir.constData(), "eng", tesseract::OEM_DEFAULT);
    cApi.SetPageSegMode(tesseract::PSM_AUTO);
    auto bareText = [&cApi](const unsigned char* p, int w, int h) {
        return [&cApi, p, w, h]() {
            // One byte per pixel, w bytes per row. The text is freed with delete[], and Clear
            // drops the results between runs.
            cApi.SetImage(p, w, h, 1, w);
            cApi.SetSourceResolution(70);
            delete[] cApi.GetUTF8Text();
            cApi.Clear();
        };
    };
    row("text_lines Gray8", Lumo::Bench::timeIt(runStep(fnText, strText.arg(strFont).arg(QString()))),
        Lumo::Bench::timeIt(bareText(vText.data(), cText.width(), cText.height())));
    // The first 60 rows match the step's region 0,0,width,60.
    Bytes vBand(vText.begin(), vText.begin() + static_cast<size_t>(cText.width()) * 60);
    row("text_lines Gray8 region", Lumo::Bench::timeIt(runStep(fnText, strText.arg(strFont).arg(
                                        QStringLiteral("<ROIs>0,0,%1,60</ROIs>").arg(cText.width())))),
        Lumo::Bench::timeIt(bareText(vBand.data(), cText.width(), 60)));
    // The bare engine is shut down before the hub is released.
    cApi.End();
    StepDataHub::deleteInstance(pcRAZ);
    return 0;
}
