// The dialog's trial: it shows what the step's run writes for the config
// string OK gives, draws the run's edge points, writes the settings it took
// back into their fields, and never touches the store.

#include "EdgeAlignDialogUtil.h"

#include <cmath>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>

#include "arithm.h"
#include "stepkit.h"

using namespace edgetest;

namespace
{

class EdgeAlignTrialTest : public DialogFixture
{
protected:
    // The picture as the result canvas shows it: RGB888, red, green, blue.
    static Picture shownAs(const Picture& p)
    {
        Picture q = blank(p.w, p.h, true, 0);
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x)
                for (int c = 0; c < 3; ++c)
                    q.at(x, y, c) = p.colour ? p.at(x, y, 2 - c) : p.at(x, y);
        return q;
    }
    // The canvas's picture in the same form.
    static Picture fromCanvas(const QImage& cImage)
    {
        Picture q = blank(cImage.width(), cImage.height(), true, 0);
        if (cImage.format() != QImage::Format_RGB888)
            return q;
        for (int y = 0; y < q.h; ++y)
            std::memcpy(&q.at(0, y), cImage.constScanLine(y), static_cast<size_t>(3 * q.w));
        return q;
    }
    // First pixel where the two differ, or "".
    static std::string firstDifference(const Picture& a, const Picture& b)
    {
        if (a.w != b.w || a.h != b.h)
            return "size " + std::to_string(a.w) + "x" + std::to_string(a.h) + " vs " + std::to_string(b.w) + "x" +
                   std::to_string(b.h);
        for (int y = 0; y < a.h; ++y)
            for (int x = 0; x < a.w; ++x)
                for (int c = 0; c < a.channels(); ++c)
                    if (a.at(x, y, c) != b.at(x, y, c))
                        return "pixel " + std::to_string(x) + "," + std::to_string(y) + " channel " +
                               std::to_string(c) + ": " + std::to_string(a.at(x, y, c)) + " vs " +
                               std::to_string(b.at(x, y, c));
        return std::string();
    }
    std::vector<float> canvasPoints()
    {
        Form* pc = m_pDlg->canvasSrc();
        return std::vector<float>(pc->getVertsBuff(), pc->getVertsBuff() + 2 * pc->pointPairs());
    }
    static bool allUnset(const std::vector<float>& v)
    {
        return std::all_of(v.begin(), v.end(), [](float f) { return f == -1.0f; });
    }
};

} // namespace

