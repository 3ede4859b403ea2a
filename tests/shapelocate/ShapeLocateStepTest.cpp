// The step through its entry points on a real store, and its template cache
// (compiled in).

#include "ShapeLocateTestUtil.h"

#include "UserImplement.h"
#include "algorithmimpl.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QLibrary>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace shapetest;

namespace
{
// Every template load failure in these tests returns this one text: an item without the bar, a
// missing file, a 24-bit mask source and a mask with no set pixel.
const char* const kLoadError = "Load template file failed, bad format(only 8bit supported) or file is not exists.";

class ShapeStep : public StoreFixture
{
protected:
    // Each test starts with a fresh store and the bracket template saved into its own temporary
    // folder. If the plug-in failed to load, the test stops here with the loader's error text.
    void SetUp() override
    {
        StoreFixture::SetUp();
        ASSERT_TRUE(Plugin::instance().isLoaded()) << Plugin::instance().errorString().toStdString();
        ASSERT_TRUE(saveBracketTemplate(path("bracket.tmpl")));
    }
    QString run(const QString& strConfig)
    {
        // Runs the step through the loaded plug-in against the fixture's store; the returned text
        // is empty on success and holds the error otherwise.
        return Plugin::instance().execute(strConfig, m_pcRAZ);
    }
    // A fresh template id per test (the plug-in's table lives for the process).
    static int nextID()
    {
        // The first call returns 1001. Tests that want the cached record kept between runs take
        // one id and reuse it.
        static int s_nID = 1000;
        return ++s_nID;
    }
};
} // namespace

TEST_F(ShapeStep, IdentityTexts)
{
    EXPECT_EQ(Plugin::instance().id(), "Nivo_ShapeLocate");
    EXPECT_EQ(Plugin::instance().arithmClass(), "模式匹配");
    EXPECT_EQ(Plugin::instance().arithmName(), "模板查找");
}

TEST_F(ShapeStep, ErrorTexts)
{
    const QString strTmpl = path("bracket.tmpl");
    // A null store is refused with its own text, even though the rest of the config is valid.
    EXPECT_EQ(Plugin::instance().execute(config(1, 2, strTmpl, "50,500,50,0", 1, "0,90,0,0.7,0.8,50"), nullptr),
              "Invlid StepDataHub instance.");
    QString s = config(1, 2, strTmpl, "50,500,50,0", 1, "0,90,0,0.7,0.8,50");
    // An absent, negative or non-numeric output id all give the same text.
    EXPECT_EQ(run(QString(s).replace("<Output>2</Output>", "")), "Error output doubles info.");
    EXPECT_EQ(run(QString(s).replace("<Output>2</Output>", "<Output>-3</Output>")), "Error output doubles info.");
    EXPECT_EQ(run(QString(s).replace("<Output>2</Output>", "<Output>x</Output>")), "Error output doubles info.");
    // Template item without the bar, a missing file.
    EXPECT_EQ(run(QString(s).replace("bracket.tmpl|", "bracket.tmpl,")), kLoadError);
    EXPECT_EQ(run(config(1, 2, path("none.tmpl"), "50,500,50,0", 1, "0,90,0,0.7,0.8,50")), kLoadError);
}

