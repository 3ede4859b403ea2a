// The drawing step: its config string, the jobs it makes and queues, and its
// texts.

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include <QElapsedTimer>

#include "DrawingTestUtil.h"

namespace {

// Shorthand for UTF-8 literals; the identity texts and some configs hold Chinese characters.
QString u8(const char* pch)
{
    return QString::fromUtf8(pch);
}

// The view queues live in the GlobalFunction singleton, so views 0..5 are removed before and after
// each test; without that, jobs queued by one test would be counted by the next.
class DrawingStep : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int n = 0; n < 6; ++n)
            m_pcGF->removeView(n);
    }
    void TearDown() override
    {
        for (int n = 0; n < 6; ++n)
            m_pcGF->removeView(n);
    }

    // parseConfigString hands back a raw job or null; the unique_ptr deletes each parsed job, and
    // a null result means the config made no job.
    std::unique_ptr<Drawing::DrawingOpt> parse(const QString& strConfig)
    {
        return std::unique_ptr<Drawing::DrawingOpt>(Drawing::parseConfigString(strConfig, m_cStore.m_pcRAZ));
    }

    // One instance for the whole program, shared with the threads of ConcurrentRunsIntoOneView.
    GlobalFunction* m_pcGF = GlobalFunction::getInstance();
    Store m_cStore;
};

TEST_F(DrawingStep, IdentityTexts)
{
    EXPECT_STREQ("Nivo_Drawing", Drawing::getID());
    EXPECT_EQ(u8("绘制对象"), Drawing::getName());
    EXPECT_EQ(u8("系统"), Drawing::getClass());
    // Without a widget application no dialog shows: the empty text, as a cancel.
    char achConfig[] = "<DataType>3</DataType>";
    EXPECT_STREQ("", Drawing::showConfigWindow(achConfig, m_cStore.m_pcRAZ, true));
}

struct NoJobCase
{
    const char* m_pchName;
    const char* m_pchConfig;
};

// Lets gtest print a failing case by its name instead of by its bytes.
void PrintTo(const NoJobCase& c, std::ostream* pcOut)
{
    *pcOut << c.m_pchName;
}

class DrawingStepNoJob : public DrawingStep, public ::testing::WithParamInterface<NoJobCase>
{
};

// Each config lacks a kind in 0..7 or a numeric id, or has its tags out of order: parsing yields
// null, yet the run still returns the empty text, and views 0 and 2 stay registered with empty
// queues (0, not -1).
TEST_P(DrawingStepNoJob, MakesNoJobAndStillSucceeds)
{
    m_pcGF->addView(0, 10, 10);
    m_pcGF->addView(2, 10, 10);
    const QString strConfig = QString::fromUtf8(GetParam().m_pchConfig);
    EXPECT_EQ(nullptr, parse(strConfig));
    EXPECT_EQ(QString(), runStep(strConfig, m_cStore.m_pcRAZ));
    EXPECT_EQ(0, queued(0));
    EXPECT_EQ(0, queued(2));
}

// The generator names each case by m_pchName, so names must be unique and usable as test names.
INSTANTIATE_TEST_SUITE_P(
    Configs, DrawingStepNoJob,
    ::testing::Values(NoJobCase{"Empty", ""}, NoJobCase{"OnlyView", "<View>2</View>"},
                      NoJobCase{"KindNine", "<View>2</View><DataType>9</DataType><DataID>5</DataID>"},
                      NoJobCase{"KindNegative", "<DataType>-1</DataType><DataID>5</DataID>"},
                      NoJobCase{"KindEmpty", "<DataType></DataType><DataID>5</DataID>"},
                      NoJobCase{"KindText", "<DataType>three</DataType><DataID>5</DataID>"},
                      NoJobCase{"IdText", "<View>2</View><DataType>3</DataType><DataID>x5</DataID>"},
                      NoJobCase{"IdMissing", "<View>2</View><DataType>3</DataType>"},
                      NoJobCase{"EndTagFirst", "</DataType>3<DataType><DataID>5</DataID>"}),
    [](const ::testing::TestParamInfo<NoJobCase>& cInfo) { return std::string(cInfo.param.m_pchName); });

