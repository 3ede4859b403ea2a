// The binary alignment dialog: its form, the config string read back and
// written again, regions drawn with the mouse at different zooms, the draw
// buttons, and the dialog opened through the plug-in's configuration window.

#include "BinaryAlignDialogTestUtil.h"

#include <QTabWidget>
#include <QTableWidget>

#include "ConfigWindowRun.h"
#include "DlgText.h"
#include "DlgTextFit.h"

using namespace bindlg;

namespace {

class BinDialog : public BinDialogFixture
{
protected:
    void SetUp() override
    {
        BinDialogFixture::SetUp();
        storeGray8(m_pcRAZ, 3, 160, 120, shapeAt(60, 40));
        storeDIB(m_pcRAZ, 5, 160, 120, shapeAt(60, 40));
        storeGray8(m_pcRAZ, 8, 640, 480, shapeAt(60, 40));
    }
};

QString binaryConfig(const QString& strInput, const QString& strPath, const QString& strROI, const char* pchCuda,
                     const char* pchArithm, const QString& strShift, const QString& strMatch)
{
    return strInput + "<TmplFilePath>" + strPath + "</TmplFilePath><ROI>" + strROI + "</ROI><UseCUDA>" + pchCuda +
           "</UseCUDA><Arithm>" + pchArithm + "</Arithm><Transform>" + strShift + "</Transform><MatchParam>" +
           strMatch + "</MatchParam>";
}

const char* const gszGray3 = "<SrcPicType>1</SrcPicType><SrcPicID>3</SrcPicID>";
const char* const gszColour5 = "<SrcPicType>0</SrcPicType><SrcPicID>5</SrcPicID>";

} // namespace

// The form as the step's users know it, and every caption shown whole.
TEST_F(BinDialog, FormAndTextsWhole)
{
    ASSERT_TRUE(DlgTextFit::haveFont());
    std::unique_ptr<DlgConfig> dlg(new DlgConfig(QString(), nullptr, nullptr));
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    EXPECT_EQ(dlg->windowTitle(), QString("最佳包含配准"));
    EXPECT_EQ(dlg->size(), QSize(1000, 650));
    EXPECT_EQ(dlg->minimumSize(), QSize(1000, 650));
    QTabWidget* pcTabs = at<QTabWidget>(dlg.get(), "tabDataType");
    EXPECT_EQ(pcTabs->maximumSize(), QSize(280, 260));
    EXPECT_EQ(pcTabs->tabText(pcTabs->currentIndex()), QString("RGB"));
    QComboBox* pcArithm = at<QComboBox>(dlg.get(), "cmbArithm");
    ASSERT_EQ(pcArithm->count(), 2);
    EXPECT_EQ(pcArithm->itemText(0), QString("二值匹配"));
    EXPECT_EQ(pcArithm->itemText(1), QString("最大包含"));
    EXPECT_EQ(pcArithm->currentIndex(), 0);
    const struct
    {
        const char* pchEdit;
        const char* pchText;
    } aStart[] = {{"edtAngle", "0"},    {"edtOffX", "0"},   {"edtOffY", "0"}, {"edtThreshold", "128"},
                  {"edtAccDeg", "2"},   {"edtMatchRatio", "0"}, {"edtTmplFilePath", ""}, {"edtSrcPic", ""}};
    for (const auto& s : aStart)
        EXPECT_EQ(at(dlg.get(), s.pchEdit)->text(), QString(s.pchText)) << s.pchEdit;
    EXPECT_TRUE(at(dlg.get(), "edtMatchRatio")->isReadOnly());
    EXPECT_FALSE(at<QCheckBox>(dlg.get(), "cbInverse")->isChecked());
    EXPECT_FALSE(at<QCheckBox>(dlg.get(), "cbFitHistogram")->isChecked());
    EXPECT_EQ(at<QPushButton>(dlg.get(), "btnDrawROI")->toolTip(),
              QString("<html><head/><body><p>在该区域范围内查找最佳匹配进行配准</p></body></html>"));
    EXPECT_EQ(DlgTextFit::cutTexts(dlg.get()), QStringList());
}