// Source 1 is not in the store: a run that fails creates neither it (gray or
// colour) nor the result, and a result that exists keeps its name and numbers.
TEST_F(ShapeStep, AFailedRunCreatesNothing)
{
    // strGpu differs from s only in UseCUDA 1. The loop covers a bad output id, a missing
    // template, a GPU run and a GPU run with source type 0; after each one, the store's doubles,
    // Gray8 and DIB maps must still be empty.
    const QString s = config(1, 2, path("bracket.tmpl"), "50,500,50,0", nextID(), "0,90,0,0.7,0.8,50");
    const QString strGpu = config(1, 2, path("bracket.tmpl"), "50,500,50,0", nextID(), "0,90,0,0.7,0.8,50",
                                  QString(), 1);
    for (const QString& strFailing :
         {QString(s).replace("<Output>2</Output>", "<Output>-1</Output>"),
          QString(s).replace("bracket.tmpl|", "none.tmpl|"), strGpu,
          QString(strGpu).replace("<SrcPicType>1</SrcPicType>", "<SrcPicType>0</SrcPicType>")})
    {
        SCOPED_TRACE(strFailing.toStdString());
        // Only the failure is checked here, not which text comes back.
        EXPECT_NE(run(strFailing), "");
        EXPECT_TRUE(m_pcRAZ->requestParamDoublesMap()->isEmpty());
        EXPECT_TRUE(m_pcRAZ->requestParamGray8Map()->isEmpty());
        EXPECT_TRUE(m_pcRAZ->requestParamDIBMap()->isEmpty());
    }
    // Creates result 2 with a name and one value, so that the next failing load can be shown to
    // leave an existing result as it was.
    ParamDoubles* pcOut = m_pcRAZ->getParamDoubles(2);
    pcOut->setName("kept");
    pcOut->addDouble(3.0);
    EXPECT_EQ(run(QString(s).replace("bracket.tmpl|", "none.tmpl|")), kLoadError);
    EXPECT_EQ(pcOut->getName(), "kept");
    EXPECT_EQ(doubles(2), std::vector<double>({3.0}));
}

TEST_F(ShapeStep, MaskSourceOf24BitsIsALoadError)
{
    QImage c(path("bracket_maskSource.bmp"));
    // Overwrites bracket_maskSource.bmp beside the template with a 24-bit copy, which the load
    // refuses under its 8-bit rule.
    ASSERT_TRUE(c.convertToFormat(QImage::Format_RGB888).save(path("bracket_maskSource.bmp")));
    EXPECT_EQ(run(config(1, 2, path("bracket.tmpl"), "50,500,50,0", nextID(), "0,90,0,0.7,0.8,50")), kLoadError);
}

TEST_F(ShapeStep, MaskWithoutASetPixelIsALoadError)
{
    QImage c(path("bracket_mask.bmp"));
    c.fill(0);
    ASSERT_TRUE(c.save(path("bracket_mask.bmp")));
    EXPECT_EQ(run(config(1, 2, path("bracket.tmpl"), "50,500,50,0", nextID(), "0,90,0,0.7,0.8,50")), kLoadError);
}

TEST_F(ShapeStep, WithoutSourceTypeNothingIsSearched)
{
    QImage cScene = scene(320, 240, [](QPainter& p) { drawBracket(p, 160, 120, 0); });
    putGray8(1, cScene);
    m_pcRAZ->getParamDoubles(2)->addDouble(5.0);
    QString s = config(1, 2, path("bracket.tmpl"), "50,500,50,0", nextID(), "0,90,0,0.7,0.8,50");
    // Without SrcPicType the run still succeeds, but result 2, which held 5.0, is replaced by the
    // single value 0.0 instead of a pose.
    s.replace("<SrcPicType>1</SrcPicType>", "");
    EXPECT_EQ(run(s), "");
    EXPECT_EQ(doubles(2), std::vector<double>({0.0}));
}

TEST_F(ShapeStep, NothingFoundGivesThePictureCentre)
{
    // A flat picture holds nothing to find. The result is score 0, the point (160, 120) and angle
    // 0.
    putGray8(1, grayPicture(321, 241, 128));
    EXPECT_EQ(run(config(1, 2, path("bracket.tmpl"), "50,500,50,0", nextID(), "0,90,0,0.7,0.8,50")), "");
    EXPECT_EQ(doubles(2), std::vector<double>({0.0, 160.0, 120.0, 0.0}));
}

TEST_F(ShapeStep, MissingSourceIdCreatesNoValue)
{
    QString s = config(1, 2, path("bracket.tmpl"), "50,500,50,0", nextID(), "0,90,0,0.7,0.8,50");
    // Without SrcPicID no Gray8 picture is created and the point is (-0.5, -0.5). Both this and
    // (160, 120) for 321 x 241 agree with ((width - 1) / 2, (height - 1) / 2); here the size is
    // zero.
    s.replace("<SrcPicID>1</SrcPicID>", "");
    const int nBefore = m_pcRAZ->requestParamGray8Map()->size();
    EXPECT_EQ(run(s), "");
    EXPECT_EQ(m_pcRAZ->requestParamGray8Map()->size(), nBefore);
    EXPECT_EQ(doubles(2), std::vector<double>({0.0, -0.5, -0.5, 0.0}));
}

