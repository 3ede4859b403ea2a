// The configuration dialog offscreen on a real store: defaults, the config
// string round trip and its checks, choosing, saving, reading and deleting
// templates, the match test, and when the matcher's template is prepared
// again. Prompts are answered by the recorder.

#include "ShapeLocateTestUtil.h"

#include "DlgPromptRecorder.h"
#include "DlgStyle.h"
#include "StoreDigest.h"
#include "algorithmimpl.h"
#include "UserImplement/dlgconfig.h"
#include "dlgcreatetemplate.h"
#include "viewform.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTableWidget>
#include <QTest>

using namespace shapetest;

namespace
{
// Each test gets a fresh store from StoreFixture and a bracket.tmpl written into its folder.
// m_pDlg owns the dialog under test. Every message box or file prompt the dialog raises is
// recorded by m_cPrompts as "title/text" and answered with whatever a test queued.
class DialogTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        clearTemplate();
        // saveBracketTemplate writes bracket.tmpl with bracket_mask.bmp and bracket_maskSource.bmp
        // beside it; those are the files UnreadableTemplatesAreRefused spoils. Its template
        // numbers are 50,500,50,0.
        ASSERT_TRUE(saveBracketTemplate(path("bracket.tmpl")));
    }
    void TearDown() override
    {
        // The dialog holds m_pcRAZ, so it is destroyed before the fixture tears the store down.
        m_pDlg.reset();
        StoreFixture::TearDown();
    }
    void open(const QString& strConfig)
    {
        // The previous dialog is destroyed before the next is built, so only one exists at a time.
        m_pDlg.reset();
        m_pDlg.reset(new DlgConfig(strConfig, m_pcRAZ, nullptr));
        // Shown so the layout gives widgets their sizes and isVisible reports whether OK closed
        // the dialog.
        m_pDlg->show();
    }
    // Finds a child of the dialog by object name, typed as W (a line edit by default). A missing
    // name fails the test with that name.
    template <class W = QLineEdit>
    W* w(const char* pchName)
    {
        W* p = m_pDlg->findChild<W*>(pchName);
        EXPECT_NE(p, nullptr) << pchName;
        return p;
    }
    QString text(const char* pchName)
    {
        return w(pchName)->text();
    }
    void setText(const char* pchName, const QString& strText)
    {
        w(pchName)->setText(strText);
    }
    void press(const char* pchName)
    {
        QTest::mouseClick(w<QAbstractButton>(pchName), Qt::LeftButton);
    }
    // The name is what the source table lists and edtSrcPic shows, as in "Gray8:cam".
    void putNamedGray8(int nID, const QImage& c, const QString& strName)
    {
        putGray8(nID, c);
        m_pcRAZ->getParamGray8(nID)->setName(strName);
    }
    // A config string as the dialog writes it.
    QString config(int nSrcID, const QString& strTmpl, const QString& strParams, int nTmplID,
                   const QString& strROIs, const QString& strMatch, int nOutput = 7, int nCuda = 0)
    {
        return QString("<SrcPicType>1</SrcPicType><SrcPicID>%1</SrcPicID><Output>%2</Output>"
                       "<OutputName>pose</OutputName><TemplateInfo>%3|%4</TemplateInfo><TemplateID>%5</TemplateID>"
                       "<UseCUDA>%6</UseCUDA><ROIs>%7</ROIs><MatchParam>%8</MatchParam>")
            .arg(nSrcID)
            .arg(nOutput)
            .arg(strTmpl, strParams)
            .arg(nTmplID)
            .arg(nCuda)
            .arg(strROIs, strMatch);
    }
    // Template ids count up from 5001 across all tests of the program. The matcher's records
    // outlive each fixture, so a reused id would find an earlier test's record.
    static int nextID()
    {
        static int s_nID = 5000;
        return ++s_nID;
    }

    DlgPromptRecorder m_cPrompts;
    std::unique_ptr<DlgConfig> m_pDlg;
};

// The records of the result field: conf, x, y, angle each.
std::vector<std::vector<double>> records(const QString& strText)
{
    std::vector<std::vector<double>> v;
    for (const QString& s : strText.split(';', Qt::SkipEmptyParts))
    {
        std::vector<double> r;
        for (const QString& f : s.split(','))
            r.push_back(f.toDouble());
        v.push_back(r);
    }
    return v;
}
} // namespace

