#ifndef BINARYSEEKDIALOGTESTUTIL_H
#define BINARYSEEKDIALOGTESTUTIL_H

// A fresh store per test with pictures drawn into it, two-valued template
// files in a temporary folder, the binary pattern dialog built on the store
// and driven through its widgets, and the plug-in's run.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "DlgDriver.h"
#include "DlgPromptRecorder.h"
#include "StoreDigest.h"
#include "StepDataHub.h"
#include "StepPluginLib.h"
#include "UserImplement/dlgconfig.h"
#include "viewform.h"

namespace bstest
{

typedef std::vector<unsigned char> Bytes;
// A pixel's colour from its position: blue, green, red.
typedef std::function<void(int x, int y, unsigned char* pchBGR)> Painter;

inline StepPluginLib& binarySeekPlugin()
{
    return StepPluginLib::shared(QStringLiteral(BINARYSEEK_TEST_PLUGIN_DIR), "BinarySeek");
}

// Element 0 of a strings value ("" when it has none).
inline QString text0(StepDataHub* pcRAZ, int nID)
{
    ParamStrings* p = pcRAZ->requestParamStringsMap()->value(nID, nullptr);
    if (p == nullptr || p->getStringNum() < 1)
        return QString();
    QByteArray ba(p->getStringLen(0) + 1, '\0');
    p->getString(ba.data(), ba.size(), 0);
    return QString::fromUtf8(ba.constData());
}

// A two-valued 8-bit template (1 where the mask says so), black / white palette.
inline QImage twoValued(int w, int h, const std::function<bool(int, int)>& fnObject)
{
    QImage c(w, h, QImage::Format_Indexed8);
    c.setColorTable({0xff000000u, 0xffffffffu});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            c.scanLine(y)[x] = fnObject(x, y) ? 1 : 0;
    return c;
}

class DialogFixture : public ::testing::Test, public DlgDriver<DlgConfig>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_cDir.isValid());
        m_pcRAZ = StepDataHub::newInstance();
    }
    void TearDown() override
    {
        DlgDriver::close();
        StepDataHub::deleteInstance(m_pcRAZ);
    }

    QString path(const QString& strName) const
    {
        return m_cDir.filePath(strName);
    }
    void putGray8(int nID, int w, int h, const std::function<int(int, int)>& fnGray, const QString& strName)
    {
        ParamGray8* p = m_pcRAZ->getParamGray8(nID);
        p->resize(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                p->getGray8()[y * w + x] = static_cast<unsigned char>(fnGray(x, y));
        p->setName(strName);
    }
    void putDIB(int nID, int w, int h, const Painter& fnPaint, const QString& strName)
    {
        ParamDIB* p = m_pcRAZ->getParamDIB(nID);
        p->resize(w, h);
        const int nStride = (w * 3 + 3) & ~3;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                fnPaint(x, y, p->getDIB() + y * nStride + 3 * x);
        p->setName(strName);
    }
    QString saveTemplate(const QString& strName, const QImage& cImage)
    {
        const QString s = path(strName);
        EXPECT_TRUE(cImage.save(s, "BMP")) << s.toStdString();
        return s;
    }

    void open(const QString& strConfig)
    {
        m_pDlg = DlgDriver::open(strConfig, m_pcRAZ);
        QApplication::processEvents();
    }
    // A drag on the input canvas in view pixels.
    void drag(QPoint cFrom, QPoint cTo)
    {
        ::drag(m_pDlg->srcCanvas(), cFrom, cTo);
    }
    // The texts of a table's column ("(none)" where a row has no cell).
    QStringList column(const char* pchTable, int nColumn)
    {
        QStringList lst;
        QTableWidget* pc = w<QTableWidget>(pchTable);
        for (int r = 0; r < pc->rowCount(); ++r)
            lst << (pc->item(r, nColumn) != nullptr ? pc->item(r, nColumn)->text() : QStringLiteral("(none)"));
        return lst;
    }

    QTemporaryDir m_cDir;
    StepDataHub* m_pcRAZ = nullptr;
    DlgPromptRecorder m_cPrompts;
    DlgConfig* m_pDlg = nullptr; // the dialog open
};

} // namespace bstest

#endif