TEST_F(DrawingStep, NullStoreOrConfigMakesNoJob)
{
    m_pcGF->addView(0, 10, 10);
    // A null store blocks parsing even for a complete config; execute with either pointer null
    // returns the empty text and queues nothing.
    EXPECT_EQ(nullptr, Drawing::parseConfigString(u8("<DataType>3</DataType><DataID>5</DataID>"), nullptr));
    char achConfig[] = "<DataType>0</DataType><DataID>5</DataID>";
    EXPECT_STREQ("", Drawing::execute(achConfig, nullptr));
    EXPECT_STREQ("", Drawing::execute(nullptr, m_cStore.m_pcRAZ));
    EXPECT_EQ(0, queued(0));
}

TEST_F(DrawingStep, PointsJobWithoutSettingsKeepsDefaults)
{
    // Parsing alone leaves m_pcRAZ null and size and colour at 0; jobs taken from a queue after
    // runStep carry the store, as JobsGoToTheirViewAndOthersAreDropped shows.
    auto pcDO = parse(u8("<View>2</View><DataType>3</DataType><DataID>5</DataID>"));
    ASSERT_NE(nullptr, pcDO);
    auto* pcJob = dynamic_cast<Drawing::PointsDrawingOpt*>(pcDO.get());
    ASSERT_NE(nullptr, pcJob);
    EXPECT_EQ(2, pcJob->getViewID());
    EXPECT_EQ(3, pcJob->getDataType());
    EXPECT_EQ(5, pcJob->getDataID());
    EXPECT_EQ(0, pcJob->getSize());
    EXPECT_EQ(0, pcJob->getColor());
    EXPECT_EQ(nullptr, pcJob->m_pcRAZ);
}

TEST_F(DrawingStep, ViewIsReadAsWritten)
{
    struct Case
    {
        const char* m_pchView;
        int m_nView;
    };
    // A missing, empty or non-numeric View reads 0; tag names match in any case, so
    // "<view>1</VIEW>" gives 1; 7 and -1 are kept as written even though no queue exists for them.
    const Case acCases[] = {{"", 0}, {"<View></View>", 0}, {"<View>abc</View>", 0}, {"<View>3</View>", 3},
                            {"<view>1</VIEW>", 1}, {"<View>7</View>", 7}, {"<View>-1</View>", -1}};
    for (const Case& c : acCases)
    {
        auto pcDO = parse(QString::fromUtf8(c.m_pchView) + u8("<DataType>4</DataType><DataID>1</DataID>"));
        ASSERT_NE(nullptr, pcDO) << c.m_pchView;
        EXPECT_EQ(c.m_nView, pcDO->getViewID()) << c.m_pchView;
    }
}

TEST_F(DrawingStep, JobsGoToTheirViewAndOthersAreDropped)
{
    for (int n = 0; n < 4; ++n)
        m_pcGF->addView(n, 64, 48);
    const QString strTail = u8("<DataType>3</DataType><DataID>1</DataID>");
    // With no View tag the job goes to view 0.
    runStep(strTail, m_cStore.m_pcRAZ);
    runStep(u8("<View>3</View>") + strTail, m_cStore.m_pcRAZ);
    // Views without a queue: 4, 5 unregistered, and numbers outside 0..5.
    for (const char* pchView : {"<View>5</View>", "<View>4</View>", "<View>7</View>", "<View>-1</View>"})
        EXPECT_EQ(QString(), runStep(QString::fromUtf8(pchView) + strTail, m_cStore.m_pcRAZ));

    // queued gives -1 for views without a queue: 4 and 5 were never added, and 7 and -1 have none.
    EXPECT_EQ(1, queued(0));
    EXPECT_EQ(0, queued(1));
    EXPECT_EQ(0, queued(2));
    EXPECT_EQ(1, queued(3));
    EXPECT_EQ(-1, queued(4));
    EXPECT_EQ(-1, queued(5));
    for (int n : {0, 3})
    {
        QList<Drawing::DrawingOpt*> lst = takeAll(n);
        ASSERT_EQ(1, lst.size());
        EXPECT_EQ(n, lst.at(0)->getViewID());
        EXPECT_EQ(m_cStore.m_pcRAZ, lst.at(0)->m_pcRAZ);
        qDeleteAll(lst);
    }
}