TEST_F(DialogTest, EmptyConfigLeavesTheDefaults)
{
    // Opening with an empty string leaves every default in place, with no source, template or ROI.
    open(QString());
    EXPECT_EQ(m_pDlg->windowTitle(), QString("模式匹配-基于最佳包含"));
    EXPECT_EQ(m_pDlg->minimumSize(), QSize(1000, 700));
    EXPECT_EQ(w<QWidget>("wgTemplate")->height(), 355);
    EXPECT_EQ(m_pDlg->templateEditor()->parentWidget(), w<QWidget>("wgTemplate"));
    // The canvas sits in the scroll area's inner widget, whose parent is the viewport, whose
    // parent is the scroll area itself. That area fills wgSrcView.
    QScrollArea* pcArea = qobject_cast<QScrollArea*>(m_pDlg->canvas()->parentWidget()->parentWidget());
    ASSERT_NE(pcArea, nullptr);
    EXPECT_EQ(pcArea->parentWidget(), w<QWidget>("wgSrcView"));
    EXPECT_EQ(pcArea->size(), w<QWidget>("wgSrcView")->size());
    // Default text and enabled state per field. The main key point, the verify ratio and the
    // minimum distance start disabled; the last two open up once several targets are chosen.
    const struct
    {
        const char* pchName;
        const char* pchText;
        bool bEnabled;
    } aFields[] = {{"tbBorderContrast", "50", true},     {"tbMaxBorderCharacter", "200", true},
                   {"tbMinBorderAreaSize", "100", true}, {"tbMainCharactorPos", "0", false},
                   {"tbMaxRotation", "90", true},        {"tbFlexNum", "1", true},
                   {"tbMinInitMatchRatio", "0.9", true}, {"tbMinVerifyMatchRatio", "0.8", false},
                   {"tbMinDis", "30", false},            {"tbTmplPath", "", true},
                   {"edtSrcPic", "", true},              {"edtOutputName", "", true},
                   {"edtResult", "", true}};
    for (const auto& f : aFields)
    {
        EXPECT_EQ(text(f.pchName), QString::fromUtf8(f.pchText)) << f.pchName;
        EXPECT_EQ(w(f.pchName)->isEnabled(), f.bEnabled) << f.pchName;
    }
    EXPECT_TRUE(w<QRadioButton>("rbSingleTarget")->isChecked());
    EXPECT_FALSE(w<QCheckBox>("chkUseCuda")->isChecked());
    EXPECT_EQ(m_pDlg->canvas()->getROI(), QRect(QPoint(0, 0), QPoint(0, 0)));
    EXPECT_EQ(m_pDlg->srcPicID(), -1);
    EXPECT_EQ(m_pDlg->templateID(), -1);
    EXPECT_EQ(w<QPushButton>("btnOK")->text(), QString("确  定"));
    EXPECT_EQ(w<QPushButton>("btnCancel")->text(), QString("取  消"));

    // OK without a template stays open; Cancel returns nothing.
    press("btnOK");
    // OK with no template warns, keeps the dialog open and leaves the config string empty. Cancel
    // then rejects and still returns nothing.
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/模板未加载."}));
    EXPECT_TRUE(m_pDlg->isVisible());
    EXPECT_EQ(m_pDlg->getConfigString(), QString());
    press("btnCancel");
    EXPECT_EQ(m_pDlg->result(), int(QDialog::Rejected));
    EXPECT_EQ(m_pDlg->getConfigString(), QString());
}

TEST_F(DialogTest, ConfigStringRoundTrip)
{
    // Ids 2 and 3 are both listed. Id 3, "cam", is the second row and is selected because the
    // config names it.
    putNamedGray8(2, grayPicture(30, 20, 10), "other");
    putNamedGray8(3, scene(320, 240, [](QPainter& p) { drawBracket(p, 160, 120, 0); }), "cam");
    const int nID = nextID();
    // ROIs are x, y, width, height, so 10,20,100,50 becomes (10, 20) to (10 + 100 − 1, 20 + 50 −
    // 1) = (109, 69). The match numbers start with 1 for several targets, hence rbSomeTarget and
    // an enabled tbMinDis. The fourth template number, 2, is the main key point.
    const QString s = config(3, path("bracket.tmpl"), "40,300,60,2", nID, "10,20,100,50", "1,45,2,0.75,0.85,40");
    open(s);
    EXPECT_EQ(text("edtSrcPic"), QString("Gray8:cam"));
    EXPECT_EQ(w<QTableWidget>("tblGray8")->rowCount(), 2);
    EXPECT_EQ(w<QTableWidget>("tblGray8")->item(1, 0)->text(), QString("cam"));
    EXPECT_EQ(w<QTableWidget>("tblGray8")->selectedItems().first()->row(), 1);
    EXPECT_EQ(m_pDlg->canvas()->backImage().size(), QSize(320, 240));
    EXPECT_EQ(text("tbTmplPath"), path("bracket.tmpl"));
    EXPECT_EQ(m_pDlg->templateEditor()->canvas()->areas().size(), 1); // the editor opened it
    EXPECT_EQ(text("tbBorderContrast"), QString("40"));
    EXPECT_EQ(text("tbMainCharactorPos"), QString("2"));
    EXPECT_EQ(AlgorithmImpl::getMainCharactorPos(nID), 2); // handed to the matcher under the id read
    EXPECT_TRUE(w<QRadioButton>("rbSomeTarget")->isChecked());
    EXPECT_TRUE(w("tbMinDis")->isEnabled());
    EXPECT_EQ(text("tbMinVerifyMatchRatio"), QString("0.85"));
    EXPECT_EQ(m_pDlg->canvas()->getROI(), QRect(QPoint(10, 20), QPoint(109, 69)));
    EXPECT_EQ(text("edtOutputName"), QString("pose"));
    // Opening alone leaves templateLoaded false; a match test is what turns it true.
    EXPECT_FALSE(m_pDlg->templateLoaded());

    press("btnOK");
    EXPECT_EQ(m_cPrompts.take(), QStringList());
    EXPECT_EQ(m_pDlg->result(), int(QDialog::Accepted));
    // OK writes back exactly the string read and names output value 7 "pose".
    EXPECT_EQ(m_pDlg->getConfigString(), s);
    EXPECT_EQ(m_pcRAZ->getParamDoubles(7)->getName(), QString("pose"));
}

