// The contour template editor offscreen: its mode buttons and their looks,
// zoom, drawing, selecting and dragging areas and picking the main key point
// on the canvas at several zooms, the save flow, and the canvas's painting.

#include "ShapeLocateTestUtil.h"

#include "DlgPromptRecorder.h"
#include "DlgStyle.h"
#include "dlgcreatetemplate.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace shapetest;

namespace
{
class EditorTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        reopen();
    }
    // A new editor over a 300 x 200 gray picture.
    void reopen()
    {
        m_pDlg.reset();
        m_pDlg.reset(new DlgCreateTemplate());
        m_pDlg->resize(739, 355);
        m_pDlg->show();
        m_pCanvas = m_pDlg->canvas();
        QImage c = grayPicture(300, 200, 120);
        m_pDlg->setBackImage(c);
    }
    QPushButton* button(const char* pchName)
    {
        QPushButton* p = m_pDlg->findChild<QPushButton*>(pchName);
        EXPECT_NE(p, nullptr) << pchName;
        return p;
    }
    void press(const char* pchName)
    {
        QTest::mouseClick(button(pchName), Qt::LeftButton);
    }
    void click(int x, int y, Qt::MouseButton e = Qt::LeftButton)
    {
        QTest::mouseClick(m_pCanvas, e, Qt::NoModifier, QPoint(x, y));
    }
    void zoom(const QString& strRatio)
    {
        QComboBox* p = m_pDlg->findChild<QComboBox*>("cmbScale");
        p->setCurrentIndex(p->findText(strRatio));
    }
    // A triangle or more drawn with clicks, closed by a click next to the first.
    void polygon(const QVector<QPoint>& vPoints)
    {
        for (const QPoint& p : vPoints)
            click(p.x(), p.y());
        click(vPoints[0].x() + 2, vPoints[0].y() + 1);
    }

    DlgPromptRecorder m_cPrompts;
    std::unique_ptr<DlgCreateTemplate> m_pDlg;
    CreateTmplCanvas* m_pCanvas = nullptr;
};
} // namespace

TEST_F(EditorTest, ModeButtonsExcludeEachOtherAndShowTheirState)
{
    // Each case: buttons pressed in order, then add, inverse, select, main.
    struct Case
    {
        std::vector<const char*> vPressed;
        bool abModes[4];
    } aCases[] = {
        {{"btnAddArea"}, {true, false, false, false}},
        {{"btnSelectArea", "btnAddArea"}, {true, false, false, false}},
        {{"btnAddArea", "btnAddInverseArea"}, {false, true, false, false}},
        {{"btnAddInverseArea", "btnSelectArea"}, {false, false, true, false}},
        {{"btnAddArea", "btnSetMainCharactorPos"}, {true, false, false, true}},
        {{"btnSetMainCharactorPos", "btnSelectArea", "btnSetMainCharactorPos"}, {false, false, true, false}},
        {{"btnAddArea", "btnAddArea"}, {false, false, false, false}},
        {{"btnAddArea", "btnDeleteArea"}, {true, false, false, false}},
    };
    const char* apchButtons[4] = {"btnAddArea", "btnAddInverseArea", "btnSelectArea", "btnSetMainCharactorPos"};
    for (const Case& c : aCases)
    {
        reopen();
        for (const char* p : c.vPressed)
            press(p);
        const bool abCanvas[4] = {m_pCanvas->addAreaMode(), m_pCanvas->inverseAreaMode(),
                                  m_pCanvas->selectAreaMode(), m_pCanvas->changeMainPosMode()};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(abCanvas[i], c.abModes[i]) << c.vPressed.back() << " mode " << i;
            EXPECT_EQ(button(apchButtons[i])->styleSheet(), c.abModes[i] ? DlgStyle::activeButton() : QString())
                << apchButtons[i];
        }
    }
    EXPECT_EQ(DlgStyle::activeButton().size(), 163);
    EXPECT_EQ(button("btnDeleteArea")->styleSheet(), QString());
}

