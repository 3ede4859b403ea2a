// The Data Matrix step's dialog: what it restores and writes, its refusals,
// the region on its canvas, its Test against the step's run, and what it
// leaves in the store.

#include "CodeReaderDialogFixture.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>

using namespace readerdlg;

namespace
{

// A config string of the step, items in the order the dialog writes them.
struct Config
{
    int nType = 1;
    QString strSrcID = QStringLiteral("1");
    QString strROI; // none: no item
    QString strDstID = QStringLiteral("10");
    QString strTimeout = QStringLiteral("1000");
    QString strName = QStringLiteral("code");
    QString strDescribe = QStringLiteral("read");

    QString text() const
    {
        return QStringLiteral("<SrcPicType>%1</SrcPicType><SrcPicID>%2</SrcPicID>").arg(nType).arg(strSrcID) +
               (strROI.isNull() ? QString() : QStringLiteral("<ROI>%1</ROI>").arg(strROI)) +
               QStringLiteral("<DstStrID>%1</DstStrID><Timeout>%2</Timeout><DstName>%3</DstName>"
                              "<DstDescribe>%4</DstDescribe>")
                   .arg(strDstID, strTimeout, strName, strDescribe);
    }
};

class DmCodeReadDialog : public ReaderDialogFixture
{
};

} // namespace

TEST_F(DmCodeReadDialog, OpensWithItsForm)
{
    put(1, "dm_ascii", false);
    openDlg(QString());
    EXPECT_EQ(dialog()->windowTitle(), QStringLiteral("添加图像"));
    EXPECT_GE(dialog()->width(), 1000);
    EXPECT_GE(dialog()->height(), 600);
    EXPECT_EQ(w<QTabWidget>("tabDataType")->currentIndex(), 0);
    EXPECT_EQ(text("edtTimeOut"), QStringLiteral("1000"));
    EXPECT_EQ(w<QTableWidget>("tblGray8")->item(0, 0)->text(), QStringLiteral("dm_ascii"));
    EXPECT_FALSE(dialog()->isDrawingROI());
    // The drawing switch marks its button.
    press("btnDrawROI");
    EXPECT_TRUE(dialog()->isDrawingROI());
    EXPECT_EQ(w<QPushButton>("btnDrawROI")->styleSheet(), DlgStyle::activeButton());
    press("btnDrawROI");
    EXPECT_EQ(w<QPushButton>("btnDrawROI")->styleSheet(), QString());
}

// What OK writes is what was restored, also after a zoom change: the region
// keeps its picture pixels.
TEST_F(DmCodeReadDialog, RoundTripsThroughAZoomChange)
{
    put(1, "dm_ascii", false);
    put(2, "dm_colour_odd", true);
    Config cGray;
    cGray.strROI = QStringLiteral("20,20,99,79");
    Config cColour;
    cColour.nType = 0;
    cColour.strSrcID = QStringLiteral("2");
    cColour.strTimeout = QStringLiteral("250");
    cColour.strName = QStringLiteral("名字");
    cColour.strDescribe = QString();
    Config cOddRegion = cGray;
    cOddRegion.strROI = QStringLiteral("3,7,11,13");
    cOddRegion.strTimeout = QString();
    expectRoundTrips({cGray.text(), cColour.text(), cOddRegion.text()});
}

TEST_F(DmCodeReadDialog, RestoresTheSourceAndTheTexts)
{
    put(1, "dm_ascii", false);
    put(2, "dm_colour_odd", true);
    Config c;
    c.nType = 0;
    c.strSrcID = QStringLiteral("2");
    c.strTimeout = QStringLiteral("77");
    openDlg(c.text());
    EXPECT_EQ(text("edtSrcPic"), QStringLiteral("RGB:dm_colour_odd"));
    EXPECT_EQ(w<QTabWidget>("tabDataType")->currentIndex(), 0);
    EXPECT_EQ(text("edtTimeOut"), QStringLiteral("77"));
    EXPECT_EQ(text("edtDstName"), QStringLiteral("code"));
    EXPECT_EQ(text("edtDstDescribe"), QStringLiteral("read"));
    // The picture is shown as stored (blue, green, red swapped back).
    const Picture stPic = loadPicture("dm_colour_odd");
    const QImage cShot = canvasShot(canvas());
    const unsigned char* p = &stPic.dib[0];
    EXPECT_EQ(cShot.pixel(5, 5), qRgb(p[5 * dibStride(stPic.nWidth) + 17], p[5 * dibStride(stPic.nWidth) + 16],
                                      p[5 * dibStride(stPic.nWidth) + 15]));
    // A config string without <Timeout> empties its box.
    openDlg(QStringLiteral("<SrcPicType>1</SrcPicType><SrcPicID>1</SrcPicID><DstStrID>10</DstStrID>"));
    EXPECT_EQ(text("edtTimeOut"), QString());
    EXPECT_EQ(text("edtSrcPic"), QStringLiteral("Gray8:dm_ascii"));
    EXPECT_EQ(w<QTabWidget>("tabDataType")->currentIndex(), 1);
}