// A border 5 degrees off upright through the middle of the picture; the
// trial's result and points against the run of OK's config string on a copy
// of the store.
TEST_F(EdgeAlignTrialTest, TrialShowsWhatTheRunWrites)
{
    struct Case
    {
        const char* pchWhat;
        bool bColour;
        bool bOutput;
        const char* pchROI; // null: drawn with three clicks
        const char* pchSeg;
        const char* pchPolarity;
        const char* pchTransform;
    } aCases[] = {
        {"gray in place, drawn", false, false, nullptr, "20,1", "0", "0,0,90.000"},
        {"colour into an output, turned rectangle, groups of 3", true, true, "100,40,120,160,8.00", "20,3", "0",
         "6,-4,85.000"},
        {"gray into an output, dark to bright", false, true, "90,30,140,170,-5.00", "12,2", "1", "-3,5,93.500"},
        {"colour in place, 50 groups of 10", true, false, "100,40,120,160,0.00", "50,10", "0", "0,0,100.000"},
    };
    for (const Case& c : aCases)
    {
        const Picture cScene = edgeScene(320, 240, c.bColour, 95.0, 160.0, 120.0);
        putNamed(1, cScene, "scene");
        putNamed(2, blank(320, 240, c.bColour, 7), "out");
        Config cIn;
        cIn.nSrcType = c.bColour ? 0 : 1;
        if (c.bOutput)
            cIn.strDst = Config::output(cIn.nSrcType, 2);
        cIn.strROI = c.pchROI != nullptr ? c.pchROI : "0,0,0,0,0.00";
        cIn.strSeg = c.pchSeg;
        cIn.strPolarity = c.pchPolarity;
        cIn.strDenoise = "2";
        cIn.strTransform = c.pchTransform;
        open(cIn.text());
        if (c.pchROI == nullptr)
            drawRectangle({100, 40}, {220, 40}, {160, 200});
        const QByteArray baStore = storeDigest(m_pcRAZ);

        press("btnMatch");
        EXPECT_EQ(m_cPrompts.take(), QStringList()) << c.pchWhat;
        EXPECT_EQ(storeDigest(m_pcRAZ), baStore) << c.pchWhat;
        const Picture cShown = fromCanvas(m_pDlg->canvasDst()->backImage());
        const std::vector<float> vPoints = canvasPoints();
        const QString strConfig = ok();
        ASSERT_FALSE(strConfig.isEmpty()) << c.pchWhat;
        EXPECT_EQ(m_pDlg->result(), int(QDialog::Accepted));
        Config cWant = cIn;
        if (c.pchROI == nullptr)
            cWant.strROI = "100,40,120,160,0.00";
        EXPECT_EQ(strConfig, cWant.text()) << c.pchWhat;

        // The run on a store of its own holding the same pictures.
        StepDataHub* pcCopy = StepDataHub::newInstance();
        std::memcpy(storePixels(pcCopy, 1, 320, 240, c.bColour), cScene.px.data(), cScene.px.size());
        const Picture cOut = blank(320, 240, c.bColour, 7);
        std::memcpy(storePixels(pcCopy, 2, 320, 240, c.bColour), cOut.px.data(), cOut.px.size());
        ASSERT_EQ(plugin("EdgeAlign").execute(strConfig, pcCopy), QString()) << c.pchWhat;
        std::swap(pcCopy, m_pcRAZ);
        const Picture cRun = get(c.bOutput ? 2 : 1, c.bColour);
        std::swap(pcCopy, m_pcRAZ);
        StepDataHub::deleteInstance(pcCopy);
        EXPECT_EQ(firstDifference(cShown, shownAs(cRun)), std::string()) << c.pchWhat;
        EXPECT_NE(cRun.px, cScene.px) << c.pchWhat << ": the border was aligned";

        // The points are those of the step's core for the same string.
        const Arithm::Params stParams = Arithm::readParams(strConfig);
        Arithm::PointBuffer cBuffer(stParams.scanLines());
        std::vector<unsigned char> vCopy = cScene.px;
        Arithm::align(vCopy.data(), 320, 240, c.bColour, stParams, cBuffer.data());
        ASSERT_EQ(static_cast<int>(vPoints.size()), 2 * stParams.scanLines()) << c.pchWhat;
        int nFound = 0;
        for (size_t i = 0; i < vPoints.size(); ++i)
        {
            EXPECT_EQ(vPoints[i], cBuffer.data()[i]) << c.pchWhat << " float " << i;
            nFound += i % 2 == 0 && vPoints[i] >= 0 ? 1 : 0;
        }
        EXPECT_GT(nFound, stParams.scanLines() / 2) << c.pchWhat;
        EXPECT_EQ(vCopy, cRun.px) << c.pchWhat;
    }
}

// The found points are painted on the input canvas: the first in yellow.
TEST_F(EdgeAlignTrialTest, FoundPointsArePainted)
{
    putNamed(1, edgeScene(320, 240, false, 95.0, 160.0, 120.0), "scene");
    Config cIn;
    cIn.strTransform = "0,0,90.000";
    open(cIn.text());
    const QImage cBefore = m_pDlg->canvasSrc()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    press("btnMatch");
    const std::vector<float> v = canvasPoints();
    ASSERT_GE(v.size(), 2u);
    ASSERT_GE(v[0], 0.0f);
    const QImage cAfter = m_pDlg->canvasSrc()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    auto yellowNear = [&](const QImage& c) {
        for (int y = static_cast<int>(v[1]) - 4; y <= static_cast<int>(v[1]) + 4; ++y)
            for (int x = static_cast<int>(v[0]) - 4; x <= static_cast<int>(v[0]) + 4; ++x)
                if (c.valid(x, y) && c.pixel(x, y) == qRgb(255, 255, 0))
                    return true;
        return false;
    };
    EXPECT_FALSE(yellowNear(cBefore));
    EXPECT_TRUE(yellowNear(cAfter));

    // New counts clear the points.
    press("btnSetROIInfo");
    EXPECT_TRUE(allUnset(canvasPoints()));
}