TEST_F(EditorTest, FormTextsAndSizes)
{
    EXPECT_EQ(m_pDlg->windowTitle(), QString("模板制作"));
    EXPECT_EQ(m_pDlg->maximumSize(), QSize(150000, 500));
    const struct
    {
        const char* pchName;
        const char* pchText;
    } aButtons[] = {{"btnAddArea", "判定区域"},          {"btnAddInverseArea", "非判定区域"},
                    {"btnSelectArea", "选取区域"},       {"btnDeleteArea", "删除区域"},
                    {"btnSetMainCharactorPos", "设定位置"}, {"btnSaveTmpl", "保存模板"}};
    for (const auto& b : aButtons)
    {
        EXPECT_EQ(button(b.pchName)->text(), QString::fromUtf8(b.pchText));
        EXPECT_EQ(button(b.pchName)->size(), QSize(80, 30)) << b.pchName;
    }
    QComboBox* pcScale = m_pDlg->findChild<QComboBox*>("cmbScale");
    QStringList lst;
    for (int i = 0; i < pcScale->count(); ++i)
        lst << pcScale->itemText(i);
    EXPECT_EQ(lst.join(" "), QString("1 0.9 0.8 0.7 0.6 0.5 0.4 0.3 0.2 0.1"));
    EXPECT_EQ(m_pCanvas->objectName(), QString("CreateTmplCanvas"));
    EXPECT_TRUE(m_pCanvas->hasMouseTracking());
    // The scroll area fills the view.
    QWidget* pcView = m_pDlg->findChild<QWidget*>("wgView");
    EXPECT_EQ(m_pCanvas->parentWidget()->parentWidget()->size(), pcView->size());
}

TEST_F(EditorTest, PolygonsAreDrawnWithClicksAtEveryZoom)
{
    struct Case
    {
        const char* pchRatio;
        const char* pchMode;
        int nType;
        QVector<int> vExpected;
    } aCases[] = {{"1", "btnAddArea", 1, {20, 20, 120, 20, 70, 90}},
                  {"0.5", "btnAddInverseArea", 0, {40, 40, 240, 40, 140, 180}},
                  {"0.3", "btnAddArea", 1, {66, 66, 399, 66, 233, 300}}}; // 120 / 0.3f is 399.99
    for (const Case& c : aCases)
    {
        reopen();
        zoom(c.pchRatio);
        press(c.pchMode);
        // A third click next to the first only adds a vertex.
        click(20, 20);
        click(120, 20);
        click(22, 21);
        EXPECT_EQ(m_pCanvas->clicks().size(), 6);
        EXPECT_TRUE(m_pCanvas->areas().isEmpty());
        // A right-button release throws the polygon in progress away.
        click(50, 50, Qt::RightButton);
        EXPECT_TRUE(m_pCanvas->clicks().isEmpty());
        polygon({{20, 20}, {120, 20}, {70, 90}});
        ASSERT_EQ(m_pCanvas->areas().size(), 1) << c.pchRatio;
        const CreateTmplCanvas::GraphicInfo& g = m_pCanvas->areas().first();
        EXPECT_EQ(g.points, c.vExpected) << c.pchRatio;
        EXPECT_EQ(g.type, c.nType);
        EXPECT_EQ(g.id, 0);
        EXPECT_TRUE(m_pCanvas->clicks().isEmpty());
    }
}

TEST_F(EditorTest, NewAreasTakeIdsAboveTheAreasRead)
{
    m_pCanvas->setAllGraphicInfoFromStr("7;0,0,10,0,10,10;1|3;50,50,60,50,60,60;0");
    press("btnAddArea");
    polygon({{100, 100}, {150, 100}, {120, 150}});
    polygon({{10, 150}, {60, 150}, {30, 190}});
    EXPECT_EQ(m_pCanvas->areas().keys(), QList<int>({3, 7, 8, 9}));
    EXPECT_EQ(m_pCanvas->areas().value(7).points, QVector<int>({0, 0, 10, 0, 10, 10}));
}