TEST_F(ShapeStep, GpuWithoutEnvironmentIsAnErrorAndLeavesTheList)
{
    putGray8(1, scene(320, 240, [](QPainter& p) { drawBracket(p, 160, 120, 0); }));
    m_pcRAZ->getParamDoubles(2)->addDouble(7.0);
    // UseCUDA 1 with no GPU set up gives an error that starts with the quoted prefix, and the 7.0
    // already in result 2 stays.
    const QString r = run(config(1, 2, path("bracket.tmpl"), "50,500,50,0", nextID(), "0,90,0,0.7,0.8,50",
                                 QString(), 1));
    EXPECT_TRUE(r.startsWith("GPU not available: ")) << r.toStdString();
    EXPECT_EQ(doubles(2), std::vector<double>({7.0}));
}

// Pose table: the bracket at several poses, one target.
TEST_F(ShapeStep, TurnedPartFoundWithinOnePixelAndHalfADegree)
{
    // Poses on an axis come within 0.8 degrees: the pose search samples the
    // turned template at whole pixels, and a square-cut part looks the same
    // over that range.
    struct Case
    {
        // The expected centre and angle (in degrees) of the drawn bracket. roi is the ROIs text,
        // where null leaves the tag out as config() does, and tol is the allowed angle error.
        double x, y, a;
        QString roi;
        double tol;
    } cases[] = {{330, 250, 20, QString(), 0.5},
                 {200, 150, -35, QString(), 0.5},
                 {420, 300, 0, "300,180,250,250", 1.0},
                 {300, 200, 90, QString(), 1.0},
                 {300, 200, -1, QString(), 0.5},
                 {420, 300, 3, "300,180,250,250", 0.5},
                 // a width of 1 searches the whole picture
                 {330, 250, 20, "10,10,1,50", 0.5}};
    for (const Case& c : cases)
    {
        // Each case draws its own 640 x 480 scene and takes a fresh template id, so no record
        // carries over between cases.
        putGray8(1, scene(640, 480, [&](QPainter& p) { drawBracket(p, c.x, c.y, c.a); }));
        // The ROI 300,180,250,250 reads as x, y, width, height. It spans 300 to 550 and 180 to
        // 430, which holds the bracket at (420, 300).
        ASSERT_EQ(run(config(1, 2, path("bracket.tmpl"), "50,500,50,0", nextID(), "0,90,0,0.7,0.8,50", c.roi)), "");
        const std::vector<double> v = doubles(2);
        ASSERT_EQ(v.size(), 4u);
        SCOPED_TRACE(QString("%1,%2,%3 -> %4,%5,%6 (%7)").arg(c.x).arg(c.y).arg(c.a).arg(v[1]).arg(v[2]).arg(v[3]).arg(v[0]).toStdString());
        // v[0] is the score, v[1] and v[2] are the centre and v[3] is the angle; angles are
        // compared through angleDiff rather than by plain subtraction.
        EXPECT_GT(v[0], 0.8);
        EXPECT_NEAR(v[1], c.x, 1.0);
        EXPECT_NEAR(v[2], c.y, 1.0);
        EXPECT_NEAR(angleDiff(v[3], c.a), 0.0, c.tol);
    }
}

