// The dialog's trial alignment: what the result canvas shows is what the
// step's run writes for the config string OK returns, the store stays as it
// was, and a trial that cannot compute shows why and computes nothing.

#include "GrayAlignDialogUtil.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>

#include "stepkit.h"

using namespace graydlg;

namespace
{

class GrayAlignTrial : public DialogFixture
{
protected:
    bool resultShown() const
    {
        return !m_pDlg->dstCanvas()->backImage().isNull();
    }
};

} // namespace

// The template is captured on the input canvas (40 x 40 at (100, 70)); the
// search area (40, 30, 120, 100) has its centre 20 and 10 pixels up and left
// of the template's, so the aligned picture moves.
TEST_F(GrayAlignTrial, ResultIsWhatTheRunWrites)
{
    struct Case
    {
        const char* pchWhat;
        bool bColour;
        const char* pchFile;
        QString strDst;
        int nTarget; // the picture the run writes
        std::function<void(DialogFixture*)> fnEdit;
    };
    const Case aCases[] = {
        {"gray in place", false, "g.bmp", "<DstType>0</DstType>", 1, nullptr},
        {"gray into an output, PNG, histograms, offsets", false, "g.png", Config::output(1, 2), 2,
         [](DialogFixture* f) {
             f->w<QComboBox>("cmbMatchType")->setCurrentIndex(0);
             f->setText("edtOffX", "4");
             f->setText("edtOffY", "-3");
         }},
        {"colour in place, turned", true, "c.png", "<DstType>0</DstType>", 1,
         [](DialogFixture* f) {
             f->setText("edtAngle", "5");
             f->w<QComboBox>("cmbAccDeg")->setCurrentIndex(1);
         }},
        {"colour into an output, JPEG", true, "c.jpg", Config::output(0, 2), 2, nullptr},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchWhat);
        const Picture cInput = texture(200, 160, c.bColour, 7);
        put(1, cInput);
        put(2, blank(200, 160, c.bColour, 0));
        Config cIn;
        cIn.nSrcType = c.bColour ? 0 : 1;
        cIn.nSrcID = 1;
        cIn.strDst = c.strDst;
        open(cIn.text());
        m_cPrompts.answerPath(path(c.pchFile));
        drawRect(1, {100, 70}, {139, 109});
        if (c.fnEdit)
            c.fnEdit(this);
        m_cPrompts.take();

        const QByteArray baStore = storeDigest(m_pcRAZ);
        press("btnMatch");
        EXPECT_EQ(m_cPrompts.take(), QStringList());
        EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
        ASSERT_TRUE(resultShown());
        const QImage cTrial = m_pDlg->dstCanvas()->backImage();
        EXPECT_FALSE(cTrial == shown(cInput)) << "the trial moved nothing";
        EXPECT_EQ(m_pDlg->dstCanvas()->getROI2(), QRect(QPoint(40, 30), QPoint(159, 129)));

        const QString strConfig = ok();
        ASSERT_FALSE(strConfig.isEmpty());
        ASSERT_EQ(run("GrayAlign", strConfig), QString());
        EXPECT_TRUE(cTrial == shown(get(c.nTarget, c.bColour)));
    }
}

// Trials that cannot or must not compute: the box and nothing else; the
// store stays as it was.
TEST_F(GrayAlignTrial, RefusedTrialsComputeNothing)
{
    const StepKit::GpuGate cGate = StepKit::GpuGate::forRequest(true);
    const Picture cGray = texture(200, 160, false, 7);
    put(1, cGray);
    put(3, texture(200, 160, true, 8));
    m_pcRAZ->getParamGray8(4); // empty
    const QString strGray = saveTemplate(m_cDir, "g.bmp", crop(get(1, false), 100, 70, 40, 40));
    const QString strGrayJpeg = saveTemplate(m_cDir, "g.jpg", crop(get(1, false), 100, 70, 40, 40));
    const QString strColour = saveTemplate(m_cDir, "c.png", crop(get(3, true), 100, 70, 40, 40));
    const QString strText = path("not-a-picture.bmp");
    {
        QFile f(strText);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("text");
    }
    auto gray = [&](const QString& strTmpl) {
        Config c;
        c.nSrcID = 1;
        c.strTmpl = strTmpl;
        return c;
    };
    auto colour = [&](const QString& strTmpl) {
        Config c = gray(strTmpl);
        c.nSrcType = 0;
        c.nSrcID = 3;
        return c;
    };
    Config cGpu = gray(strGray);
    cGpu.strCuda = "1";
    Config cNoSearch = gray(strGray);
    cNoSearch.strROI2 = "40,30,1,100";
    Config cHuge = gray(strGray);
    cHuge.strROI2 = "0,0,10000,10000";
    Config cEmpty = gray(strGray);
    cEmpty.nSrcID = 4;
    struct Case
    {
        const char* pchWhat;
        QString strConfig;
        std::function<void(StepDataHub*)> fnAfterOpen;
        QStringList lstAsked;
        bool bNeedsNoGpu;
    };
    const Case aCases[] = {
        {"template missing", gray(path("none.bmp")).text(), nullptr,
         {"警告/模板文件:" + path("none.bmp") + " 不存在"}, false},
        {"no template", gray("").text(), nullptr, {"警告/模板文件: 不存在"}, false},
        {"template not a picture", gray(strText).text(), nullptr, {"警告/Load template file failed."}, false},
        {"gray template, colour input", colour(strGray).text(), nullptr,
         {"警告/模板图像为灰度,原图像为彩色,格式不匹配"}, false},
        {"colour template, gray input", gray(strColour).text(), nullptr,
         {"警告/模板图像为彩色,原图像为灰度,格式不匹配"}, false},
        // A JPEG keeps no palette: it reads back as a colour template.
        {"gray JPEG template, gray input", gray(strGrayJpeg).text(), nullptr,
         {"警告/模板图像为彩色,原图像为灰度,格式不匹配"}, false},
        {"no search area", cNoSearch.text(), nullptr, {"警告/未定义ROI"}, false},
        // Larger than the run takes: refused as the run refuses it.
        {"search area too large", cHuge.text(), nullptr, {"警告/Format of config string are invalid."}, false},
        {"input gone", gray(strGray).text(), [](StepDataHub* p) { p->removeParamGray8(1); }, {"警告/图像不存在."},
         false},
        {"empty input", cEmpty.text(), nullptr, {"警告/图片尺寸不能为0"}, false},
        {"no input", "<TmplFilePath>" + strGray + "</TmplFilePath>", nullptr, {}, false},
        // The run refuses the GPU flag without a usable GPU.
        {"GPU", cGpu.text(), nullptr, {"警告/" + cGate.errorText()}, true},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchWhat);
        if (c.bNeedsNoGpu && cGate.usable())
            continue; // a usable GPU computes it
        put(1, cGray);
        open(c.strConfig);
        if (c.fnAfterOpen)
            c.fnAfterOpen(m_pcRAZ);
        m_cPrompts.take();
        const QByteArray baStore = storeDigest(m_pcRAZ);
        press("btnMatch");
        EXPECT_EQ(m_cPrompts.take(), c.lstAsked);
        EXPECT_FALSE(resultShown());
        EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
    }
}
