// The back-projection dialog offscreen on a real store: the config string
// round trip, OK's checks, templates opened and cut out of the input, the
// mask, the region list drawn on the input view, the texts, and the dialog
// as the built plug-in shows it.

#include "BackMapDialogTestUtil.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLibrary>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>

#include <functional>

#include "CUDA_Arithm.h"
#include <QTextDocument> // Qt::mightBeRichText, used by DlgTextFit.h

#include "DlgTextFit.h"
#include "FormatTransform.h"
#include "GpuProbe.h"

using namespace bmtest;

namespace
{

const QString s_strUnsafe = QStringLiteral("警告/文本中不能包含 <、>、[|] 或 [:]");

class BackMapDialog : public DialogFixture
{
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        m_vScene = texture(320, 240, 3);
        putGray8(123, 320, 240, m_vScene, QStringLiteral("cam"));
        putGray8(11, 64, 48, texture(64, 48, 5), QStringLiteral("small"));
        putGray8(7, 64, 48, Bytes(64 * 48, 255), QStringLiteral("mask"));
        putDIB(5, 64, 48, 9, QStringLiteral("colour"));
        m_strTmpl = saveTemplate(QStringLiteral("t.bmp"), crop(m_vScene, 320, 40, 30, 24, 20), 24, 20);
    }
    // The config text with the template path and a new output id put in.
    QString fill(QString s, int nNewID = -1) const
    {
        return s.replace(QLatin1String("%T"), m_strTmpl).replace(QLatin1String("%NEW"), QString::number(nNewID));
    }
    bool gpuUsable() const
    {
        CUDA_Arithm* pc = GpuProbe::environment();
        return pc != nullptr && pc->IsUseCUDA();
    }

    Bytes m_vScene;
    QString m_strTmpl;
};

} // namespace

