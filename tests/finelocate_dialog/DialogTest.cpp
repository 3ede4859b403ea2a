// The dialog's widgets, its config string both ways, its refusals, the
// template capture and the mask editor, driven as a user drives them.

#include "FineLocateDialogUtil.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QPushButton>
#include <QScrollArea>
#include <QTextDocument> // Qt::mightBeRichText, used by DlgTextFit.h

#include <functional>

#include "CreateTmplCanvas.h"
#include "DlgCreateTemplate.h"
#include "DlgTextFit.h"

using namespace fltest;

namespace
{

// Adds two helpers to the shared fixture: one builds the config string OK should write, and one
// drives the mask editor through its own modal run.
class FineLocateDialogTest : public DialogFixture
{
protected:
    // Items come in a fixed order. Input 4 and name "pose" are set by fillIn and the useInput
    // calls. For example, expected(9, "3,1,0,10.0,0.10", "0") gives
    // "<SrcPicID>4</SrcPicID><Output>9</Output><OutputName>pose</OutputName><TmplFilePath>…</TmplFilePath><MatchParam>3,1,0,10.0,0.10</MatchParam><Fast>0</Fast>".
    QString expected(int nOutput, const QString& strMatch, const QString& strFast, const QString& strMask = QString())
    {
        QString s = QString("<SrcPicID>4</SrcPicID><Output>%1</Output><OutputName>pose</OutputName>"
                            "<TmplFilePath>%2</TmplFilePath>")
                        .arg(nOutput)
                        .arg(m_strTmpl);
        // An empty mask means the item is left out entirely, not written empty. A given mask sits
        // between TmplFilePath and MatchParam.
        if (!strMask.isEmpty())
            s += "<MaskFilePath>" + strMask + "</MaskFilePath>";
        return s + "<MatchParam>" + strMatch + "</MatchParam><Fast>" + strFast + "</Fast>";
    }