// A config string over a store that holds its pictures: opened, OK, and the
// string written again, or refused with the dialog kept open. Opening and
// OK leave the store as it was.
TEST_F(BinDialog, ConfigStringReadAndWrittenAgain)
{
    const QString strTmpl = saveLTemplate(m_cDir);
    const QString strShift = "3,-4,12.50";
    struct Case
    {
        const char* pchName;
        QString strIn;
        QString strOut; // "" : refused, the dialog stays open
        QStringList lstAsked;
        int nArithm;    // cmbArithm's index
        bool bGreenShown; // the search region outlined (zoom 1, top edge at (30, 20))
    };
    const QString strUnsafe = m_cDir.filePath("a[|]b.bmp");
    const Case aCases[] = {
        {"gray, all items", binaryConfig(gszGray3, strTmpl, "20,20,120,80", "0", "1", strShift, "1,1,99,3"),
         binaryConfig(gszGray3, strTmpl, "20,20,120,80", "0", "1", strShift, "1,1,99,3"), {}, 1, true},
        {"colour, binary match", binaryConfig(gszColour5, strTmpl, "20,20,120,80", "0", "0", "0,0,0.00", "0,0,128,2"),
         binaryConfig(gszColour5, strTmpl, "20,20,120,80", "0", "0", "0,0,0.00", "0,0,128,2"), {}, 0, true},
        // A method past the items: none current, -1 written.
        {"Arithm 3", binaryConfig(gszGray3, strTmpl, "20,20,120,80", "0", "3", strShift, "0,0,128,2"),
         binaryConfig(gszGray3, strTmpl, "20,20,120,80", "0", "-1", strShift, "0,0,128,2"), {}, -1, true},
        // The GPU asked for stays asked for, usable or not.
        {"GPU", binaryConfig(gszGray3, strTmpl, "20,20,120,80", "1", "0", strShift, "0,0,128,2"),
         binaryConfig(gszGray3, strTmpl, "20,20,120,80", "1", "0", strShift, "0,0,128,2"), {}, 0, true},
        // Only 1 switches an option on; texts that are not numbers fall back
        // (threshold 128, acceleration 2, offsets and angle 0).
        {"options and numbers", binaryConfig(gszGray3, strTmpl, "20,20,120,80", "0", "0", "x,+7,1e1", "2,1,abc,z"),
         binaryConfig(gszGray3, strTmpl, "20,20,120,80", "0", "0", "0,7,10.00", "0,1,128,2"), {}, 0, true},
        // Short items leave the widgets at their start values.
        {"short items", binaryConfig(gszGray3, strTmpl, "20,20,120,80", "0", "0", "5,6", "1,1,100"),
         binaryConfig(gszGray3, strTmpl, "20,20,120,80", "0", "0", "0,0,0.00", "0,0,128,2"), {}, 0, true},
        {"no template", binaryConfig(gszGray3, "", "20,20,120,80", "0", "0", strShift, "0,0,128,2"), "",
         {"警告/模板文件不存在"}, 0, true},
        {"unsafe template path", binaryConfig(gszGray3, strUnsafe, "20,20,120,80", "0", "0", strShift, "0,0,128,2"),
         "", {"警告/" + DlgText::unsafeMessage()}, 0, true},
        // The template is tested first, then the region, then the input.
        {"no region", binaryConfig(gszGray3, strTmpl, "20,20,120", "0", "0", strShift, "0,0,128,2"), "",
         {"警告/未定义ROI"}, 0, false},
        {"region one pixel wide", binaryConfig(gszGray3, strTmpl, "20,20,1,80", "0", "0", strShift, "0,0,128,2"), "",
         {"警告/未定义ROI"}, 0, false},
        {"no input", binaryConfig("", strTmpl, "20,20,120,80", "0", "0", strShift, "0,0,128,2"), "",
         {"警告/未选中输入图像"}, 0, false},
        {"input not in the store", binaryConfig("<SrcPicType>1</SrcPicType><SrcPicID>44</SrcPicID>", strTmpl,
                                                "20,20,120,80", "0", "0", strShift, "0,0,128,2"),
         binaryConfig("<SrcPicType>1</SrcPicType><SrcPicID>44</SrcPicID>", strTmpl, "20,20,120,80", "0", "0",
                      strShift, "0,0,128,2"),
         {}, 0, false},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchName);
        const QByteArray baBefore = storeHash(m_pcRAZ);
        std::unique_ptr<DlgConfig> dlg = open(c.strIn);
        EXPECT_EQ(at<QComboBox>(dlg.get(), "cmbArithm")->currentIndex(), c.nArithm);
        EXPECT_EQ(at<QCheckBox>(dlg.get(), "chkUseCuda")->isChecked(), c.strIn.contains("<UseCUDA>1"));
        // Without a usable GPU the box is disabled, its state kept.
        EXPECT_EQ(at<QCheckBox>(dlg.get(), "chkUseCuda")->isEnabled(), StepKit::GpuGate::forRequest(true).usable());
        if (!dlg->srcCanvas()->backImage().isNull())
        {
            EXPECT_EQ(isOutlineGreen(canvasShot(dlg->srcCanvas()), 70, 20), c.bGreenShown);
        }
        EXPECT_EQ(pressOK(dlg.get()), c.strOut);
        EXPECT_EQ(dlg->isVisible(), c.strOut.isEmpty());
        EXPECT_EQ(m_cPrompts.take(), c.lstAsked);
        EXPECT_EQ(storeHash(m_pcRAZ), baBefore);
    }
}

