// The base dialog of the step dialogs over a form built in code: the picture
// tables, the input and output choice, OK variants, Cancel, the zoom, and the
// trial helpers. Prompts are answered and recorded by the recorder.

#include "KitTestUtil.h"

#include "DlgPromptRecorder.h"
#include "stepkit.h"

#include <QScrollArea>

#include <memory>

using namespace kittest;

namespace
{
// Adds a prompt recorder for the dialog's boxes and holds one dialog at a time over the fixture's
// hub.
class StepDialogTest : public StoreFixture
{
protected:
    void TearDown() override
    {
        // The dialog goes before the hub it reads.
        m_pDlg.reset();
        StoreFixture::TearDown();
    }
    TestDialog* open(const QString& strConfig, const StepDialog::Options& st,
                     CanvasKind eCanvas = CanvasKind::Picture)
    {
        // Destroys the previous dialog before the next is built; a pointer a test kept from an
        // earlier open is dangling afterwards.
        m_pDlg.reset();
        m_pDlg.reset(new TestDialog(strConfig, m_pcRAZ, st, eCanvas));
        m_pDlg->show();
        return m_pDlg.get();
    }
    static StepDialog::Options withOutput()
    {
        StepDialog::Options st;
        st.bOutputGroup = true;
        return st;
    }
    QStringList columnTexts(const char* pchTable, int nColumn)
    {
        QStringList lst;
        QTableWidget* pc = m_pDlg->w<QTableWidget>(pchTable);
        for (int r = 0; r < pc->rowCount(); ++r)
            lst << pc->item(r, nColumn)->text();
        return lst;
    }

    DlgPromptRecorder m_cPrompts;
    std::unique_ptr<TestDialog> m_pDlg;
};
} // namespace