// Config string in, OK, config string out: items in the step's order, the
// output id kept or made on OK, regions in picture pixels through any zoom,
// numbers outside the lists and a GPU request kept as they were.
TEST_F(BackMapDialog, ConfigStringRoundTrip)
{
    const QString strExample = QStringLiteral(
        "<SrcPicType>1</SrcPicType><SrcPicID>123</SrcPicID><MaskPicID>-1</MaskPicID><DstPicID>124</DstPicID>"
        "<DstName>map</DstName><TmplFile>%T</TmplFile><UseCUDA>0</UseCUDA><ArithmType>0</ArithmType>"
        "<AccDeg>2</AccDeg><ROIs>10,20,100,80|200,40,64,64</ROIs>");
    const QString strColour = QStringLiteral(
        "<SrcPicType>0</SrcPicType><SrcPicID>5</SrcPicID><MaskPicID>7</MaskPicID><DstPicID>9</DstPicID>"
        "<DstName>likelihood</DstName><TmplFile>%T</TmplFile><UseCUDA>0</UseCUDA><ArithmType>2</ArithmType>"
        "<AccDeg>4</AccDeg>");
    const QString strHead = QStringLiteral("<SrcPicType>1</SrcPicType><SrcPicID>11</SrcPicID><MaskPicID>7</MaskPicID>");
    const QString strTail = QStringLiteral("<DstName>m</DstName><TmplFile>%T</TmplFile>");
    auto gray = [&](const QString& strDst, int nCuda, int nType, int nAcc, const QString& strROIs) {
        return strHead + strDst + strTail + QString("<UseCUDA>%1</UseCUDA><ArithmType>%2</ArithmType><AccDeg>%3</AccDeg>")
                                                .arg(nCuda)
                                                .arg(nType)
                                                .arg(nAcc) +
               (strROIs.isEmpty() ? QString() : "<ROIs>" + strROIs + "</ROIs>");
    };
    const QString strDst = QStringLiteral("<DstPicID>30</DstPicID>");
    const QString strNew = QStringLiteral("<DstPicID>%NEW</DstPicID>");

    const struct Case
    {
        const char* pchName;
        QString strIn;
        std::function<void()> fnAction;
        QString strOut;
        bool bNewOutput;
    } aCases[] = {
        {"the step's example", strExample, nullptr, strExample, false},
        {"colour input, mask, named output, no regions", strColour,
         [&] {
             EXPECT_EQ(w<QTabWidget>("tabDataType")->currentIndex(), 0);
             EXPECT_EQ(text("edtSrcPic"), QString("RGB:colour"));
             EXPECT_EQ(text("edtMaskPic"), QString("Gray8:mask"));
             EXPECT_EQ(text("edtDstPic"), QString("likelihood"));
             EXPECT_EQ(text("edtTmplPic"), m_strTmpl);
             EXPECT_EQ(w<QTableWidget>("tblROI")->rowCount(), 0);
         },
         strColour, false},
        {"no output id", gray(QString(), 0, 0, 2, "1,2,30,20"), nullptr, gray(strNew, 0, 0, 2, "1,2,30,20"), true},
        {"region through zoom 0.5 and back", gray(strDst, 0, 0, 2, "10,20,20,20"),
         [&] {
             choose("cmbScale", 5);
             EXPECT_EQ(m_pDlg->srcCanvas()->imgRatio(), 0.5f);
             choose("cmbScale", 0);
         },
         gray(strDst, 0, 0, 2, "10,20,20,20"), false},
        {"kind 3 has no item", gray(strDst, 0, 3, 2, QString()),
         [&] { EXPECT_EQ(w<QComboBox>("cmbArithm")->currentIndex(), -1); }, gray(strDst, 0, -1, 2, QString()),
         false},
        {"GPU asked for", gray(strDst, 1, 0, 5, QString()),
         [&] {
             QCheckBox* pc = w<QCheckBox>("chkUseCuda");
             EXPECT_TRUE(pc->isChecked());
             EXPECT_EQ(pc->isEnabled(), gpuUsable());
         },
         gray(strDst, 1, 0, 5, QString()), false},
        {"a mask the store does not hold is kept, not made",
         "<SrcPicType>1</SrcPicType><SrcPicID>11</SrcPicID><MaskPicID>77</MaskPicID>" + strDst + strTail +
             "<UseCUDA>0</UseCUDA><ArithmType>0</ArithmType><AccDeg>2</AccDeg>",
         [&] { EXPECT_EQ(text("edtMaskPic"), QString()); },
         "<SrcPicType>1</SrcPicType><SrcPicID>11</SrcPicID><MaskPicID>77</MaskPicID>" + strDst + strTail +
             "<UseCUDA>0</UseCUDA><ArithmType>0</ArithmType><AccDeg>2</AccDeg>",
         false},
        {"histogram keeps the mask", gray(strDst, 0, 1, 0, "0,0,64,48"),
         [&] { EXPECT_TRUE(w<QWidget>("edtMaskPic")->isHidden()); }, gray(strDst, 0, 1, 0, "0,0,64,48"), false},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchName);
        const QByteArray baBefore = storeDigest(m_pcRAZ);
        const QList<int> lstGray = m_pcRAZ->requestParamGray8Map()->keys();
        open(fill(c.strIn));
        EXPECT_EQ(storeDigest(m_pcRAZ), baBefore) << "opening made or changed a store value";
        if (c.fnAction)
            c.fnAction();
        press("btnOK");
        EXPECT_EQ(m_cPrompts.take(), QStringList());
        EXPECT_EQ(m_pDlg->result(), int(QDialog::Accepted));
        if (!c.bNewOutput)
        {
            EXPECT_EQ(storeDigest(m_pcRAZ), baBefore);
            EXPECT_EQ(m_pDlg->getConfigString(), fill(c.strOut));
            continue;
        }
        QList<int> lstNew = m_pcRAZ->requestParamGray8Map()->keys();
        for (int n : lstGray)
            lstNew.removeOne(n);
        ASSERT_EQ(lstNew.size(), 1);
        EXPECT_EQ(m_pDlg->outputID(), lstNew.first());
        EXPECT_EQ(m_pDlg->getConfigString(), fill(c.strOut, lstNew.first()));
    }
}