TEST_F(DialogTest, KnownStateGivesTheExactConfigText)
{
    putNamedGray8(4, scene(320, 240, [](QPainter& p) { drawBracket(p, 160, 120, 0); }), "cam");
    open(QString());
    w<QTableWidget>("tblGray8")->selectRow(0);
    press("btnUseSrc");
    EXPECT_EQ(m_pDlg->srcPicID(), 4);
    // The next file prompt gets this path. The recorded prompt shows its title, start folder and
    // filter.
    m_cPrompts.answerPath(path("bracket.tmpl"));
    press("btnChooseTmpl");
    EXPECT_EQ(m_cPrompts.take(), QStringList({"打开模板文件/.|TMPL File(*.tmpl)"}));
    setText("edtOutputName", "found");
    press("btnDrawROI");
    // While drawing, the button carries the active style; pressing it again clears the style.
    EXPECT_EQ(w<QPushButton>("btnDrawROI")->styleSheet(), DlgStyle::activeButton());
    // Dragged toward the upper left at zoom 0.5: kept in picture pixels.
    w<QComboBox>("cmbScale")->setCurrentIndex(5);
    Form* pcCanvas = m_pDlg->canvas();
    // On screen, (100, 80) to (20, 10) at zoom 0.5 is (200, 160) to (40, 20) in picture pixels,
    // normalised to (40, 20)–(200, 160). Switching the zoom back leaves the ROI there.
    drag(pcCanvas, QPoint(100, 80), QPoint(20, 10));
    w<QComboBox>("cmbScale")->setCurrentIndex(0);
    EXPECT_EQ(pcCanvas->getROI(), QRect(QPoint(40, 20), QPoint(200, 160)));
    press("btnDrawROI");
    EXPECT_EQ(w<QPushButton>("btnDrawROI")->styleSheet(), QString());
    press("rbSomeTarget");
    EXPECT_TRUE(w("tbMinVerifyMatchRatio")->isEnabled());
    w<QCheckBox>("chkUseCuda")->setChecked(true);

    press("btnOK");
    ASSERT_EQ(m_pDlg->result(), int(QDialog::Accepted));
    const int nOut = m_pDlg->outputID();
    EXPECT_GE(nOut, 0);
    EXPECT_EQ(m_pcRAZ->getParamDoubles(nOut)->getName(), QString("found"));
    // Choosing the file took its numbers 50,500,50,0. The ROI (40, 20)–(200, 160) is written as
    // 40,20,161,141: inclusive width 200 − 40 + 1 and height 160 − 20 + 1. The match numbers are
    // the field defaults with the several-targets flag 1.
    EXPECT_EQ(m_pDlg->getConfigString(),
              QString("<SrcPicType>1</SrcPicType><SrcPicID>4</SrcPicID><Output>%1</Output>"
                      "<OutputName>found</OutputName>"
                      "<TemplateInfo>%2|50,500,50,0</TemplateInfo><TemplateID>%3</TemplateID><UseCUDA>1</UseCUDA>"
                      "<ROIs>40,20,161,141</ROIs><MatchParam>1,90,1,0.9,0.8,30</MatchParam>")
                  .arg(nOut)
                  .arg(path("bracket.tmpl"))
                  .arg(m_pDlg->templateID()));

    // An untouched ROI is written as 0,0,1,1; a deleted one likewise.
    pcCanvas->delROI();
    // createConfigString rebuilds the string without closing the dialog.
    ASSERT_TRUE(m_pDlg->createConfigString());
    EXPECT_TRUE(m_pDlg->getConfigString().contains("<ROIs>0,0,1,1</ROIs>"));
}

TEST_F(DialogTest, MalformedItemsKeepTheDefaults)
{
    // Five match values, two rectangles, three template numbers, a source
    // id without a row, no output item.
    open("<SrcPicType>1</SrcPicType><SrcPicID>42</SrcPicID><TemplateInfo>" + path("none.tmpl") +
         "|1,2,3</TemplateInfo><ROIs>1,2,3,4|5,6,7,8</ROIs><MatchParam>1,45,2,0.75,0.85</MatchParam>");
    // The named template file does not exist, so the path stays empty, and its wrong count of
    // numbers changes no field.
    EXPECT_EQ(text("tbTmplPath"), QString());
    EXPECT_EQ(text("tbBorderContrast"), QString("50"));
    EXPECT_EQ(text("tbMaxRotation"), QString("90"));
    EXPECT_TRUE(w<QRadioButton>("rbSingleTarget")->isChecked());
    // Two rectangles are not taken, so the ROI stays empty.
    EXPECT_EQ(m_pDlg->canvas()->getROI(), QRect(QPoint(0, 0), QPoint(0, 0)));
    // The source id is kept even though no table row has it, so the source field shows nothing.
    EXPECT_EQ(m_pDlg->srcPicID(), 42);
    EXPECT_EQ(text("edtSrcPic"), QString());
    EXPECT_EQ(m_pDlg->outputID(), -1); // a missing <Output> names no value
    // A config without a template id reads as 0.
    EXPECT_EQ(m_pDlg->templateID(), 0);
    // The template named is gone: OK says no template is chosen.
    press("btnOK");
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/未选择模板."}));
    EXPECT_TRUE(m_pDlg->isVisible());
    // A failed OK empties the config string: closing returns nothing.
    m_pDlg->reject();
    EXPECT_EQ(m_pDlg->getConfigString(), QString());

    // A negative output id makes no value under an automatic id; the name stays.
    const int nBefore = m_pcRAZ->requestParamDoublesMap()->size();
    open("<SrcPicType>1</SrcPicType><Output>-4</Output><OutputName>pose</OutputName>");
    EXPECT_EQ(m_pDlg->outputID(), -1);
    EXPECT_EQ(m_pcRAZ->requestParamDoublesMap()->size(), nBefore);
    EXPECT_EQ(text("edtOutputName"), QString("pose"));
}