TEST_F(EditorTest, SelectDragAndDeleteAreas)
{
    struct Case
    {
        const char* pchRatio;
        QPoint cPress;
        int nMove;
        int nShift;
    } aCases[] = {{"1", {40, 40}, 3, 3}, {"0.5", {20, 20}, 3, 6}, {"0.3", {12, 12}, 1, 3}};
    for (const Case& c : aCases)
    {
        reopen();
        // Two overlapping squares: the press inside both takes the higher id.
        m_pCanvas->setAllGraphicInfoFromStr("1;10,10,100,10,100,100,10,100;1|4;30,30,120,30,120,120,30,120;0");
        zoom(c.pchRatio);
        press("btnSelectArea");
        drag(m_pCanvas, c.cPress, c.cPress + QPoint(c.nMove, c.nMove));
        EXPECT_EQ(m_pCanvas->selectedArea(), 4) << c.pchRatio;
        const int s = c.nShift;
        EXPECT_EQ(m_pCanvas->areas().value(4).points,
                  QVector<int>({30 + s, 30 + s, 120 + s, 30 + s, 120 + s, 120 + s, 30 + s, 120 + s}))
            << c.pchRatio;
        EXPECT_EQ(m_pCanvas->areas().value(1).points, QVector<int>({10, 10, 100, 10, 100, 100, 10, 100}));
        press("btnDeleteArea");
        EXPECT_EQ(m_pCanvas->areas().keys(), QList<int>({1}));
        EXPECT_EQ(m_pCanvas->selectedArea(), -1);
        // Nothing selected: nothing deleted.
        click(290, 190);
        press("btnDeleteArea");
        EXPECT_EQ(m_pCanvas->areas().size(), 1);
    }
}

TEST_F(EditorTest, MainKeyPointIsPickedNearThePress)
{
    QSignalSpy cSpy(m_pDlg.get(), &DlgCreateTemplate::SetNewMainCharactorPos);
    // Areas from (12, 22): the template picture starts 2 pixels before them.
    m_pCanvas->setAllGraphicInfoFromStr("1;12,22,200,22,200,150;1");
    int anPoints[6] = {10, 10, 50, 10, 50, 60};
    m_pDlg->SetCharactors(anPoints, 3);
    EXPECT_EQ(m_pCanvas->charactors(), QVector<int>({20, 30, 60, 30, 60, 80}));
    m_pDlg->SetMainPos(0);
    press("btnSetMainCharactorPos");
    struct Case
    {
        const char* pchRatio;
        QPoint cPress;
        int nExpected; // -1: nothing picked
    } aCases[] = {{"1", {69, 89}, 2},     // 9 pixels off on both axes
                  {"1", {70, 80}, -1},    // 10 pixels off
                  {"1", {60, 80}, -1},    // the current main point
                  {"0.5", {40, 25}, -1},  // (80, 50): 20 pixels off
                  {"0.5", {39, 24}, 1},   // (78, 48): 18 pixels off
                  {"0.5", {10, 15}, 0}};
    int nEmitted = 0;
    for (const Case& c : aCases)
    {
        zoom(c.pchRatio);
        click(c.cPress.x(), c.cPress.y());
        if (c.nExpected >= 0)
        {
            ++nEmitted;
            ASSERT_EQ(cSpy.count(), nEmitted) << c.pchRatio << " " << c.cPress.x();
            EXPECT_EQ(cSpy.last().at(0).toInt(), c.nExpected);
            EXPECT_EQ(m_pCanvas->mainPos(), c.nExpected);
        }
        else
            EXPECT_EQ(cSpy.count(), nEmitted) << c.pchRatio << " " << c.cPress.x();
    }
}

