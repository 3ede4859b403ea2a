// The dialog's trial alignment ("配 准"): the score and the picture it shows
// are what the step's run computes and writes for the config string OK
// returns, the store stays as it was, the template must be smaller than the
// search region, a trial the run would refuse shows why and computes
// nothing, and the input canvas marks once the pixels the step counts as
// foreground.

#include "BinaryAlignDialogTestUtil.h"

#include <cmath>
#include <vector>

#include "TemplateCache.h"
#include "arithm.h"

using namespace bindlg;

namespace {

class BinTrial : public BinDialogFixture
{
protected:
    bool resultShown(DlgConfig* pcDlg) const
    {
        return !pcDlg->dstCanvas()->backImage().isNull();
    }
    // The score the step's alignment gives for the config string on a copy
    // of the stored input.
    float stepScore(const QString& strConfig, bool bColour, int nID)
    {
        const Nivo::Templates::PicInfoPtr pTmpl =
            Nivo::Templates::decodeIndexed8(StepKit::item(strConfig, "TmplFilePath"));
        EXPECT_TRUE(bool(pTmpl));
        if (!pTmpl)
            return -1.0f;
        const Arithm::Params st = Arithm::readParams(strConfig);
        std::vector<unsigned char> v;
        int w = 0, h = 0;
        if (bColour)
        {
            ParamDIB* p = m_pcRAZ->requestParamDIBMap()->value(nID);
            w = p->getWidth();
            h = p->getHeight();
            v.assign(p->getDIB(), p->getDIB() + StepKit::dibStride(w) * h);
        }
        else
        {
            ParamGray8* p = m_pcRAZ->requestParamGray8Map()->value(nID);
            w = p->getWidth();
            h = p->getHeight();
            v.assign(p->getGray8(), p->getGray8() + size_t(w) * h);
        }
        return Arithm::align(v.data(), w, h, bColour, pTmpl->m_puchData, pTmpl->m_nWidth, pTmpl->m_nHeight, st);
    }
};

QString config(bool bColour, int nID, const QString& strPath, const QString& strTail)
{
    return QStringLiteral("<SrcPicType>%1</SrcPicType><SrcPicID>%2</SrcPicID><TmplFilePath>")
               .arg(bColour ? 0 : 1)
               .arg(nID) +
           strPath + "</TmplFilePath>" + strTail;
}

const char* const gszPlain = "<ROI>40,20,100,90</ROI><UseCUDA>0</UseCUDA><Arithm>0</Arithm>"
                             "<Transform>0,0,0.00</Transform><MatchParam>0,0,128,2</MatchParam>";

// The L dark on bright (found with inverse).
Paint darkShapeAt(int x0, int y0)
{
    const Paint fnBright = shapeAt(x0, y0);
    return [=](int x, int y) {
        const Bgr c = fnBright(x, y);
        return Bgr{255 - c.b, 255 - c.g, 255 - c.r};
    };
}

} // namespace