// Opening and Cancel leave the store as it was, whatever <Output> holds:
// absent or not a number reads as no value (-1), an id is kept without being
// fetched or renamed. Only OK names the value <Output> names, making it when
// the store lacks it, or a new one under an automatic id for no value.
TEST_F(DialogTest, OnlyOkMakesAndNamesTheOutputValue)
{
    putNamedGray8(3, scene(320, 240, [](QPainter& p) { drawBracket(p, 160, 120, 0); }), "cam");
    m_pcRAZ->getParamDoubles(16)->setName(QStringLiteral("other")); // another step's result
    const QString strFull =
        config(3, path("bracket.tmpl"), "50,500,50,0", nextID(), "0,0,1,1", "0,90,1,0.9,0.8,30", 16);
    // Cases with nOkID -2 only check that opening and Cancel leave the store untouched. The rest
    // also press OK and check which id ends up named "pose".
    const struct Case
    {
        const char* pchWhat;
        QString strConfig;
        int nOpenedID; // the output id read when opening
        int nOkID;     // the id OK names ("pose"); -1: a new one; -2: not pressed
    } aCases[] = {
        {"only <UseCUDA>", "<UseCUDA>0</UseCUDA>", -1, -2},
        {"another step's id, no name", "<Output>16</Output>", 16, -2},
        {"the id of another step's value", strFull, 16, 16},
        {"an id the store lacks", QString(strFull).replace("<Output>16<", "<Output>40<"), 40, 40},
        {"<Output> absent", QString(strFull).remove("<Output>16</Output>"), -1, -1},
        {"<Output> not a number", QString(strFull).replace("<Output>16<", "<Output>x<"), -1, -2},
        {"<Output> negative", QString(strFull).replace("<Output>16<", "<Output>-4<"), -1, -2},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchWhat);
        // storeDigest condenses the store, so any change from opening or cancelling shows as a
        // different digest.
        const QByteArray baBefore = storeDigest(m_pcRAZ);
        open(c.strConfig);
        EXPECT_EQ(storeDigest(m_pcRAZ), baBefore);
        EXPECT_EQ(m_pDlg->outputID(), c.nOpenedID);
        press("btnCancel");
        EXPECT_EQ(m_pDlg->getConfigString(), QString());
        EXPECT_EQ(storeDigest(m_pcRAZ), baBefore);
        if (c.nOkID < -1)
            continue;

        open(c.strConfig);
        // Keys before OK. OK either reuses an id (count unchanged) or adds exactly one new id, as
        // the size check below demands.
        const QList<int> lstBefore = m_pcRAZ->requestParamDoublesMap()->keys();
        press("btnOK");
        EXPECT_EQ(m_cPrompts.take(), QStringList());
        ASSERT_EQ(m_pDlg->result(), int(QDialog::Accepted));
        const int nOut = m_pDlg->outputID();
        const QList<int> lstAfter = m_pcRAZ->requestParamDoublesMap()->keys();
        // A config naming an id must have OK keep it, even when the store lacked it (40). Without
        // one, OK picks an id not yet in the store.
        if (c.nOkID >= 0)
            EXPECT_EQ(nOut, c.nOkID);
        else
            EXPECT_FALSE(lstBefore.contains(nOut)) << nOut;
        EXPECT_EQ(lstAfter.size(), lstBefore.size() + (lstBefore.contains(nOut) ? 0 : 1));
        EXPECT_EQ(m_pcRAZ->requestParamDoublesMap()->value(nOut)->getName(), QString("pose"));
        EXPECT_TRUE(m_pDlg->getConfigString().contains(QString("<Output>%1</Output>").arg(nOut)));
        // OK renamed id 16 to "pose" in the case that names it. The name is put back so every case
        // starts from the same store.
        m_pcRAZ->getParamDoubles(16)->setName(QStringLiteral("other"));
    }
}

// The OK check reports only the first empty field, in the order of aFields. Emptying all fields
// and refilling one at a time walks the warnings in that order.
TEST_F(DialogTest, ValidationTextsInOrder)
{
    open(config(1, path("bracket.tmpl"), "50,500,50,0", nextID(), "0,0,1,1", "0,90,0,0.7,0.8,50"));
    const struct
    {
        const char* pchName;
        const char* pchText;
    } aFields[] = {{"tbTmplPath", "未选择模板."},
                   {"edtOutputName", "未定义输出变量名称."},
                   {"tbBorderContrast", "未选择 边界对比 参数."},
                   {"tbMaxBorderCharacter", "未选择 轮廓特征点最大数 参数."},
                   {"tbMinBorderAreaSize", "未选择 最小边界区域大小 参数."},
                   {"tbMaxRotation", "未选择 最大旋转的度数 参数."},
                   {"tbFlexNum", "未选择 边界弹性范围 参数."},
                   {"tbMinInitMatchRatio", "未选择 基于轮廓的匹配率 参数."},
                   {"tbMinVerifyMatchRatio", "未选择 基于内容的匹配率 参数."},
                   {"tbMinDis", "未选择 目标间最小距离 参数."}};
    // Every field emptied, then filled again one by one: each OK names the
    // first empty one.
    for (const auto& f : aFields)
        setText(f.pchName, QString());
    setText("tbMainCharactorPos", QString()); // not checked
    for (const auto& f : aFields)
    {
        press("btnOK");
        EXPECT_EQ(m_cPrompts.take(), QStringList({QString("警告/") + QString::fromUtf8(f.pchText)}));
        EXPECT_TRUE(m_pDlg->isVisible());
        // Any number passes the emptiness check, so "1" serves for ratios and counts alike.
        setText(f.pchName, "1");
    }
    press("btnOK");
    EXPECT_EQ(m_cPrompts.take(), QStringList());
    EXPECT_EQ(m_pDlg->result(), int(QDialog::Accepted));
}

