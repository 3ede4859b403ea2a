// The new-image step's dialog: the controls each operation offers, what it
// restores and writes, its refusals, the region it writes as the step cuts
// it, and what it leaves in the store.

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include "SingleRegionDialogFixture.h"

using singleregion::gstrWarn;

namespace
{

const QString s_strPlugin = QStringLiteral(BLANKIMAGE_PLUGIN_DIR "/libBlankImage.so");

// A config string of the step, items in the order the dialog writes them.
struct Config
{
    int nOP = 0;
    int nSrcType = 1;
    int nSrcID = 1;
    QString strROI;
    int nDstType = 1;
    QString strDstID = QStringLiteral("20");
    QString strName = QStringLiteral("out");
    QString strDescribe = QStringLiteral("made");
    int nCuda = 0;

    QString text() const
    {
        QString s = QStringLiteral("<OPType>%1</OPType>").arg(nOP);
        if (nOP != 0)
            s += QStringLiteral("<SrcPicType>%1</SrcPicType><SrcPicID>%2</SrcPicID>").arg(nSrcType).arg(nSrcID);
        if (nOP != 0 && nOP != 1)
            s += QStringLiteral("<ROI>%1</ROI>").arg(strROI);
        return s + QStringLiteral("<DstPicType>%1</DstPicType><DstPicID>%2</DstPicID><DstName>%3</DstName>"
                                  "<DstDescribe>%4</DstDescribe><UseCUDA>%5</UseCUDA>")
                       .arg(nDstType)
                       .arg(strDstID, strName, strDescribe)
                       .arg(nCuda);
    }
};

class BlankImageDialog : public singleregion::DialogFixture
{
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        // A gray and a colour picture of 200 x 160 whose pixels tell their place.
        ParamGray8* pcGray = m_pcRAZ->getParamGray8(1);
        pcGray->resize(200, 160);
        pcGray->setName(QStringLiteral("gray"));
        ParamDIB* pcDIB = m_pcRAZ->getParamDIB(2);
        pcDIB->resize(200, 160);
        pcDIB->setName(QStringLiteral("colour"));
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 200; ++x)
            {
                pcGray->getGray8()[y * 200 + x] = static_cast<unsigned char>(x + 3 * y);
                for (int k = 0; k < 3; ++k)
                    pcDIB->getDIB()[y * 600 + 3 * x + k] = static_cast<unsigned char>(x * (k + 1) + y);
            }
    }
    void operation(int nOP)
    {
        w<QComboBox>("cmbOPType")->setCurrentIndex(nOP);
    }
    // The controls of the operation: the draw button shown, the choice enabled.
    void expectControls(bool bDraw, bool bChoose)
    {
        EXPECT_EQ(!w<QPushButton>("btnDrawROI")->isHidden(), bDraw);
        EXPECT_EQ(w<QPushButton>("btnUseSrc")->isEnabled(), bChoose);
    }
};

} // namespace

TEST_F(BlankImageDialog, EachOperationOffersItsControls)
{
    openDlg(QString());
    EXPECT_EQ(dialog()->windowTitle(), QStringLiteral("添加图像"));
    EXPECT_GE(dialog()->width(), 1000);
    EXPECT_GE(dialog()->height(), 600);
    EXPECT_EQ(w<QTabWidget>("tabDataType")->currentIndex(), 1);
    EXPECT_EQ(w<QComboBox>("cmbOPType")->currentIndex(), 0);
    expectControls(false, false);
    const struct
    {
        int nOP;
        bool bDraw, bChoose;
    } aCases[] = {{2, true, true}, {1, false, true}, {0, false, false}, {2, true, true}};
    for (const auto& c : aCases)
    {
        operation(c.nOP);
        expectControls(c.bDraw, c.bChoose);
    }
    // Drawing stays on when "new" hides its button; "new" writes no region.
    press("btnDrawROI");
    operation(0);
    EXPECT_TRUE(dialog()->isDrawingROI());
    drag(canvas(), QPoint(5, 5), QPoint(50, 50));
    setText("edtDstPicName", QStringLiteral("out"));
    EXPECT_FALSE(ok().contains(QStringLiteral("<ROI>")));
}

