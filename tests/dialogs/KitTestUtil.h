/*
 * Shared helpers for the step dialog kit tests: GoogleTest printers for Qt strings, input and
 * painting helpers, a fixture that owns a fresh StepDataHub and fills pictures by id, and
 * TestDialog, a StepDialog subclass whose form is built in code. TestDialog builds its form first,
 * then its canvases, hands both to setUpCommon and parses the config string last, so the base
 * finds every widget by the object names the form gave it. Its createConfigString stacks an own
 * check that can be made to fail, the common opening, an optional ROI1 check and the UseCUDA item.
 * Counters let tests see how often the base called its hooks.
 */
#ifndef KITTESTUTIL_H
#define KITTESTUTIL_H

// Shared pieces of the kit tests: a store with named pictures, a mouse drag
// that reaches a widget offscreen, and a step dialog whose form is built in
// code with the object names the kit looks for.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

#include <cstring>
#include <ostream>

#include "ArithmParam.h"
#include "DlgMouse.h"
#include "PictureCanvas.h"
#include "RoiListCanvas.h"
#include "RotatedRectCanvas.h"
#include "StepDataHub.h"
#include "StepDialog.h"

// Texts in failure messages as text.
inline void PrintTo(const QString& str, std::ostream* pOs)
{
    *pOs << '"' << str.toStdString() << '"';
}
// GoogleTest picks these PrintTo overloads up, so a failed comparison prints a list as quoted
// texts in braces, for example {"a", "b"}.
inline void PrintTo(const QStringList& lst, std::ostream* pOs)
{
    *pOs << '{';
    for (int i = 0; i < lst.size(); ++i)
        *pOs << (i > 0 ? ", \"" : "\"") << lst[i].toStdString() << '"';
    *pOs << '}';
}