TEST_F(DmCodeReadDialog, RegionDrawnAtAZoomIsWrittenInPicturePixels)
{
    put(1, "dm_rotated", false);
    Config c;
    openDlg(c.text());
    zoom("0.5");
    drawRegion(QPoint(10, 10), QPoint(59, 49));
    c.strROI = QStringLiteral("20,20,99,79");
    EXPECT_EQ(ok(), c.text());
}

// A press with drawing on starts an empty region: without a move nothing is
// painted or written, whatever region was there before; so is a region
// dragged up or to the left.
TEST_F(DmCodeReadDialog, PressWithoutMoveLeavesAnEmptyRegion)
{
    put(1, "dm_rotated", false);
    Config c;
    c.strROI = QStringLiteral("10,10,60,50");
    openDlg(c.text());
    const QImage cBefore = canvasShot(canvas());
    EXPECT_TRUE(isOutlineRed(cBefore, 10, 30));

    press("btnDrawROI");
    const QPoint cAt(8, 8);
    QMouseEvent cPress(QEvent::MouseButtonPress, cAt, canvas()->mapToGlobal(cAt), Qt::LeftButton, Qt::LeftButton,
                       Qt::NoModifier);
    QApplication::sendEvent(canvas(), &cPress);
    QMouseEvent cRelease(QEvent::MouseButtonRelease, cAt, canvas()->mapToGlobal(cAt), Qt::LeftButton, Qt::NoButton,
                         Qt::NoModifier);
    QApplication::sendEvent(canvas(), &cRelease);
    const QImage cAfter = canvasShot(canvas());
    for (const QPoint& p : {QPoint(10, 30), QPoint(8, 8), QPoint(7, 7), QPoint(40, 10)})
        EXPECT_FALSE(isOutlineRed(cAfter, p.x(), p.y())) << p.x() << "," << p.y();

    c.strROI = QString();
    EXPECT_EQ(ok(), c.text());

    openDlg(c.text());
    drawRegion(QPoint(60, 60), QPoint(20, 30));
    EXPECT_FALSE(isOutlineRed(canvasShot(canvas()), 40, 30));
    EXPECT_EQ(ok(), c.text());
}

// Every refused OK keeps the dialog open, leaves the config string empty and
// creates nothing.
TEST_F(DmCodeReadDialog, RefusalsTable)
{
    put(1, "dm_ascii", false);
    const QString strUnsafe = DlgText::unsafeMessage();
    const struct
    {
        bool bSource;
        const char* pchField;
        QString strText;
        QString strSeen;
    } aCases[] = {
        {true, "edtDstName", QString(), QStringLiteral("未输入目标字符串名称.")},
        {false, "edtDstName", QStringLiteral("code"), QStringLiteral("未选中输入图像")},
        {true, "edtDstName", QStringLiteral("a<b"), strUnsafe},
        {true, "edtDstName", QStringLiteral("b>"), strUnsafe},
        {true, "edtDstDescribe", QStringLiteral("x[|]y"), strUnsafe},
        {true, "edtTimeOut", QStringLiteral("1[:]0"), strUnsafe},
        {true, "edtTimeOut", QStringLiteral("<Timeout>"), strUnsafe},
    };
    for (const auto& stCase : aCases)
    {
        const QByteArray baStore = storeDigest(m_pcRAZ);
        openDlg(QString());
        if (stCase.bSource)
            useInput(1, 1);
        setText("edtDstName", QStringLiteral("code"));
        setText(stCase.pchField, stCase.strText);
        EXPECT_EQ(ok(), QString()) << stCase.strSeen.toStdString();
        EXPECT_EQ(m_cPrompts.take(), QStringList{gstrWarn + stCase.strSeen});
        EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
        EXPECT_EQ(dialog()->dstStrID(), -1);
    }
}

// A new step: OK makes exactly one strings value when it succeeds, unnamed
// until the step runs; reopened, its id is written again.
TEST_F(DmCodeReadDialog, OkMakesOneOutputOnlyWhenItSucceeds)
{
    put(1, "dm_ascii", false);
    openDlg(QString());
    press("btnOK");
    EXPECT_TRUE(m_pcRAZ->requestParamStringsMap()->isEmpty());
    useInput(1, 1);
    setText("edtDstName", QStringLiteral("code"));
    const QString strOut = ok();
    ASSERT_EQ(m_pcRAZ->requestParamStringsMap()->size(), 1);
    const int nID = m_pcRAZ->requestParamStringsMap()->firstKey();
    EXPECT_GE(nID, 0);
    EXPECT_EQ(m_pcRAZ->requestParamStringsMap()->value(nID)->getName(), QString());
    Config c;
    c.strDstID = QString::number(nID);
    c.strDescribe = QString();
    EXPECT_EQ(strOut, c.text());

    const QByteArray baStore = storeDigest(m_pcRAZ);
    openDlg(strOut);
    EXPECT_EQ(ok(), strOut);
    EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
}