// A queue holds ten jobs and drops the oldest: ids 1..11 go in, 1 is pushed out, 2..11 remain in
// order.
TEST_F(DrawingStep, ElevenRunsLeaveTheTenNewest)
{
    m_pcGF->addView(1, 64, 48);
    for (int i = 1; i <= 11; ++i)
        runStep(QStringLiteral("<View>1</View><DataType>4</DataType><DataID>%1</DataID>").arg(i),
                m_cStore.m_pcRAZ);
    QList<Drawing::DrawingOpt*> lst = takeAll(1);
    QList<int> lstIDs;
    for (Drawing::DrawingOpt* pcDO : lst)
        lstIDs.append(pcDO->getDataID());
    qDeleteAll(lst);
    EXPECT_EQ(QList<int>({2, 3, 4, 5, 6, 7, 8, 9, 10, 11}), lstIDs);
}

TEST_F(DrawingStep, ImageSettingsAreRead)
{
    // Scale and Pos become the scale and align types; in the second config Scale "x" reads 0 and
    // the missing Pos stays 0.
    auto pcDO = parse(u8("<DataType>0</DataType><DataID>1</DataID><Config><Scale>3</Scale><Pos>1</Pos></Config>"));
    auto* pcDIB = dynamic_cast<Drawing::DIBDrawingOpt*>(pcDO.get());
    ASSERT_NE(nullptr, pcDIB);
    EXPECT_EQ(3, pcDIB->getScaleType());
    EXPECT_EQ(1, pcDIB->getAlignType());

    pcDO = parse(u8("<DataType>0</DataType><DataID>1</DataID><Config><Scale>x</Scale></Config>"));
    pcDIB = dynamic_cast<Drawing::DIBDrawingOpt*>(pcDO.get());
    ASSERT_NE(nullptr, pcDIB);
    EXPECT_EQ(0, pcDIB->getScaleType());
    EXPECT_EQ(0, pcDIB->getAlignType());
}

struct GrayCase
{
    const char* m_pchName;
    const char* m_pchBody;
    int m_nScale, m_nAlign, m_nMode, m_nLapped, m_nMaskVal, m_nMaskCr;
};

void PrintTo(const GrayCase& c, std::ostream* pcOut)
{
    *pcOut << c.m_pchName;
}

class DrawingStepGray : public DrawingStep, public ::testing::WithParamInterface<GrayCase>
{
};

// Gray8 and Gray16 jobs read the same items.
TEST_P(DrawingStepGray, ReadsDrawModeItems)
{
    const GrayCase& c = GetParam();
    // Kinds 1 and 2 must yield the Gray8 and Gray16 job types; any other type fails the case.
    for (int nKind : {1, 2})
    {
        auto pcDO = parse(QStringLiteral("<DataType>%1</DataType><DataID>4</DataID><Config>").arg(nKind) +
                          QString::fromUtf8(c.m_pchBody) + u8("</Config>"));
        ASSERT_NE(nullptr, pcDO);
        EXPECT_EQ(nKind, pcDO->getDataType());
        // Zeroed so a failed cast compares against zeros; FAIL() also returns from the test.
        int anGot[6] = {};
        if (auto* pcJob = dynamic_cast<Drawing::Gray8DrawingOpt*>(pcDO.get()))
        {
            const int an[6] = {pcJob->getScaleType(), pcJob->getAlignType(), pcJob->getDrawMode(),
                               pcJob->getLapped(), pcJob->getMaskVal(), pcJob->getMaskColor()};
            std::copy(an, an + 6, anGot);
        }
        else if (auto* pcJob16 = dynamic_cast<Drawing::Gray16DrawingOpt*>(pcDO.get()))
        {
            const int an[6] = {pcJob16->getScaleType(), pcJob16->getAlignType(), pcJob16->getDrawMode(),
                               pcJob16->getLapped(), pcJob16->getMaskVal(), pcJob16->getMaskColor()};
            std::copy(an, an + 6, anGot);
        }
        else
        {
            FAIL() << "kind " << nKind;
        }
        const int anWant[6] = {c.m_nScale, c.m_nAlign, c.m_nMode, c.m_nLapped, c.m_nMaskVal, c.m_nMaskCr};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(anWant[i], anGot[i]) << "kind " << nKind << " field " << i;
    }
}

