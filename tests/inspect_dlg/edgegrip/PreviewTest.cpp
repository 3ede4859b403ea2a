// The preview ("抓边"): it finds what the step's run writes for the config
// string OK gives, on the same picture, takes the settings as OK writes
// them, and leaves the store as it was.

#include "EdgeGripDialogUtil.h"

#include <cfloat>

using namespace gripdlg;

namespace
{

// Adds to the shared fixture reads of the source canvas's float buffer of vertex pairs, which the
// preview fills.
class EdgeGripPreview : public DialogFixture
{
protected:
    // The leading pairs of the canvas's buffer that are points.
    std::vector<QPoint> canvasPoints()
    {
        std::vector<QPoint> v;
        const float* pf = canvas()->getVertsBuff();
        // Stops at the first pair with a negative coordinate, or after pointPairs() pairs, so
        // points are read only up to the first -1 marker.
        for (int i = 0; i < canvas()->pointPairs() && pf[2 * i] >= 0 && pf[2 * i + 1] >= 0; ++i)
            v.push_back(QPoint(static_cast<int>(pf[2 * i]), static_cast<int>(pf[2 * i + 1])));
        return v;
    }
    bool bufferEmpty()
    {
        const float* pf = canvas()->getVertsBuff();
        // True only when all 2 * pointPairs() floats are -1; for example, 3 pairs need 6 floats of
        // -1.
        return std::count(pf, pf + 2 * canvas()->pointPairs(), -1.0f) == 2 * canvas()->pointPairs();
    }
};

// A weak step of 18 gray levels at x = 60 and a strong one at x = 140.
int twoSteps(int x, int)
{
    // The step at 60 rises from 100 to 118, and the one at 140 rises from 118 to 220, which is 102
    // levels.
    return x < 60 ? 100 : (x < 140 ? 118 : 220);
}

} // namespace

