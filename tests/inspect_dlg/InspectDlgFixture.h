#ifndef INSPECTDLGFIXTURE_H
#define INSPECTDLGFIXTURE_H

// What the tests of the inspection steps' dialogs share: a real store per
// test with named Gray8 pictures, the dialog opened on a config string and
// driven through its widgets, prompts answered and recorded, the step's run
// loaded from the folder beside the program, and the cases every such dialog
// answers alike (input choice, Cancel, a source the store does not hold).

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QTableWidget>
#include <QTest>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "DlgDriver.h"
#include "DlgPromptRecorder.h"
#include "DlgText.h"
#include "PictureCanvas.h"
#include "StepDataHub.h"
#include "StepPluginLib.h"
#include "StoreDigest.h"

inline void PrintTo(const QString& strText, std::ostream* pOut)
{
    *pOut << '"' << strText.toStdString() << '"';
}
inline void PrintTo(const QStringList& lst, std::ostream* pOut)
{
    *pOut << '{';
    for (int i = 0; i < lst.size(); ++i)
        *pOut << (i > 0 ? ", \"" : "\"") << lst[i].toStdString() << '"';
    *pOut << '}';
}

namespace inspectdlg
{

// A gray level per pixel.
typedef std::function<int(int x, int y)> Shade;

template <class Dlg>
class DialogFixture : public ::testing::Test, public DlgDriver<Dlg>
{
public:
    typedef DlgDriver<Dlg> Driver;

    void SetUp() override
    {
        m_pcRAZ = StepDataHub::newInstance();
    }
    void TearDown() override
    {
        Driver::close();
        StepDataHub::deleteInstance(m_pcRAZ);
    }

    // A Gray8 picture w x h named strName under nID (w or h 0: left empty).
    void putGray8(int nID, int w, int h, const Shade& fnShade, const QString& strName)
    {
        ParamGray8* pc = m_pcRAZ->getParamGray8(nID);
        pc->resize(w, h);
        pc->setName(strName);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pc->getGray8()[static_cast<size_t>(y) * w + x] = static_cast<unsigned char>(fnShade(x, y));
    }
    std::vector<unsigned char> gray8(int nID) const
    {
        ParamGray8* pc = m_pcRAZ->requestParamGray8Map()->value(nID, nullptr);
        if (pc == nullptr || pc->getGray8() == nullptr)
            return std::vector<unsigned char>();
        return std::vector<unsigned char>(pc->getGray8(),
                                          pc->getGray8() + static_cast<size_t>(pc->getWidth()) * pc->getHeight());
    }