namespace kittest
{

using ::drag;

// The widget as painted: a canvas sizes itself while it paints, so the first
// grab after a zoom change still has the old size.
inline QImage painted(QWidget* pWidget)
{
    pWidget->grab();
    return pWidget->grab().toImage();
}

// A move without a button (the rotated-rectangle canvas tracks the mouse).
inline void hover(QWidget* pWidget, const QPoint& cTo)
{
    // Both the widget-local and the global position are given, the global one mapped from the
    // widget, so a handler that reads either sees the same spot.
    QMouseEvent cMove(QEvent::MouseMove, cTo, pWidget->mapToGlobal(cTo), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    // sendEvent delivers at once, without the event loop, so the widget has handled the move by
    // the time hover returns.
    QApplication::sendEvent(pWidget, &cMove);
}

// Builds an 8-bit indexed picture with every pixel byte set to nValue and no colour table set.
// Rows are filled one at a time because QImage pads each scan line to 4 bytes: width 5 has 8 bytes
// a line, of which only 5 are set.
inline QImage grayImage(int nWidth, int nHeight, int nValue)
{
    QImage c(nWidth, nHeight, QImage::Format_Indexed8);
    for (int y = 0; y < nHeight; ++y)
        std::memset(c.scanLine(y), nValue, static_cast<size_t>(nWidth));
    return c;
}

// A store with pictures put in by the test.
class StoreFixture : public ::testing::Test
{
protected:
    // Each test gets its own hub from newInstance, and TearDown releases it, so pictures put in by
    // one test never reach another.
    void SetUp() override
    {
        m_pcRAZ = StepDataHub::newInstance();
    }
    void TearDown() override
    {
        StepDataHub::deleteInstance(m_pcRAZ);
        m_pcRAZ = nullptr;
    }
    // A colour picture, every byte nValue (blue, green, red alike).
    ParamDIB* putDIB(int nID, int nWidth, int nHeight, int nValue = 100)
    {
        // Gives the picture under nID, creating it when the hub has none; the empty-picture test
        // relies on this when it only names id 9.
        ParamDIB* pc = m_pcRAZ->getParamDIB(nID);
        pc->resize(nWidth, nHeight);
        // Each row of the 3-byte-per-pixel buffer is padded to a multiple of 4 bytes. Width 8
        // gives 24 bytes a row; width 9 gives (27 + 3) & ~3 = 28, so a 9x6 picture fills 168
        // bytes. The fill happens only when the resize left a buffer.
        if (pc->getDIB() != nullptr)
            std::memset(pc->getDIB(), nValue, static_cast<size_t>((nWidth * 3 + 3) & ~3) * nHeight);
        pc->setName(QString("dib%1").arg(nID));
        pc->setDescribe(QString("colour %1").arg(nID));
        return pc;
    }
    // Like putDIB but with one byte per pixel and no row padding, so it fills width times height
    // bytes.
    ParamGray8* putGray8(int nID, int nWidth, int nHeight, int nValue = 100)
    {
        ParamGray8* pc = m_pcRAZ->getParamGray8(nID);
        pc->resize(nWidth, nHeight);
        if (pc->getGray8() != nullptr)
            std::memset(pc->getGray8(), nValue, static_cast<size_t>(nWidth) * nHeight);
        pc->setName(QString("gray%1").arg(nID));
        pc->setDescribe(QString("gray %1").arg(nID));
        return pc;
    }

    // Owned by the fixture between SetUp and TearDown; null outside that span.
    StepDataHub* m_pcRAZ = nullptr;
};

// The canvas class a test dialog uses.
enum class CanvasKind
{
    // makeCanvas returns a PictureCanvas both for this value and for any value not listed.
    Picture,
    RoiList,
    RotatedRect
};

// A plug-in dialog in miniature: the form built in code (object names as the
// generated forms have them), the kit set up, the common openings used, and
// one rectangle check of its own on a picture canvas.
class TestDialog : public StepDialog
{
    Q_OBJECT

public:
    TestDialog(const QString& strConfig, StepDataHub* pcRAZ, const Options& stOptions,
               CanvasKind eCanvas = CanvasKind::Picture, bool bDstCanvas = true)
        : StepDialog(strConfig, pcRAZ, nullptr)
    {
        // The form must exist first, because setUpCommon looks up its widgets by these object
        // names.
        setupForm(stOptions);
        QWidget* pcSrc = makeCanvas(eCanvas);
        // With bDstCanvas false the base gets a null output canvas.
        QWidget* pcDst = bDstCanvas ? makeCanvas(eCanvas) : nullptr;
        if (PictureCanvas* pc = qobject_cast<PictureCanvas*>(pcSrc))
        {
            // Only a PictureCanvas gets these settings; ROI 1 is the rectangle that
            // createConfigString reads back.
            pc->setKeepDragOrder(true);
            pc->setDrawingWhichROI(1);
        }
        setUpCommon(stOptions, pcSrc, pcDst);
        // A virtual call made inside StepDialog's constructor would not reach this override, so
        // parsing runs here, after the canvases and tables exist; that is how a restored input can
        // select its row and show its picture.
        parseConfigString();
    }

    // Counts each call, then runs its own check first, before anything is written. When
    // createCommonOpening fails, bRefused separates the two cases: a refusal returns false, and
    // any other failure returns true with the string as the opening left it. With no hub, that
    // second case makes OK accept with the incoming string untouched.
    bool createConfigString() override
    {
        ++m_nCreateCalls;
        if (m_bOwnCheckFails)
        {
            warn("own check");
            return false;
        }
        bool bRefused = false;
        if (!createCommonOpening(bRefused))
            return !bRefused;
        if (PictureCanvas* pc = qobject_cast<PictureCanvas*>(m_pcSrcCanvasWidget))
        {
            const QRect r = pc->getROI1();
            // Checked only when m_bCheckROI is set. A rectangle whose right lies left of its left,
            // or whose bottom lies above its top, is refused: a leftward drag from (300,100) to
            // (200,150) gives right 200 < left 300. The string is then emptied, so OK writes
            // nothing.
            if (m_bCheckROI && (r.right() < r.left() || r.bottom() < r.top()))
            {
                warn("未定义ROI");
                m_strConfigString.clear();
                return false;
            }
            // Written as corners, left,top,right,bottom, not as width and height.
            m_strConfigString += QString::asprintf("<ROI1>%d,%d,%d,%d</ROI1>", r.left(), r.top(), r.right(), r.bottom());
        }
        // Added only when the form has the GPU box; its checked state is written as 1 or 0.
        if (m_pcChkCuda != nullptr)
            m_strConfigString += QString::asprintf("<UseCUDA>%d</UseCUDA>", m_pcChkCuda->isChecked() ? 1 : 0);
        return true;
    }
    void parseConfigString() override
    {
        parseCommonOpening();
    }

    // The base's protected parts, for the tests.
    using StepDialog::findPicture;
    using StepDialog::imageOf;
    using StepDialog::selectedPicture;
    using StepDialog::trialInput;
    using StepDialog::trialRefusedForGpu;
    QWidget* srcCanvas() const
    {
        return m_pcSrcCanvasWidget;
    }
    QWidget* dstCanvas() const
    {
        return m_pcDstCanvasWidget;
    }
    QScrollArea* srcArea() const
    {
        return m_pcSrcArea;
    }
    int srcWidth() const
    {
        return m_nSrcWidth;
    }
    int srcHeight() const
    {
        return m_nSrcHeight;
    }
    // Finds a descendant by type and object name and returns null when none matches, so callers
    // must only name widgets the form surely creates.
    template <class W>
    W* w(const char* pchName) const
    {
        return findChild<W*>(QLatin1String(pchName));
    }
    void click(const char* pchName)
    {
        // click(): a radio button takes a mouse click only on its indicator
        // and text.
        w<QAbstractButton>(pchName)->click();
    }
    // Selects a row of the table of a kind (0 colour, 1 Gray8) with its tab.
    void selectRow(int nKind, int nRow)
    {
        // Kind 0 is the colour table; any other kind is the Gray8 table.
        QTableWidget* pcTable = w<QTableWidget>(nKind == 0 ? "tblRGB" : "tblGray8");
        // Without the colour table the form has a single Gray8 tab, so both kinds use tab 0.
        w<QTabWidget>("tabDataType")->setCurrentIndex(m_stOptions.bRgbTable ? nKind : 0);
        pcTable->selectRow(nRow);
    }
    // Picks the zoom item by its text. A text that is not in the list gives index -1, which leaves
    // the combo box with no selection.
    void zoom(const QString& strItem)
    {
        QComboBox* pc = w<QComboBox>("cmbScale");
        pc->setCurrentIndex(pc->findText(strItem));
    }

    // Count the calls to createConfigString and clearTemplateOnOk, so a test can see whether OK
    // reached them.
    int m_nCreateCalls = 0;
    int m_nClearTemplateCalls = 0;
    // Set by a test before it presses OK: the first makes the own check fail, and the second turns
    // the ROI1 check on.
    bool m_bOwnCheckFails = false;
    bool m_bCheckROI = false;

protected:
    // Counts the call, then keeps the base's behaviour.
    void clearTemplateOnOk() override
    {
        ++m_nClearTemplateCalls;
        StepDialog::clearTemplateOnOk();
    }

private:
    static QWidget* makeCanvas(CanvasKind e)
    {
        switch (e)
        {
        case CanvasKind::RoiList:
            return new RoiListCanvas;
        case CanvasKind::RotatedRect:
            return new RotatedRectCanvas;
        default:
            return new PictureCanvas;
        }
    }

    // Lays out the control panel and the two canvas holders with the object names the base
    // searches for. Optional parts follow the Options flags, so a widget left out by a flag is
    // simply absent and a lookup for it returns null.
    void setupForm(const Options& stOptions)
    {
        setObjectName("DlgConfig");
        resize(1000, 700);
        QHBoxLayout* pcMain = new QHBoxLayout(this);
        QWidget* pcPanel = new QWidget(this);
        pcPanel->setObjectName("wgCtrlPanel");
        pcPanel->setMaximumWidth(280);
        QVBoxLayout* pcPanelLayout = new QVBoxLayout(pcPanel);
        QTabWidget* pcTabs = new QTabWidget(pcPanel);
        pcTabs->setObjectName("tabDataType");
        // Each page holds a two-column table headed 名称 and 描述, and the tab text is the page's
        // object name.
        auto addTable = [pcTabs](const char* pchPage, const char* pchTable) {
            QWidget* pcPage = new QWidget;
            pcPage->setObjectName(pchPage);
            QTableWidget* pcTable = new QTableWidget(0, 2, pcPage);
            pcTable->setObjectName(pchTable);
            pcTable->setHorizontalHeaderLabels({QString::fromUtf8("名称"), QString::fromUtf8("描述")});
            pcTabs->addTab(pcPage, pchPage);
        };
        // Without the colour table, Gray8 becomes tab 0.
        if (stOptions.bRgbTable)
            addTable("RGB", "tblRGB");
        addTable("Gray8", "tblGray8");
        pcPanelLayout->addWidget(pcTabs);
        QWidget* pcSetting = new QWidget(pcPanel);
        pcSetting->setObjectName("wgSetting");
        QVBoxLayout* pcSet = new QVBoxLayout(pcSetting);
        // Reparents each widget into the settings panel, names it and stacks it in the order of
        // the calls.
        auto add = [pcSetting, pcSet](QWidget* pc, const char* pchName) {
            pc->setParent(pcSetting);
            pc->setObjectName(pchName);
            pcSet->addWidget(pc);
            return pc;
        };
        QLineEdit* pcEdtSrc = new QLineEdit;
        pcEdtSrc->setReadOnly(true);
        add(pcEdtSrc, "edtSrcPic");
        add(new QPushButton(QString::fromUtf8("选择图像")), "btnUseSrc");
        QComboBox* pcScale = new QComboBox;
        // The last item is not a number; the zoom test uses it to show that such an item leaves
        // the ratio as it was.
        pcScale->addItems({"1", "0.9", "0.8", "0.7", "0.6", "0.5", "0.4", "0.3", "0.2", "0.1", "x"});
        add(pcScale, "cmbScale");
        if (stOptions.bGpuOption)
        {
            add(new QCheckBox(QString::fromUtf8("使用CUDA加速  CUDA核心数:")), "chkUseCuda");
            add(new QLabel, "lblCudaKerNum");
        }
        if (stOptions.bOutputGroup)
        {
            add(new QRadioButton(QString::fromUtf8("覆盖输入")), "rbOverwrite");
            add(new QRadioButton(QString::fromUtf8("选择输出")), "rbSelect");
            // Overwrite is the starting choice, and the tests see edtDstPic hidden until rbSelect
            // is clicked.
            w<QRadioButton>("rbOverwrite")->setChecked(true);
            add(new QLabel(QString::fromUtf8("新建名称")), "lblNewDst");
            QLineEdit* pcEdtDst = new QLineEdit;
            pcEdtDst->setReadOnly(true);
            add(pcEdtDst, "edtDstPic");
            add(new QPushButton(QString::fromUtf8("选择图像")), "btnUseDst");
        }
        add(new QPushButton(QString::fromUtf8("确  定")), "btnOK");
        add(new QPushButton(QString::fromUtf8("取  消")), "btnCancel");
        pcPanelLayout->addWidget(pcSetting);
        pcMain->addWidget(pcPanel);
        QWidget* pcCanvasPanel = new QWidget(this);
        pcCanvasPanel->setObjectName("wgCanvas");
        QVBoxLayout* pcCanvasLayout = new QVBoxLayout(pcCanvasPanel);
        // Holders for the two canvases. The base puts the source canvas's scroll area in
        // wgSrcView, fitted to its size, as the zoom test checks.
        for (const char* pch : {"wgSrcView", "wgDstView"})
        {
            QWidget* pc = new QWidget(pcCanvasPanel);
            pc->setObjectName(pch);
            pcCanvasLayout->addWidget(pc);
        }
        pcMain->addWidget(pcCanvasPanel);
        // Connects any slots named in Qt's on_<object name>_<signal> form to the widgets made
        // above, which is why this runs after all of them exist.
        QMetaObject::connectSlotsByName(this);
    }
};

} // namespace kittest

#endif