TEST_F(BinTrial, ShowsWhatTheRunWrites)
{
    const QString strTmpl = saveLTemplate(m_cDir);
    struct Case
    {
        const char* pchName;
        bool bColour;
        Paint fnPaint;
        const char* pchTail;
        std::function<void(DlgConfig*)> fnEdit;
    };
    const Case aCases[] = {
        {"gray, binary match", false, shapeAt(85, 30), gszPlain, nullptr},
        {"colour, binary match", true, shapeAt(85, 30), gszPlain, nullptr},
        {"gray, maximum containment, offsets and angle", false, shapeAt(62, 52), gszPlain,
         [](DlgConfig* d) {
             at<QComboBox>(d, "cmbArithm")->setCurrentIndex(1);
             typeInto(d, "edtOffX", "5");
             typeInto(d, "edtOffY", "-3");
             typeInto(d, "edtAngle", "2.5");
         }},
        {"colour, dark shape, inverse, stretched, acceleration 1", true, darkShapeAt(90, 55), gszPlain,
         [](DlgConfig* d) {
             press(d, "cbInverse");
             press(d, "cbFitHistogram");
             typeInto(d, "edtAccDeg", "1");
         }},
        // Texts that are not numbers: threshold 128 and acceleration 2, for
        // the trial as for OK.
        {"gray, texts not numbers", false, shapeAt(85, 30), gszPlain,
         [](DlgConfig* d) {
             typeInto(d, "edtThreshold", "abc");
             typeInto(d, "edtAccDeg", "?");
         }},
        // A method past the items: maximum containment, as the step reads -1.
        {"colour, method -1", true, shapeAt(62, 52),
         "<ROI>40,20,100,90</ROI><UseCUDA>0</UseCUDA><Arithm>7</Arithm><Transform>0,0,0.00</Transform>"
         "<MatchParam>0,0,128,2</MatchParam>",
         nullptr},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchName);
        freshStore();
        const int nID = c.bColour ? 5 : 3;
        if (c.bColour)
            storeDIB(m_pcRAZ, nID, 160, 120, c.fnPaint);
        else
            storeGray8(m_pcRAZ, nID, 160, 120, c.fnPaint);
        std::unique_ptr<DlgConfig> dlg = open(config(c.bColour, nID, strTmpl, c.pchTail));
        if (c.fnEdit)
            c.fnEdit(dlg.get());
        const QByteArray baBefore = storeHash(m_pcRAZ);
        press(dlg.get(), "btnMatch");
        EXPECT_EQ(m_cPrompts.take(), QStringList());
        EXPECT_EQ(storeHash(m_pcRAZ), baBefore);
        const QImage cTrial = dlg->dstCanvas()->backImage();
        ASSERT_FALSE(cTrial.isNull());
        EXPECT_FALSE(cTrial == asShown(m_pcRAZ, c.bColour, nID)) << "the trial moved nothing";
        const QString strScore = at(dlg.get(), "edtMatchRatio")->text();
        // The search region outlined on the result canvas (top edge).
        EXPECT_TRUE(isOutlineGreen(canvasShot(dlg->dstCanvas()), 90, 20));

        const QString strConfig = pressOK(dlg.get());
        ASSERT_FALSE(strConfig.isEmpty());
        const float fScore = stepScore(strConfig, c.bColour, nID);
        EXPECT_GT(fScore, 0.0f);
        EXPECT_EQ(strScore, QString::asprintf("%.2f", double(fScore)));
        ASSERT_EQ(run(strConfig, m_pcRAZ), QString());
        EXPECT_TRUE(cTrial == asShown(m_pcRAZ, c.bColour, nID));
        EXPECT_EQ(m_cPrompts.take(), QStringList());
    }
}

// The template must be smaller than the search region in both directions:
// a region W x H pixels takes W - 1 x H - 1 and refuses W or H.
TEST_F(BinTrial, TemplateSmallerThanTheRegion)
{
    storeGray8(m_pcRAZ, 3, 160, 120, shapeAt(60, 30));
    const QString strTail = "<ROI>10,10,60,40</ROI><UseCUDA>0</UseCUDA><Arithm>1</Arithm>"
                            "<Transform>0,0,0.00</Transform><MatchParam>0,0,128,2</MatchParam>";
    const struct
    {
        int w, h;
        bool bAccepted;
    } aCases[] = {{59, 20, true}, {60, 20, false}, {20, 39, true}, {20, 40, false}, {59, 39, true}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(QString("%1 x %2").arg(c.w).arg(c.h).toStdString());
        const QString strPath = saveTemplate(m_cDir, QString("t%1x%2.bmp").arg(c.w).arg(c.h), c.w, c.h,
                                             [](int x, int y) { return (x + y) % 3 == 0; });
        std::unique_ptr<DlgConfig> dlg = open(config(false, 3, strPath, strTail));
        press(dlg.get(), "btnMatch");
        EXPECT_EQ(m_cPrompts.take(),
                  c.bAccepted ? QStringList() : QStringList({QString::fromUtf8("警告/ROI必须大于模板尺寸.")}));
        EXPECT_EQ(resultShown(dlg.get()), c.bAccepted);
    }
}

