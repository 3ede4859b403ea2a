/*
 * Builds the dialogs that draw one region on a PictureCanvas, on top of the common StepDialog
 * set-up. SingleRegionDialog sets the canvas to hold one rectangle, connects btnDrawROI to the
 * canvas's drawing switch, and moves the region between the canvas and the config string.
 * CodeReaderDialog adds the strings output, an optional time-out edit and a Test button. Call
 * order matters: setUpReader runs setUpSingleRegion, which runs setUpCommon, before it looks up
 * its own edits and parses the config string, so parsing finds the canvas and widgets in place. OK
 * writes the common opening and then readerItems; Test builds the same string without making an
 * output and passes it to the decoder.
 */
#include "SingleRegionDialog.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTextEdit>

#include "DlgText.h"
#include "PictureCanvas.h"
#include "StepDataHub.h"
#include "stepkit.h"

SingleRegionDialog::SingleRegionDialog(const QString& strConfigString, StepDataHub* pcRAZ, QWidget* parent)
    : StepDialog(strConfigString, pcRAZ, parent)
{
}

void SingleRegionDialog::setUpSingleRegion(const Options& stOptions, PictureCanvas* pcCanvas)
{
    // Stored before anything else, because every region method below uses this pointer directly
    // and relies on this set-up having run.
    m_pcRegionCanvas = pcCanvas;
    pcCanvas->setKeepDragOrder(true);
    pcCanvas->setPressStartsEmpty(true);
    pcCanvas->setRectNum(1);
    // Drawing starts switched off: isDrawingROI is true only at 1, which drawROIClicked turns on.
    pcCanvas->setDrawingWhichROI(0);
    setUpCommon(stOptions, pcCanvas, nullptr);
    // When the form has no btnDrawROI, no button is connected and the pointer stays null.
    m_pcBtnDrawROI = findChild<QAbstractButton*>(QStringLiteral("btnDrawROI"));
    if (m_pcBtnDrawROI != nullptr)
        connect(m_pcBtnDrawROI, &QAbstractButton::clicked, this, &SingleRegionDialog::drawROIClicked);
}

bool SingleRegionDialog::isDrawingROI() const
{
    return m_pcRegionCanvas != nullptr && m_pcRegionCanvas->drawingWhichROI() == 1;
}

void SingleRegionDialog::drawROIClicked()
{
    // Index 1 is the value isDrawingROI tests, so this click switches that state on or off. The
    // button is passed along with it.
    m_pcRegionCanvas->toggleDrawing(1, m_pcBtnDrawROI, nullptr);
}

bool SingleRegionDialog::regionUsable() const
{
    return PictureCanvas::usableRect(m_pcRegionCanvas->getROI1());
}

QString SingleRegionDialog::regionItem() const
{
    return PictureCanvas::rectItem("ROI", m_pcRegionCanvas->getROI1());
}

void SingleRegionDialog::restoreRegion(const QString& strConfig)
{
    QRect cROI;
    // An absent or unreadable <ROI> item leaves the canvas's current region as it is. The repaint
    // runs in either case.
    if (PictureCanvas::readRect(StepKit::item(strConfig, "ROI"), cROI))
        m_pcRegionCanvas->setROI1(cROI);
    m_pcRegionCanvas->update();
}

bool SingleRegionDialog::textsSafe(std::initializer_list<QString> lstTexts)
{
    // Stops at the first unsafe text, so at most one box is shown. An empty list gives true.
    for (const QString& str : lstTexts)
        if (!DlgText::checkSafe(this, str))
            return false;
    return true;
}

CodeReaderDialog::CodeReaderDialog(const QString& strConfigString, StepDataHub* pcRAZ, QWidget* parent,
                                   StepKit::GrayDecoder pfnDecode, bool bTimeout)
    : SingleRegionDialog(strConfigString, pcRAZ, parent), m_pfnDecode(pfnDecode), m_bTimeout(bTimeout)
{
}

void CodeReaderDialog::setUpReader(PictureCanvas* pcCanvas)
{
    Options stOptions;
    stOptions.bGpuOption = false;
    stOptions.eOk = OkVariant::KeepOpenOnFault;
    stOptions.nStartTab = 0;
    setUpSingleRegion(stOptions, pcCanvas);
    m_pcEdtDstName = findChild<QLineEdit*>(QStringLiteral("edtDstName"));
    m_pcEdtDstDescribe = findChild<QLineEdit*>(QStringLiteral("edtDstDescribe"));
    if (m_bTimeout)
        m_pcEdtTimeOut = findChild<QLineEdit*>(QStringLiteral("edtTimeOut"));
    m_pcEdtResult = findChild<QTextEdit*>(QStringLiteral("edtResult"));
    if (QAbstractButton* pcTest = findChild<QAbstractButton*>(QStringLiteral("btnTest")))
        connect(pcTest, &QAbstractButton::clicked, this, &CodeReaderDialog::testClicked);
    // Runs last, because it fills the edits found above and the canvas prepared by
    // setUpSingleRegion.
    parseConfigString();
}