// A new step: the Gray8 page, correlation, level 2; OK without an input stays
// open; Cancel gives back nothing.
TEST_F(BackMapDialog, NewStepOpensWithDefaults)
{
    open(QString());
    EXPECT_EQ(m_pDlg->windowTitle(), QString("图像反投影"));
    EXPECT_EQ(m_pDlg->size(), QSize(1000, 700));
    EXPECT_EQ(m_pDlg->minimumSize(), QSize(1000, 700));
    QTabWidget* pcTabs = w<QTabWidget>("tabDataType");
    EXPECT_EQ(pcTabs->currentIndex(), 1);
    EXPECT_EQ(pcTabs->tabText(1), QString("Gray8"));
    EXPECT_EQ(pcTabs->maximumSize(), QSize(280, 200));
    EXPECT_EQ(w<QComboBox>("cmbArithm")->currentText(), QString("相关性反投影"));
    EXPECT_EQ(w<QComboBox>("cmbAccDeg")->currentText(), QString("2"));
    EXPECT_EQ(w<QComboBox>("cmbScale")->currentText(), QString("1"));
    EXPECT_EQ(w<QTableWidget>("tblROI")->columnWidth(0), 220);
    EXPECT_EQ(w<QTableWidget>("tblGray8")->rowCount(), 3); // ids 7, 11, 123
    EXPECT_EQ(w<QTableWidget>("tblGray8")->item(2, 0)->text(), QString("cam"));
    EXPECT_EQ(w<QPushButton>("btnApply")->text(), QString("应  用"));
    for (const char* pch : {"edtSrcPic", "edtMaskPic", "edtDstPic", "edtTmplPic"})
        EXPECT_EQ(text(pch), QString()) << pch;
    EXPECT_FALSE(w("edtDstPic")->isReadOnly());
    EXPECT_TRUE(w("edtTmplPic")->isReadOnly());
    EXPECT_FALSE(w("edtDstPic")->isHidden());
    // Input canvas in the upper view, result canvas in the lower one.
    for (auto p : {std::make_pair(static_cast<QWidget*>(m_pDlg->srcCanvas()), "wgSrcView"),
                   std::make_pair(static_cast<QWidget*>(m_pDlg->dstCanvas()), "wgDstView")})
    {
        QScrollArea* pcArea = qobject_cast<QScrollArea*>(p.first->parentWidget()->parentWidget());
        ASSERT_NE(pcArea, nullptr);
        EXPECT_EQ(pcArea->parentWidget(), w<QWidget>(p.second));
        EXPECT_EQ(pcArea->size(), w<QWidget>(p.second)->size());
    }

    const QByteArray baBefore = storeDigest(m_pcRAZ);
    press("btnOK");
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/未选中输入图像"}));
    EXPECT_TRUE(m_pDlg->isVisible());
    EXPECT_EQ(m_pDlg->getConfigString(), QString());
    press("btnCancel");
    EXPECT_EQ(m_pDlg->result(), int(QDialog::Rejected));
    EXPECT_EQ(m_pDlg->getConfigString(), QString());
    EXPECT_EQ(storeDigest(m_pcRAZ), baBefore);
}

// The dialog counting OK's clearing of the template cache.
class CountingDlg : public DlgConfig
{
public:
    CountingDlg(StepDataHub* pcRAZ, int& nCleared) : DlgConfig(QString(), pcRAZ, nullptr), m_nCleared(nCleared)
    {
    }

protected:
    void clearTemplateOnOk() override
    {
        ++m_nCleared;
        DlgConfig::clearTemplateOnOk();
    }

private:
    int& m_nCleared;
};