// The search region dragged on the input canvas, as OK writes it, at zoom 1
// and 0.5 (picture 640 x 480); dragged too thin or up and left it is refused.
TEST_F(BinDialog, DraggedRegionAsWritten)
{
    const QString strTmpl = saveLTemplate(m_cDir);
    struct Case
    {
        const char* pchName;
        int nZoomItem; // cmbScale: 0 "1", 5 "0.5", 7 "0.3"
        QPoint cFrom, cTo;
        QString strROI; // "" : refused
    };
    const Case aCases[] = {
        {"2 x 2", 0, {10, 10}, {11, 11}, "<ROI>10,10,2,2</ROI>"},
        {"one pixel wide", 0, {10, 10}, {10, 40}, ""},
        {"one pixel high", 0, {10, 10}, {40, 10}, ""},
        {"up and left", 0, {50, 50}, {10, 10}, ""},
        {"zoom 0.5", 5, {10, 20}, {50, 60}, "<ROI>20,40,81,81</ROI>"},
        {"zoom 0.3", 7, {10, 10}, {40, 40}, "<ROI>33,33,101,101</ROI>"},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchName);
        std::unique_ptr<DlgConfig> dlg = open(binaryConfig("<SrcPicType>1</SrcPicType><SrcPicID>8</SrcPicID>",
                                                           strTmpl, "0,0,0", "0", "0", "0,0,0.00", "0,0,128,2"));
        at<QComboBox>(dlg.get(), "cmbScale")->setCurrentIndex(c.nZoomItem);
        press(dlg.get(), "btnDrawROI");
        drag(dlg->srcCanvas(), c.cFrom, c.cTo);
        if (c.nZoomItem == 5)
        {
            QImage cShot = canvasShot(dlg->srcCanvas());
            EXPECT_EQ(cShot.size(), QSize(320, 240));
            EXPECT_TRUE(isOutlineGreen(cShot, 30, 20));
            // Back at zoom 1 the region stays on its picture pixels.
            at<QComboBox>(dlg.get(), "cmbScale")->setCurrentIndex(0);
            cShot = canvasShot(dlg->srcCanvas());
            EXPECT_EQ(cShot.size(), QSize(640, 480));
            EXPECT_TRUE(isOutlineGreen(cShot, 60, 40));
            EXPECT_TRUE(isOutlineGreen(cShot, 20, 80));
        }
        const QString strOut = pressOK(dlg.get());
        if (c.strROI.isEmpty())
        {
            EXPECT_EQ(strOut, QString());
            EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/未定义ROI"}));
        }
        else
        {
            EXPECT_TRUE(strOut.contains("</TmplFilePath>" + c.strROI + "<UseCUDA>")) << strOut.toStdString();
            EXPECT_EQ(m_cPrompts.take(), QStringList());
        }
    }
}

// Both regions drawn; the draw buttons switch each other off; the template
// region is red, the search region green; only the search region is written.
TEST_F(BinDialog, TwoRegionsAndDrawButtons)
{
    std::unique_ptr<DlgConfig> dlg = open(QString(gszGray3) + "<TmplFilePath>t.bmp</TmplFilePath>");
    QPushButton* pcTmpl = at<QPushButton>(dlg.get(), "btnDrawTmplROI");
    QPushButton* pcROI = at<QPushButton>(dlg.get(), "btnDrawROI");
    Form* pcCanvas = dlg->srcCanvas();

    drag(pcCanvas, {30, 30}, {70, 70}); // no drawing mode: nothing
    EXPECT_EQ(pcCanvas->getROI1(), QRect(QPoint(0, 0), QPoint(0, 0)));
    EXPECT_EQ(pcCanvas->getROI2(), QRect(QPoint(0, 0), QPoint(0, 0)));

    press(dlg.get(), "btnDrawTmplROI");
    EXPECT_FALSE(pcTmpl->styleSheet().isEmpty());
    drag(pcCanvas, {10, 10}, {60, 50});
    press(dlg.get(), "btnDrawROI");
    EXPECT_TRUE(pcTmpl->styleSheet().isEmpty());
    EXPECT_FALSE(pcROI->styleSheet().isEmpty());
    drag(pcCanvas, {80, 60}, {150, 110});
    EXPECT_EQ(pcCanvas->getROI1(), QRect(QPoint(10, 10), QPoint(60, 50)));
    EXPECT_EQ(pcCanvas->getROI2(), QRect(QPoint(80, 60), QPoint(150, 110)));
    const QImage cShot = canvasShot(pcCanvas);
    EXPECT_TRUE(isOutlineRed(cShot, 35, 10));
    EXPECT_TRUE(isOutlineGreen(cShot, 115, 60));

    press(dlg.get(), "btnDrawROI");
    EXPECT_TRUE(pcROI->styleSheet().isEmpty());
    drag(pcCanvas, {100, 100}, {120, 115});
    EXPECT_EQ(pcCanvas->getROI2(), QRect(QPoint(80, 60), QPoint(150, 110)));
    EXPECT_EQ(pressOK(dlg.get()),
              QString(gszGray3) + "<TmplFilePath>t.bmp</TmplFilePath><ROI>80,60,71,51</ROI><UseCUDA>0</UseCUDA>"
                                  "<Arithm>0</Arithm><Transform>0,0,0.00</Transform><MatchParam>0,0,128,2</MatchParam>");
    EXPECT_EQ(m_cPrompts.take(), QStringList());
}

