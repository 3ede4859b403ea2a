#ifndef FINELOCATEDIALOGUTIL_H
#define FINELOCATEDIALOGUTIL_H

// A fresh store per test holding a picture in which a template lies turned,
// template and mask files in a temporary folder, the dialog built on the
// store and driven through its widgets, and a digest of the store.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <vector>

#include "DlgDriver.h"
#include "DlgTestTools.h"
#include "FineLocateScene.h"
#include "DlgPromptRecorder.h"
#include "StepDataHub.h"
#include "StepPluginLib.h"
#include "UserImplement/dlgconfig.h"
#include "viewform.h"

namespace fltest
{

using dlgtest::Bytes;
using dlgtest::drag;
using dlgtest::indexed8;
using dlgtest::storeDigest;
using namespace finescene;

inline StepPluginLib& fineLocatePlugin()
{
    return StepPluginLib::shared(QStringLiteral(FINELOCATE_TEST_PLUGIN_DIR), "FineLocate");
}

class DialogFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_cDir.isValid());
        m_pcRAZ = StepDataHub::newInstance();
        putGray8(4, W, H, turnedPicture(), "scene");
        m_strTmpl = saveFile("t.bmp", indexed8(templatePixels(), TW, TW));
    }
    void TearDown() override
    {
        m_cDrv.close();
        StepDataHub::deleteInstance(m_pcRAZ);
    }

    QString path(const QString& strName) const
    {
        return m_cDir.filePath(strName);
    }
    QString saveFile(const QString& strName, const QImage& cImage)
    {
        const QString s = path(strName);
        EXPECT_TRUE(cImage.save(s, "BMP")) << s.toStdString();
        return s;
    }
    void putGray8(int nID, int w, int h, const Bytes& px, const QString& strName)
    {
        dlgtest::putGray8(m_pcRAZ, nID, w, h, px, strName);
    }
    std::vector<double> doubles(int nID) const
    {
        std::vector<double> v;
        ParamDoubles* pc = m_pcRAZ->requestParamDoublesMap()->value(nID, nullptr);
        for (int i = 0; pc != nullptr && i < pc->getDoubleNum(); ++i)
        {
            double d = 0;
            pc->getDouble(d, i);
            v.push_back(d);
        }
        return v;
    }

    DlgConfig* open(const QString& strConfig)
    {
        DlgConfig* p = m_cDrv.open(strConfig, m_pcRAZ);
        QApplication::processEvents();
        return p;
    }
    void useInput(int nID)
    {
        QTableWidget* pc = m_cDrv.w<QTableWidget>("tblGray8");
        pc->selectRow(m_cDrv.dialog()->gray8RowToID().key(nID, -1));
        m_cDrv.press("btnUseSrc");
    }
    // The template through "打开模板" (its file dialog answered).
    void openTemplate(const QString& strPath)
    {
        m_cPrompts.answerPath(strPath);
        m_cDrv.press("btnBrowser");
    }
    // Input, template and name as a user sets them.
    void fillIn()
    {
        useInput(4);
        openTemplate(m_strTmpl);
        m_cDrv.setText("edtOutputName", "pose");
        m_cPrompts.take();
    }
    void choose(const char* pchCombo, int nIndex)
    {
        m_cDrv.w<QComboBox>(pchCombo)->setCurrentIndex(nIndex);
    }
    // The canvas as it paints itself once.
    static QImage grabbed(QWidget* pcCanvas)
    {
        return pcCanvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    QTemporaryDir m_cDir;
    StepDataHub* m_pcRAZ = nullptr;
    QString m_strTmpl;
    DlgPromptRecorder m_cPrompts;
    DlgDriver<DlgConfig> m_cDrv;
};

} // namespace fltest

#endif