TEST_F(StepDialogTest, TablesListTheStoreInAscendingIds)
{
    // The ids are put in out of order. The tables list them by ascending id, and dibRowToID and
    // gray8RowToID map each row back to its id.
    for (int nID : {7, 3, 12})
    {
        putDIB(nID, 4, 4);
        putGray8(nID, 4, 4);
    }
    TestDialog* p = open(QString(), StepDialog::Options());
    EXPECT_EQ(columnTexts("tblRGB", 0), QStringList({"dib3", "dib7", "dib12"}));
    EXPECT_EQ(columnTexts("tblRGB", 1), QStringList({"colour 3", "colour 7", "colour 12"}));
    EXPECT_EQ(columnTexts("tblGray8", 0), QStringList({"gray3", "gray7", "gray12"}));
    const QMap<int, int> mapRows{{0, 3}, {1, 7}, {2, 12}};
    EXPECT_EQ(p->dibRowToID(), mapRows);
    EXPECT_EQ(p->gray8RowToID(), mapRows);
    QTableWidget* pcTable = p->w<QTableWidget>("tblGray8");
    EXPECT_EQ(pcTable->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(pcTable->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(p->w<QTabWidget>("tabDataType")->currentIndex(), 0);
    // With nothing chosen, the input kind is 0 (colour) and the id is -1.
    EXPECT_EQ(p->srcPicType(), 0);
    EXPECT_EQ(p->srcPicID(), -1);
    EXPECT_TRUE(m_cPrompts.m_lstSeen.isEmpty());
}

TEST_F(StepDialogTest, GrayOnlyDialogHasOneTabOfKindGray)
{
    putGray8(5, 6, 4);
    StepDialog::Options st;
    st.bRgbTable = false;
    TestDialog* p = open(QString(), st);
    EXPECT_EQ(p->w<QTabWidget>("tabDataType")->count(), 1);
    // Kind 1 is Gray8, which in a gray-only form sits at tab 0.
    p->selectRow(1, 0);
    p->click("btnUseSrc");
    EXPECT_EQ(p->srcPicType(), 1);
    EXPECT_EQ(p->srcPicID(), 5);
    // The input is shown as kind, colon, picture name.
    EXPECT_EQ(p->w<QLineEdit>("edtSrcPic")->text(), "Gray8:gray5");
}

// A step whose input is always Gray8 and whose config string names no kind:
// the input is looked up among the Gray8 pictures whatever a kind item says,
// an id that is missing or no number is none, and OK writes <SrcPicID> alone.
TEST_F(StepDialogTest, Gray8OnlyConfigNamesNoKind)
{
    // A colour picture with the same id 5 exists as well, yet the input must still resolve to the
    // Gray8 picture.
    putDIB(5, 6, 4);
    putGray8(5, 6, 4);
    StepDialog::Options st;
    st.bKindItem = false;
    st.bRgbTable = false;
    st.bGpuOption = false;
    // A kind item of 0 is ignored, an id that is not a number gives -1, and a config without
    // SrcPicID leaves the input unset; the last two make OK warn 未选中输入图像 and write nothing.
    const struct
    {
        const char* pchIn;
        int nSrcID;
        QString strShown;
        QStringList lstAsked;
    } aCases[] = {
        {"<SrcPicID>5</SrcPicID>", 5, "Gray8:gray5", {}},
        {"<SrcPicType>0</SrcPicType><SrcPicID>5</SrcPicID>", 5, "Gray8:gray5", {}},
        {"<SrcPicID>x</SrcPicID>", -1, "", {"警告/未选中输入图像"}},
        {"<ROI1>1,2,3,4</ROI1>", -1, "", {"警告/未选中输入图像"}},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pchIn);
        TestDialog* p = open(c.pchIn, st);
        EXPECT_EQ(p->w<QTabWidget>("tabDataType")->count(), 1);
        EXPECT_EQ(p->srcPicType(), 1);
        EXPECT_EQ(p->srcPicID(), c.nSrcID);
        EXPECT_EQ(p->w<QLineEdit>("edtSrcPic")->text(), c.strShown);
        p->click("btnOK");
        EXPECT_EQ(m_cPrompts.take(), c.lstAsked);
        if (c.nSrcID >= 0)
            EXPECT_TRUE(p->getConfigString().startsWith("<SrcPicID>5</SrcPicID><ROI1>")) << p->getConfigString().toStdString();
        else
            EXPECT_EQ(p->getConfigString(), "");
    }
}

TEST_F(StepDialogTest, CancelAndTitleBarClose)
{
    // The store is empty here, so id 3 names no picture.
    const QString strConfig = "<SrcPicType>0</SrcPicType><SrcPicID>3</SrcPicID>";
    TestDialog* p = open(strConfig, StepDialog::Options());
    p->click("btnCancel");
    EXPECT_EQ(p->getConfigString(), "");
    EXPECT_EQ(p->result(), QDialog::Rejected);
    EXPECT_FALSE(p->isVisible());

    p = open(strConfig, StepDialog::Options());
    p->close(); // the title bar's close: a plain reject
    EXPECT_EQ(p->result(), QDialog::Rejected);
    // Unlike Cancel, closing keeps the incoming config and never calls createConfigString.
    EXPECT_EQ(p->getConfigString(), strConfig);
    EXPECT_EQ(p->m_nCreateCalls, 0);
}

TEST_F(StepDialogTest, ChoosingWithoutARowChangesNothing)
{
    putDIB(3, 8, 6);
    putGray8(4, 8, 6);
    TestDialog* p = open(QString(), withOutput());
    // Switching tabs without selecting a row makes choosing do nothing: the kind does not even
    // switch to Gray8, and no box is raised.
    p->w<QTabWidget>("tabDataType")->setCurrentIndex(1); // Gray8, nothing selected
    p->click("btnUseSrc");
    EXPECT_EQ(p->srcPicType(), 0); // not even the kind
    EXPECT_EQ(p->srcPicID(), -1);
    EXPECT_EQ(p->w<QLineEdit>("edtSrcPic")->text(), "");
    // The output side behaves the same after switching to a chosen output.
    p->click("rbSelect");
    p->click("btnUseDst");
    EXPECT_EQ(p->dstPicType(), 0);
    EXPECT_EQ(p->dstPicID(), -1);
    EXPECT_TRUE(m_cPrompts.m_lstSeen.isEmpty());
}

TEST_F(StepDialogTest, ChosenInputIsShownAndRecorded)
{
    putDIB(3, 8, 6, 40);
    ParamDIB* pc = m_pcRAZ->getParamDIB(3);
    // Each pixel in the buffer is stored blue, green, red. Setting bytes 0 and 2 of the first
    // pixel checks that the canvas turns them round to RGB.
    pc->getDIB()[0] = 10; // blue of the first pixel
    pc->getDIB()[2] = 200; // red
    putGray8(4, 5, 3, 90);
    TestDialog* p = open(QString(), StepDialog::Options());
    p->selectRow(0, 0);
    p->click("btnUseSrc");
    EXPECT_EQ(p->srcPicType(), 0);
    EXPECT_EQ(p->srcPicID(), 3);
    EXPECT_EQ(p->srcWidth(), 8);
    EXPECT_EQ(p->srcHeight(), 6);
    EXPECT_EQ(p->w<QLineEdit>("edtSrcPic")->text(), "RGB:dib3");
    PictureCanvas* pcCanvas = qobject_cast<PictureCanvas*>(p->srcCanvas());
    ASSERT_NE(pcCanvas, nullptr);
    EXPECT_EQ(pcCanvas->backImage().size(), QSize(8, 6));
    // Green is still 40 from putDIB's fill.
    EXPECT_EQ(pcCanvas->backImage().pixel(0, 0), qRgb(200, 40, 10)); // blue, green, red turned round
    EXPECT_EQ(pcCanvas->backImage().pixel(7, 5), qRgb(40, 40, 40));

    // Choosing again replaces the input, the canvas picture and the shown text.
    p->selectRow(1, 0);
    p->click("btnUseSrc");
    EXPECT_EQ(p->srcPicType(), 1);
    EXPECT_EQ(p->srcPicID(), 4);
    EXPECT_EQ(p->w<QLineEdit>("edtSrcPic")->text(), "Gray8:gray4");
    EXPECT_EQ(pcCanvas->backImage().size(), QSize(5, 3));
    EXPECT_EQ(pcCanvas->backImage().pixel(4, 2), qRgb(90, 90, 90));
    EXPECT_TRUE(m_cPrompts.m_lstSeen.isEmpty());
}

TEST_F(StepDialogTest, EmptyInputIsRecordedWithItsBox)
{
    putGray8(4, 5, 3, 90);
    // Naming id 9 creates a picture with no size; since 9 > 4 it is row 1 of the Gray8 table.
    m_pcRAZ->getParamGray8(9)->setName("empty");
    TestDialog* p = open(QString(), StepDialog::Options());
    p->selectRow(1, 0);
    p->click("btnUseSrc");
    p->selectRow(1, 1);
    p->click("btnUseSrc");
    // The zero-size picture is still recorded as the input, with one warning, while the canvas
    // keeps its earlier picture.
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/图片尺寸不能为0"}));
    EXPECT_EQ(p->srcPicID(), 9);
    EXPECT_EQ(p->w<QLineEdit>("edtSrcPic")->text(), "Gray8:empty");
    // The canvas keeps the picture it had.
    EXPECT_EQ(qobject_cast<PictureCanvas*>(p->srcCanvas())->backImage().size(), QSize(5, 3));
    ArithmParam* pc = nullptr;
    // trialInput refuses the same input again with the same warning.
    EXPECT_FALSE(p->trialInput(pc));
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/图片尺寸不能为0"}));
}

TEST_F(StepDialogTest, RefusedOutputIsNotKept)
{
    // The input is the 8x6 colour picture; the candidate outputs have another size, the same size,
    // or the same size in Gray8, covering each refusal and the acceptance.
    putDIB(3, 8, 6);
    putDIB(7, 9, 6);  // another size
    putDIB(12, 8, 6); // the same size
    putGray8(5, 8, 6);
    TestDialog* p = open(QString(), withOutput());
    // The output field stays hidden while rbOverwrite is checked.
    EXPECT_TRUE(p->w<QLineEdit>("edtDstPic")->isHidden());
    p->selectRow(0, 0);
    p->click("btnUseSrc");
    p->click("rbSelect");
    EXPECT_FALSE(p->w<QLineEdit>("edtDstPic")->isHidden());

    // Format is checked before size: the Gray8 picture has the input's 8x6 size yet is refused for
    // its kind.
    struct Case
    {
        int nKind, nRow;
        QString strBox;
    } aCases[] = {{1, 0, "警告/输入和输出图像的格式必须相同."}, {0, 1, "警告/输入和输出图像的尺寸必须相同."}};
    for (const Case& c : aCases)
    {
        p->selectRow(c.nKind, c.nRow);
        p->click("btnUseDst");
        EXPECT_EQ(m_cPrompts.take(), QStringList({c.strBox}));
        EXPECT_EQ(p->dstPicType(), 0) << qPrintable(c.strBox);
        EXPECT_EQ(p->dstPicID(), -1) << qPrintable(c.strBox);
        EXPECT_EQ(p->w<QLineEdit>("edtDstPic")->text(), "") << qPrintable(c.strBox);
    }
    // Row 2 of the colour table is id 12, which is 8x6 like the input.
    p->selectRow(0, 2);
    p->click("btnUseDst");
    EXPECT_TRUE(m_cPrompts.take().isEmpty());
    EXPECT_EQ(p->dstPicID(), 12);
    EXPECT_EQ(p->w<QLineEdit>("edtDstPic")->text(), "RGB:dib12");
    // A later refusal keeps the accepted output.
    p->selectRow(0, 1);
    p->click("btnUseDst");
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/输入和输出图像的尺寸必须相同."}));
    EXPECT_EQ(p->dstPicID(), 12);
    p->click("btnOK");
    // A chosen output makes OK write DstType 1 with the output's kind and id. ROI1 is 0,0,0,0
    // since nothing was drawn, and UseCUDA is 0 from the unchecked box.
    EXPECT_EQ(p->getConfigString(),
              "<SrcPicType>0</SrcPicType><SrcPicID>3</SrcPicID><DstType>1</DstType><DstPicType>0</DstPicType>"
              "<DstPicID>12</DstPicID><ROI1>0,0,0,0</ROI1><UseCUDA>0</UseCUDA>");
}

TEST_F(StepDialogTest, RestoredInputAndSameSizeOutputAreAcceptedTogether)
{
    putGray8(3, 8, 6);
    putGray8(7, 8, 6, 50);
    putGray8(12, 8, 6);
    // DstType 0 in the config keeps rbOverwrite checked.
    TestDialog* p = open("<SrcPicType>1</SrcPicType><SrcPicID>7</SrcPicID><DstType>0</DstType>", withOutput());
    EXPECT_EQ(p->srcPicType(), 1);
    EXPECT_EQ(p->srcPicID(), 7);
    EXPECT_EQ(p->w<QTabWidget>("tabDataType")->currentIndex(), 1);
    // The restored input selects its tab and row: id 7 is the second Gray8 picture.
    EXPECT_EQ(p->w<QTableWidget>("tblGray8")->currentRow(), 1);
    EXPECT_EQ(p->w<QLineEdit>("edtSrcPic")->text(), "Gray8:gray7");
    // The canvas shows the restored picture, filled with 50.
    EXPECT_EQ(qobject_cast<PictureCanvas*>(p->srcCanvas())->backImage().pixel(0, 0), qRgb(50, 50, 50));
    EXPECT_TRUE(p->w<QRadioButton>("rbOverwrite")->isChecked());
    p->click("rbSelect");
    p->selectRow(1, 2);
    p->click("btnUseDst");
    EXPECT_TRUE(m_cPrompts.take().isEmpty());
    p->click("btnOK");
    EXPECT_EQ(p->result(), QDialog::Accepted);
    EXPECT_EQ(p->getConfigString(),
              "<SrcPicType>1</SrcPicType><SrcPicID>7</SrcPicID><DstType>1</DstType><DstPicType>1</DstPicType>"
              "<DstPicID>12</DstPicID><ROI1>0,0,0,0</ROI1><UseCUDA>0</UseCUDA>");
}

TEST_F(StepDialogTest, RestoredOutputIsShownAndValuesNotHeldAreNotCreated)
{
    putGray8(3, 8, 6);
    putGray8(12, 8, 6);
    TestDialog* p = open("<SrcPicType>1</SrcPicType><SrcPicID>3</SrcPicID><DstType>1</DstType>"
                         "<DstPicType>1</DstPicType><DstPicID>12</DstPicID>",
                         withOutput());
    EXPECT_TRUE(p->w<QRadioButton>("rbSelect")->isChecked());
    EXPECT_FALSE(p->w<QLineEdit>("edtDstPic")->isHidden());
    EXPECT_EQ(p->w<QLineEdit>("edtDstPic")->text(), "Gray8:gray12");
    EXPECT_EQ(p->dstPicID(), 12);

    // Ids the store does not hold: read, nothing created.
    p = open("<SrcPicType>0</SrcPicType><SrcPicID>40</SrcPicID><DstType>1</DstType>"
             "<DstPicType>0</DstPicType><DstPicID>41</DstPicID>",
             withOutput());
    // Ids 40 and 41 are kept as read even though the store has no such pictures, so no text is
    // shown.
    EXPECT_EQ(p->srcPicID(), 40);
    EXPECT_EQ(p->w<QLineEdit>("edtSrcPic")->text(), "");
    EXPECT_EQ(p->w<QLineEdit>("edtDstPic")->text(), "");
    // Reading the ids added nothing to the colour map, and the refused trialInput adds nothing
    // either.
    EXPECT_EQ(m_pcRAZ->requestParamDIBMap()->size(), 0);
    ArithmParam* pc = nullptr;
    EXPECT_FALSE(p->trialInput(pc));
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/图像不存在."}));
    EXPECT_EQ(m_pcRAZ->requestParamDIBMap()->size(), 0);
}

TEST_F(StepDialogTest, OkVariants)
{
    using V = StepDialog::OkVariant;
    // SrcPicID -1 means there is no input until a row is chosen.
    const QString strIn = "<SrcPicType>0</SrcPicType><SrcPicID>-1</SrcPicID>";
    const QString strGood = "<SrcPicType>0</SrcPicType><SrcPicID>3</SrcPicID><ROI1>0,0,0,0</ROI1><UseCUDA>0</UseCUDA>";
    // How each variant ends an OK whose check fails (its own check before the
    // common opening, or the common "no input") or succeeds.
    struct Case
    {
        // Per fault, KeepOpenOnFault stays open and keeps the incoming string, AlwaysClose accepts
        // with an empty string, and KeepOpenAndEmpty stays open with an empty string; every
        // variant accepts with the full string on success.
        V eVariant;
        int nFault; // 0 none, 1 its own check, 2 no input
        bool bOpen;
        QString strConfig;
        QString strBox;
    } aCases[] = {
        {V::KeepOpenOnFault, 1, true, strIn, "警告/own check"},
        {V::KeepOpenOnFault, 2, true, "", "警告/未选中输入图像"},
        {V::KeepOpenOnFault, 0, false, strGood, ""},
        {V::AlwaysClose, 1, false, "", "警告/own check"},
        {V::AlwaysClose, 2, false, "", "警告/未选中输入图像"},
        {V::AlwaysClose, 0, false, strGood, ""},
        {V::KeepOpenAndEmpty, 1, true, "", "警告/own check"},
        {V::KeepOpenAndEmpty, 2, true, "", "警告/未选中输入图像"},
        {V::KeepOpenAndEmpty, 0, false, strGood, ""},
    };
    // One colour picture, id 3 at row 0 of the colour table, serves every case that chooses an
    // input.
    putDIB(3, 4, 4);
    // Each case runs with template clearing off and on; clearTemplateOnOk must be called exactly
    // once, and only after a successful OK.
    for (bool bClear : {false, true})
        for (const Case& c : aCases)
        {
            const QString strWhat = QString("variant %1 fault %2 clear %3").arg(int(c.eVariant)).arg(c.nFault).arg(bClear);
            StepDialog::Options st;
            st.eOk = c.eVariant;
            st.bClearTemplate = bClear;
            TestDialog* p = open(strIn, st);
            // Set after open, because the flag matters only when OK calls createConfigString.
            p->m_bOwnCheckFails = c.nFault == 1;
            // Fault 2 leaves the input unchosen, so the common opening raises its warning.
            if (c.nFault != 2)
            {
                p->selectRow(0, 0);
                p->click("btnUseSrc");
            }
            p->click("btnOK");
            EXPECT_EQ(p->isVisible(), c.bOpen) << qPrintable(strWhat);
            // A dialog still open reports result 0, which is QDialog's starting value; every
            // closed one is accepted.
            EXPECT_EQ(p->result(), c.bOpen ? 0 : int(QDialog::Accepted)) << qPrintable(strWhat);
            EXPECT_EQ(p->getConfigString(), c.strConfig) << qPrintable(strWhat);
            EXPECT_EQ(m_cPrompts.take(), c.strBox.isEmpty() ? QStringList() : QStringList({c.strBox}))
                << qPrintable(strWhat);
            EXPECT_EQ(p->m_nClearTemplateCalls, bClear && c.nFault == 0 ? 1 : 0) << qPrintable(strWhat);
        }
}

TEST_F(StepDialogTest, WithoutAStoreNothingIsListedOrWritten)
{
    const QString strConfig = "<SrcPicType>0</SrcPicType><SrcPicID>3</SrcPicID>";
    // Built with a null hub, so the common opening fails without a refusal and createConfigString
    // returns true with the incoming string untouched.
    m_pDlg.reset(new TestDialog(strConfig, nullptr, withOutput()));
    TestDialog* p = m_pDlg.get();
    p->show();
    EXPECT_EQ(p->w<QTableWidget>("tblRGB")->rowCount(), 0);
    EXPECT_EQ(p->srcPicID(), -1); // nothing read
    p->click("btnUseSrc");
    p->click("btnOK");
    EXPECT_EQ(p->result(), QDialog::Accepted);
    EXPECT_EQ(p->getConfigString(), strConfig);
    EXPECT_TRUE(m_cPrompts.m_lstSeen.isEmpty());
}

TEST_F(StepDialogTest, ZoomSizesTheCanvasAndKeepsTheRectangleInPicturePixels)
{
    // A 640x480 picture keeps the zoomed sizes round: 0.5 gives 320x240.
    putDIB(3, 640, 480, 100);
    TestDialog* p = open(QString(), StepDialog::Options());
    p->m_bCheckROI = true;
    p->selectRow(0, 0);
    p->click("btnUseSrc");
    PictureCanvas* pc = qobject_cast<PictureCanvas*>(p->srcCanvas());
    ASSERT_NE(pc, nullptr);
    // The canvas sits in a scroll area fitted to its holder.
    EXPECT_EQ(p->srcArea()->widget(), pc);
    EXPECT_EQ(p->srcArea()->geometry(), QRect(QPoint(0, 0), p->w<QWidget>("wgSrcView")->size()));
    // The output canvas is set up with drawing turned off.
    EXPECT_TRUE(qobject_cast<PictureCanvas*>(p->dstCanvas())->drawingDisabled());

    p->zoom("0.5");
    EXPECT_FLOAT_EQ(pc->imgRatio(), 0.5f);
    pc->grab();
    EXPECT_EQ(pc->size(), QSize(320, 240));
    // A drag made in view pixels at zoom 0.5 is stored doubled in picture pixels: (10,10)-(50,30)
    // becomes (20,20)-(100,60).
    drag(pc, QPoint(10, 10), QPoint(50, 30));
    EXPECT_EQ(pc->getROI1(), QRect(QPoint(20, 20), QPoint(100, 60)));

    p->zoom("1");
    QImage c = painted(pc);
    EXPECT_EQ(pc->size(), QSize(640, 480));
    // At zoom 1, view and picture coordinates are the same.
    EXPECT_EQ(pc->toView(pc->getROI1()), QRect(QPoint(20, 20), QPoint(100, 60)));
    const QRgb red = qRgb(255, 0, 0), gray = qRgb(100, 100, 100);
    // QPainter's outline of the view rectangle (20, 20)-(100, 60): its right
    // and bottom edges one pixel further out.
    EXPECT_EQ(c.pixel(20, 20), red);
    EXPECT_EQ(c.pixel(60, 20), red);
    EXPECT_EQ(c.pixel(20, 40), red);
    EXPECT_EQ(c.pixel(101, 61), red);
    EXPECT_EQ(c.pixel(100, 40), gray);
    EXPECT_EQ(c.pixel(60, 40), gray);
    EXPECT_EQ(c.pixel(19, 19), gray);

    // A zoom item that is not a number changes nothing.
    p->zoom("x");
    // The ratio stays at 1 from the zoom before.
    EXPECT_FLOAT_EQ(pc->imgRatio(), 1.0f);

    // Dragged leftward: not painted, and the check refuses it.
    drag(pc, QPoint(300, 100), QPoint(200, 150));
    // The backward rectangle is kept exactly as dragged, not normalized.
    EXPECT_EQ(pc->getROI1(), QRect(QPoint(300, 100), QPoint(200, 150)));
    c = painted(pc);
    EXPECT_EQ(c.pixel(250, 100), gray);
    EXPECT_EQ(c.pixel(300, 120), gray);
    EXPECT_EQ(c.pixel(20, 20), gray); // the old rectangle is gone
    // With m_bCheckROI set, OK refuses it: the dialog stays open and the config is empty.
    p->click("btnOK");
    EXPECT_TRUE(p->isVisible());
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/未定义ROI"}));
    EXPECT_EQ(p->getConfigString(), "");
}

// One table over the three canvases: a rectangle set at zoom 0.5 reads back
// unchanged after zooms 0.3 and 1.
TEST_F(StepDialogTest, RectanglesSurviveZoomOnEveryCanvas)
{
    putGray8(3, 400, 300, 100);
    // The corners (33,17)-(211,140) make a rectangle 179 wide and 124 high, counting both ends.
    const QRect cROI(QPoint(33, 17), QPoint(211, 140));
    struct Case
    {
        CanvasKind e;
        std::function<void(QWidget*)> fnSet;
        std::function<QRect(QWidget*)> fnGet;
    } aCases[] = {
        {CanvasKind::Picture, [&](QWidget* w) { qobject_cast<PictureCanvas*>(w)->setROI1(cROI); },
         [](QWidget* w) { return qobject_cast<PictureCanvas*>(w)->getROI1(); }},
        {CanvasKind::RoiList, [&](QWidget* w) { qobject_cast<RoiListCanvas*>(w)->addROI(cROI); },
         [](QWidget* w) { return qobject_cast<RoiListCanvas*>(w)->getROIs().value(0); }},
        {CanvasKind::RotatedRect,
         [&](QWidget* w) {
             qobject_cast<RotatedRectCanvas*>(w)->setROI(QRect(cROI.x(), cROI.y(), cROI.width(), cROI.height()), 0);
         },
         [](QWidget* w) {
             QRect r;
             qobject_cast<RotatedRectCanvas*>(w)->getROI(r);
             return QRect(QPoint(r.x(), r.y()), QSize(r.width(), r.height()));
         }},
    };
    for (const Case& c : aCases)
    {
        TestDialog* p = open("<SrcPicType>1</SrcPicType><SrcPicID>3</SrcPicID>", StepDialog::Options(), c.e);
        p->zoom("0.5");
        c.fnSet(p->srcCanvas());
        // The canvas resizes to the zoomed picture while it paints, so grab is needed first:
        // 400x300 at 0.5 is 200x150, and at 0.3 it is 120x90.
        p->srcCanvas()->grab();
        EXPECT_EQ(p->srcCanvas()->size(), QSize(200, 150)) << int(c.e);
        p->zoom("0.3");
        p->srcCanvas()->grab();
        EXPECT_EQ(p->srcCanvas()->size(), QSize(120, 90)) << int(c.e);
        // Read at a zoom other than the one it was set at, the rectangle comes back exactly, so no
        // rounding builds up across zooms.
        EXPECT_EQ(c.fnGet(p->srcCanvas()), cROI) << int(c.e);
        p->zoom("1");
        p->srcCanvas()->grab();
        EXPECT_EQ(c.fnGet(p->srcCanvas()), cROI) << int(c.e);
        EXPECT_EQ(p->srcCanvas()->size(), QSize(400, 300)) << int(c.e);
    }
}

TEST_F(StepDialogTest, TrialRefusedForGpuOnlyWhenAskedAndUnusable)
{
    TestDialog* p = open(QString(), StepDialog::Options());
    // A trial that does not ask for the GPU is never refused and shows no box.
    EXPECT_FALSE(p->trialRefusedForGpu(false));
    EXPECT_TRUE(m_cPrompts.take().isEmpty());
    // The refusal below is expected only when the gate for a GPU request is not usable on this
    // machine.
    const StepKit::GpuGate cGate = StepKit::GpuGate::forRequest(true);
    if (cGate.usable())
        GTEST_SKIP() << "a usable GPU environment";
    EXPECT_TRUE(p->trialRefusedForGpu(true));
    // The warning text is the gate's error text under the title 警告.
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/" + StepKit::GpuGate::forRequest(true).errorText()}));
}

// A Gray8-only step whose config string names no kind: its input is read
// from <SrcPicID> alone and written so.
TEST_F(StepDialogTest, InputWithoutKindItem)
{
    putGray8(5, 6, 4);
    StepDialog::Options st;
    st.bRgbTable = false;
    st.bKindItem = false;
    TestDialog* p = open("<SrcPicID>5</SrcPicID>", st);
    // Without a kind item the input is taken as Gray8, kind 1.
    EXPECT_EQ(p->srcPicType(), 1);
    EXPECT_EQ(p->srcPicID(), 5);
    EXPECT_EQ(p->w<QLineEdit>("edtSrcPic")->text(), "Gray8:gray5");
    p->click("btnOK");
    // Written back with SrcPicID first and no SrcPicType item at all.
    EXPECT_TRUE(p->getConfigString().startsWith("<SrcPicID>5</SrcPicID>")) << p->getConfigString().toStdString();
    EXPECT_FALSE(p->getConfigString().contains("SrcPicType"));
}