// Trials that cannot or must not compute: the box and nothing else; the
// store stays as it was.
TEST_F(BinTrial, RefusedTrialsComputeNothing)
{
    const QString strTmpl = saveLTemplate(m_cDir);
    QImage cRGB(20, 20, QImage::Format_RGB32);
    cRGB.fill(Qt::white);
    const QString strRGB = m_cDir.filePath("rgb.bmp");
    ASSERT_TRUE(cRGB.save(strRGB, "BMP"));
    const QString strMissing = m_cDir.filePath("missing.bmp");
    const StepKit::GpuGate cGate = StepKit::GpuGate::forRequest(true);
    struct Case
    {
        const char* pchName;
        QString strConfig;
        std::function<void(StepDataHub*)> fnAfterOpen;
        QStringList lstAsked;
        bool bNeedsNoGpu;
    };
    const QString strGpuTail = "<ROI>40,20,100,90</ROI><UseCUDA>1</UseCUDA><Arithm>0</Arithm>"
                               "<Transform>0,0,0.00</Transform><MatchParam>0,0,128,2</MatchParam>";
    const Case aCases[] = {
        {"no input", config(false, -1, strTmpl, gszPlain), nullptr, {}, false},
        {"template missing", config(false, 3, strMissing, gszPlain), nullptr,
         {"警告/模板文件:" + strMissing + " 不存在"}, false},
        {"no template", config(false, 3, "", gszPlain), nullptr, {"警告/模板文件: 不存在"}, false},
        {"template not 8-bit", config(false, 3, strRGB, gszPlain), nullptr, {"警告/模板图像必须为8位BMP"}, false},
        {"no region", config(false, 3, strTmpl, "<ROI>40,20,1,90</ROI>"), nullptr, {"警告/未定义ROI"}, false},
        {"input gone", config(true, 5, strTmpl, gszPlain), [](StepDataHub* p) { p->removeParamDIB(5); },
         {"警告/图像不存在."}, false},
        {"input not in the store", config(false, 9, strTmpl, gszPlain), nullptr, {"警告/图像不存在."}, false},
        {"empty input", config(false, 7, strTmpl, gszPlain), nullptr, {"警告/图片尺寸不能为0"}, false},
        // The run refuses a GPU-flagged call without a usable GPU.
        {"GPU, gray", config(false, 3, strTmpl, strGpuTail), nullptr, {"警告/" + cGate.errorText()}, true},
        {"GPU, colour", config(true, 5, strTmpl, strGpuTail), nullptr, {"警告/" + cGate.errorText()}, true},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchName);
        if (c.bNeedsNoGpu && cGate.usable())
            continue; // a usable GPU computes these
        freshStore();
        storeGray8(m_pcRAZ, 3, 160, 120, shapeAt(85, 30));
        storeDIB(m_pcRAZ, 5, 160, 120, shapeAt(85, 30));
        m_pcRAZ->getParamGray8(7); // empty
        std::unique_ptr<DlgConfig> dlg = open(c.strConfig);
        if (c.fnAfterOpen)
            c.fnAfterOpen(m_pcRAZ);
        m_cPrompts.take();
        const QByteArray baBefore = storeHash(m_pcRAZ);
        press(dlg.get(), "btnMatch");
        EXPECT_EQ(m_cPrompts.take(), c.lstAsked);
        EXPECT_FALSE(resultShown(dlg.get()));
        EXPECT_FALSE(dlg->srcCanvas()->overlayPending());
        EXPECT_EQ(at(dlg.get(), "edtMatchRatio")->text(), QString("0"));
        EXPECT_EQ(storeHash(m_pcRAZ), baBefore);
        dlg->reject();
    }
}