// What OK writes is what was restored, also after a zoom change: the region
// keeps its picture pixels; opening and OK on a recorded output create nothing.
TEST_F(BlankImageDialog, RoundTripsThroughAZoomChange)
{
    Config cNew;
    Config cCopy;
    cCopy.nOP = 1;
    cCopy.nSrcType = 0;
    cCopy.nSrcID = 2;
    cCopy.nDstType = 0;
    cCopy.strDescribe = QString();
    cCopy.nCuda = 1;
    Config cCrop;
    cCrop.nOP = 2;
    cCrop.strROI = QStringLiteral("20,20,99,79");
    cCrop.strName = QStringLiteral("子图");
    Config cCropOdd = cCrop;
    cCropOdd.strROI = QStringLiteral("3,7,11,13");
    expectRoundTrips({cNew.text(), cCopy.text(), cCrop.text(), cCropOdd.text()});
    openDlg(cCopy.text());
    EXPECT_EQ(text("edtSrcPic"), QStringLiteral("RGB:colour"));
    EXPECT_EQ(w<QTabWidget>("tabDataType")->currentIndex(), 0);
    EXPECT_TRUE(w<QCheckBox>("chkUseCuda")->isChecked());
    expectControls(false, true);
    EXPECT_TRUE(m_cPrompts.take().isEmpty());
}

// A new step: a refused OK makes nothing; a successful one makes exactly one
// output of the chosen kind, unnamed until the step runs. Reopened, its id
// is written again, also with another kind.
TEST_F(BlankImageDialog, OkMakesOneOutputOfTheChosenKind)
{
    openDlg(QString());
    const QByteArray baStore = storeDigest(m_pcRAZ);
    press("btnOK");
    EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
    setText("edtDstPicName", QStringLiteral("out"));
    w<QComboBox>("cmbDstPicType")->setCurrentIndex(1);
    const QString strOut = ok();
    ASSERT_EQ(m_pcRAZ->requestParamGray8Map()->size(), 2);
    EXPECT_EQ(m_pcRAZ->requestParamDIBMap()->size(), 1);
    const int nID = m_pcRAZ->requestParamGray8Map()->lastKey();
    EXPECT_EQ(m_pcRAZ->requestParamGray8Map()->value(nID)->getName(), QString());
    Config c;
    c.strDstID = QString::number(nID);
    c.strDescribe = QString();
    EXPECT_EQ(strOut, c.text());

    const QByteArray baAfter = storeDigest(m_pcRAZ);
    openDlg(strOut);
    w<QComboBox>("cmbDstPicType")->setCurrentIndex(0);
    c.nDstType = 0;
    EXPECT_EQ(ok(), c.text());
    EXPECT_EQ(storeDigest(m_pcRAZ), baAfter);
}