// Mask "v,c" splits into mask value and mask colour, with a missing half read as 0 and "red" read
// as 0; item order does not matter, and values such as Lapped 7 and Pos 4 are kept unclamped.
INSTANTIATE_TEST_SUITE_P(
    Bodies, DrawingStepGray,
    ::testing::Values(
        GrayCase{"Normal", "<Scale>1</Scale><Pos>1</Pos><DrawMode><Val>0</Val></DrawMode>", 1, 1, 0, 0, 0, 0},
        GrayCase{"Overlay", "<Scale>2</Scale><Pos>0</Pos><DrawMode><Lapped>1</Lapped><Val>1</Val></DrawMode>", 2, 0,
                 1, 1, 0, 0},
        GrayCase{"Mask", "<DrawMode><Mask>1,2</Mask><Val>2</Val></DrawMode>", 0, 0, 2, 0, 1, 2},
        GrayCase{"MaskValueOnly", "<DrawMode><Mask>1</Mask><Val>2</Val></DrawMode>", 0, 0, 2, 0, 1, 0},
        GrayCase{"MaskColourOnly", "<DrawMode><Mask>,2</Mask><Val>2</Val></DrawMode>", 0, 0, 2, 0, 0, 2},
        GrayCase{"MaskBadColour", "<DrawMode><Mask>0,red</Mask></DrawMode>", 0, 0, 0, 0, 0, 0},
        // The mode items count only inside the draw mode item.
        GrayCase{"ModeItemsOutside", "<Val>2</Val><Lapped>1</Lapped><Mask>1,1</Mask><DrawMode></DrawMode>", 0, 0, 0,
                 0, 0, 0},
        GrayCase{"Mixed", "<DrawMode><Val>1</Val><Lapped>7</Lapped></DrawMode><Pos>4</Pos><Scale>3</Scale>", 3, 4,
                 1, 7, 0, 0}),
    [](const ::testing::TestParamInfo<GrayCase>& cInfo) { return std::string(cInfo.param.m_pchName); });

TEST_F(DrawingStep, VectorSettingsAreRead)
{
    auto pcDO = parse(u8("<DataType>3</DataType><DataID>1</DataID>"
                         "<Config><Size>4</Size><Color>-65536</Color></Config>"));
    auto* pcPoints = dynamic_cast<Drawing::PointsDrawingOpt*>(pcDO.get());
    ASSERT_NE(nullptr, pcPoints);
    EXPECT_EQ(4, pcPoints->getSize());
    // Color is read as a signed 32-bit value, so -65536 holds the bits 0xFFFF0000.
    EXPECT_EQ(static_cast<int>(0xFFFF0000u), pcPoints->getColor());

    pcDO = parse(u8("<DataType>4</DataType><DataID>1</DataID><Config><DspLen>2</DspLen></Config>"));
    auto* pcLines = dynamic_cast<Drawing::LinesDrawingOpt*>(pcDO.get());
    ASSERT_NE(nullptr, pcLines);
    // Without Size a lines job reads 1, where a points job reads 0; DspLen 2 reads false and only
    // 1 reads true.
    EXPECT_EQ(1, pcLines->getSize());
    EXPECT_FALSE(pcLines->getDisplayLength());
    pcDO = parse(u8("<DataType>4</DataType><DataID>1</DataID>"
                    "<Config><Size>3</Size><DspLen>1</DspLen><Color>-1</Color></Config>"));
    pcLines = dynamic_cast<Drawing::LinesDrawingOpt*>(pcDO.get());
    ASSERT_NE(nullptr, pcLines);
    EXPECT_EQ(3, pcLines->getSize());
    EXPECT_TRUE(pcLines->getDisplayLength());
    EXPECT_EQ(-1, pcLines->getColor());

    pcDO = parse(u8("<DataType>5</DataType><DataID>1</DataID><Config><BorderSize>2</BorderSize>"
                    "<BorderColor>-16777216</BorderColor><DspArea>1</DspArea></Config>"));
    auto* pcPolys = dynamic_cast<Drawing::PolysDrawingOpt*>(pcDO.get());
    ASSERT_NE(nullptr, pcPolys);
    EXPECT_EQ(2, pcPolys->getBorderSize());
    // -16777216 holds the bits 0xFF000000.
    EXPECT_EQ(-16777216, pcPolys->getBorderColor());
    EXPECT_TRUE(pcPolys->getDisplayArea());

    pcDO = parse(u8("<DataType>6</DataType><DataID>1</DataID><Config><DspArea>0</DspArea><Color>255</Color>"
                    "</Config>"));
    auto* pcAreas = dynamic_cast<Drawing::AreasDrawingOpt*>(pcDO.get());
    ASSERT_NE(nullptr, pcAreas);
    EXPECT_FALSE(pcAreas->getDisplayArea());
    EXPECT_EQ(255, pcAreas->getColor());
}