namespace {
// Counts the template cache clearings of successful OKs.
class CountingDlg : public DlgConfig
{
public:
    using DlgConfig::DlgConfig;
    int m_nCleared = 0;

protected:
    void clearTemplateOnOk() override
    {
        ++m_nCleared;
        DlgConfig::clearTemplateOnOk();
    }
};
} // namespace

// The input chosen in the tables: nothing without a selected row; a chosen
// row is recorded and written. A refused OK keeps the dialog open and leaves
// the template cache; an accepted one clears it once.
TEST_F(BinDialog, InputChoiceAndOk)
{
    CountingDlg dlg(QString(), m_pcRAZ, nullptr);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    m_cPrompts.answerPath(saveLTemplate(m_cDir));
    press(&dlg, "btnOpenTmpl");
    press(&dlg, "btnDrawROI");
    drag(dlg.srcCanvas(), {10, 10}, {90, 70});
    m_cPrompts.take();

    at<QTabWidget>(&dlg, "tabDataType")->setCurrentIndex(1);
    press(&dlg, "btnUseSrc"); // no row selected
    EXPECT_EQ(dlg.srcPicType(), 0);
    EXPECT_EQ(dlg.srcPicID(), -1);
    press(&dlg, "btnOK");
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/未选中输入图像"}));
    EXPECT_EQ(dlg.m_nCleared, 0);

    QTableWidget* pcGray = at<QTableWidget>(&dlg, "tblGray8");
    ASSERT_EQ(pcGray->rowCount(), 2); // ids 3 and 8
    QTest::mouseClick(pcGray->viewport(), Qt::LeftButton, Qt::NoModifier,
                      pcGray->visualItemRect(pcGray->item(1, 0)).center());
    press(&dlg, "btnUseSrc");
    EXPECT_EQ(at(&dlg, "edtSrcPic")->text(), QString("Gray8:g8"));
    press(&dlg, "btnOK");
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.m_nCleared, 1);
    EXPECT_TRUE(dlg.getConfigString().startsWith("<SrcPicType>1</SrcPicType><SrcPicID>8</SrcPicID><TmplFilePath>"));
    EXPECT_TRUE(dlg.getConfigString().contains("<ROI>10,10,81,61</ROI>"));
    EXPECT_EQ(m_cPrompts.take(), QStringList());
}

// The plug-in's configuration window is this dialog: OK hands the config
// string back, Cancel an empty text.
TEST_F(BinDialog, ConfigWindowOfThePlugin)
{
    const QString s = binaryConfig(gszGray3, saveLTemplate(m_cDir), "20,20,120,80", "0", "1", "1,2,3.00", "1,0,90,1");
    for (const char* pchButton : {"btnOK", "btnCancel"})
    {
        SCOPED_TRACE(pchButton);
        QString strTitle, strTab, strMethod, strPath;
        QSize cSize;
        const QString strResult = runConfigWindow(BINARYALIGN_TEST_PLUGIN_DIR "/libBinaryAlign.so", s, m_pcRAZ,
                                                  [&](QWidget* pcModal) {
            strTitle = pcModal->windowTitle();
            cSize = pcModal->size();
            QTabWidget* pcTabs = pcModal->findChild<QTabWidget*>("tabDataType");
            strTab = pcTabs->tabText(pcTabs->currentIndex());
            strMethod = pcModal->findChild<QComboBox*>("cmbArithm")->currentText();
            strPath = pcModal->findChild<QLineEdit*>("edtTmplFilePath")->text();
            QTest::mouseClick(pcModal->findChild<QPushButton*>(pchButton), Qt::LeftButton);
        });
        EXPECT_EQ(strTitle, QString("最佳包含配准"));
        EXPECT_EQ(cSize, QSize(1000, 650));
        EXPECT_EQ(strTab, QString("Gray8"));
        EXPECT_EQ(strMethod, QString("最大包含"));
        EXPECT_EQ(strPath, m_cDir.filePath("l.bmp"));
        EXPECT_EQ(strResult, QString(pchButton) == "btnOK" ? s : QString());
    }
}