// Every refused OK keeps the dialog open, leaves the config string empty and
// creates nothing.
TEST_F(BlankImageDialog, RefusalsTable)
{
    const QString strUnsafe = DlgText::unsafeMessage();
    const QPoint cNone(-1, -1);
    const struct
    {
        int nOP;
        bool bSource;
        QPoint cFrom, cTo; // a region dragged at zoom 1 (cNone: none)
        bool bPressAfter;  // a press without a move after the drag
        QString strName;
        QString strDescribe;
        QString strSeen;
    } aCases[] = {
        {0, false, cNone, cNone, false, QString(), QString(), QStringLiteral("未输入目标图像名称.")},
        {1, false, cNone, cNone, false, QStringLiteral("out"), QString(), QStringLiteral("未选中输入图像")},
        {2, true, cNone, cNone, false, QStringLiteral("out"), QString(), QStringLiteral("未定义ROI")},
        {2, true, {60, 60}, {20, 20}, false, QStringLiteral("out"), QString(), QStringLiteral("未定义ROI")},
        {2, true, {20, 20}, {20, 60}, false, QStringLiteral("out"), QString(), QStringLiteral("未定义ROI")},
        {2, true, {20, 20}, {60, 60}, true, QStringLiteral("out"), QString(), QStringLiteral("未定义ROI")},
        {0, false, cNone, cNone, false, QStringLiteral("a<b"), QString(), strUnsafe},
        {1, true, cNone, cNone, false, QStringLiteral("out"), QStringLiteral("[|]"), strUnsafe},
        {2, true, {20, 20}, {60, 60}, false, QStringLiteral("o>"), QString(), strUnsafe},
    };
    for (const auto& stCase : aCases)
    {
        const QByteArray baStore = storeDigest(m_pcRAZ);
        openDlg(QString());
        operation(stCase.nOP);
        if (stCase.bSource)
            useInput(1, 1);
        if (stCase.cFrom != cNone)
            drawRegion(stCase.cFrom, stCase.cTo);
        if (stCase.bPressAfter)
        {
            press("btnDrawROI");
            drag(canvas(), QPoint(90, 90), QPoint(90, 90));
        }
        setText("edtDstPicName", stCase.strName);
        setText("edtDstPicDescribe", stCase.strDescribe);
        EXPECT_EQ(ok(), QString()) << stCase.strSeen.toStdString();
        EXPECT_EQ(m_cPrompts.take(), QStringList{gstrWarn + stCase.strSeen});
        EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
        EXPECT_EQ(dialog()->dstPicID(), -1);
    }
}

// The region dragged is the one the step cuts: at a zoom in picture pixels,
// and, when the mouse left the view past the far corner, up to the picture's
// last column and row.
TEST_F(BlankImageDialog, WhatOkWritesCutsTheRegionDrawn)
{
    const struct
    {
        const char* pchZoom;
        QPoint cFrom, cTo; // view pixels
        QRect cCut;        // picture pixels
    } aCases[] = {
        {"0.5", {10, 10}, {59, 49}, QRect(20, 20, 99, 79)},
        {"1", {3, 2}, {250, 190}, QRect(3, 2, 197, 158)},
    };
    StepPluginLib& cLib = StepPluginLib::shared(QStringLiteral(BLANKIMAGE_PLUGIN_DIR), "BlankImage");
    ASSERT_TRUE(cLib.isLoaded()) << cLib.errorString().toStdString();
    const unsigned char* puchSrc = m_pcRAZ->getParamGray8(1)->getGray8();
    // A cut of the gray picture into a recorded Gray8 output (a new one per
    // OK would wait for the next automatic id), its region drawn anew.
    Config cOpen;
    cOpen.nOP = 2;
    cOpen.strROI = QStringLiteral("0,0,1,1");
    cOpen.strName = QStringLiteral("cut");
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pchZoom);
        const QRect& r = c.cCut;
        openDlg(cOpen.text());
        EXPECT_EQ(text("edtSrcPic"), QStringLiteral("Gray8:gray"));
        zoom(c.pchZoom);
        drawRegion(c.cFrom, c.cTo);
        const QString strOut = ok();
        const QString strROI = QString("<ROI>%1,%2,%3,%4</ROI>").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        EXPECT_TRUE(strOut.contains(strROI)) << strOut.toStdString();
        EXPECT_EQ(cLib.execute(strOut, m_pcRAZ), QString());
        const int nID = dialog()->dstPicID();
        ParamGray8* pcOut = m_pcRAZ->requestParamGray8Map()->value(nID, nullptr);
        ASSERT_NE(pcOut, nullptr);
        EXPECT_EQ(pcOut->getName(), QStringLiteral("cut"));
        ASSERT_EQ(pcOut->getWidth(), r.width());
        ASSERT_EQ(pcOut->getHeight(), r.height());
        for (const QPoint& p : {QPoint(0, 0), QPoint(r.width() - 1, 0), QPoint(0, r.height() - 1),
                                QPoint(r.width() - 1, r.height() - 1), QPoint(40, 33)})
            EXPECT_EQ(pcOut->getGray8()[p.y() * r.width() + p.x()], puchSrc[(p.y() + r.y()) * 200 + p.x() + r.x()]);
    }
}