TEST_F(DrawingStep, TextSettingsAreRead)
{
    struct Case
    {
        const char* m_pchBody;
        int m_nX, m_nY, m_nFont;
    };
    // Font size 12 only with no Config at all; a Config without a readable FontSize gives 0; Pos
    // needs at least two parts, "7" leaves 0,0, "a,9" gives 0,9 and "3,4,5" takes the first two.
    const Case acCases[] = {
        {"", 0, 0, 12},
        {"<Color>-1</Color><Pos>10,20</Pos><FontSize>16</FontSize>", 10, 20, 16},
        {"<Pos>7</Pos><FontSize>16</FontSize>", 0, 0, 16},
        {"<Pos>a,9</Pos>", 0, 9, 0},
        {"<Pos>3,4,5</Pos><FontSize>big</FontSize>", 3, 4, 0},
    };
    for (const Case& c : acCases)
    {
        QString strConfig = u8("<DataType>7</DataType><DataID>1</DataID>");
        if (*c.m_pchBody != '\0')
            strConfig += u8("<Config>") + QString::fromUtf8(c.m_pchBody) + u8("</Config>");
        auto pcDO = parse(strConfig);
        auto* pcJob = dynamic_cast<Drawing::StringsDrawingOpt*>(pcDO.get());
        ASSERT_NE(nullptr, pcJob) << c.m_pchBody;
        // Seeded with -5 so the checks prove getPos wrote both outputs.
        int nX = -5;
        int nY = -5;
        pcJob->getPos(nX, nY);
        EXPECT_EQ(c.m_nX, nX) << c.m_pchBody;
        EXPECT_EQ(c.m_nY, nY) << c.m_pchBody;
        EXPECT_EQ(c.m_nFont, pcJob->getFontSize()) << c.m_pchBody;
    }
}

// A negative id only looks the value up: no value is created, nothing is
// queued, and no run waits for a new automatic id.
TEST_F(DrawingStep, NegativeIdNeverGrowsTheStore)
{
    m_pcGF->addView(0, 16, 16);
    StepDataHub* pcRAZ = m_cStore.m_pcRAZ;
    // The sizes of all eight value maps of the store, to show that no run adds an entry.
    auto sizes = [pcRAZ] {
        return QList<int>({pcRAZ->requestParamDIBMap()->size(), pcRAZ->requestParamGray8Map()->size(),
                           pcRAZ->requestParamGray16Map()->size(), pcRAZ->requestParamPointsMap()->size(),
                           pcRAZ->requestParamLinesMap()->size(), pcRAZ->requestParamPolysMap()->size(),
                           pcRAZ->requestParamAreasMap()->size(), pcRAZ->requestParamStringsMap()->size()});
    };
    // The store holds a points value before the runs, so the sizes are not all zero.
    pcRAZ->getParamPoints(3)->addPoint({1, 1});
    const QList<int> lstBefore = sizes();
    QElapsedTimer cClock;
    cClock.start();
    // Kinds 0..7 with id -1: each run returns the empty text, and together they must finish within
    // 5 s, so none waits for an automatic id.
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(QString(), runStep(QStringLiteral("<DataType>%1</DataType><DataID>-1</DataID>").arg(i % 8), pcRAZ));
    EXPECT_EQ(lstBefore, sizes());
    EXPECT_EQ(0, queued(0));
    EXPECT_LT(cClock.elapsed(), 5000);
}

// An id the store lacks is created as an empty value, as any fetch does; the
// job still takes its place in the queue and draws nothing.
TEST_F(DrawingStep, MissingIdMakesAnEmptyValueAndAnEmptyJob)
{
    m_pcGF->addView(0, 8, 8);
    // Ids 42 and 43 are absent, so the runs create them, as the map checks below confirm.
    runStep(u8("<DataType>0</DataType><DataID>42</DataID>"), m_cStore.m_pcRAZ);
    runStep(u8("<DataType>3</DataType><DataID>43</DataID><Config><Size>2</Size><Color>-1</Color></Config>"),
            m_cStore.m_pcRAZ);
    EXPECT_TRUE(m_cStore->requestParamDIBMap()->contains(42));
    EXPECT_TRUE(m_cStore->requestParamPointsMap()->contains(43));
    QList<Drawing::DrawingOpt*> lst = takeAll(0);
    ASSERT_EQ(2, lst.size());
    // The canvas is filled with one colour; drawing both jobs must leave every pixel as it was.
    QImage cCanvas = canvas(8, 8, qRgb(10, 20, 30));
    for (Drawing::DrawingOpt* pcDO : lst)
        pcDO->draw(&cCanvas, pcDO->m_pcRAZ);
    qDeleteAll(lst);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(qRgb(10, 20, 30), px(cCanvas, x, y));
}