void CodeReaderDialog::parseConfigString()
{
    // An empty config string (a new step) leaves every widget at its form default and m_nDstStrID
    // at -1.
    if (m_strConfigString.isEmpty() || !parseCommonOpening())
        return;
    const QString& s = m_strConfigString;
    restoreRegion(s);
    // A negative id names no output (the step refuses it): OK makes a new one.
    int nID = -1;
    // Example: <DstStrID>7</DstStrID> gives 7, while a missing or unreadable item gives -1.
    m_nDstStrID = StepKit::idItem(s, "DstStrID", nID) ? nID : -1;
    if (m_pcEdtTimeOut != nullptr)
        m_pcEdtTimeOut->setText(StepKit::item(s, "Timeout"));
    if (m_pcEdtDstName != nullptr)
        m_pcEdtDstName->setText(StepKit::item(s, "DstName"));
    if (m_pcEdtDstDescribe != nullptr)
        m_pcEdtDstDescribe->setText(StepKit::item(s, "DstDescribe"));
}

QString CodeReaderDialog::readerItems(int nDstID) const
{
    QString s;
    // A region too small, or one dragged up or to the left, is dropped, and the string then has no
    // <ROI> item.
    if (regionUsable())
        s += regionItem();
    // Before any output exists, for example during Test, this writes <DstStrID>-1</DstStrID>.
    s += QString::asprintf("<DstStrID>%d</DstStrID>", nDstID);
    if (m_pcEdtTimeOut != nullptr)
        s += QStringLiteral("<Timeout>") + m_pcEdtTimeOut->text() + QStringLiteral("</Timeout>");
    // Name and description are written every time, empty when their edit is missing, so
    // parseConfigString always finds both items.
    s += QStringLiteral("<DstName>") + (m_pcEdtDstName != nullptr ? m_pcEdtDstName->text() : QString()) +
         QStringLiteral("</DstName>");
    s += QStringLiteral("<DstDescribe>") + (m_pcEdtDstDescribe != nullptr ? m_pcEdtDstDescribe->text() : QString()) +
         QStringLiteral("</DstDescribe>");
    return s;
}

bool CodeReaderDialog::readerTextsSafe()
{
    return textsSafe({m_pcEdtDstName != nullptr ? m_pcEdtDstName->text() : QString(),
                      m_pcEdtDstDescribe != nullptr ? m_pcEdtDstDescribe->text() : QString(),
                      m_pcEdtTimeOut != nullptr ? m_pcEdtTimeOut->text() : QString()});
}

bool CodeReaderDialog::createConfigString()
{
    if (!hasStore())
        return false;
    m_strConfigString.clear();
    // Checked before the common opening, so a missing name shows only this box.
    if (m_pcEdtDstName == nullptr || m_pcEdtDstName->text().isEmpty())
    {
        warn(QStringLiteral("未输入目标字符串名称."));
        return false;
    }
    bool bRefused = false;
    if (!createCommonOpening(bRefused))
        return false;
    if (!readerTextsSafe())
    {
        // Drops the opening that createCommonOpening already wrote, so a refused OK leaves an
        // empty string.
        m_strConfigString.clear();
        return false;
    }
    // Every check passed: only now is a new output made.
    if (m_nDstStrID < 0)
        m_nDstStrID = m_pcRAZ->getParamStrings(-1)->getID();
    m_strConfigString += readerItems(m_nDstStrID);
    return true;
}

void CodeReaderDialog::testClicked()
{
    // Test needs a chosen input picture and a decoder; without them the click does nothing.
    if (!hasStore() || m_nSrcPicID < 0 || m_pfnDecode == nullptr)
        return;
    if (!readerTextsSafe())
        return;
    // The config string as OK would write it (the output as recorded: the
    // Test creates nothing), read as the run reads it.
    const QString strConfig =
        QString::asprintf("<SrcPicType>%d</SrcPicType><SrcPicID>%d</SrcPicID>", m_nSrcPicType, m_nSrcPicID) +
        readerItems(m_nDstStrID);
    StepKit::DecoderInput stInput;
    QString strResult;
    // A non-null return is an error text, which is shown instead of a decoder result. Otherwise
    // stInput holds the pixel data and size that the decoder receives.
    if (const char* pchErr = StepKit::prepareReaderInput(strConfig, m_pcRAZ, stInput))
        strResult = QString::fromLatin1(pchErr);
    else
        strResult = QString::fromUtf8(
            StepKit::resultBytes(m_pfnDecode(stInput.puchData, stInput.nWidth, stInput.nHeight, strConfig)));
    // The result box is optional in the form.
    if (m_pcEdtResult != nullptr)
        m_pcEdtResult->setPlainText(strResult);
}

#include "moc_SingleRegionDialog.cpp"