// The settings the trial takes go back into their fields, and OK writes them.
TEST_F(EdgeAlignTrialTest, TrialWritesBackTheSettingsItTook)
{
    putNamed(1, edgeScene(320, 240, false, 95.0, 160.0, 120.0), "scene");
    struct Case
    {
        const char* apchIn[5];  // threshold, angle, transition, offset x, offset y
        const char* apchOut[5];
    } aCases[] = {
        {{"300", "7", "100", "x", "-3"}, {"255", "7.00", "60", "0", "-3"}},
        {{"0", "abc", "0", "4", "y"}, {"1", "0.00", "1", "4", "0"}},
        {{"", "-12.5", "3", "+2", "0"}, {"30", "-12.50", "3", "2", "0"}},
        {{"255", "inf", "-4", "0", "17"}, {"255", "0.00", "1", "0", "17"}},
    };
    const char* apchFields[5] = {"edtThreshold", "edtAngle", "edtDenoiseWidth", "edtOffX", "edtOffY"};
    for (const Case& c : aCases)
    {
        open(Config().text());
        for (int i = 0; i < 5; ++i)
            setText(apchFields[i], c.apchIn[i]);
        press("btnMatch");
        EXPECT_EQ(m_cPrompts.take(), QStringList());
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(text(apchFields[i]), QString::fromUtf8(c.apchOut[i])) << apchFields[i] << " " << c.apchIn[i];
        Config cWant;
        cWant.strThreshold = c.apchOut[0];
        cWant.strDenoise = c.apchOut[2];
        cWant.strTransform = QString("%1,%2,%3").arg(c.apchOut[3], c.apchOut[4]).arg(QString(c.apchOut[1]) + "0");
        EXPECT_EQ(ok(), cWant.text()) << c.apchIn[0];
    }
}

// A trial that cannot run computes nothing: the result canvas stays empty,
// no point is set and the store stays as it was.
TEST_F(EdgeAlignTrialTest, RefusedTrialsComputeNothing)
{
    putNamed(1, edgeScene(320, 240, false, 95.0, 160.0, 120.0), "scene");
    m_pcRAZ->getParamGray8(5); // an empty picture
    const StepKit::GpuGate cGpu = StepKit::GpuGate::forRequest(true);

    Config cNoInput;
    cNoInput.nSrcID = -1;
    Config cNoROI;
    cNoROI.strROI = "1,2,3";
    Config cGone;
    cGone.nSrcID = 9;
    Config cEmpty;
    cEmpty.nSrcID = 5;
    Config cColourGone; // the id names a gray picture, the kind colour
    cColourGone.nSrcType = 0;
    Config cGpuAsked;
    cGpuAsked.strCuda = "1";
    struct Case
    {
        const char* pchWhat;
        QString strConfig;
        QString strPrompt; // empty: none
    } aCases[] = {
        {"no input", cNoInput.text(), QString()},
        {"no rectangle", cNoROI.text(), "警告/未定义ROI"},
        {"input not in the store", cGone.text(), "警告/图像不存在."},
        {"input of the other kind", cColourGone.text(), "警告/图像不存在."},
        {"empty input", cEmpty.text(), "警告/图片尺寸不能为0"},
        {"GPU asked for, none usable", cGpuAsked.text(), "警告/" + cGpu.errorText()},
    };
    for (const Case& c : aCases)
    {
        if (cGpu.usable() && c.strConfig == cGpuAsked.text())
            continue;
        const QByteArray baStore = storeDigest(m_pcRAZ);
        open(c.strConfig);
        press("btnMatch");
        EXPECT_EQ(m_cPrompts.take(), c.strPrompt.isEmpty() ? QStringList() : QStringList({c.strPrompt}))
            << c.pchWhat;
        EXPECT_EQ(m_pDlg->canvasDst()->backImage().size(), QSize(0, 0)) << c.pchWhat;
        EXPECT_TRUE(allUnset(canvasPoints())) << c.pchWhat;
        EXPECT_EQ(storeDigest(m_pcRAZ), baStore) << c.pchWhat;
    }
}
