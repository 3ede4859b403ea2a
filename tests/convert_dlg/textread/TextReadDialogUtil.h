#ifndef TEXTREADDIALOGUTIL_H
#define TEXTREADDIALOGUTIL_H

// The text reading dialog on a real store: opened with a config string,
// driven through its widgets by name, rectangles dragged on its canvas,
// prompts answered and recorded; the English trained data linked into a
// "tessdata" folder of the test's own; config strings in the order the
// dialog writes them.

#include <QComboBox>
#include <QString>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <ostream>

#include "DlgDriver.h"
#include "DlgMouse.h"
#include "DlgPromptRecorder.h"
#include "ReadersTestUtil.h"
#include "StepPluginLib.h"
#include "StoreDigest.h"
#include "UserImplement/dlgconfig.h"
#include "viewform.h"

inline void PrintTo(const QString& strText, std::ostream* pOut)
{
    *pOut << '"' << strText.toStdString() << '"';
}

namespace textdlg
{

using namespace readerstest;

const char* const gszFontAsked = "打开字库文件/.|Font lib file(*.traineddata)";
const char* const gszUnsafe = "警告/文本中不能包含 <、>、[|] 或 [:]";

// A config string of the step, items in the order the dialog writes them.
struct Config
{
    int nSrcID = 1;
    QString strFont;
    int nOutID = 10;
    QString strName = QStringLiteral("words");
    QString strROIs; // empty: no item

    QString text() const
    {
        QString s = QString("<SrcPicID>%1</SrcPicID><FontLib>%2</FontLib><OutputStrID>%3</OutputStrID>"
                            "<OutputName>%4</OutputName>")
                        .arg(nSrcID)
                        .arg(strFont)
                        .arg(nOutID)
                        .arg(strName);
        if (!strROIs.isEmpty())
            s += "<ROIs>" + strROIs + "</ROIs>";
        return s;
    }
};

// The texts of the "<TEXT>" items of a result text, in order.
inline QList<QString> items(const QString& strResult)
{
    QList<QString> lst;
    int nFrom = 0;
    for (;;)
    {
        const int nStart = strResult.indexOf("<TEXT>", nFrom);
        if (nStart < 0)
            return lst;
        const int nEnd = strResult.indexOf("</TEXT>", nStart);
        if (nEnd < 0)
            return lst;
        lst << strResult.mid(nStart + 6, nEnd - nStart - 6);
        nFrom = nEnd + 7;
    }
}

class TextDialogFixture : public ::testing::Test, public DlgDriver<DlgConfig>
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(m_cTemp.isValid());
        m_pcRAZ = StepDataHub::newInstance();
        m_strFont = linkEng(m_cTemp.path() + "/tessdata");
        ASSERT_TRUE(QFile::exists(m_strFont)) << "tesseract-ocr-eng is not installed";
    }
    void TearDown() override
    {
        DlgDriver::close();
        StepDataHub::deleteInstance(m_pcRAZ);
    }

    DlgConfig* open(const QString& strConfig)
    {
        m_pDlg = DlgDriver::open(strConfig, m_pcRAZ);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_pDlg));
        return m_pDlg;
    }
    // The picture of data/<name>.png as Gray8 value nID named strName.
    void putText(int nID, const char* pchPicture, const QString& strName = QStringLiteral("page"))
    {
        putGray(m_pcRAZ, nID, loadPicture(pchPicture));
        m_pcRAZ->getParamGray8(nID)->setName(strName);
    }
    // "选择图像" on the row of the Gray8 value nID (the dialog's one tab).
    void chooseGray(int nID)
    {
        w<QTableWidget>("tblGray8")->selectRow(m_pDlg->gray8RowToID().key(nID, -1));
        press("btnUseSrc");
    }
    void zoom(const char* pchRatio)
    {
        QComboBox* pc = w<QComboBox>("cmbScale");
        pc->setCurrentIndex(pc->findText(pchRatio));
    }
    // A rectangle dragged on the canvas (view pixels) and added.
    void addRegion(QPoint cFrom, QPoint cTo)
    {
        drag(m_pDlg->srcCanvas(), cFrom, cTo);
        press("btnAddROI");
    }
    QStringList roiRows() const
    {
        QStringList lst;
        QTableWidget* pc = w<QTableWidget>("tblROI");
        for (int i = 0; i < pc->rowCount(); ++i)
            lst << pc->item(i, 0)->text();
        return lst;
    }
    // OK pressed: the config string when the dialog accepted, else empty.
    QString pressOK()
    {
        press("btnOK");
        return m_pDlg->result() == QDialog::Accepted ? m_pDlg->getConfigString() : QString();
    }

    QTemporaryDir m_cTemp;
    StepDataHub* m_pcRAZ = nullptr;
    QString m_strFont;
    DlgConfig* m_pDlg = nullptr;
    DlgPromptRecorder m_cPrompts;
};

} // namespace textdlg

#endif
