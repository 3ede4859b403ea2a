// The dialog's trial alignment: what the result canvas shows is what the
// step's run writes for the config string OK returns, the store stays as it
// was, and a trial the run would refuse (no picture, no rectangle, a GPU
// that cannot compute) shows why and computes nothing.

#include "MarkAlignDialogTestUtil.h"

#include "stepkit.h"

using namespace markdlg;

namespace {

class MarkTrial : public DialogFixture
{
protected:
    // A new empty store for the next case.
    void freshStore()
    {
        StepDataHub::deleteInstance(m_pcRAZ);
        m_pcRAZ = StepDataHub::newInstance();
    }
    bool resultShown(DlgConfig* pcDlg) const
    {
        return !pcDlg->dstCanvas()->backImage().isNull();
    }
};

const char* const gszMarks =
    "<UseCUDA>0</UseCUDA><Scale>0</Scale><BlackObj>1</BlackObj><ObjPosType>0</ObjPosType>"
    "<Threshold>128</Threshold><Transform>0,0,0.000</Transform>";

QString gray(int nID, const QString& strMarks)
{
    return QStringLiteral("<SrcPicType>1</SrcPicType><SrcPicID>%1</SrcPicID><DstType>0</DstType>").arg(nID) + strMarks;
}
QString colour(int nID, const QString& strMarks)
{
    return QStringLiteral("<SrcPicType>0</SrcPicType><SrcPicID>%1</SrcPicID><DstType>0</DstType>").arg(nID) + strMarks;
}

// A dark 12 x 12 mark, columns 20..31 and rows 30..41, on a light picture.
Shade darkMark()
{
    return squares(220, {{20, 30, 12, 40}});
}

} // namespace