// OK checks the input, the name, the template in this order; a refusal keeps
// the dialog open and the store as it was; only the accepted OK makes the map
// and clears the template cache.
TEST_F(BackMapDialog, OkChecksInOrderAndMakesTheMapLast)
{
    int nCleared = 0;
    m_pDlg.reset(new CountingDlg(m_pcRAZ, nCleared));
    m_pDlg->show();
    const QByteArray baBefore = storeDigest(m_pcRAZ);
    useInput(1, 123);
    EXPECT_EQ(text("edtSrcPic"), QString("Gray8:cam"));
    press("btnOK");
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/输出图像未命名"}));
    w("edtDstPic")->setText(QStringLiteral("map"));
    press("btnOK");
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/未指定模板图像"}));
    EXPECT_TRUE(m_pDlg->isVisible());
    EXPECT_EQ(m_pDlg->getConfigString(), QString());
    EXPECT_EQ(storeDigest(m_pcRAZ), baBefore);
    EXPECT_EQ(nCleared, 0);

    m_cPrompts.answerPath(m_strTmpl);
    press("btnBrowserTmpl");
    EXPECT_EQ(m_cPrompts.take(), QStringList({"打开模板文件/.|8Bit BMP File(*.bmp)"}));
    EXPECT_EQ(text("edtTmplPic"), m_strTmpl);
    press("btnOK");
    EXPECT_EQ(m_cPrompts.take(), QStringList());
    EXPECT_EQ(m_pDlg->result(), int(QDialog::Accepted));
    EXPECT_EQ(nCleared, 1);
    const int nNew = m_pDlg->outputID();
    EXPECT_EQ(m_pcRAZ->requestParamGray8Map()->size(), 4);
    EXPECT_TRUE(m_pcRAZ->requestParamGray8Map()->contains(nNew));
    EXPECT_EQ(m_pDlg->getConfigString(),
              fill(QStringLiteral("<SrcPicType>1</SrcPicType><SrcPicID>123</SrcPicID><MaskPicID>-1</MaskPicID>"
                                  "<DstPicID>%NEW</DstPicID><DstName>map</DstName><TmplFile>%T</TmplFile>"
                                  "<UseCUDA>0</UseCUDA><ArithmType>0</ArithmType><AccDeg>2</AccDeg>"),
                   nNew));
}

// Texts that would cut the config string are refused: the output name on OK,
// a template path when it is opened or saved to.
TEST_F(BackMapDialog, TextsThatCutTheConfigStringAreRefused)
{
    open(fill("<SrcPicType>1</SrcPicType><SrcPicID>123</SrcPicID><DstName>map</DstName><TmplFile>%T</TmplFile>"));
    const QByteArray baBefore = storeDigest(m_pcRAZ);
    for (const char* pch : {"a<b", "a>b", "a[|]b", "a[:]b"})
    {
        SCOPED_TRACE(pch);
        w("edtDstPic")->setText(QString::fromUtf8(pch));
        press("btnOK");
        EXPECT_EQ(m_cPrompts.take(), QStringList({s_strUnsafe}));
        EXPECT_TRUE(m_pDlg->isVisible());
        EXPECT_EQ(m_pDlg->getConfigString(), QString());
        EXPECT_EQ(m_pDlg->outputID(), -1);
    }
    EXPECT_EQ(storeDigest(m_pcRAZ), baBefore);

    // An unsafe file name is not taken as the template.
    const QString strOdd = saveTemplate(QStringLiteral("t[|]1.bmp"), crop(m_vScene, 320, 0, 0, 16, 16), 16, 16);
    m_cPrompts.answerPath(strOdd);
    press("btnBrowserTmpl");
    EXPECT_EQ(m_cPrompts.take(), QStringList({"打开模板文件/.|8Bit BMP File(*.bmp)", s_strUnsafe}));
    EXPECT_EQ(m_pDlg->templatePath(), QString());
    EXPECT_EQ(text("edtTmplPic"), QString());

    // Nor is one saved to: no file is written.
    drag(m_pDlg->srcCanvas(), QPoint(10, 10), QPoint(30, 30));
    m_cPrompts.answerPath(path("cut[:]x.bmp"));
    press("btnMakeTmpl");
    EXPECT_EQ(m_cPrompts.take(), QStringList({"保存模板文件/.|BMP File(*.bmp)", s_strUnsafe}));
    EXPECT_FALSE(QFileInfo::exists(path("cut[:]x.bmp")));
}