    // Runs "制作遮罩"; fnDrive gets the mask editor once it is the modal
    // window (and must end it).
    void makeMask(std::function<void(DlgCreateTemplate*)> fnDrive)
    {
        // Pressing the button blocks inside the editor's modal loop, so fnDrive runs from within
        // that loop. The window reaches fnDrive only when the predicate matches it, which means it
        // is a DlgCreateTemplate.
        const bool bDriven = dlgtest::driveModal(
            [&] { m_cDrv.press("btnMakeMask"); },
            [](QWidget* pc) { return qobject_cast<DlgCreateTemplate*>(pc) != nullptr; },
            [&](QWidget* pc) { fnDrive(qobject_cast<DlgCreateTemplate*>(pc)); });
        EXPECT_TRUE(bDriven) << "the mask editor did not run";
    }
};

// With an empty config the dialog shows its fixed layout. It has a single Gray8 tab, lacks four
// widgets entirely, and has preset combo and field values.
TEST_F(FineLocateDialogTest, FormAsBuilt)
{
    DlgConfig* p = open(QString());
    EXPECT_EQ(p->windowTitle(), QString("精准匹配"));
    EXPECT_EQ(p->size(), QSize(1000, 709));
    EXPECT_EQ(p->minimumSize(), QSize(1000, 680));
    EXPECT_EQ(p->font().pointSize(), 10);
    EXPECT_TRUE(p->font().bold());
    QTabWidget* pcTabs = m_cDrv.w<QTabWidget>("tabDataType");
    // This is an ASSERT so that tabText(0) is never read when there is no tab.
    ASSERT_EQ(pcTabs->count(), 1);
    EXPECT_EQ(pcTabs->tabText(0), QString("Gray8"));
    // A null findChild here proves these widgets are absent from the dialog, not merely hidden.
    EXPECT_EQ(p->findChild<QWidget*>("tblRGB"), nullptr);
    EXPECT_EQ(p->findChild<QWidget*>("chkUseCuda"), nullptr);
    EXPECT_EQ(p->findChild<QWidget*>("grpOutput"), nullptr);
    EXPECT_EQ(p->findChild<QWidget*>("wgDstView"), nullptr);
    // These indexes, unit index 0 and the fields below make up the default "3,1,0,10.0,0.10" that
    // a plain OK writes.
    EXPECT_EQ(m_cDrv.w<QComboBox>("cmbAccDeg")->currentIndex(), 3);
    EXPECT_EQ(m_cDrv.w<QComboBox>("cmbSampleDeg")->currentIndex(), 1);
    QComboBox* pcUnit = m_cDrv.w<QComboBox>("cmbAngleUnit");
    EXPECT_EQ(pcUnit->currentIndex(), 0);
    QStringList lstUnits;
    for (int i = 0; i < pcUnit->count(); ++i)
        lstUnits << pcUnit->itemText(i);
    // The entries read the trial step the run uses: index 0 and 1 both try 1 degree.
    EXPECT_EQ(lstUnits, QStringList({"1", "1", "2", "3", "4", "5", "6", "7", "8"}));
    EXPECT_EQ(m_cDrv.text("edtMaxAngle"), QString("10"));
    EXPECT_EQ(m_cDrv.text("edtAnglePrecise"), QString("0.1"));
    EXPECT_NE(m_cDrv.w("edtMasklFilePath"), nullptr);
    // The canvas sits in a scroll area inside wgSrcView.
    QScrollArea* pcArea = m_cDrv.w<QWidget>("wgSrcView")->findChild<QScrollArea*>();
    // Stops here when no scroll area exists, so the next line never dereferences null.
    ASSERT_NE(pcArea, nullptr);
    EXPECT_EQ(pcArea->widget(), p->srcCanvas());
}

TEST_F(FineLocateDialogTest, TextsShowWhole)
{
    // Measuring clipped texts needs the font, so the test stops without it instead of reporting
    // false clips.
    ASSERT_TRUE(DlgTextFit::haveFont());
    open(QString());
    // cutTexts lists every text its widget cuts off; the list is joined into the failure message.
    const QStringList lstCut = DlgTextFit::cutTexts(m_cDrv.dialog());
    EXPECT_TRUE(lstCut.isEmpty()) << lstCut.join("\n").toStdString();
    // The mask editor as the dialog opens it.
    DlgCreateTemplate cEditor(nullptr, TmplEditorOptions::mask());
    // The editor is shown before measuring so its layout has given the widgets their sizes.
    cEditor.show();
    const QStringList lstEditorCut = DlgTextFit::cutTexts(&cEditor);
    EXPECT_TRUE(lstEditorCut.isEmpty()) << lstEditorCut.join("\n").toStdString();
}

TEST_F(FineLocateDialogTest, DefaultOkWritesEveryItemInOrder)
{
    // The digest is taken first, so any value that opening or filling in adds to the store shows
    // up at the next comparison.
    const QByteArray baBefore = storeDigest(m_pcRAZ);
    open(QString());
    fillIn();
    EXPECT_EQ(m_cDrv.text("edtSrcPic"), QString("Gray8:scene"));
    EXPECT_EQ(m_cDrv.text("edtTmplFilePath"), m_strTmpl);
    // Opening and choosing created nothing.
    EXPECT_EQ(storeDigest(m_pcRAZ), baBefore);
    m_cDrv.press("btnOK");
    EXPECT_EQ(m_cDrv.dialog()->result(), QDialog::Accepted);
    // The output id exists only after OK, so it is read here and checked non-negative before
    // building the expected string.
    const int nOut = m_cDrv.dialog()->outputID();
    ASSERT_GE(nOut, 0);
    // The mask field is left empty, so the expected string has no MaskFilePath item.
    EXPECT_EQ(m_cDrv.dialog()->getConfigString(), expected(nOut, "3,1,0,10.0,0.10", "0"));
    // OK registered a value list under the output id, carrying the name typed into edtOutputName.
    ASSERT_TRUE(m_pcRAZ->requestParamDoublesMap()->contains(nOut));
    EXPECT_EQ(m_pcRAZ->requestParamDoublesMap()->value(nOut)->getName(), QString("pose"));
    EXPECT_TRUE(m_cPrompts.take().isEmpty());
}

// Each case sets the five widgets and reads MatchParam as accuracy index, sample index, unit
// index, max angle and precision. For example, "12.36" and "0.057" become "12.4" and "0.06".
TEST_F(FineLocateDialogTest, MatchParamFromTheWidgets)
{
    struct Case
    {
        int nAcc, nSample, nUnit;
        const char* pchMax;
        const char* pchPrecise;
        bool bFast;
        const char* pchMatch;
    };
    const Case aCases[] = {
        {3, 1, 0, "200", "0.1", false, "3,1,0,180.0,0.10"},   // kept within 180
        {0, 5, 8, "-4", "0", true, "0,5,8,0.0,0.00"},         // 0 at least; precision raised to 0.001
        {5, 0, 1, "abc", "0.0004", false, "5,0,1,0.0,0.00"},  // not a number counts as 0
        {2, 3, 4, "12.36", "0.057", true, "2,3,4,12.4,0.06"}, // written as "%.1f", "%.2f"
    };
    for (const Case& c : aCases)
    {
        // The dialog is reopened for every case, so each starts from the defaults rather than the
        // previous case's values.
        open(QString());
        fillIn();
        choose("cmbAccDeg", c.nAcc);
        choose("cmbSampleDeg", c.nSample);
        choose("cmbAngleUnit", c.nUnit);
        m_cDrv.setText("edtMaxAngle", c.pchMax);
        m_cDrv.setText("edtAnglePrecise", c.pchPrecise);
        m_cDrv.w<QCheckBox>("chkFastMatch")->setChecked(c.bFast);
        m_cDrv.press("btnOK");
        EXPECT_EQ(m_cDrv.dialog()->getConfigString(),
                  expected(m_cDrv.dialog()->outputID(), c.pchMatch, c.bFast ? "1" : "0"))
            << c.pchMatch;
    }
}

TEST_F(FineLocateDialogTest, ConfigStringReadBackAndWrittenAgain)
{
    // The mask has the template's TW×TW size, so the size check passes.
    const QString strMask = saveFile("m.bmp", indexed8(Bytes(TW * TW, 1), TW, TW));
    // Output 9 is named before the digest is taken. Opening must then leave the store untouched,
    // and OK writes Output 9 back.
    m_pcRAZ->getParamDoubles(9)->setName("pose");
    const QString strIn = QString("<SrcPicID>4</SrcPicID><Output>9</Output><OutputName>pose</OutputName>"
                                  "<TmplFilePath>%1</TmplFilePath><MaskFilePath>%2</MaskFilePath>"
                                  "<MatchParam>2,4,7,33.5,0.25</MatchParam><Fast>1</Fast>")
                              .arg(m_strTmpl, strMask);
    const QByteArray baBefore = storeDigest(m_pcRAZ);
    DlgConfig* p = open(strIn);
    EXPECT_EQ(storeDigest(m_pcRAZ), baBefore);
    EXPECT_EQ(m_cDrv.text("edtSrcPic"), QString("Gray8:scene"));
    EXPECT_EQ(m_cDrv.text("edtMasklFilePath"), strMask);
    // Unit index 7 reads "7", as the entries listed in FormAsBuilt show.
    EXPECT_EQ(m_cDrv.w<QComboBox>("cmbAngleUnit")->currentText(), QString("7"));
    EXPECT_EQ(m_cDrv.text("edtMaxAngle"), QString("33.5"));
    EXPECT_TRUE(m_cDrv.w<QCheckBox>("chkFastMatch")->isChecked());
    // The picture is on the canvas.
    EXPECT_EQ(p->srcCanvas()->backImage().size(), QSize(W, H));
    m_cDrv.press("btnOK");
    // This needs exact equality: the same items, the same order, and 33.5 and 0.25 written back as
    // "33.5" and "0.25".
    EXPECT_EQ(p->getConfigString(), strIn);

    // Four parts leave the five widgets as they are; an absent <Fast> is on.
    open("<SrcPicID>4</SrcPicID><MatchParam>1,2,3,4</MatchParam>");
    // These are the same defaults FormAsBuilt checks.
    EXPECT_EQ(m_cDrv.w<QComboBox>("cmbAccDeg")->currentIndex(), 3);
    EXPECT_EQ(m_cDrv.w<QComboBox>("cmbSampleDeg")->currentIndex(), 1);
    EXPECT_EQ(m_cDrv.w<QComboBox>("cmbAngleUnit")->currentIndex(), 0);
    EXPECT_EQ(m_cDrv.text("edtMaxAngle"), QString("10"));
    EXPECT_TRUE(m_cDrv.w<QCheckBox>("chkFastMatch")->isChecked());
}

// Each case leaves exactly one requirement unmet. OK must then raise only that warning, stay open,
// write no config and add nothing to the store.
TEST_F(FineLocateDialogTest, OkRefusalsKeepTheDialogOpenAndEmpty)
{
    // These are the template's own pixels stored as RGB888, so only the depth check fails.
    const QString strRgb = saveFile("rgb.bmp", indexed8(templatePixels(), TW, TW).convertToFormat(QImage::Format_RGB888));
    // A 10×10 mask is paired with the TW×TW template.
    const QString strSmallMask = saveFile("small.bmp", indexed8(Bytes(10 * 10, 1), 10, 10));
    struct Case
    {
        std::function<void()> fnSet;
        const char* pchText;
    };
    const Case aCases[] = {
        {[] {}, "未选择输入图像."},
        {[&] { useInput(4); m_cDrv.setText("edtOutputName", "pose"); }, "模板不存在."},
        {[&] { useInput(4); openTemplate(m_strTmpl); }, "输出变量名称未定义."},
        {[&] { fillIn(); m_cDrv.setText("edtTmplFilePath", strRgb); }, "模板图像不是8位灰度图像."},
        {[&] { fillIn(); m_cDrv.setText("edtMasklFilePath", strSmallMask); }, "遮罩和模板的尺寸必须相同."},
        {[&] { fillIn(); m_cDrv.setText("edtOutputName", "a<b"); }, "文本中不能包含 <、>、[|] 或 [:]"},
    };
    for (const Case& c : aCases)
    {
        const QByteArray baBefore = storeDigest(m_pcRAZ);
        // SrcPicID -1 opens with no input chosen, so the first case, which sets nothing, meets the
        // missing-input refusal.
        open("<SrcPicID>-1</SrcPicID>");
        c.fnSet();
        // Discards prompts raised while setting up the case, so only OK's prompts are compared.
        m_cPrompts.take();
        m_cDrv.press("btnOK");
        // Prompts are recorded as "title/text", and refusals use the title "警告".
        EXPECT_EQ(m_cPrompts.take(), QStringList() << QString("警告/") + c.pchText);
        EXPECT_TRUE(m_cDrv.dialog()->isVisible()) << c.pchText;
        EXPECT_EQ(m_cDrv.dialog()->getConfigString(), QString()) << c.pchText;
        // A refused OK makes no result value.
        EXPECT_EQ(storeDigest(m_pcRAZ), baBefore) << c.pchText;
    }
}

// The dialog is built directly with null pointers in place of the store. OK then refuses without
// any prompt.
TEST_F(FineLocateDialogTest, WithoutStoreOkEmptiesTheConfigAndStaysOpen)
{
    const QString strIn = QString("<SrcPicID>4</SrcPicID><TmplFilePath>%1</TmplFilePath>").arg(m_strTmpl);
    DlgConfig cDlg(strIn, nullptr, nullptr);
    cDlg.show();
    DlgWidgets cW(&cDlg);
    EXPECT_EQ(cW.textOf("edtTmplFilePath"), QString()); // nothing read without a store
    cW.click("btnOK");
    EXPECT_TRUE(cDlg.isVisible());
    EXPECT_EQ(cDlg.getConfigString(), QString());
    EXPECT_TRUE(m_cPrompts.take().isEmpty());
}

TEST_F(FineLocateDialogTest, MaskChosenOnlyWhenItFitsTheTemplate)
{
    const QString strMask = saveFile("m.bmp", indexed8(Bytes(TW * TW, 1), TW, TW));
    const QString strSmall = saveFile("small.bmp", indexed8(Bytes(10 * 10, 1), 10, 10));
    open(QString());
    fillIn();
    m_cPrompts.answerPath(strSmall);
    m_cDrv.press("btnBrowserMask");
    // The file dialog is recorded as title, start folder "." and filter, followed by the size
    // warning for the 10×10 mask.
    EXPECT_EQ(m_cPrompts.take(), QStringList({"打开遮罩文件/.|BMP File(*.bmp)", "警告/遮罩和模板的尺寸必须相同."}));
    EXPECT_EQ(m_cDrv.text("edtMasklFilePath"), QString());
    m_cPrompts.answerPath(strMask);
    m_cDrv.press("btnBrowserMask");
    EXPECT_EQ(m_cDrv.text("edtMasklFilePath"), strMask);

    // A new template of another size keeps the mask path; OK then refuses.
    const QString strOther = saveFile("o.bmp", indexed8(Bytes(30 * 20, 90), 30, 20));
    // Opening a template does not check the mask against it; only OK does.
    openTemplate(strOther);
    EXPECT_EQ(m_cDrv.text("edtMasklFilePath"), strMask);
    m_cPrompts.take();
    m_cDrv.press("btnOK");
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/遮罩和模板的尺寸必须相同."}));
    EXPECT_EQ(m_cDrv.dialog()->getConfigString(), QString());
    // Returning to the TW×TW template makes the kept mask fit again, so OK succeeds with it.
    openTemplate(m_strTmpl);
    m_cDrv.press("btnOK");
    EXPECT_EQ(m_cDrv.dialog()->getConfigString(),
              expected(m_cDrv.dialog()->outputID(), "3,1,0,10.0,0.10", "0", strMask));
}

TEST_F(FineLocateDialogTest, MaskEditorAcceptedWithoutSaveClearsTheMask)
{
    const QString strMask = saveFile("m.bmp", indexed8(Bytes(TW * TW, 1), TW, TW));
    open(QString());
    fillIn();
    m_cDrv.setText("edtMasklFilePath", strMask);
    m_cPrompts.take();
    // The Yes answer is queued before the editor opens, because its confirmation comes up inside
    // the editor's modal run.
    m_cPrompts.answerButton(QMessageBox::Yes);
    makeMask([&](DlgCreateTemplate* p) {
        EXPECT_EQ(p->windowTitle(), QString("遮罩制作"));
        EXPECT_EQ(p->parentWidget(), nullptr);
        EXPECT_TRUE(p->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(p->findChild<QWidget*>("cbInverse")->width(), 51);
        // The template as loaded, its bytes as gray.
        const QImage& cShown = p->canvas()->displayImage();
        const Bytes vTmpl = templatePixels();
        EXPECT_EQ(cShown.size(), QSize(TW, TW));
        // Pixel (17, 33) is row 33, column 17, so its byte is at 33·TW+17. Gray shows as equal
        // channels, so red alone is compared.
        EXPECT_EQ(cShown.pixelColor(17, 33).red(), vTmpl[33 * TW + 17]);
        QTest::mouseClick(p->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    // Leaving the editor by OK without saving asks this question. The Yes answer cleared the mask
    // path.
    EXPECT_EQ(m_cPrompts.take(), QStringList({"消息/尚未保存成遮罩文件，是否确定退出?"}));
    EXPECT_EQ(m_cDrv.text("edtMasklFilePath"), QString());

    // Cancelled: nothing changes.
    m_cDrv.setText("edtMasklFilePath", strMask);
    m_cPrompts.answerButton(QMessageBox::Yes);
    // Cancel leaves the path that was set before the editor opened.
    makeMask([](DlgCreateTemplate* p) { QTest::mouseClick(p->findChild<QPushButton*>("btnCancel"), Qt::LeftButton); });
    EXPECT_EQ(m_cDrv.text("edtMasklFilePath"), strMask);
}

TEST_F(FineLocateDialogTest, MaskEditorSavedMaskIsWrittenOnOk)
{
    const QString strMask = path("drawn.bmp");
    open(QString());
    fillIn();
    // This answer is consumed by the editor's save dialog when btnSaveTmpl is pressed.
    m_cPrompts.answerPath(strMask);
    makeMask([](DlgCreateTemplate* p) {
        QTest::mouseClick(p->findChild<QPushButton*>("btnSaveTmpl"), Qt::LeftButton);
        QTest::mouseClick(p->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    // The editor's OK after saving puts the saved file's path into the dialog.
    EXPECT_EQ(m_cDrv.text("edtMasklFilePath"), strMask);
    const QImage cSaved(strMask);
    EXPECT_EQ(cSaved.size(), QSize(TW, TW));
    m_cDrv.press("btnOK");
    EXPECT_EQ(m_cDrv.dialog()->getConfigString(),
              expected(m_cDrv.dialog()->outputID(), "3,1,0,10.0,0.10", "0", strMask));
}

TEST_F(FineLocateDialogTest, MakeMaskNeedsAnEightBitTemplate)
{
    const QString strRgb = saveFile("rgb.bmp", indexed8(templatePixels(), TW, TW).convertToFormat(QImage::Format_RGB888));
    const struct
    {
        QString strPath;
        const char* pchText;
    } aCases[] = {{path("none.bmp"), "警告/模板不存在."}, {strRgb, "警告/模板图像不是8位灰度图像."}};
    // No input is chosen; the template checks alone raise both warnings.
    open(QString());
    for (const auto& c : aCases)
    {
        m_cDrv.setText("edtTmplFilePath", c.strPath);
        m_cPrompts.take();
        m_cDrv.press("btnMakeMask"); // no editor runs: a modal one would hang here
        EXPECT_EQ(m_cPrompts.take(), QStringList({c.pchText}));
    }
}

TEST_F(FineLocateDialogTest, CaptureSavesTheDrawnPatch)
{
    DlgConfig* p = open(QString());
    useInput(4);
    m_cDrv.w<QComboBox>("cmbScale")->setCurrentIndex(5); // 0.5
    QWidget* pcCanvas = p->srcCanvas();
    // The result is unused; the grab makes the canvas paint once at the new scale before the
    // drags.
    grabbed(pcCanvas);
    // Drawn up and to the left: refused.
    drag(pcCanvas, QPoint(40, 40), QPoint(10, 10));
    m_cPrompts.take();
    m_cDrv.press("btnMakeTmpl");
    // A drag ending above and left of its start leaves no selection.
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/尚未在图片中选择区域."}));

    // A capture writes only a file, so the store must stay unchanged.
    const QByteArray baBefore = storeDigest(m_pcRAZ);
    // At scale 0.5, widget (5,6)-(20,15) becomes picture (10,12)-(40,30) with both corners
    // included. That gives 40−10+1 = 31 columns and 30−12+1 = 19 rows.
    drag(pcCanvas, QPoint(5, 6), QPoint(20, 15)); // picture (10, 12)-(40, 30)
    const QString strOut = path("cut.bmp");
    m_cPrompts.answerPath(strOut);
    m_cDrv.press("btnMakeTmpl");
    EXPECT_EQ(m_cPrompts.take(), QStringList({"保存模板文件/.|BMP File(*.bmp)"}));
    EXPECT_EQ(m_cDrv.text("edtTmplFilePath"), strOut);
    EXPECT_EQ(storeDigest(m_pcRAZ), baBefore);
    const QImage cCut(strOut);
    ASSERT_EQ(cCut.format(), QImage::Format_Indexed8);
    ASSERT_EQ(cCut.size(), QSize(31, 19));
    // The palette is gray: index 77 maps to rgb(77, 77, 77).
    EXPECT_EQ(cCut.color(77), qRgb(77, 77, 77));
    const Bytes vPic = turnedPicture();
    // Cut pixel (x, y) must equal picture pixel (10+x, 12+y), whose row stride is W.
    for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 31; ++x)
            ASSERT_EQ(cCut.constScanLine(y)[x], vPic[(12 + y) * W + 10 + x]) << x << "," << y;
}

} // namespace