// "选择图像" without a selected row changes nothing, also not the kind.
TEST_F(BlankImageDialog, ChoiceWithoutARowChangesNothing)
{
    Config c;
    c.nOP = 1;
    expectChoiceWithoutRowChangesNothing(c.text(), QStringLiteral("Gray8:gray"));
}

// Ids that are absent, not numbers or negative name nothing (-1), never the
// value under id 0; an unreadable operation restores nothing, one the step
// cuts with is restored as the cut.
TEST_F(BlankImageDialog, UnreadableItems)
{
    m_pcRAZ->getParamGray8(0)->setName(QStringLiteral("zero"));
    m_pcRAZ->getParamGray8(0)->resize(8, 8);
    expectUnreadableSourceIds(QStringLiteral("<OPType>1</OPType><SrcPicType>1</SrcPicType><SrcPicID>%1</SrcPicID>"
                                             "<DstPicType>1</DstPicType><DstPicID>0</DstPicID><DstName>n</DstName>"));
    const QString strPattern =
        QStringLiteral("<OPType>0</OPType><DstPicType>1</DstPicType><DstPicID>%1</DstPicID><DstName>n</DstName>");
    openDlg(strPattern.arg(QStringLiteral("-2")));
    EXPECT_EQ(dialog()->dstPicID(), -1);
    expectUnreadableOutputIds(strPattern, "DstPicID", [this] { return m_pcRAZ->requestParamGray8Map()->size(); });
    EXPECT_EQ(m_pcRAZ->getParamGray8(0)->getName(), QStringLiteral("zero"));

    for (const QString& strConfig : {QStringLiteral("<DstName>n</DstName>"),
                                     QStringLiteral("<OPType>x</OPType><DstName>n</DstName>")})
    {
        openDlg(strConfig);
        EXPECT_EQ(w<QComboBox>("cmbOPType")->currentIndex(), 0);
        EXPECT_EQ(text("edtDstPicName"), QString());
        expectControls(false, false);
    }
    Config c;
    c.nOP = 7;
    c.strROI = QStringLiteral("5,5,30,30");
    openDlg(c.text());
    EXPECT_EQ(w<QComboBox>("cmbOPType")->currentIndex(), 2);
    expectControls(true, true);
    c.nOP = 2;
    EXPECT_EQ(ok(), c.text());
    EXPECT_TRUE(m_cPrompts.take().isEmpty());
}

TEST_F(BlankImageDialog, CancelLeavesNothing)
{
    Config c;
    c.nOP = 2;
    c.nSrcID = 9;
    c.strROI = QStringLiteral("1,1,5,5");
    c.strDstID = QStringLiteral("33");
    const QByteArray baStore = storeDigest(m_pcRAZ);
    openDlg(c.text());
    press("btnCancel");
    EXPECT_FALSE(dialog()->isVisible());
    EXPECT_EQ(dialog()->getConfigString(), QString());
    EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
}

TEST_F(BlankImageDialog, ShowConfigWindowReturnsWhatOkWrote)
{
    Config c;
    c.nOP = 2;
    c.strROI = QStringLiteral("10,10,50,40");
    const QByteArray baStore = storeDigest(m_pcRAZ);
    const QString strOut = runPluginDialog(s_strPlugin, c.text(), m_pcRAZ, [](QDialog* pDlg) {
        EXPECT_EQ(pDlg->windowTitle(), QStringLiteral("添加图像"));
        EXPECT_TRUE(pDlg->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_FALSE(pDlg->findChild<QPushButton*>("btnDrawROI")->isHidden());
        QTest::mouseClick(pDlg->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    EXPECT_EQ(strOut, c.text());
    EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
    EXPECT_EQ(runConfigWindow(s_strPlugin, c.text(), m_pcRAZ, "btnCancel"), QString());
}