// Template files: a colour BMP is refused and empties the field; a file that
// vanished opens silently empty; any 8-bit indexed file is taken whatever its
// suffix; a cancelled file dialog changes nothing.
TEST_F(BackMapDialog, TemplateFiles)
{
    QImage cColour(20, 20, QImage::Format_RGB888);
    cColour.fill(Qt::darkCyan);
    ASSERT_TRUE(cColour.save(path("colour.bmp"), "BMP"));
    const QString strDat = path("t.dat");
    ASSERT_TRUE(indexed8(crop(m_vScene, 320, 5, 5, 12, 10), 12, 10).save(strDat, "BMP"));

    const QString strBase =
        "<SrcPicType>1</SrcPicType><SrcPicID>123</SrcPicID><DstPicID>30</DstPicID><DstName>map</DstName>";
    open(fill(strBase + "<TmplFile>%T</TmplFile>"));
    EXPECT_EQ(text("edtTmplPic"), m_strTmpl);

    press("btnBrowserTmpl"); // cancelled
    EXPECT_EQ(m_cPrompts.take(), QStringList({"打开模板文件/.|8Bit BMP File(*.bmp)"}));
    EXPECT_EQ(m_pDlg->templatePath(), m_strTmpl);

    m_cPrompts.answerPath(path("colour.bmp"));
    press("btnBrowserTmpl");
    EXPECT_EQ(m_cPrompts.take(), QStringList({"打开模板文件/.|8Bit BMP File(*.bmp)",
                                              "Warning/Not template file, it must be 8Bit BMP file."}));
    EXPECT_EQ(text("edtTmplPic"), QString());
    press("btnOK");
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/未指定模板图像"}));
    // With no template the preview has nothing to show either.
    press("btnApply");
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/尚未加载模板"}));

    m_cPrompts.answerPath(strDat);
    press("btnBrowserTmpl");
    m_cPrompts.take();
    EXPECT_EQ(text("edtTmplPic"), strDat);

    // A template named by the config string whose file is gone.
    open(strBase + "<TmplFile>" + path("gone.bmp") + "</TmplFile>");
    EXPECT_EQ(m_cPrompts.take(), QStringList());
    EXPECT_EQ(text("edtTmplPic"), QString());
    press("btnOK");
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/未指定模板图像"}));
    press("btnApply");
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/尚未加载模板"}));
}

// The histogram measure takes no mask: its label, field and choice hide, the
// delete button stays, and the mask chosen stays in the config string.
TEST_F(BackMapDialog, HistogramKindHidesTheMaskChoice)
{
    open(fill("<SrcPicType>1</SrcPicType><SrcPicID>11</SrcPicID><MaskPicID>7</MaskPicID><DstPicID>30</DstPicID>"
              "<DstName>m</DstName><TmplFile>%T</TmplFile><ArithmType>0</ArithmType><AccDeg>1</AccDeg>"));
    const char* apchMask[] = {"lblMask", "edtMaskPic", "btnUseMask"};
    for (int nKind : {1, 2, 1})
    {
        choose("cmbArithm", nKind);
        for (const char* pch : apchMask)
            EXPECT_EQ(w<QWidget>(pch)->isHidden(), nKind == 1) << pch << " kind " << nKind;
        EXPECT_FALSE(w<QWidget>("btnDelMask")->isHidden());
    }
    EXPECT_EQ(w<QComboBox>("cmbArithm")->currentText(), QString("直方图反投影"));
    press("btnOK");
    EXPECT_TRUE(m_pDlg->getConfigString().contains("<MaskPicID>7</MaskPicID>"));
    EXPECT_TRUE(m_pDlg->getConfigString().contains("<ArithmType>1</ArithmType><AccDeg>1</AccDeg>"));
}