// "选择图像" without a selected row changes nothing, also not the kind.
TEST_F(DmCodeReadDialog, ChoiceWithoutARowChangesNothing)
{
    put(1, "dm_ascii", false);
    put(1, "dm_colour_odd", true);
    expectChoiceWithoutRowChangesNothing(Config().text(), QStringLiteral("Gray8:dm_ascii"));
}

// Ids that are absent, not numbers or negative name nothing (-1), never the
// value under id 0.
TEST_F(DmCodeReadDialog, AbsentOrUnreadableIdsNameNothing)
{
    put(0, "dm_ascii", false);
    m_pcRAZ->getParamStrings(0)->setName(QStringLiteral("zero"));
    expectUnreadableSourceIds(QStringLiteral("<SrcPicType>1</SrcPicType><SrcPicID>%1</SrcPicID>"
                                             "<DstStrID>0</DstStrID><DstName>code</DstName>"));
    const QString strPattern = QStringLiteral("<SrcPicType>1</SrcPicType><SrcPicID>0</SrcPicID>"
                                              "<DstStrID>%1</DstStrID><DstName>code</DstName>");
    openDlg(strPattern.arg(QStringLiteral("x")));
    EXPECT_EQ(dialog()->dstStrID(), -1);
    expectUnreadableOutputIds(strPattern, "DstStrID", [this] { return m_pcRAZ->requestParamStringsMap()->size(); });
    EXPECT_EQ(m_pcRAZ->requestParamStringsMap()->value(0)->getName(), QStringLiteral("zero"));
}

// Test reads as the step reads the string OK then returns, and writes nothing.
TEST_F(DmCodeReadDialog, TestReadsAsTheStepDoes)
{
    put(1, "dm_ascii", false);
    put(2, "dm_colour_odd", true);
    put(3, "dm_rotated", false);
    put(4, "dm_utf8", false);
    const TestCase aCases[] = {
        {1, 1, {}, {}, "<Type>DPM</Type><Content>Lumora DM 2026</Content>"},
        {0, 2, {3, 2}, {132, 121}, "<Type>DPM</Type><Content>Lumora DM 2026</Content>"},
        {1, 3, {}, {}, "<Type>DPM</Type><Content>Lumora DM 2026</Content>"},
        {1, 4, {}, {}, "<Type>DPM</Type><Content>Gr\xc3\xb6\xc3\x9f" "e \xe6\xb8\xa9\xe5\xba\xa6</Content>"},
        {1, 1, {0, 0}, {20, 20}, ""},
    };
    for (const auto& stCase : aCases)
    {
        Config c;
        c.nType = stCase.nType;
        c.strSrcID = QString::number(stCase.nID);
        c.strTimeout = QStringLiteral("3000");
        expectTestAsStep(c.text(), stCase);
    }
}

// Opening, Test and Cancel on ids the store does not hold create nothing; the
// Test shows what the step's run answers.
TEST_F(DmCodeReadDialog, OpeningTestAndCancelCreateNothing)
{
    Config c;
    c.strSrcID = QStringLiteral("7");
    c.strDstID = QStringLiteral("9");
    const QByteArray baStore = storeDigest(m_pcRAZ);
    openDlg(c.text());
    const QString strShown = test();
    EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
    EXPECT_EQ(strShown.toStdString(), execute(c.text(), 9));
    EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
    press("btnCancel");
    EXPECT_FALSE(dialog()->isVisible());
    EXPECT_EQ(dialog()->getConfigString(), QString());
    EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
    EXPECT_TRUE(m_cPrompts.take().isEmpty());
}

TEST_F(DmCodeReadDialog, ShowConfigWindowReturnsWhatOkWrote)
{
    put(1, "dm_ascii", false);
    Config c;
    c.strROI = QStringLiteral("4,4,70,70");
    const QByteArray baStore = storeDigest(m_pcRAZ);
    const QString strOut = runPluginDialog(plugInFile(), c.text(), m_pcRAZ, [](QDialog* pDlg) {
        EXPECT_EQ(pDlg->windowTitle(), QStringLiteral("添加图像"));
        EXPECT_TRUE(pDlg->windowFlags() & Qt::WindowStaysOnTopHint);
        QTest::mouseClick(pDlg->findChild<QPushButton*>("btnTest"), Qt::LeftButton);
        EXPECT_EQ(pDlg->findChild<QTextEdit*>("edtResult")->toPlainText(),
                  QStringLiteral("<Type>DPM</Type><Content>Lumora DM 2026</Content>"));
        QTest::mouseClick(pDlg->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    EXPECT_EQ(strOut, c.text());
    EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
    EXPECT_EQ(runConfigWindow(plugInFile(), c.text(), m_pcRAZ, "btnCancel"), QString());
}