TEST_F(DrawingStep, TextBufferGrowsByHalfAndIsPerThread)
{
    QString strEmpty;
    // The empty text gives "" and leaves the buffer at its starting 1024 bytes.
    EXPECT_STREQ("", Drawing::transConfigStr(strEmpty));
    EXPECT_EQ(1024, Drawing::getTextBuffLen());

    // Two characters of three UTF-8 bytes each plus the tags fit easily in 1024.
    QString strShort = u8("<X>绘制</X>");
    char* pchShort = Drawing::transConfigStr(strShort);
    EXPECT_EQ(strShort, QString::fromUtf8(pchShort));
    EXPECT_EQ(1024, Drawing::getTextBuffLen());

    // 1024 bytes need room for the NUL: 1024 -> 1536.
    QString strLong(1024, QLatin1Char('a'));
    EXPECT_EQ(strLong, QString::fromUtf8(Drawing::transConfigStr(strLong)));
    EXPECT_EQ(1536, Drawing::getTextBuffLen());
    // 2400 bytes and the NUL exceed 1536 and also 1536 x 1.5 = 2304, so the buffer grows by half
    // twice: 1536 -> 2304 -> 3456.
    QString strLonger(2400, QLatin1Char('b'));
    EXPECT_EQ(strLonger, QString::fromUtf8(Drawing::transConfigStr(strLonger)));
    EXPECT_EQ(3456, Drawing::getTextBuffLen());

    // Another thread's text does not overwrite this thread's.
    QString strMine = u8("mine");
    // pchMine points into this thread's buffer; the other thread starts from its own 1024-byte
    // buffer, so its longer text lands elsewhere.
    char* pchMine = Drawing::transConfigStr(strMine);
    std::thread cOther([] {
        QString strTheirs = QStringLiteral("theirs, and longer than mine");
        Drawing::transConfigStr(strTheirs);
        EXPECT_EQ(1024, Drawing::getTextBuffLen());
    });
    cOther.join();
    EXPECT_STREQ("mine", pchMine);
}

// Tasks run the step from their own threads into one view at the same time.
TEST_F(DrawingStep, ConcurrentRunsIntoOneView)
{
    // Four threads make 400 runs each into view 0 while this thread takes and draws the queued
    // jobs.
    m_pcGF->addView(0, 32, 32);
    std::vector<std::thread> vecThreads;
    for (int t = 0; t < 4; ++t)
        vecThreads.emplace_back([] {
            // Each thread has its own store, destroyed when the thread ends even if its jobs are
            // still queued.
            Store cStore;
            cStore->getParamGray8(1)->resize(16, 16);
            cStore->getParamLines(2)->addLine({0, 0, 5, 5});
            for (int i = 0; i < 200; ++i)
            {
                EXPECT_EQ(QString(), runStep(u8("<DataType>1</DataType><DataID>1</DataID>"), cStore.m_pcRAZ));
                EXPECT_EQ(QString(), runStep(u8("<DataType>4</DataType><DataID>2</DataID>"), cStore.m_pcRAZ));
            }
        });
    QImage cCanvas = canvas(32, 32);
    for (int i = 0; i < 200; ++i)
    {
        QList<Drawing::DrawingOpt*> lst = takeAll(0);
        // A take never returns more than the ten a queue holds.
        EXPECT_LE(lst.size(), 10);
        for (Drawing::DrawingOpt* pcDO : lst)
        {
            // The stores of finished threads are gone; the jobs do not need them.
            pcDO->draw(&cCanvas, pcDO->m_pcRAZ);
            delete pcDO;
        }
    }
    for (std::thread& cThread : vecThreads)
        cThread.join();
    // After every thread has joined, the jobs still queued are deleted so none outlives the test.
    qDeleteAll(takeAll(0));
}

} // namespace