// The camera photo (test data): its middle part as the template, the photo
// turned by known angles about that part's centre.
TEST_F(ShapeStep, TurnedPhotoFoundWithinTwoPixelsAndOneDegree)
{
    const QImage cPhoto = QImage(QStringLiteral(SHAPELOCATE_TEST_DATA "/camera.png")).convertToFormat(QImage::Format_Grayscale8);
    ASSERT_FALSE(cPhoto.isNull());
    {
        QImage cGray = grayPicture(cPhoto.width(), cPhoto.height(), 0);
        // The copy goes row by row because QImage pads each scan line to four bytes; copying width
        // bytes per row takes only the pixels.
        for (int y = 0; y < cPhoto.height(); ++y)
            std::memcpy(cGray.scanLine(y), cPhoto.constScanLine(y), cPhoto.width());
        CreateTmplCanvas cCanvas;
        cCanvas.setBackImage(cGray);
        // Mask box (148, 98) 185 x 185: its centre is photo pixel (240, 190).
        cCanvas.addArea({150, 100, 330, 100, 330, 280, 150, 280}, 1);
        cCanvas.SetParam("50,500,50");
        ASSERT_TRUE(cCanvas.saveTmpl(path("photo.tmpl")));
    }
    const int nID = nextID();
    // Each pose gives where photo pixel (240, 190) lands and how many degrees the photo turns
    // about it.
    const double poses[][3] = {{320, 240, 25}, {300, 250, -60}, {340, 230, 8}};
    for (const auto& q : poses)
    {
        QImage cScene(640, 480, QImage::Format_RGB32);
        cScene.fill(qRgb(120, 120, 120));
        QPainter p(&cScene);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The 0.5 offsets make the turn happen about pixel centres. The centre of pixel (240,
        // 190), at (240.5, 190.5), is moved onto the centre of pixel (q[0], q[1]).
        p.translate(q[0] + 0.5, q[1] + 0.5);
        p.rotate(q[2]);
        p.translate(-240.5, -190.5);
        p.drawImage(0, 0, cPhoto);
        p.end();
        putGray8(1, toGray(cScene));
        // One template id serves all three poses, so the record prepared on the first run serves
        // the others. The fourth match value is 0.6 here, against 0.7 elsewhere.
        ASSERT_EQ(run(config(1, 2, path("photo.tmpl"), "50,500,50,0", nID, "0,90,0,0.6,0.8,50")), "");
        const std::vector<double> v = doubles(2);
        ASSERT_EQ(v.size(), 4u);
        SCOPED_TRACE(QString("%1,%2,%3 -> %4,%5,%6 (%7)").arg(q[0]).arg(q[1]).arg(q[2]).arg(v[1]).arg(v[2]).arg(v[3]).arg(v[0]).toStdString());
        EXPECT_GT(v[0], 0.7);
        EXPECT_NEAR(v[1], q[0], 2.0);
        EXPECT_NEAR(v[2], q[1], 2.0);
        EXPECT_NEAR(angleDiff(v[3], q[2]), 0.0, 1.0);
    }
}

TEST_F(ShapeStep, SeveralTargetsAndTheZeroedTail)
{
    // Three brackets plus an arrow as a decoy. With the first match value set to 1, the step
    // reports several targets, four values each.
    const double poses[3][3] = {{140, 130, 15}, {460, 140, -40}, {300, 360, 70}};
    putGray8(1, scene(640, 480, [&](QPainter& p) {
                 for (const auto& q : poses)
                     drawBracket(p, q[0], q[1], q[2]);
                 drawArrow(p, 520, 380, 30); // decoy
             }));
    ParamDoubles* pcOut = m_pcRAZ->getParamDoubles(2);
    // Twenty values of 9.0 are put in beforehand. The result keeps its length of 20, the three
    // targets fill values 0 to 11, and the rest must come back as 0.
    for (int i = 0; i < 20; ++i)
        pcOut->addDouble(9.0);
    ASSERT_EQ(run(config(1, 2, path("bracket.tmpl"), "50,500,50,0", nextID(), "1,90,0,0.7,0.8,50")), "");
    const std::vector<double> v = doubles(2);
    ASSERT_EQ(v.size(), 20u);
    int nFound = 0;
    // Targets may come back in any order, so each pose is looked for in each of the three
    // four-value slots.
    for (const auto& q : poses)
        for (int i = 0; i < 3; ++i)
            if (std::fabs(v[4 * i + 1] - q[0]) <= 1.0 && std::fabs(v[4 * i + 2] - q[1]) <= 1.0 &&
                std::fabs(angleDiff(v[4 * i + 3], q[2])) <= 0.5 && v[4 * i] > 0.8)
                ++nFound;
    EXPECT_EQ(nFound, 3);
    for (int i = 12; i < 20; ++i)
        EXPECT_EQ(v[i], 0.0) << i;
}

TEST_F(ShapeStep, ObjectsCloserThanMinDistanceGiveOneTargetWithTheHigherConfidence)
{
    // A clean bracket and one 180 px to its right with a corner covered.
    putGray8(1, scene(640, 480, [&](QPainter& p) {
                 drawBracket(p, 200, 240, 10);
                 drawBracket(p, 380, 240, -10);
                 p.fillRect(QRectF(385, 190, 60, 40), QColor(200, 200, 200));
             }));
    const int nID = nextID();
    // With the last match value at 10, the two brackets, which are 180 px apart, come back as two
    // targets.
    ASSERT_EQ(run(config(1, 2, path("bracket.tmpl"), "50,500,50,0", nID, "1,90,0,0.5,0.5,10")), "");
    std::vector<double> vBoth = doubles(2);
    ASSERT_GE(vBoth.size(), 8u);
    ASSERT_GT(vBoth[0], 0.0);
    ASSERT_GT(vBoth[4], 0.0);
    const double dBest = std::max(vBoth[0], vBoth[4]);
    m_pcRAZ->getParamDoubles(3);
    // With the same id and scene but the last value at 200, written to result 3, only one target
    // is left.
    ASSERT_EQ(run(config(1, 3, path("bracket.tmpl"), "50,500,50,0", nID, "1,90,0,0.5,0.5,200")), "");
    const std::vector<double> vOne = doubles(3);
    ASSERT_EQ(vOne.size(), 4u);
    // The clean bracket is the better one and stays.
    const double dFaint = std::fabs(vBoth[1] - 380) < 2 ? vBoth[0] : vBoth[4];
    EXPECT_LT(dFaint, dBest);
    EXPECT_GT(vOne[0], dFaint);
    // The kept target is the clean bracket at x 200.
    EXPECT_NEAR(vOne[1], 200, 1.0);
}

TEST_F(ShapeStep, FiveMatchParamsMeanDefaults)
{
    putGray8(1, scene(640, 480, [](QPainter& p) { drawBracket(p, 330, 250, 20); }));
    // Several-target text with five values: one target, defaults.
    ASSERT_EQ(run(config(1, 2, path("bracket.tmpl"), "50,500", nextID(), "1,90,0,0.7,0.8")), "");
    const std::vector<double> v = doubles(2);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_NEAR(v[1], 330, 1.0);
    EXPECT_NEAR(angleDiff(v[3], 20), 0.0, 0.5);
}

// ---- the template cache and the matcher's record (compiled in) ---------------

TEST_F(ShapeStep, FileReadOnceAgainAfterNewTimeAndAfterClear)
{
    clearTemplate();
    putGray8(1, scene(320, 240, [](QPainter& p) { drawBracket(p, 160, 120, 0); }));
    const QString s = config(1, 2, path("bracket.tmpl"), "50,500,50,0", nextID(), "0,30,0,0.7,0.8,50");
    // Reads are counted from here. A second identical run reads nothing, a newer template file or
    // a newer mask file each costs one read, and after clearTemplate the file is read again.
    const int n0 = templateReadCount();
    ASSERT_EQ(runHere(m_pcRAZ, s), "");
    ASSERT_EQ(runHere(m_pcRAZ, s), "");
    EXPECT_EQ(templateReadCount(), n0 + 1);
    touch(path("bracket.tmpl"), 10);
    ASSERT_EQ(runHere(m_pcRAZ, s), "");
    EXPECT_EQ(templateReadCount(), n0 + 2);
    touch(path("bracket_mask.bmp"), 20);
    ASSERT_EQ(runHere(m_pcRAZ, s), "");
    EXPECT_EQ(templateReadCount(), n0 + 3);
    ASSERT_EQ(runHere(m_pcRAZ, s), "");
    EXPECT_EQ(templateReadCount(), n0 + 3);
    clearTemplate();
    ASSERT_EQ(runHere(m_pcRAZ, s), "");
    EXPECT_EQ(templateReadCount(), n0 + 4);
}

TEST_F(ShapeStep, RecordPreparedAgainWhenItsInputsChange)
{
    clearTemplate();
    putGray8(1, scene(320, 240, [](QPainter& p) { drawBracket(p, 160, 120, 0); }));
    const int nID = nextID();
    ASSERT_EQ(runHere(m_pcRAZ, config(1, 2, path("bracket.tmpl"), "50,500,50,0", nID, "0,30,0,0.7,0.8,50")), "");
    // The record is looked up by template id; running the same config again gives back the same
    // pointer.
    const AlgorithmImpl::TmplInfoPtr p1 = AlgorithmImpl::record(nID);
    ASSERT_TRUE(p1 && p1->m_bLoaded);
    // Same inputs: the same record.
    ASSERT_EQ(runHere(m_pcRAZ, config(1, 2, path("bracket.tmpl"), "50,500,50,0", nID, "0,30,0,0.7,0.8,50")), "");
    EXPECT_EQ(AlgorithmImpl::record(nID), p1);
    // Only the main key point: set, not prepared again.
    ASSERT_EQ(runHere(m_pcRAZ, config(1, 2, path("bracket.tmpl"), "50,500,50,3", nID, "0,30,0,0.7,0.8,50")), "");
    EXPECT_EQ(AlgorithmImpl::record(nID), p1);
    EXPECT_EQ(AlgorithmImpl::getMainCharactorPos(nID), 3);
    // Another contrast: prepared again with it.
    ASSERT_EQ(runHere(m_pcRAZ, config(1, 2, path("bracket.tmpl"), "40,500,50,3", nID, "0,30,0,0.7,0.8,50")), "");
    EXPECT_NE(AlgorithmImpl::record(nID), p1);
    // The first template value is the contrast the record stores: 50 before, 40 now.
    EXPECT_EQ(AlgorithmImpl::record(nID)->m_nContrast, 40);
    // A new template file: prepared again.
    const AlgorithmImpl::TmplInfoPtr p2 = AlgorithmImpl::record(nID);
    // A modification time 30 s ahead marks the file as new while the other inputs stay the same.
    touch(path("bracket.tmpl"), 30);
    ASSERT_EQ(runHere(m_pcRAZ, config(1, 2, path("bracket.tmpl"), "40,500,50,3", nID, "0,30,0,0.7,0.8,50")), "");
    EXPECT_NE(AlgorithmImpl::record(nID), p2);
}

// The plug-in's configuration window is this step's dialog: opened on the
// config string, OK hands the config string back.
TEST_F(ShapeStep, ConfigWindowIsTheStepsDialog)
{
    // Loads the plug-in library directly to reach its exported showConfigWindow. It takes the
    // config text, the store and a flag, and returns the edited text.
    QLibrary cLib(QStringLiteral(SHAPELOCATE_TEST_PLUGIN));
    typedef const char* (*FnShow)(char*, StepDataHub*, bool);
    const FnShow pfnShow = reinterpret_cast<FnShow>(cLib.resolve("showConfigWindow"));
    ASSERT_NE(pfnShow, nullptr);
    putGray8(3, scene(320, 240, [](QPainter& p) { drawBracket(p, 160, 120, 0); }));
    const QString s = config(3, 7, path("bracket.tmpl"), "50,500,50,0", nextID(), "0,90,0,0.7,0.8,50",
                             "0,0,320,240");
    QString strTitle;
    bool bMatchButton = false;
    QTimer cTimer;
    // The call blocks inside the modal dialog, so a 10 ms timer polls for the window named
    // DlgConfig. The timer records the window's title and whether btnMatch exists, stops itself
    // and presses OK.
    QObject::connect(&cTimer, &QTimer::timeout, [&] {
        QWidget* pcModal = QApplication::activeModalWidget();
        if (pcModal == nullptr || pcModal->objectName() != "DlgConfig")
            return;
        cTimer.stop();
        strTitle = pcModal->windowTitle();
        bMatchButton = pcModal->findChild<QPushButton*>("btnMatch") != nullptr;
        QTest::mouseClick(pcModal->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    cTimer.start(10);
    // ba must outlive the call, since the function is given a pointer into its bytes.
    QByteArray ba = s.toUtf8();
    const QString strResult = QString::fromUtf8(pfnShow(ba.data(), m_pcRAZ, true));
    EXPECT_EQ(strTitle, QString("模式匹配-基于最佳包含"));
    EXPECT_TRUE(bMatchButton);
    EXPECT_EQ(strResult, s);
}