// The mask: only a Gray8 picture of the input's size; deleting it clears it.
// Choosing creates nothing in the store.
TEST_F(BackMapDialog, MaskChoice)
{
    putGray8(8, 32, 32, Bytes(32 * 32, 1), QStringLiteral("other size"));
    open(QString());
    const QByteArray baBefore = storeDigest(m_pcRAZ);
    useInput(1, 11);

    selectPicture(0, 5);
    press("btnUseMask");
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/遮罩图片只能为灰度"}));
    selectPicture(1, 8);
    press("btnUseMask");
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/遮罩图片的尺寸必须和输入图片的尺寸相同"}));
    EXPECT_EQ(m_pDlg->maskID(), -1);
    EXPECT_EQ(text("edtMaskPic"), QString());

    selectPicture(1, 7);
    press("btnUseMask");
    EXPECT_EQ(m_cPrompts.take(), QStringList());
    EXPECT_EQ(m_pDlg->maskID(), 7);
    EXPECT_EQ(text("edtMaskPic"), QString("Gray8:mask"));
    press("btnDelMask");
    EXPECT_EQ(m_pDlg->maskID(), -1);
    EXPECT_EQ(text("edtMaskPic"), QString());
    EXPECT_EQ(storeDigest(m_pcRAZ), baBefore);
}