TEST_F(EditorTest, KeyPointsWithoutAreasLieOffThePicture)
{
    int anPoints[2] = {5, 6};
    m_pDlg->SetCharactors(anPoints, 1);
    EXPECT_EQ(m_pCanvas->charactors(), QVector<int>({1000005, 1000006}));
    m_pDlg->SetCharactors(nullptr, 0);
    EXPECT_TRUE(m_pCanvas->charactors().isEmpty());
    // Main-point mode without key points: a press changes nothing.
    press("btnSetMainCharactorPos");
    QSignalSpy cSpy(m_pCanvas, &CreateTmplCanvas::ChangeMainPos);
    click(5, 5);
    EXPECT_EQ(cSpy.count(), 0);
}

TEST_F(EditorTest, ZoomBoxSetsTheRatioAndTheCanvasSize)
{
    zoom("0.5");
    EXPECT_FLOAT_EQ(m_pCanvas->imgRatio(), 0.5f);
    QImage cOut(400, 300, QImage::Format_RGB32);
    m_pCanvas->render(&cOut);
    EXPECT_EQ(m_pCanvas->size(), QSize(150, 100));
    m_pCanvas->setImgRatio(0.005f);
    EXPECT_FLOAT_EQ(m_pCanvas->imgRatio(), 0.5f);
}

TEST_F(EditorTest, SaveFlow)
{
    QSignalSpy cSpy(m_pDlg.get(), &DlgCreateTemplate::SaveTemplate);
    // Cancelled: nothing happens.
    press("btnSaveTmpl");
    EXPECT_EQ(m_cPrompts.take(), QStringList({"保存模板文件/.|TMPL File(*.tmpl)"}));
    EXPECT_EQ(cSpy.count(), 0);
    EXPECT_TRUE(m_pDlg->templatePath().isEmpty());

    // No area: the canvas's message, then the dialog's; no signal.
    m_cPrompts.answerPath(path("bad"));
    press("btnSaveTmpl");
    EXPECT_EQ(m_cPrompts.take(),
              QStringList({"保存模板文件/.|TMPL File(*.tmpl)", "错误/保存图片失败.", "消息/保存失败."}));
    EXPECT_EQ(cSpy.count(), 0);
    EXPECT_TRUE(m_pDlg->templatePath().isEmpty());
    EXPECT_FALSE(m_pDlg->isSaved());

    // The suffix is added when missing and kept in any letter case; the
    // signal comes once, after the success box.
    press("btnAddArea");
    polygon({{20, 20}, {120, 20}, {70, 90}});
    struct Case
    {
        QString strChosen, strSaved;
    } aCases[] = {{path("part"), path("part.tmpl")}, {path("up.TMPL"), path("up.TMPL")}};
    for (const Case& c : aCases)
    {
        const int nBefore = cSpy.count();
        int nAtBox = -1;
        m_cPrompts.m_fnOnAsk = [&](const DlgPrompt::Request& r) {
            if (r.strText == QString("保存成功."))
                nAtBox = cSpy.count();
        };
        m_cPrompts.answerPath(c.strChosen);
        press("btnSaveTmpl");
        EXPECT_EQ(nAtBox, nBefore);
        ASSERT_EQ(cSpy.count(), nBefore + 1);
        EXPECT_EQ(cSpy.last().at(0).toString(), c.strSaved);
        EXPECT_TRUE(QFileInfo(c.strSaved).isFile());
        EXPECT_EQ(m_pDlg->templatePath(), c.strSaved);
        EXPECT_TRUE(m_pDlg->isSaved());
        EXPECT_EQ(m_cPrompts.take().last(), QString("消息/保存成功."));
    }
    m_cPrompts.m_fnOnAsk = nullptr;
}

TEST_F(EditorTest, ReadingAMissingFileSaysSo)
{
    EXPECT_FALSE(m_pDlg->setTmpl(path("none.tmpl")));
    EXPECT_EQ(m_cPrompts.take(), QStringList({"Error/Could not open file", "消息/读取模板文件失败."}));
    // An empty path fails without the canvas's box.
    EXPECT_FALSE(m_pDlg->setTmpl(QString()));
    EXPECT_EQ(m_cPrompts.take(), QStringList({"消息/读取模板文件失败."}));
}

