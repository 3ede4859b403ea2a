// The template file of the binary alignment dialog: opened with the file
// dialog, or made with the binary template editor from the input picture
// (the template region, or the whole picture without one). The real editor
// is driven while it runs modally.

#include "BinaryAlignDialogTestUtil.h"

#include "CreateTmplCanvas.h"
#include "DlgCreateTemplate.h"
#include "DlgText.h"

using namespace bindlg;

namespace {

class BinTemplate : public BinDialogFixture
{
protected:
    void SetUp() override
    {
        BinDialogFixture::SetUp();
        // Red and blue apart, so a swap shows.
        const Paint fnPaint = [](int x, int y) { return Bgr{(x * 3) % 256, (x + y) % 256, (y * 5) % 256}; };
        storeGray8(m_pcRAZ, 3, 90, 70, fnPaint);
        storeDIB(m_pcRAZ, 5, 90, 70, fnPaint);
    }
    // The editor's display picture (red first) expected for the part of the
    // input at (x, y), w x h.
    QImage expectedShown(bool bColour, int nID, int x, int y, int w, int h)
    {
        return asShown(m_pcRAZ, bColour, nID).copy(x, y, w, h);
    }
};

const char* const gszTail = "<ROI>10,10,40,30</ROI><UseCUDA>0</UseCUDA><Arithm>0</Arithm>"
                            "<Transform>0,0,0.00</Transform><MatchParam>0,0,128,2</MatchParam>";

} // namespace

// "打开模板": the chosen file becomes the template; a cancelled file dialog
// leaves none (the box keeps its text) and OK then asks for one; a path that
// would cut the config string is refused and changes nothing.
TEST_F(BinTemplate, OpenTemplateFile)
{
    const QString strChosen = m_cDir.filePath("chosen.bmp");
    std::unique_ptr<DlgConfig> dlg = open("<SrcPicType>1</SrcPicType><SrcPicID>3</SrcPicID>"
                                          "<TmplFilePath>old.bmp</TmplFilePath>" + QString(gszTail));
    EXPECT_EQ(at(dlg.get(), "edtTmplFilePath")->text(), QString("old.bmp"));

    m_cPrompts.answerPath(strChosen);
    press(dlg.get(), "btnOpenTmpl");
    EXPECT_EQ(m_cPrompts.take(), QStringList({"打开模板文件/.|BMP File(*.bmp)"}));
    EXPECT_EQ(at(dlg.get(), "edtTmplFilePath")->text(), strChosen);
    ASSERT_TRUE(dlg->createConfigString());
    EXPECT_TRUE(dlg->getConfigString().contains("<TmplFilePath>" + strChosen + "</TmplFilePath>"));

    m_cPrompts.answerPath(m_cDir.filePath("x<y.bmp"));
    press(dlg.get(), "btnOpenTmpl");
    EXPECT_EQ(m_cPrompts.take(), QStringList({"打开模板文件/.|BMP File(*.bmp)", "警告/" + DlgText::unsafeMessage()}));
    EXPECT_EQ(dlg->templatePath(), strChosen);
    EXPECT_EQ(at(dlg.get(), "edtTmplFilePath")->text(), strChosen);

    press(dlg.get(), "btnOpenTmpl"); // cancelled
    m_cPrompts.take();
    EXPECT_EQ(dlg->templatePath(), QString());
    EXPECT_EQ(at(dlg.get(), "edtTmplFilePath")->text(), strChosen);
    EXPECT_EQ(pressOK(dlg.get()), QString());
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/模板文件不存在"}));
}