// "截取": the rectangle drawn on the input becomes an 8-bit BMP with 256 gray
// entries holding the input's gray values there, which is then the template.
TEST_F(BackMapDialog, CaptureSavesAnEightBitTemplate)
{
    putGray8(3, 80, 60, texture(80, 60, 12), QStringLiteral("gray in"));
    putDIB(4, 80, 60, 20, QStringLiteral("colour in"));
    Bytes vColourGray(80 * 60);
    FormatTransform::DIB_To_Gray8(false, m_pcRAZ->getParamDIB(4)->getDIB(), vColourGray.data(), 80, 60, false);
    const struct
    {
        int nTab;
        int nID;
        Bytes vGray;
        const char* pchFile;
    } aCases[] = {{1, 3, gray8(3), "gray.bmp"}, {0, 4, vColourGray, "colour.bmp"}};
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pchFile);
        open(QString());
        useInput(c.nTab, c.nID);
        drag(m_pDlg->srcCanvas(), QPoint(10, 12), QPoint(41, 35));
        EXPECT_EQ(m_pDlg->srcCanvas()->getCurrentROI(), QRect(QPoint(10, 12), QPoint(41, 35)));
        m_cPrompts.answerPath(path(c.pchFile));
        press("btnMakeTmpl");
        EXPECT_EQ(m_cPrompts.take(), QStringList({"保存模板文件/.|BMP File(*.bmp)"}));

        QImage cSaved(path(c.pchFile));
        ASSERT_EQ(cSaved.format(), QImage::Format_Indexed8);
        ASSERT_EQ(cSaved.size(), QSize(32, 24));
        ASSERT_EQ(cSaved.colorCount(), 256);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(cSaved.color(i), qRgba(i, i, i, 255)) << i;
        EXPECT_EQ(indexBytes(cSaved), crop(c.vGray, 80, 10, 12, 32, 24));
        EXPECT_EQ(m_pDlg->templatePath(), path(c.pchFile));
        EXPECT_EQ(text("edtTmplPic"), path(c.pchFile));
    }

    // Dragged leftward: not outlined, not cut. Dragged upward: outlined, not cut.
    auto redPixels = [this] {
        const QImage c = grabbed(m_pDlg->srcCanvas());
        int n = 0;
        for (int y = 0; y < c.height(); ++y)
            for (int x = 0; x < c.width(); ++x)
                n += c.pixel(x, y) == qRgb(255, 0, 0);
        return n;
    };
    for (auto p : {std::make_pair(QPoint(40, 30), QPoint(20, 40)), std::make_pair(QPoint(20, 30), QPoint(40, 20))})
    {
        drag(m_pDlg->srcCanvas(), p.first, p.second);
        EXPECT_EQ(redPixels() > 0, p.second.x() > p.first.x());
        press("btnMakeTmpl");
        EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/尚未在图片中选择区域."}));
        press("btnAddROI");
        EXPECT_EQ(m_cPrompts.take(), QStringList());
        EXPECT_EQ(w<QTableWidget>("tblROI")->rowCount(), 0);
    }

    // At any zoom the cut is the rectangle "加入" adds as a region: a drag over
    // view (20, 10)-(59, 49) is picture (40, 20)-(118, 98) at zoom 0.5 and
    // (10, 5)-(29, 24) at zoom 2.
    for (const auto& z : {std::make_pair(0.5f, QRect(40, 20, 79, 79)), std::make_pair(2.0f, QRect(10, 5, 20, 20))})
    {
        SCOPED_TRACE(z.first);
        putGray8(5, 200, 160, texture(200, 160, 7), QStringLiteral("large"));
        open(QString());
        useInput(1, 5);
        zoomTo(m_pDlg.get(), m_pDlg->srcCanvas(), z.first);
        drag(m_pDlg->srcCanvas(), QPoint(20, 10), QPoint(59, 49));
        m_cPrompts.answerPath(path("zoomed.bmp"));
        press("btnMakeTmpl");
        press("btnAddROI");
        EXPECT_EQ(m_cPrompts.take(), QStringList({"保存模板文件/.|BMP File(*.bmp)"}));
        const QRect& r = z.second;
        EXPECT_EQ(w<QTableWidget>("tblROI")->item(0, 0)->text(),
                  QString("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()));
        const QImage cSaved(path("zoomed.bmp"));
        ASSERT_EQ(cSaved.size(), r.size());
        EXPECT_EQ(indexBytes(cSaved), crop(gray8(5), 200, r.x(), r.y(), r.width(), r.height()));
    }

    // An input without pixels.
    m_pcRAZ->getParamGray8(60)->setName(QStringLiteral("empty"));
    open(QString());
    useInput(1, 60);
    m_cPrompts.take();
    drag(m_pDlg->srcCanvas(), QPoint(1, 1), QPoint(6, 6));
    press("btnMakeTmpl");
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/图片尺寸不能为0"}));

    // No input chosen.
    open(QString());
    drag(m_pDlg->srcCanvas(), QPoint(1, 1), QPoint(6, 6));
    press("btnMakeTmpl");
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/尚未选中输入图片"}));
}

// The region list: rows and canvas list in one order, duplicates refused,
// the selected row drawn blue, deletion of the selected row.
TEST_F(BackMapDialog, RegionList)
{
    open(QString());
    useInput(1, 123);
    QTableWidget* pcTable = w<QTableWidget>("tblROI");
    Form* pcCanvas = m_pDlg->srcCanvas();

    drag(pcCanvas, QPoint(10, 10), QPoint(29, 29));
    press("btnAddROI");
    EXPECT_EQ(pcCanvas->getROIs(), QList<QRect>({QRect(10, 10, 20, 20)}));
    EXPECT_EQ(pcCanvas->getCurrentROI().right(), pcCanvas->getCurrentROI().left() - 1); // the drawn one is gone
    // The same rectangle again is refused; the same size elsewhere is added.
    drag(pcCanvas, QPoint(10, 10), QPoint(29, 29));
    press("btnAddROI");
    EXPECT_EQ(m_cPrompts.take(), QStringList({"Warning/Current ROI in right view have existed."}));
    drag(pcCanvas, QPoint(40, 30), QPoint(59, 49));
    press("btnAddROI");
    EXPECT_EQ(m_cPrompts.take(), QStringList());
    ASSERT_EQ(pcTable->rowCount(), 2);
    EXPECT_EQ(pcTable->item(0, 0)->text(), QString("10,10,20,20"));
    EXPECT_EQ(pcTable->item(1, 0)->text(), QString("40,30,20,20"));
    EXPECT_FALSE(pcTable->item(1, 0)->flags() & Qt::ItemIsEditable);

    QImage c = grabbed(pcCanvas);
    EXPECT_EQ(c.size(), QSize(320, 240));
    EXPECT_EQ(c.pixel(10, 20), qRgb(0, 255, 0));
    EXPECT_EQ(c.pixel(40, 40), qRgb(0, 255, 0));
    pcTable->selectRow(1);
    c = grabbed(pcCanvas);
    EXPECT_EQ(c.pixel(10, 20), qRgb(0, 255, 0));
    EXPECT_EQ(c.pixel(40, 40), qRgb(0, 0, 255));

    pcTable->selectRow(0);
    press("btnDeleteROI");
    ASSERT_EQ(pcTable->rowCount(), 1);
    EXPECT_EQ(pcTable->item(0, 0)->text(), QString("40,30,20,20"));
    EXPECT_EQ(pcCanvas->getROIs(), QList<QRect>({QRect(40, 30, 20, 20)}));

    // Drawn at zoom 0.5: picture pixels.
    choose("cmbScale", 5);
    drag(pcCanvas, QPoint(50, 50), QPoint(59, 59));
    press("btnAddROI");
    EXPECT_EQ(pcTable->item(1, 0)->text(), QString("100,100,19,19"));

    w("edtDstPic")->setText("m");
    m_cPrompts.answerPath(m_strTmpl);
    press("btnBrowserTmpl");
    press("btnOK");
    EXPECT_TRUE(m_pDlg->getConfigString().endsWith("<ROIs>40,30,20,20|100,100,19,19</ROIs>"))
        << m_pDlg->getConfigString().toStdString();
}

// Every caption shows whole in the packaged font.
TEST_F(BackMapDialog, TextsShowWhole)
{
    ASSERT_TRUE(DlgTextFit::haveFont());
    open(QString());
    const QStringList lstCut = DlgTextFit::cutTexts(m_pDlg.get());
    EXPECT_TRUE(lstCut.isEmpty()) << lstCut.join("\n").toStdString();
}

// The built plug-in's configuration window is this dialog: opened on the
// config string, Cancel gives nothing back and OK the config string.
TEST_F(BackMapDialog, ConfigWindowOfTheBuiltPlugin)
{
    QLibrary cLib(QStringLiteral(BACKMAP_TEST_PLUGIN_DIR "/libBackMap.so"));
    typedef const char* (*FnShow)(char*, StepDataHub*, bool);
    const FnShow pfnShow = reinterpret_cast<FnShow>(cLib.resolve("showConfigWindow"));
    ASSERT_NE(pfnShow, nullptr) << cLib.errorString().toStdString();
    const QString s = fill("<SrcPicType>1</SrcPicType><SrcPicID>123</SrcPicID><MaskPicID>-1</MaskPicID>"
                           "<DstPicID>124</DstPicID><DstName>map</DstName><TmplFile>%T</TmplFile><UseCUDA>0</UseCUDA>"
                           "<ArithmType>2</ArithmType><AccDeg>3</AccDeg><ROIs>1,2,50,60</ROIs>");
    QStringList lstSeen;
    // Shows the window and ends it with the button once it is up.
    auto showAndPress = [&](const char* pchButton) {
        QTimer cPoll;
        cPoll.setInterval(10);
        QObject::connect(&cPoll, &QTimer::timeout, [&] {
            QWidget* pcUp = QApplication::activeModalWidget();
            if (pcUp == nullptr || pcUp->objectName() != QLatin1String("DlgConfig"))
                return;
            cPoll.stop();
            lstSeen << pcUp->windowTitle() + "|" + pcUp->findChild<QLineEdit*>("edtSrcPic")->text() + "|" +
                           pcUp->findChild<QLineEdit*>("edtTmplPic")->text();
            QTest::mouseClick(pcUp->findChild<QPushButton*>(pchButton), Qt::LeftButton);
        });
        cPoll.start();
        QByteArray ba = s.toUtf8();
        return QString::fromUtf8(pfnShow(ba.data(), m_pcRAZ, true));
    };
    const QByteArray baBefore = storeDigest(m_pcRAZ);
    EXPECT_EQ(showAndPress("btnCancel"), QString());
    EXPECT_EQ(showAndPress("btnOK"), s);
    const QString strShown = QString("图像反投影|Gray8:cam|") + m_strTmpl;
    EXPECT_EQ(lstSeen, QStringList({strShown, strShown}));
    EXPECT_EQ(storeDigest(m_pcRAZ), baBefore);
}