TEST_F(MarkTrial, ResultIsWhatTheRunWrites)
{
    struct Case
    {
        const char* pchName;
        bool bColour;
        int nTarget; // the picture the run writes
        std::function<void(StepDataHub*)> fnStore;
        QString strConfig;
        std::function<void(DlgConfig*)> fnEdit;
        QPoint cRed;  // on ROI 1's top edge (result canvas, zoom 1)
        std::function<void(const QImage&)> fnCheck;
    };
    auto grayAt = [](const QImage& c, int x, int y) { return qGreen(c.pixel(x, y)); };
    const Case aCases[] = {
        // The mark's mean centre to the rectangle's centre (50.5, 50.5).
        {"gray, one dark mark", false, 3, [](StepDataHub* p) { putGray8(p, 3, 160, 120, darkMark()); },
         gray(3, "<ROINum>1</ROINum><ROI1>0,0,100,100</ROI1>" + QString(gszMarks)), nullptr, {50, 0},
         [&](const QImage& c) {
             EXPECT_EQ(grayAt(c, 50, 50), 40);
             EXPECT_EQ(grayAt(c, 25, 35), 220);
         }},
        // "白色目标": the bright mark on a dark picture is found.
        {"gray, one bright mark", false, 3,
         [](StepDataHub* p) { putGray8(p, 3, 160, 120, squares(40, {{20, 30, 12, 230}})); },
         gray(3, "<ROINum>1</ROINum><ROI1>0,0,100,100</ROI1>" + QString(gszMarks)),
         [](DlgConfig* d) { DialogFixture::click(d, "rbWhiteObj"); }, {50, 0},
         [&](const QImage& c) {
             EXPECT_EQ(grayAt(c, 50, 50), 230);
             EXPECT_EQ(grayAt(c, 25, 35), 40);
         }},
        // A threshold that is not a number is 10 for the trial as for OK: the
        // light left strip (44, stretched to about 6) belongs to the mark.
        {"threshold not a number", false, 3,
         [](StepDataHub* p) {
             putGray8(p, 3, 160, 120, [](int x, int y) {
                 if (y < 30 || y > 41 || x < 20 || x > 35)
                     return 220;
                 return x < 24 ? 44 : 40;
             });
         },
         gray(3, "<ROINum>1</ROINum><ROI1>0,0,100,100</ROI1><ObjPosType>3</ObjPosType><BlackObj>1</BlackObj>"),
         [](DlgConfig* d) { DialogFixture::type(d, "edtThreshold", "abc"); }, {50, 0}, nullptr},
        {"colour, one bright mark, right border, offsets", true, 5,
         [](StepDataHub* p) { putDIB(p, 5, 160, 120, squares(50, {{20, 30, 12, 200}})); },
         colour(5, "<ROINum>1</ROINum><ROI1>4,6,110,100</ROI1>" + QString(gszMarks)),
         [](DlgConfig* d) {
             DialogFixture::click(d, "rbWhiteObj");
             DialogFixture::chooseItem(d, "cmbObjectPositionType", 4);
             DialogFixture::type(d, "edtOffX", "5");
             DialogFixture::type(d, "edtOffY", "-3");
         },
         {50, 6}, nullptr},
        // Two marks turned onto the rectangles' line, scaled, plus 3 degrees.
        {"colour, two marks, scaled", true, 5,
         [](StepDataHub* p) { putDIB(p, 5, 200, 160, squares(220, {{30, 40, 10, 30}, {130, 70, 10, 30}})); },
         colour(5, "<ROINum>2</ROINum><ROI1>10,20,50,50</ROI1><ROI2>110,40,50,50</ROI2>" + QString(gszMarks)),
         [](DlgConfig* d) {
             DialogFixture::click(d, "chkScale");
             DialogFixture::type(d, "edtAngle", "3");
         },
         {30, 20}, nullptr},
        // The trial ignores the output; the run writes the aligned copy there.
        {"gray, two marks, into an output", false, 4,
         [](StepDataHub* p) {
             putGray8(p, 3, 200, 160, squares(220, {{30, 40, 10, 30}, {130, 70, 10, 30}}));
             putGray8(p, 4, 200, 160, squares(0, {}));
         },
         "<SrcPicType>1</SrcPicType><SrcPicID>3</SrcPicID><DstType>1</DstType><DstPicType>1</DstPicType>"
         "<DstPicID>4</DstPicID><ROINum>2</ROINum><ROI1>10,20,50,50</ROI1><ROI2>110,40,50,50</ROI2>" +
             QString(gszMarks),
         nullptr, {30, 20}, nullptr},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchName);
        freshStore();
        c.fnStore(m_pcRAZ);
        const int nInput = c.bColour ? 5 : 3;
        std::unique_ptr<DlgConfig> dlg = open(c.strConfig);
        if (c.fnEdit)
            c.fnEdit(dlg.get());
        const QByteArray baBefore = fingerprint(m_pcRAZ);
        click(dlg.get(), "btnMatch");
        EXPECT_EQ(m_cPrompts.take(), QStringList());
        EXPECT_EQ(fingerprint(m_pcRAZ), baBefore);
        const QImage cTrial = dlg->dstCanvas()->backImage();
        ASSERT_FALSE(cTrial.isNull());
        EXPECT_FALSE(cTrial == shownAs(m_pcRAZ, c.bColour, nInput)) << "the trial moved nothing";
        if (c.fnCheck)
            c.fnCheck(cTrial);
        EXPECT_TRUE(isRed(shot(dlg->dstCanvas()), c.cRed.x(), c.cRed.y()));

        const QString strConfig = pressOK(dlg.get());
        ASSERT_FALSE(strConfig.isEmpty());
        ASSERT_EQ(run(strConfig, m_pcRAZ), QString());
        EXPECT_TRUE(cTrial == shownAs(m_pcRAZ, c.bColour, c.nTarget));

        if (QString(c.pchName) == "threshold not a number")
        {
            // Threshold 0 would leave the strip out: another result.
            EXPECT_TRUE(strConfig.contains("<Threshold>10</Threshold>"));
            freshStore();
            c.fnStore(m_pcRAZ);
            QString strZero = strConfig;
            strZero.replace("<Threshold>10</Threshold>", "<Threshold>0</Threshold>");
            ASSERT_EQ(run(strZero, m_pcRAZ), QString());
            EXPECT_FALSE(cTrial == shownAs(m_pcRAZ, false, 3));
        }
    }
}