TEST_F(EdgeGripPreview, FindsWhatTheRunWrites)
{
    struct Case
    {
        const char* pchWhat;
        bool bColour;
        Scene fnScene;
        Config c;
        QString strThresholdTyped; // null: as the config string says
        int nMinX, nMaxX;          // where the points must lie (line types)
    };
    std::vector<Case> vCases;
    // One Config is changed between pushes and copied into each case, so every case inherits the
    // settings of the one before unless it overrides them.
    Config c;
    c.strROI = "20,20,160,110,0.00";
    vCases.push_back({"line", false, stepAt100, c, QString(), 96, 104});
    c.strROI = "20,20,200,110,0.00";
    c.strSeg = "10,3";
    // With the typed threshold not a number, the points must lie at the strong step only (136 to
    // 144), never at the weak step near 60.
    vCases.push_back({"threshold typed as no number", false, twoSteps, c, "abc", 136, 144});
    c.strROI = "30,140,160,100,-30.00";
    c.strSeg = "20,1";
    c.nScanType = 1;
    vCases.push_back({"turned rectangle on colour", true, stepAt100, c, QString(), 80, 120});
    c.nType = 1;
    c.nScanType = 0;
    c.strSeg = "12,2";
    c.strROI = "100,100,20.00,80.00,0.00,6.28";
    vCases.push_back({"circle", false, discAt100, c, QString(), 0, 0});
    c.nType = 2;
    c.nSrcType = 0;
    c.strSeg = "36,1";
    c.strROI = "120,100,10.00,90.00,0.00,6.28";
    vCases.push_back({"ellipse on colour", true, ellipseAt120, c, QString(), 0, 0});
    for (Case& k : vCases)
    {
        SCOPED_TRACE(k.pchWhat);
        // Overrides any type set above: 0 for the colour DIB, 1 for Gray8.
        k.c.nSrcType = k.bColour ? 0 : 1;
        putScene(1, 240, 200, k.bColour, k.fnScene);
        // Taken after the scene is put, so the check below shows that the preview itself writes
        // nothing to the store.
        const QByteArray baStore = storeDigest(m_pcRAZ);
        open(k.c.text());
        if (!k.strThresholdTyped.isNull())
            setText("edtThreshold", k.strThresholdTyped);
        press("btnGrasp");
        EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
        EXPECT_EQ(m_cPrompts.take(), QStringList());
        const std::vector<QPoint> vPoints = canvasPoints();
        // Copied before OK, which runs the dialog's own handling and may change the canvas.
        const std::vector<float> vLine(canvas()->getLineInfo(), canvas()->getLineInfo() + 4);
        const std::vector<float> vCircle(canvas()->getCircleInfo(), canvas()->getCircleInfo() + 3);
        const std::vector<float> vEllipse(canvas()->getEllipseInfo(), canvas()->getEllipseInfo() + 5);

        const QString strOK = ok();
        ASSERT_FALSE(strOK.isEmpty());
        ASSERT_EQ(run(strOK), QString());
        // The run writes points under 20 and the figure under 21, the Config defaults.
        EXPECT_EQ(storedPoints(20), vPoints);
        EXPECT_GE(vPoints.size(), 10u);
        if (k.c.nType == 0)
        {
            const std::vector<int> vStored = storedLine(21);
            EXPECT_EQ(vStored, std::vector<int>({int(vLine[0]), int(vLine[1]), int(vLine[2]), int(vLine[3])}));
            for (QPoint p : vPoints)
            {
                EXPECT_GE(p.x(), k.nMinX);
                EXPECT_LE(p.x(), k.nMaxX);
            }
        }
        else if (k.c.nType == 1)
        {
            // A circle is stored as a line from its centre to a point one radius along x; for
            // centre (100,100) and radius 50 that is (100,100,150,100).
            EXPECT_EQ(storedLine(21), std::vector<int>({int(vCircle[0]), int(vCircle[1]),
                                                        int(vCircle[0] + vCircle[2]), int(vCircle[1])}));
            EXPECT_NEAR(vCircle[2], 50.0f, 2.0f);
        }
        else
        {
            const std::vector<double> vStored = storedDoubles(21);
            ASSERT_EQ(vStored.size(), 5u);
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(vStored[i], static_cast<double>(vEllipse[i])) << i;
            // The 140 expected of element 3 is twice the scene's semi-axis of 70 along x.
            EXPECT_NEAR(vEllipse[3], 140.0f, 4.0f);
        }
        // The outputs are cleared so the next case starts without them; all three kinds are
        // removed because the figure's kind depends on the border type.
        m_pcRAZ->removeParamPoints(20);
        m_pcRAZ->removeParamLines(21);
        m_pcRAZ->removeParamDoubles(21);
    }
}

// Without a picture, without a region, or with a picture of size 0 the
// preview finds nothing and asks nothing.
TEST_F(EdgeGripPreview, NothingToScan)
{
    putScene(1, 240, 200, false, stepAt100);
    // Leaves under id 5 a picture that is never sized, for the size-0 case.
    m_pcRAZ->getParamGray8(5);
    Config cMissing;
    // No picture is put under id 9.
    cMissing.nSrcID = 9;
    Config cEmpty;
    cEmpty.nSrcID = 5;
    const QString aConfigs[] = {cMissing.text(), cEmpty.text(),
                                Config().text().replace("<ROI>20,20,160,110,0.00</ROI>", ""), QString()};
    for (const QString& s : aConfigs)
    {
        SCOPED_TRACE(s.toStdString());
        const QByteArray baStore = storeDigest(m_pcRAZ);
        open(s);
        press("btnGrasp");
        EXPECT_TRUE(bufferEmpty());
        // A negative first value means no line was found.
        EXPECT_LT(canvas()->getLineInfo()[0], 0.0f);
        EXPECT_EQ(m_cPrompts.take(), QStringList());
        EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
    }
}