TEST_F(DialogTest, ChoosingTakesTheFileParametersSavingKeepsTheDialogs)
{
    putNamedGray8(3, scene(320, 240, [](QPainter& p) { drawBracket(p, 160, 120, 0); }), "cam");
    open(QString());
    // New template without a source picture: nothing happens.
    press("btnBuildTmpl");
    // Without a source picture the editor's canvas stays empty.
    EXPECT_EQ(m_pDlg->templateEditor()->canvas()->backImage().size(), QSize(0, 0));

    m_cPrompts.answerPath(path("bracket.tmpl"));
    press("btnChooseTmpl");
    // Choosing the file replaces the defaults 200 and 100 with the file's 500 and 50, and loads
    // the matcher under the dialog's id.
    EXPECT_EQ(text("tbMaxBorderCharacter"), QString("500"));
    EXPECT_EQ(text("tbMinBorderAreaSize"), QString("50"));
    EXPECT_EQ(text("tbTmplPath"), path("bracket.tmpl"));
    EXPECT_TRUE(m_pDlg->templateLoaded());
    const int nID = m_pDlg->templateID();
    ASSERT_GE(nID, 0);
    EXPECT_EQ(AlgorithmImpl::record(nID)->m_nMaxKeyPoints, 500);
    EXPECT_EQ(m_pDlg->templateOffset(), QPoint(38, 48));
    EXPECT_EQ(m_pDlg->templateEditor()->canvas()->areas().size(), 1);

    // A new template drawn and saved in the editor is read with the
    // dialog's numbers, and its key points are shown there.
    w<QTableWidget>("tblGray8")->selectRow(0);
    press("btnUseSrc");
    // Typed before building, so the editor reads the template with 150 as the maximum.
    setText("tbMaxBorderCharacter", "150");
    press("btnBuildTmpl");
    DlgCreateTemplate* pcEditor = m_pDlg->templateEditor();
    CreateTmplCanvas* pcCanvas = pcEditor->canvas();
    EXPECT_EQ(pcCanvas->backImage().size(), QSize(320, 240));
    EXPECT_TRUE(pcCanvas->areas().isEmpty());
    QTest::mouseClick(pcEditor->findChild<QPushButton*>("btnAddArea"), Qt::LeftButton);
    // Four corners of a box around the bracket at (160, 120), then a click one pixel from the
    // first corner. After it the canvas holds one area.
    for (QPoint p : {QPoint(100, 75), QPoint(220, 75), QPoint(220, 165), QPoint(100, 165), QPoint(101, 76)})
        QTest::mouseClick(pcCanvas, Qt::LeftButton, Qt::NoModifier, p);
    ASSERT_EQ(pcCanvas->areas().size(), 1);
    // The prompt is answered without an extension; the file is saved as drawn.tmpl.
    m_cPrompts.answerPath(path("drawn"));
    QTest::mouseClick(pcEditor->findChild<QPushButton*>("btnSaveTmpl"), Qt::LeftButton);
    EXPECT_EQ(m_cPrompts.take().last(), QString("消息/保存成功."));
    EXPECT_EQ(text("tbTmplPath"), path("drawn.tmpl"));
    EXPECT_EQ(text("tbMaxBorderCharacter"), QString("150"));
    EXPECT_EQ(m_pDlg->templateID(), nID); // the id stays with the dialog
    const AlgorithmImpl::TmplInfoPtr pRecord = AlgorithmImpl::record(nID);
    EXPECT_EQ(pRecord->m_nMaxKeyPoints, 150);
    ASSERT_GT(pRecord->m_nKeyPointNum, 0);
    // The editor keeps key points as flat x, y pairs, two ints each.
    EXPECT_EQ(pcCanvas->charactors().size(), 2 * pRecord->m_nKeyPointNum);
    QFile f(path("drawn.tmpl"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The saved file carries the dialog's numbers, with 150 as the maximum.
    EXPECT_TRUE(f.readAll().contains("<ExecuteParam>50,150,50,0</ExecuteParam>"));

    // The editor's main key point comes back into the field and the matcher.
    QTest::mouseClick(pcEditor->findChild<QPushButton*>("btnSetMainCharactorPos"), Qt::LeftButton);
    const QVector<int> v = pcCanvas->charactors();
    // Clicking the second pair (v[2], v[3]) makes key point 1 the main one, both in the field and
    // in the matcher.
    QTest::mouseClick(pcCanvas, Qt::LeftButton, Qt::NoModifier, QPoint(v[2], v[3]));
    EXPECT_EQ(text("tbMainCharactorPos"), QString("1"));
    EXPECT_EQ(AlgorithmImpl::getMainCharactorPos(nID), 1);
}

TEST_F(DialogTest, KeyPointBufferIsSizedByTheTemplate)
{
    open(config(1, path("bracket.tmpl"), "50,500,50,0", nextID(), "0,0,1,1", "0,90,0,0.7,0.8,50"));
    struct Case
    {
        const char* pchMax;
        bool bAll; // all key points shown, else none
    } aCases[] = {{"2000000000", true}, {"0", false}, {"-3", false}, {"many", false}};
    for (const Case& c : aCases)
    {
        // Each case first reads the template with 500 so it starts from the same record, then
        // again with the typed text. 2000000000 shows every key point; 0, −3 and "many" show none.
        setText("tbMaxBorderCharacter", "500");
        press("btnExecuteTmpl");
        setText("tbMaxBorderCharacter", c.pchMax);
        // Read again with the typed maximum as a number.
        press("btnExecuteTmpl");
        const AlgorithmImpl::TmplInfoPtr p = AlgorithmImpl::record(m_pDlg->templateID());
        // charactors holds x, y pairs, so half its size is the number of points shown.
        const int nShown = m_pDlg->templateEditor()->canvas()->charactors().size() / 2;
        if (c.bAll)
        {
            EXPECT_GT(p->m_nKeyPointNum, 0);
            EXPECT_EQ(nShown, p->m_nKeyPointNum) << c.pchMax;
        }
        else
            EXPECT_EQ(nShown, 0) << c.pchMax;
    }
}

// Each case writes the template afresh, spoils one part and chooses it. The second prompt, after
// the file prompt, must be the read failure. The path field stays empty, an id is still assigned
// but nothing is loaded, and OK then warns that no template is chosen.
TEST_F(DialogTest, UnreadableTemplatesAreRefused)
{
    struct Case
    {
        const char* pchWhat;
        std::function<void()> fnSpoil;
    } aCases[] = {{"mask missing", [&] { QFile::remove(path("bracket_mask.bmp")); }},
                  {"mask source missing", [&] { QFile::remove(path("bracket_maskSource.bmp")); }},
                  {"mask without a set pixel", [&] {
                       // A 125 × 105 picture of gray 0 replaces the mask, so no pixel is set.
                       QImage c = grayPicture(125, 105, 0);
                       ASSERT_TRUE(c.save(path("bracket_mask.bmp")));
                   }}};
    for (const Case& c : aCases)
    {
        ASSERT_TRUE(saveBracketTemplate(path("bracket.tmpl")));
        c.fnSpoil();
        open(QString());
        m_cPrompts.answerPath(path("bracket.tmpl"));
        press("btnChooseTmpl");
        QStringList lst = m_cPrompts.take();
        ASSERT_GE(lst.size(), 2) << c.pchWhat;
        EXPECT_EQ(lst[1], QString("警告/读取模板数据失败.")) << c.pchWhat;
        EXPECT_EQ(text("tbTmplPath"), QString());
        EXPECT_GE(m_pDlg->templateID(), 0);
        EXPECT_FALSE(m_pDlg->templateLoaded());
        press("btnOK");
        EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/未选择模板."})) << c.pchWhat;
    }
}

TEST_F(DialogTest, MatchTestOneAndSeveralTargets)
{
    // Three brackets as x, y, angle on the first picture, plus an arrow that must not be counted.
    const double poses[3][3] = {{140, 130, 15}, {460, 140, -40}, {300, 360, 70}};
    putNamedGray8(3, scene(640, 480, [&](QPainter& p) {
                      for (const auto& q : poses)
                          drawBracket(p, q[0], q[1], q[2]);
                      drawArrow(p, 520, 380, 30); // decoy
                  }),
                  "scene");
    putNamedGray8(5, scene(640, 480, [](QPainter& p) { drawBracket(p, 330, 250, 20); }), "one");
    // The match numbers start with 0 for a single target, searched on picture 5 with one bracket
    // at (330, 250) turned 20 degrees.
    open(config(5, path("bracket.tmpl"), "50,500,50,0", nextID(), "0,0,1,1", "0,90,0,0.7,0.8,50"));
    press("btnMatch");
    EXPECT_EQ(m_cPrompts.take(), QStringList());
    EXPECT_TRUE(m_pDlg->templateLoaded());
    // One record: confidence with three decimals, x and y with one, the angle with two.
    const QRegularExpression cFormat("^\\d+\\.\\d{3},-?\\d+\\.\\d,-?\\d+\\.\\d,-?\\d+\\.\\d{2}$");
    EXPECT_TRUE(cFormat.match(text("edtResult")).hasMatch()) << text("edtResult").toStdString();
    std::vector<std::vector<double>> v = records(text("edtResult"));
    ASSERT_EQ(v.size(), 1u);
    EXPECT_GT(v[0][0], 0.8);
    EXPECT_NEAR(v[0][1], 330, 1.0);
    EXPECT_NEAR(v[0][2], 250, 1.0);
    EXPECT_NEAR(angleDiff(v[0][3], 20), 0, 0.5);
    // The object on the canvas: the box of the mask's set pixels (inside
    // the judged rectangle 40..160 x 50..150), the centre found.
    ASSERT_EQ(m_pDlg->canvas()->bounds().size(), 1);
    const Form::BoundInfo b = m_pDlg->canvas()->bounds().first();
    EXPECT_FLOAT_EQ(b.width, 119);
    EXPECT_FLOAT_EQ(b.height, 99);
    EXPECT_NEAR(b.x, 330, 1.0);
    // The group title: the template's centre in the picture it came from.
    EXPECT_EQ(w<QGroupBox>("grpBoxTmpl")->title(), QString("模板(中心:100.0,100.0  宽高:125,105)"));

    // Several targets on the other picture.
    w<QTableWidget>("tblGray8")->selectRow(0);
    // Row 0 is id 3, the three-bracket scene.
    press("btnUseSrc");
    press("rbSomeTarget");
    // A lower first-pass ratio and a minimum distance of 50 between targets. The three brackets
    // lie much further apart than that.
    setText("tbMinInitMatchRatio", "0.7");
    setText("tbMinDis", "50");
    press("btnMatch");
    v = records(text("edtResult"));
    ASSERT_EQ(v.size(), 3u) << text("edtResult").toStdString();
    // Three records joined by exactly two semicolons, with no trailing one.
    EXPECT_EQ(text("edtResult").count(';'), 2);
    int nFound = 0;
    // Each drawn pose must be met by some record within 1 px and 0.5 degrees. The arrow adds none,
    // since exactly three records came back.
    for (const auto& q : poses)
        for (const auto& r : v)
            if (std::fabs(r[1] - q[0]) <= 1.0 && std::fabs(r[2] - q[1]) <= 1.0 &&
                std::fabs(angleDiff(r[3], q[2])) <= 0.5)
                ++nFound;
    EXPECT_EQ(nFound, 3);
    EXPECT_EQ(m_pDlg->canvas()->bounds().size(), 3);
}

TEST_F(DialogTest, MatchTestSearchesTheROIDrawnTowardTheUpperLeft)
{
    putNamedGray8(3, scene(640, 480, [](QPainter& p) {
                      drawBracket(p, 160, 120, 0);
                      drawBracket(p, 470, 350, 30);
                  }),
                  "two");
    open(config(3, path("bracket.tmpl"), "50,500,50,0", nextID(), "0,0,1,1", "0,90,0,0.7,0.8,50"));
    press("btnDrawROI");
    Form* pcCanvas = m_pDlg->canvas();
    // Dragged from lower right to upper left around the second bracket only. The normalised
    // rectangle is searched, and only that bracket is found.
    drag(pcCanvas, QPoint(620, 470), QPoint(330, 220));
    press("btnMatch");
    std::vector<std::vector<double>> v = records(text("edtResult"));
    ASSERT_EQ(v.size(), 1u);
    EXPECT_NEAR(v[0][1], 470, 1.0);
    EXPECT_NEAR(v[0][2], 350, 1.0);
    // One pixel high: the whole picture.
    pcCanvas->setROI(QRect(QPoint(330, 220), QPoint(620, 220)));
    // With a one-pixel-high ROI the whole picture is searched, and single-target mode returns one
    // bracket.
    press("btnMatch");
    v = records(text("edtResult"));
    ASSERT_EQ(v.size(), 1u);
    EXPECT_GT(v[0][0], 0.8);
}

TEST_F(DialogTest, MatchTestWithoutSourceOrGpuSearchesNothing)
{
    // Picture 9 is not in the store, so the match warns about the missing source.
    open(config(9, path("bracket.tmpl"), "50,500,50,0", nextID(), "0,0,1,1", "0,90,0,0.7,0.8,50"));
    press("btnMatch");
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/输入图像不存在."}));

    putNamedGray8(3, scene(320, 240, [](QPainter& p) { drawBracket(p, 160, 120, 0); }), "cam");
    // The last argument 1 checks the CUDA box.
    open(config(3, path("bracket.tmpl"), "50,500,50,0", nextID(), "0,0,1,1", "0,90,0,0.7,0.8,50", 7, 1));
    EXPECT_TRUE(w<QCheckBox>("chkUseCuda")->isChecked());
    // A placeholder object on the canvas shows that a failed GPU match clears earlier results.
    m_pDlg->canvas()->setBounds({Form::BoundInfo()});
    press("btnMatch");
    const QStringList lst = m_cPrompts.take();
    ASSERT_EQ(lst.size(), 1);
    // The warning carries a reason after the fixed prefix, and the result field stays empty.
    EXPECT_TRUE(lst[0].startsWith("警告/GPU not available: ")) << lst[0].toStdString();
    EXPECT_GT(lst[0].size(), QString("警告/GPU not available: ").size());
    EXPECT_EQ(text("edtResult"), QString());
    EXPECT_TRUE(m_pDlg->canvas()->bounds().isEmpty());
    // Without the GPU box the same test finds the part.
    w<QCheckBox>("chkUseCuda")->setChecked(false);
    press("btnMatch");
    EXPECT_EQ(records(text("edtResult")).size(), 1u);
}

TEST_F(DialogTest, MatchTestPreparesAgainOnlyWhatChanged)
{
    putNamedGray8(3, scene(320, 240, [](QPainter& p) { drawBracket(p, 160, 120, 0); }), "cam");
    const int nID = nextID();
    // The first match prepares the template. The later presses show which changes build a new
    // record, told apart by comparing the shared pointers record returns.
    open(config(3, path("bracket.tmpl"), "50,500,50,0", nID, "0,0,1,1", "0,30,0,0.7,0.8,50"));
    press("btnMatch");
    const AlgorithmImpl::TmplInfoPtr p1 = AlgorithmImpl::record(nID);
    ASSERT_TRUE(p1 && p1->m_bLoaded);
    // Nothing changed: the same record.
    press("btnMatch");
    EXPECT_EQ(AlgorithmImpl::record(nID), p1);
    // The main key point alone is just set.
    m_pDlg->findChild<QLineEdit*>("tbMainCharactorPos")->setText("3");
    press("btnMatch");
    // Changing only the main key point keeps the record and sets the point on it.
    EXPECT_EQ(AlgorithmImpl::record(nID), p1);
    EXPECT_EQ(AlgorithmImpl::getMainCharactorPos(nID), 3);
    // Another number in a field: prepared again with it.
    setText("tbMaxBorderCharacter", "300");
    press("btnMatch");
    const AlgorithmImpl::TmplInfoPtr p2 = AlgorithmImpl::record(nID);
    EXPECT_NE(p2, p1);
    EXPECT_EQ(p2->m_nMaxKeyPoints, 300);
    // A picture of the template with a new time: read again.
    touch(path("bracket_maskSource.bmp"), 30);
    // touch changes the mask source picture's time, and the match reads the template again.
    press("btnMatch");
    EXPECT_NE(AlgorithmImpl::record(nID), p2);
    // A run of the step under the same id with its own numbers: the dialog
    // prepares its own again.
    const AlgorithmImpl::TmplInfoPtr p3 = AlgorithmImpl::record(nID);
    // runHere runs the step with its own config under the same id, replacing the record with one
    // holding 500. The next match sees the record no longer fits the dialog's 300 and prepares it
    // again.
    ASSERT_EQ(runHere(m_pcRAZ, config(3, path("bracket.tmpl"), "50,500,50,0", nID, "0,0,1,1", "0,30,0,0.7,0.8,50")),
              "");
    EXPECT_EQ(AlgorithmImpl::record(nID)->m_nMaxKeyPoints, 500);
    press("btnMatch");
    EXPECT_EQ(AlgorithmImpl::record(nID)->m_nMaxKeyPoints, 300);
    EXPECT_NE(AlgorithmImpl::record(nID), p3);
}

TEST_F(DialogTest, CancelledChangesDoNotStick)
{
    putNamedGray8(3, scene(320, 240, [](QPainter& p) { drawBracket(p, 160, 120, 0); }), "cam");
    const int nID = nextID();
    const QString s = config(3, path("bracket.tmpl"), "50,500,50,0", nID, "0,0,1,1", "0,30,0,0.7,0.8,50");
    // A run of the step prepares the record with contrast 50.
    ASSERT_EQ(runHere(m_pcRAZ, s), "");
    EXPECT_EQ(AlgorithmImpl::record(nID)->m_nContrast, 50);
    open(s);
    setText("tbBorderContrast", "30");
    m_pDlg->findChild<QLineEdit*>("tbMainCharactorPos")->setText("4");
    press("btnMatch");
    // The match test changes the shared record to contrast 30 and main key point 4. Cancel does
    // not undo that by itself.
    EXPECT_EQ(AlgorithmImpl::record(nID)->m_nContrast, 30);
    press("btnCancel");
    EXPECT_EQ(m_pDlg->getConfigString(), QString());
    // Running the step again after Cancel puts back its own numbers, contrast 50 and main key
    // point 0.
    ASSERT_EQ(runHere(m_pcRAZ, s), "");
    EXPECT_EQ(AlgorithmImpl::record(nID)->m_nContrast, 50);
    EXPECT_EQ(AlgorithmImpl::getMainCharactorPos(nID), 0);
}

TEST_F(DialogTest, DeleteRemovesOnlyTheTemplatesOwnFiles)
{
    // A template in a folder of its own whose file names a picture outside
    // it, one by an absolute path and one plainly.
    ASSERT_TRUE(QDir(m_cDir.path()).mkdir("sub"));
    ASSERT_TRUE(saveBracketTemplate(path("sub/t.tmpl")));
    QFile cVictim(path("victim.bmp"));
    ASSERT_TRUE(cVictim.open(QIODevice::WriteOnly));
    cVictim.close();
    QFile cFile(path("sub/t.tmpl"));
    ASSERT_TRUE(cFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Only t_maskSource.bmp is named plainly, so it is the one picture inside sub the deletion may
    // take. The other two names point outside sub.
    cFile.write(QString("<maskImageName>%1</maskImageName><maskSourceImageName>t_maskSource.bmp</maskSourceImageName>"
                        "<sourceImageName>../victim.bmp</sourceImageName><DrawInfo></DrawInfo>"
                        "<ExecuteParam>50,500,50,0</ExecuteParam>")
                    .arg(path("bracket_mask.bmp"))
                    .toUtf8());
    cFile.close();
    open(config(1, path("sub/t.tmpl"), "50,500,50,0", nextID(), "0,0,1,1", "0,90,0,0.7,0.8,50"));
    m_cPrompts.take();
    ASSERT_EQ(text("tbTmplPath"), path("sub/t.tmpl"));

    // No and Cancel both keep the file.
    for (QMessageBox::StandardButton e : {QMessageBox::No, QMessageBox::Cancel})
    {
        m_cPrompts.answerButton(e);
        press("btnDelTmpl");
        EXPECT_EQ(m_cPrompts.take(), QStringList({"Please Makesure/Delete This Template?"}));
        EXPECT_TRUE(QFileInfo::exists(path("sub/t.tmpl")));
    }
    m_cPrompts.answerButton(QMessageBox::Yes);
    press("btnDelTmpl");
    EXPECT_EQ(m_cPrompts.take(),
              QStringList({"Please Makesure/Delete This Template?", "about/Delete This Template Success!"}));
    // Yes removes the template and its plainly named picture. sub/t_mask.bmp, written by the save
    // but not named by the rewritten file, stays, and so do both pictures outside sub.
    EXPECT_FALSE(QFileInfo::exists(path("sub/t.tmpl")));
    EXPECT_FALSE(QFileInfo::exists(path("sub/t_maskSource.bmp")));
    EXPECT_TRUE(QFileInfo::exists(path("sub/t_mask.bmp"))); // not named by the file
    EXPECT_TRUE(QFileInfo::exists(path("victim.bmp")));
    EXPECT_TRUE(QFileInfo::exists(path("bracket_mask.bmp")));
    EXPECT_EQ(text("tbTmplPath"), QString());
    // The dialog forgets its template id.
    EXPECT_EQ(m_pDlg->templateID(), -1);
    // The editor still shows it; OK has no template.
    press("btnOK");
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/模板未加载."}));
    // Nothing to delete now.
    press("btnDelTmpl");
    // With no path left, Delete asks nothing.
    EXPECT_EQ(m_cPrompts.take(), QStringList());
    // A file that cannot be read: nothing deleted, no message.
    EXPECT_FALSE(m_pDlg->DelTemplate(path("sub/none.tmpl")));
}

TEST_F(DialogTest, SourceChoice)
{
    putNamedGray8(3, scene(320, 240, [](QPainter& p) { drawBracket(p, 160, 120, 0); }), "cam");
    // Id 5 gets only a name, so its picture has zero size.
    m_pcRAZ->getParamGray8(5)->setName("empty");
    open(QString());
    // No row selected: nothing.
    press("btnUseSrc");
    EXPECT_EQ(text("edtSrcPic"), QString());
    EXPECT_EQ(m_pDlg->srcPicID(), -1);
    // An empty picture is refused for display but still becomes the source.
    w<QTableWidget>("tblGray8")->selectRow(1);
    press("btnUseSrc");
    // The zero-size picture is refused for the canvas with a warning, but the id still becomes the
    // source.
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/图片尺寸不能为0"}));
    EXPECT_EQ(text("edtSrcPic"), QString("Gray8:empty"));
    EXPECT_EQ(m_pDlg->srcPicID(), 5);
    w<QTableWidget>("tblGray8")->selectRow(0);
    press("btnUseSrc");
    EXPECT_EQ(m_pDlg->srcPicID(), 3);
    EXPECT_EQ(m_pDlg->canvas()->backImage().size(), QSize(320, 240));
    // The gray value is copied into all three channels of the canvas picture.
    EXPECT_EQ(QColor(m_pDlg->canvas()->backImage().pixel(160, 120)), QColor(40, 40, 40));
}

TEST_F(DialogTest, WithoutAStoreNothingIsListedOrWritten)
{
    // Built with no store, the config is not read. Contrast keeps its default 50 instead of 40,
    // and the table stays empty.
    m_pDlg.reset(new DlgConfig(config(1, path("bracket.tmpl"), "40,500,50,0", 1, "0,0,1,1", "0,90,0,0.7,0.8,50"),
                               nullptr, nullptr));
    EXPECT_EQ(text("tbBorderContrast"), QString("50"));
    EXPECT_EQ(w<QTableWidget>("tblGray8")->rowCount(), 0);
    press("btnOK");
    EXPECT_EQ(m_cPrompts.take(), QStringList());
    // OK neither prompts nor accepts.
    EXPECT_NE(m_pDlg->result(), int(QDialog::Accepted));
    press("btnMatch");
    // The match does nothing and prompts nothing.
    EXPECT_EQ(m_cPrompts.take(), QStringList());
}