// Trials that cannot or must not compute: the box and nothing else; the
// store stays as it was.
TEST_F(MarkTrial, RefusedTrialsComputeNothing)
{
    const StepKit::GpuGate cGate = StepKit::GpuGate::forRequest(true);
    const QString strGpu = QString::fromUtf8("警告/") + cGate.errorText();
    const QString strGpuMarks = "<UseCUDA>1</UseCUDA><Scale>0</Scale><BlackObj>1</BlackObj><ObjPosType>0</ObjPosType>"
                                "<Threshold>128</Threshold><Transform>0,0,0.000</Transform>";
    struct Case
    {
        const char* pchName;
        QString strConfig;
        std::function<void(StepDataHub*)> fnAfterOpen;
        QStringList lstAsked;
        bool bComputed;
        bool bNeedsNoGpu;
    };
    const QString strOne = "<ROINum>1</ROINum><ROI1>0,0,100,100</ROI1>";
    const QString strTwo = "<ROINum>2</ROINum><ROI1>10,20,50,50</ROI1><ROI2>100,40,50,50</ROI2>";
    const Case aCases[] = {
        {"gray input gone", gray(3, strOne + gszMarks), [](StepDataHub* p) { p->removeParamGray8(3); },
         {"警告/图像不存在."}, false, false},
        {"colour input gone", colour(5, strOne + gszMarks), [](StepDataHub* p) { p->removeParamDIB(5); },
         {"警告/图像不存在."}, false, false},
        {"empty input", gray(7, strOne + gszMarks), nullptr, {"警告/图片尺寸不能为0"}, false, false},
        {"no input", strOne + gszMarks, nullptr, {}, false, false},
        {"ROI 1 one pixel wide", gray(3, "<ROINum>1</ROINum><ROI1>10,10,1,30</ROI1>" + QString(gszMarks)), nullptr,
         {"警告/未定义ROI1"}, false, false},
        {"ROI 2 missing", gray(3, "<ROINum>2</ROINum><ROI1>10,10,30,30</ROI1>" + QString(gszMarks)), nullptr,
         {"警告/未定义ROI2"}, false, false},
        // The run refuses every GPU-flagged call without a usable GPU...
        {"GPU, colour", colour(5, strOne + strGpuMarks), nullptr, {strGpu}, false, true},
        {"GPU, gray, two marks", gray(3, strTwo + strGpuMarks), nullptr, {strGpu}, false, true},
        // ...but the one-mark gray call has no GPU flag and runs.
        {"GPU, gray, one mark", gray(3, strOne + strGpuMarks), nullptr, {}, true, true},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchName);
        if (c.bNeedsNoGpu && cGate.usable())
            continue; // a usable GPU computes these
        freshStore();
        putGray8(m_pcRAZ, 3, 160, 120, darkMark());
        putDIB(m_pcRAZ, 5, 160, 120, darkMark());
        m_pcRAZ->getParamGray8(7); // empty
        std::unique_ptr<DlgConfig> dlg = open(c.strConfig);
        if (c.fnAfterOpen)
            c.fnAfterOpen(m_pcRAZ);
        m_cPrompts.take();
        const QByteArray baBefore = fingerprint(m_pcRAZ);
        click(dlg.get(), "btnMatch");
        EXPECT_EQ(m_cPrompts.take(), c.lstAsked);
        EXPECT_EQ(resultShown(dlg.get()), c.bComputed);
        EXPECT_EQ(fingerprint(m_pcRAZ), baBefore);
        dlg->reject();
    }
}