    Dlg* open(const QString& strConfig, StepDataHub* pcRAZ)
    {
        m_pDlg = Driver::open(strConfig, pcRAZ);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_pDlg));
        return m_pDlg;
    }
    Dlg* open(const QString& strConfig)
    {
        return open(strConfig, m_pcRAZ);
    }
    // "选择" on the row of the store id in the Gray8 table.
    void choose(int nID)
    {
        this->template w<QTableWidget>("tblGray8")->selectRow(m_pDlg->gray8RowToID().key(nID, -1));
        this->press("btnUseSrc");
    }
    void zoom(const char* pchItem)
    {
        QComboBox* pc = this->template w<QComboBox>("cmbScale");
        pc->setCurrentIndex(pc->findText(QLatin1String(pchItem)));
    }
    // OK; the config string it leaves and whether the dialog closed.
    QString ok(bool* pbClosed = nullptr)
    {
        this->press("btnOK");
        if (pbClosed != nullptr)
            *pbClosed = !m_pDlg->isVisible();
        return m_pDlg->getConfigString();
    }

    // A dialog opened on strIn, the zoom changed, OK: it closes with strOut
    // (no box); opening has made nothing in the store.
    void expectWrittenAgain(const QString& strIn, const QString& strOut)
    {
        const QByteArray baStore = storeDigest(m_pcRAZ);
        open(strIn);
        EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
        zoom("0.5");
        bool bClosed = false;
        EXPECT_EQ(ok(&bClosed), strOut);
        EXPECT_TRUE(bClosed);
        EXPECT_EQ(m_cPrompts.take(), QStringList());
    }
    // A dialog opened on strOpen, edited by fnEdit, OK: refused with the
    // boxes lstAsked; it stays open with an empty config string and the
    // store as it was.
    void expectOkRefused(const QString& strOpen, const std::function<void()>& fnEdit, const QStringList& lstAsked)
    {
        const QByteArray baStore = storeDigest(m_pcRAZ);
        open(strOpen);
        fnEdit();
        bool bClosed = true;
        EXPECT_EQ(ok(&bClosed), QString());
        EXPECT_FALSE(bClosed);
        EXPECT_EQ(m_cPrompts.take(), lstAsked);
        EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
    }

    // The refusals of OK every dialog here makes, from a dialog opened on
    // strOpen (a new step with a source): no input; no output name (the
    // field pchName, the box strNoName); each of "<", ">", "[|]", "[:]" in
    // the name and in each further text field of lstTexts. No output value
    // is made: fnOutputID stays -1.
    void okRefusalCases(const QString& strOpen, const char* pchName, const QString& strNoName,
                        const QList<const char*>& lstTexts, const std::function<int()>& fnOutputID)
    {
        const QStringList lstUnsafe = {"警告/" + DlgText::unsafeMessage()};
        expectOkRefused(strOpen, [this] { open(QString()); }, {"警告/未选中输入图像"});
        expectOkRefused(strOpen, [&] { this->setText(pchName, QString()); }, {"警告/" + strNoName});
        for (const char* pchField : QList<const char*>({pchName}) + lstTexts)
            for (const char* pchUnsafe : {"a<b", "b>", "x[|]y", "[:]"})
            {
                SCOPED_TRACE(std::string(pchField) + " " + pchUnsafe);
                expectOkRefused(strOpen, [&] { this->setText(pchField, QString::fromUtf8(pchUnsafe)); },
                                lstUnsafe);
                EXPECT_EQ(fnOutputID(), -1);
            }
        // Without a store OK stays open without a word.
        open(strOpen, nullptr);
        bool bClosed = true;
        ok(&bClosed);
        EXPECT_FALSE(bClosed);
        EXPECT_EQ(m_cPrompts.take(), QStringList());
    }

    // The step's run from the built plug-in.
    QString run(const char* pchPlugin, const QString& strConfig)
    {
        StepPluginLib& cLib = StepPluginLib::shared(QStringLiteral(INSPECT_DLG_PLUGIN_DIR), pchPlugin);
        EXPECT_TRUE(cLib.isLoaded()) << cLib.errorString().toStdString();
        return cLib.isLoaded() ? cLib.execute(strConfig, m_pcRAZ) : QStringLiteral("not loaded");
    }
    static QString pluginFile(const char* pchPlugin)
    {
        return QStringLiteral(INSPECT_DLG_PLUGIN_DIR "/lib") + QLatin1String(pchPlugin) + QStringLiteral(".so");
    }

    // The cases every dialog of these steps answers alike. The store holds a
    // picture (nPicture, named strName, w x h) and an empty one (nEmpty);
    // fnConfig gives a config string of the step that names a source id;
    // pchPreview is the preview button.
    void commonCases(int nPicture, const QString& strName, QSize cSize, int nEmpty,
                     const std::function<QString(int nSrcID)>& fnConfig, const char* pchPreview)
    {
        struct Case
        {
            const char* pchWhat;
            QString strOpen;
            std::function<void()> fnAct;
            QStringList lstAsked;
            int nSrcID;          // the input recorded afterwards
            QString strSrcShown; // edtSrcPic
            QSize cCanvas;       // the input canvas's picture
        };
        const QString strEmptyName = m_pcRAZ->requestParamGray8Map()->value(nEmpty)->getName();
        const Case aCases[] = {
            {"no row selected", QString(), [this] { this->press("btnUseSrc"); }, {}, -1, QString(), QSize(0, 0)},
            {"a picture", QString(), [&] { choose(nPicture); }, {}, nPicture, "Gray8:" + strName, cSize},
            {"an empty picture", QString(), [&] { choose(nEmpty); }, {"警告/图片尺寸不能为0"}, nEmpty,
             "Gray8:" + strEmptyName, QSize(0, 0)},
            {"opened on the picture", fnConfig(nPicture), [] {}, {}, nPicture, "Gray8:" + strName, cSize},
            // A source the store does not hold: nothing shown, nothing made;
            // the preview refuses as every dialog's trial does.
            {"opened on a missing source, previewed", fnConfig(99), [&] { this->press(pchPreview); },
             {"警告/图像不存在."}, 99, QString(), QSize(0, 0)},
            {"opened on the empty picture, previewed", fnConfig(nEmpty), [&] { this->press(pchPreview); },
             {"警告/图片尺寸不能为0"}, nEmpty, "Gray8:" + strEmptyName, QSize(0, 0)},
        };
        for (const Case& c : aCases)
        {
            SCOPED_TRACE(c.pchWhat);
            const QByteArray baStore = storeDigest(m_pcRAZ);
            open(c.strOpen);
            c.fnAct();
            EXPECT_EQ(m_cPrompts.take(), c.lstAsked);
            EXPECT_EQ(m_pDlg->srcPicID(), c.nSrcID);
            EXPECT_EQ(this->text("edtSrcPic"), c.strSrcShown);
            EXPECT_EQ(srcCanvasPicture(), c.cCanvas);
            // Cancel after it all: an empty config string, the store as it was.
            this->press("btnCancel");
            EXPECT_FALSE(m_pDlg->isVisible());
            EXPECT_EQ(m_pDlg->result(), int(QDialog::Rejected));
            EXPECT_EQ(m_pDlg->getConfigString(), QString());
            EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
        }
    }
    QSize srcCanvasPicture() const
    {
        QScrollArea* pcArea = m_pDlg->template findChild<QWidget*>("wgSrcView")->template findChild<QScrollArea*>();
        EXPECT_NE(pcArea, nullptr);
        if (pcArea == nullptr)
            return QSize();
        const PictureCanvas* pcCanvas = qobject_cast<PictureCanvas*>(pcArea->widget());
        EXPECT_NE(pcCanvas, nullptr);
        return pcCanvas != nullptr ? pcCanvas->backImage().size() : QSize();
    }

    StepDataHub* m_pcRAZ = nullptr;
    Dlg* m_pDlg = nullptr;
    DlgPromptRecorder m_cPrompts;
};

} // namespace inspectdlg

#endif