TEST_F(EditorTest, PaintsAreasKeyPointsAndThePolygonInProgress)
{
    m_pCanvas->setAllGraphicInfoFromStr("1;20,20,100,20,100,80,20,80;1|2;40,40,60,40,60,60,40,60;0");
    int anPoints[4] = {70, 40, 30, 60}; // (88, 58) and (48, 78) on the picture
    m_pCanvas->SetCharactors(anPoints, 2);
    EXPECT_EQ(m_pCanvas->charactors(), QVector<int>({88, 58, 48, 78}));
    m_pCanvas->SetMainPos(1);
    press("btnAddArea");
    click(150, 150);
    click(250, 150);
    QMouseEvent cMove(QEvent::MouseMove, QPoint(250, 190), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(m_pCanvas, &cMove);
    QImage cOut(300, 200, QImage::Format_RGB32);
    cOut.fill(Qt::black);
    m_pCanvas->render(&cOut);
    // Lines are antialiased: a pixel on one shows its pen's colour most.
    auto most = [&](int x, int y, const char* pchWhich) {
        const QColor c(cOut.pixel(x, y));
        const int r = c.red(), g = c.green(), b = c.blue();
        const QString s(pchWhich);
        if (s == "green")
            return g > r + 60 && g > b + 60;
        if (s == "blue")
            return b > r + 60 && b > g + 60;
        if (s == "red")
            return r > g + 60 && r > b + 60;
        return r > b + 60 && g > b + 60; // yellow
    };
    EXPECT_EQ(QColor(cOut.pixel(5, 5)), QColor(120, 120, 120));
    EXPECT_TRUE(most(60, 20, "green"));  // judged area's edge
    EXPECT_TRUE(most(50, 40, "green"));  // non-judged area's edge
    // Judged fill: a faint teal over the gray; non-judged fill: light gray.
    const QColor cJudged(cOut.pixel(30, 30)), cCut(cOut.pixel(50, 50));
    EXPECT_GT(cJudged.green(), cJudged.red());
    EXPECT_EQ(cJudged.green(), cJudged.blue());
    EXPECT_GT(cCut.red(), 180);
    EXPECT_TRUE(most(88, 58, "blue"));    // key point
    EXPECT_EQ(QColor(cOut.pixel(48, 78)), QColor(Qt::red)); // main key point's square
    EXPECT_TRUE(most(200, 150, "blue"));  // segment between the clicks
    EXPECT_TRUE(most(250, 170, "yellow")); // rubber band to the mouse
    EXPECT_FALSE(most(150, 150, "red"));  // the mouse is far from the first click
}

// Areas of a hand-edited file far off the picture are drawn, selected and
// dragged without leaving the int range.
TEST_F(EditorTest, FarAreasStayInRange)
{
    m_pCanvas->setAllGraphicInfoFromStr("1;-2000000000,-10,2147483647,-10,0,2147483000;1|2;5,5,;1");
    int anPoints[2] = {2147483600, -2147483000};
    m_pCanvas->SetCharactors(anPoints, 1); // the mask box starts at 0, 0
    EXPECT_EQ(m_pCanvas->charactors(), QVector<int>({2147483600, -2147483000}));
    press("btnSelectArea");
    drag(m_pCanvas, QPoint(10, 10), QPoint(200, 190));
    EXPECT_EQ(m_pCanvas->selectedArea(), 1);
    EXPECT_EQ(m_pCanvas->areas().value(1).points[2], INT_MAX);
    zoom("0.1");
    QImage cOut(300, 200, QImage::Format_RGB32);
    m_pCanvas->render(&cOut);
    EXPECT_EQ(m_pCanvas->size(), QSize(30, 20));
    // Offset by the mask box (100 - 2): held at the int range.
    m_pCanvas->setAllGraphicInfoFromStr("1;100,100,200,100,150,200;1");
    m_pCanvas->SetCharactors(anPoints, 1);
    EXPECT_EQ(m_pCanvas->charactors(), QVector<int>({INT_MAX, -2147483000 + 98}));
}