// "制作模板" hands the editor the input picture: the whole picture while no
// template region is drawn, else the region; gray and colour. The editor is
// left with OK after saving: the saved file becomes the template.
TEST_F(BinTemplate, EditorGetsThePictureAndGivesTheFile)
{
    struct Case
    {
        const char* pchName;
        bool bColour;
        QPoint cFrom, cTo; // template region dragged (view pixels); none when equal
        QRect cExpected;   // the part of the input the editor shows
        float fZoom = 1.0f;
    };
    const Case aCases[] = {
        {"gray, no region", false, {0, 0}, {0, 0}, QRect(0, 0, 90, 70)},
        {"colour, no region", true, {0, 0}, {0, 0}, QRect(0, 0, 90, 70)},
        // A region one pixel wide is none.
        {"colour, region one pixel wide", true, {20, 10}, {20, 40}, QRect(0, 0, 90, 70)},
        {"gray, region", false, {20, 10}, {49, 34}, QRect(20, 10, 30, 25)},
        {"colour, region", true, {5, 7}, {64, 40}, QRect(5, 7, 60, 34)},
        // At any zoom the template region as the canvas reads it.
        {"gray, region at zoom 0.5", false, {5, 5}, {34, 29}, QRect(10, 10, 59, 49), 0.5f},
        {"colour, region at zoom 2", true, {20, 10}, {59, 49}, QRect(10, 5, 20, 20), 2.0f},
    };
    int nFile = 0;
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchName);
        const QByteArray baBefore = storeHash(m_pcRAZ);
        std::unique_ptr<DlgConfig> dlg =
            open(QString(c.bColour ? "<SrcPicType>0</SrcPicType><SrcPicID>5</SrcPicID>"
                                   : "<SrcPicType>1</SrcPicType><SrcPicID>3</SrcPicID>") +
                 gszTail);
        zoomTo(dlg.get(), dlg->srcCanvas(), c.fZoom);
        if (c.cFrom != c.cTo)
        {
            press(dlg.get(), "btnDrawTmplROI");
            drag(dlg->srcCanvas(), c.cFrom, c.cTo);
        }
        const QString strSaved = m_cDir.filePath(QStringLiteral("made%1.bmp").arg(nFile++));
        QImage cShown;
        QString strTitle;
        const ModalWatch cWatch("DlgCreateTemplate", [&](QWidget* pcModal) {
            DlgCreateTemplate* pcEditor = qobject_cast<DlgCreateTemplate*>(pcModal);
            ASSERT_NE(pcEditor, nullptr);
            strTitle = pcEditor->windowTitle();
            cShown = pcEditor->canvas()->displayImage();
            // A rectangle, generated and saved, then OK.
            press(pcEditor, "btnDrawRect");
            QTest::mouseClick(pcEditor->canvas(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
            QTest::mouseClick(pcEditor->canvas(), Qt::LeftButton, Qt::NoModifier, QPoint(12, 9));
            m_cPrompts.answerPath(strSaved);
            press(pcEditor, "btnSaveTmpl");
            press(pcEditor, "btnOK");
        });
        press(dlg.get(), "btnMakeTmpl");
        EXPECT_TRUE(cWatch.seen());
        EXPECT_EQ(strTitle, QString("模板制作"));
        EXPECT_TRUE(cShown == expectedShown(c.bColour, c.bColour ? 5 : 3, c.cExpected.x(), c.cExpected.y(),
                                            c.cExpected.width(), c.cExpected.height()))
            << cShown.width() << "x" << cShown.height();
        EXPECT_EQ(m_cPrompts.take(), QStringList({"保存模板文件/.|BMP File(*.bmp)", "消息/保存成功."}));
        EXPECT_EQ(dlg->templatePath(), strSaved);
        EXPECT_EQ(at(dlg.get(), "edtTmplFilePath")->text(), strSaved);
        EXPECT_TRUE(QImage(strSaved).format() == QImage::Format_Indexed8);
        if (c.cExpected.x() > 0)
        {
            EXPECT_EQ(dlg->srcCanvas()->getROI1(), c.cExpected);
        }
        EXPECT_EQ(storeHash(m_pcRAZ), baBefore);
    }
}

// Leaving the editor with OK without a saved file leaves no template; with
// Cancel nothing changes; without an input the editor does not open.
TEST_F(BinTemplate, EditorLeftWithoutAFile)
{
    std::unique_ptr<DlgConfig> dlg =
        open("<SrcPicType>1</SrcPicType><SrcPicID>3</SrcPicID><TmplFilePath>old.bmp</TmplFilePath>" + QString(gszTail));
    {
        // Cancel, confirmed.
        const ModalWatch cWatch("DlgCreateTemplate", [&](QWidget* pcModal) { press(pcModal, "btnCancel"); });
        m_cPrompts.answerButton(QMessageBox::Yes);
        press(dlg.get(), "btnMakeTmpl");
        EXPECT_TRUE(cWatch.seen());
    }
    EXPECT_EQ(m_cPrompts.take(), QStringList({"消息/是否确定退出?"}));
    EXPECT_EQ(dlg->templatePath(), QString("old.bmp"));
    EXPECT_EQ(at(dlg.get(), "edtTmplFilePath")->text(), QString("old.bmp"));
    {
        // OK without a saved file, confirmed.
        const ModalWatch cWatch("DlgCreateTemplate", [&](QWidget* pcModal) { press(pcModal, "btnOK"); });
        m_cPrompts.answerButton(QMessageBox::Yes);
        press(dlg.get(), "btnMakeTmpl");
        EXPECT_TRUE(cWatch.seen());
    }
    EXPECT_EQ(m_cPrompts.take(), QStringList({"消息/尚未保存成模板文件，是否确定退出?"}));
    EXPECT_EQ(dlg->templatePath(), QString());
    EXPECT_EQ(at(dlg.get(), "edtTmplFilePath")->text(), QString());

    // An input the store does not hold: a box, no editor, nothing created.
    std::unique_ptr<DlgConfig> dlgNone = open("<SrcPicType>0</SrcPicType><SrcPicID>9</SrcPicID>" + QString(gszTail));
    const QByteArray baBefore = storeHash(m_pcRAZ);
    press(dlgNone.get(), "btnMakeTmpl");
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/尚未选中输入图片"}));
    EXPECT_EQ(storeHash(m_pcRAZ), baBefore);
}
