#ifndef GRAYSEEKDIALOGTESTUTIL_H
#define GRAYSEEKDIALOGTESTUTIL_H

// A fresh store per test with a gray and a colour picture of one texture,
// template files cut from it in a temporary folder, and the gray pattern
// dialog built on the store and driven through its widgets.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <memory>

#include "DlgDriver.h"
#include "DlgMouse.h"
#include "DlgPromptRecorder.h"
#include "MatchTestImages.h"
#include "SeekTables.h"
#include "SeekTestUtil.h"
#include "StoreDigest.h"
#include "UserImplement/dlgconfig.h"
#include "viewform.h"

namespace gstest
{

using seektest::Bytes;

class GraySeekDialogFixture : public ::testing::Test
{
protected:
    static constexpr int W = 160, H = 120;

    void SetUp() override
    {
        ASSERT_TRUE(m_cDir.isValid());
        m_pcRAZ = StepDataHub::newInstance();
        m_vPic = MatchTestImages::blurredTexture(W, H, 11, 2, 2);
        seektest::storeGray8(m_pcRAZ, 1, W, H, m_vPic);
        m_pcRAZ->getParamGray8(1)->setName(QStringLiteral("cam"));
        seektest::storeDIB(m_pcRAZ, 2, W, H, seektest::grayToDIB(m_vPic, W, H));
        m_pcRAZ->getParamDIB(2)->setName(QStringLiteral("colour"));
        m_strA = path("a.bmp");
        m_strB = path("b.bmp");
        ASSERT_TRUE(seektest::saveIndexed8(m_strA, MatchTestImages::cropBytes(m_vPic, W, 20, 20, 30, 30), 30, 30));
        ASSERT_TRUE(seektest::saveIndexed8(m_strB, MatchTestImages::cropBytes(m_vPic, W, 100, 70, 30, 30), 30, 30));
    }
    void TearDown() override
    {
        m_cDriver.close();
        m_pDlg = nullptr;
        StepDataHub::deleteInstance(m_pcRAZ);
    }

    QString path(const char* pchName) const
    {
        return m_cDir.filePath(QString::fromUtf8(pchName));
    }
    // A config string of the step with the items in the dialog's order.
    static QString config(int nType, int nID, const QString& strOutput, const QString& strMatch,
                          const QString& strTemplates, const QString& strROIs, const QString& strSplit = ",")
    {
        return QString("<SrcPicType>%1</SrcPicType><SrcPicID>%2</SrcPicID>").arg(nType).arg(nID) + strOutput +
               "<MatchParam>" + strMatch + "</MatchParam><SplitStr>" + strSplit +
               "</SplitStr><UseCUDA>0</UseCUDA><Templates>" + strTemplates + "</Templates><ROIs>" + strROIs +
               "</ROIs>";
    }
    QString templatesAB() const
    {
        return m_strA + "[:]A[|]" + m_strB + "[:]B";
    }

    void open(const QString& strConfig)
    {
        m_pDlg = m_cDriver.open(strConfig, m_pcRAZ);
        QApplication::processEvents();
    }
    template <class T = QLineEdit>
    T* w(const char* pchName)
    {
        return m_cDriver.template w<T>(pchName);
    }
    QString text(const char* pchName)
    {
        return m_cDriver.text(pchName);
    }
    void press(const char* pchName)
    {
        m_cDriver.press(pchName);
    }
    void useInput(int nTab, int nID)
    {
        w<QTabWidget>("tabDataType")->setCurrentIndex(nTab);
        const QMap<int, int>& map = nTab == 0 ? m_pDlg->dibRowToID() : m_pDlg->gray8RowToID();
        w<QTableWidget>(nTab == 0 ? "tblRGB" : "tblGray8")->selectRow(map.key(nID, -1));
        press("btnUseSrc");
    }
    // The user types an identifier into column 1 of a template row.
    void typeIdentifier(int nRow, const QString& strID)
    {
        w<QTableWidget>("tblTmpl")->setItem(nRow, 1, new QTableWidgetItem(strID));
    }
    // Draws the rectangle (inclusive corners, zoom 1) and presses "加入".
    void addRegion(const QRect& r)
    {
        drag(m_pDlg->srcCanvas(), r.topLeft(), r.bottomRight());
        press("btnAddROI");
    }
    QStringList column(const char* pchTable, int nColumn)
    {
        QTableWidget* pc = w<QTableWidget>(pchTable);
        QStringList lst;
        for (int i = 0; i < pc->rowCount(); ++i)
            lst << (pc->item(i, nColumn) != nullptr ? pc->item(i, nColumn)->text() : QStringLiteral("<none>"));
        return lst;
    }

    QTemporaryDir m_cDir;
    StepDataHub* m_pcRAZ = nullptr;
    DlgPromptRecorder m_cPrompts;
    DlgDriver<DlgConfig> m_cDriver;
    DlgConfig* m_pDlg = nullptr; // the open dialog, owned by m_cDriver
    Bytes m_vPic;
    QString m_strA, m_strB;
};

} // namespace gstest

#endif