// After a trial the input canvas paints once the search region with the
// step's foreground in red: on a colour picture whose red and blue differ
// the step's gray is 0.299 R + 0.587 G + 0.114 B; a gray picture's bytes
// are taken as they are. The next paint shows the picture again.
TEST_F(BinTrial, OverlayMarksTheStepsForeground)
{
    const QString strTmpl = saveTemplate(m_cDir, "small.bmp", 6, 6, [](int x, int) { return x % 3 == 0; });
    // Columns in turn: A (red 200, green 100, blue 0: gray 118), B (red 0,
    // green 100, blue 200: gray 81), C dark; rows 40.. a little brighter.
    const Paint fnStripes = [](int x, int y) {
        const int k = y >= 40 ? 20 : 0;
        switch (x % 3)
        {
        case 0:
            return Bgr{0, 100 + k, 200};
        case 1:
            return Bgr{200, 100 + k, 0};
        default:
            return Bgr{10, 10, 10};
        }
    };
    // Gray: 106 and 104 around the threshold 105.
    const Paint fnGray = [](int x, int y) { return Bgr{0, (x + y) % 2 == 0 ? 106 : 104, 0}; };
    struct Case
    {
        const char* pchName;
        bool bColour;
        const char* pchThreshold;
        bool bInverse;
    };
    const Case aCases[] = {
        {"colour", true, "100", false},
        {"colour, inverse", true, "150", true},
        {"gray", false, "105", false},
        {"gray, inverse", false, "150", true},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchName);
        freshStore();
        const int nID = c.bColour ? 5 : 3;
        if (c.bColour)
            storeDIB(m_pcRAZ, nID, 90, 70, fnStripes);
        else
            storeGray8(m_pcRAZ, nID, 90, 70, fnGray);
        std::unique_ptr<DlgConfig> dlg = open(config(c.bColour, nID, strTmpl,
                                                     "<ROI>10,12,60,40</ROI><UseCUDA>0</UseCUDA><Arithm>0</Arithm>"
                                                     "<Transform>0,0,0.00</Transform><MatchParam>0,0,128,2</MatchParam>"));
        typeInto(dlg.get(), "edtThreshold", c.pchThreshold);
        if (c.bInverse)
            press(dlg.get(), "cbInverse");
        canvasShot(dlg->srcCanvas());
        press(dlg.get(), "btnMatch");
        ASSERT_EQ(m_cPrompts.take(), QStringList());
        ASSERT_TRUE(dlg->srcCanvas()->overlayPending());
        const QImage cOverlay = grabbedRGB32(dlg->srcCanvas());
        EXPECT_FALSE(dlg->srcCanvas()->overlayPending());
        const int nThreshold = QString(c.pchThreshold).toInt();
        int nForeground = 0, nWrong = 0;
        for (int y = 0; y < 70; ++y)
            for (int x = 0; x < 90; ++x)
            {
                const bool bInside = x >= 10 && x < 70 && y >= 12 && y < 52;
                const Bgr p = (c.bColour ? fnStripes : fnGray)(x, y);
                const int nGray = c.bColour ? int(std::floor(0.299 * p.r + 0.587 * p.g + 0.114 * p.b)) : p.g;
                const int v = c.bInverse ? 255 - nGray : nGray;
                const bool bForeground = bInside && v > nThreshold;
                nForeground += bForeground ? 1 : 0;
                if (pureRed(cOverlay, x, y) != bForeground)
                    ++nWrong;
                // Nothing else is painted: outside the region the canvas is bare.
                if (!bInside && cOverlay.pixel(x, y) != qRgb(255, 255, 255))
                    ++nWrong;
            }
        EXPECT_GT(nForeground, 0);
        EXPECT_LT(nForeground, 60 * 40);
        EXPECT_EQ(nWrong, 0);
        // Painted once: the picture and the outlines are back.
        const QImage cNext = grabbedRGB32(dlg->srcCanvas());
        EXPECT_FALSE(pureRed(cNext, 30, 30));
        EXPECT_TRUE(isOutlineGreen(cNext, 40, 12));
        dlg->reject();
    }
}
