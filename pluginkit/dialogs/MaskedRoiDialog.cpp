/*
 * Builds and parses the config string of a masked-ROI step dialog and drives its preview.
 * setUpMaskedRoi must run first: it stores the Output whose id tag, name field, creator and
 * parameter count the other methods use. parseConfigString reads items back into the form.
 * createConfigString validates, then appends the items that itemsAfterInput writes. previewConfig
 * reuses those items with the current output id, so a preview never creates a value. Subclasses
 * supply paramsItem and parseParams for the parameter page.
 */
#include "MaskedRoiDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>

#include <cstring>
#include <vector>

#include "DlgText.h"
#include "RoiListCanvas.h"
#include "StepDataHub.h"
#include "stepkit.h"

using StepKit::tagged;

MaskedRoiDialog::MaskedRoiDialog(const QString& strConfigString, StepDataHub* pcRAZ, QWidget* parent)
    : StepDialog(strConfigString, pcRAZ, parent)
{
}

MaskedRoiDialog::~MaskedRoiDialog() = default;

void MaskedRoiDialog::setUpMaskedRoi(const Output& stOutput, RoiListCanvas* pcSrcCanvas, QWidget* pcDstCanvas)
{
    m_stOutput = stOutput;
    Options stOptions;
    stOptions.bRgbTable = false;
    stOptions.bKindItem = false;
    stOptions.bByteMask = true;
    stOptions.eOk = OkVariant::KeepOpenAndEmpty;
    setUpCommon(stOptions, pcSrcCanvas, pcDstCanvas);

    setUpRegionList(pcSrcCanvas);
    // The combo box is looked up by name and may be absent; without it the arithmetic index reads
    // as 0 everywhere.
    if (QComboBox* pc = findChild<QComboBox*>(QStringLiteral("cmbArithm")))
        connect(pc, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &MaskedRoiDialog::arithmChanged);
}

void MaskedRoiDialog::arithmChanged(int nIndex)
{
    QTabWidget* pc = findChild<QTabWidget*>(QStringLiteral("tabParam"));
    // Only index 0 brings tabParam back to its first page; other indices leave the page as it is.
    if (nIndex == 0 && pc != nullptr)
        pc->setCurrentIndex(0);
}

void MaskedRoiDialog::parseConfigString()
{
    // With no text or no store the form keeps its defaults.
    if (m_strConfigString.isEmpty() || !hasStore())
        return;
    const QString& s = m_strConfigString;
    parseMaskItem();
    parseCommonOpening();
    // A missing id item gives -1, which createConfigString takes as no output yet, so it creates
    // one.
    m_nOutputID = StepKit::intItemOr(s, m_stOutput.pchIDTag, -1);
    if (m_stOutput.pcEdtName != nullptr)
        m_stOutput.pcEdtName->setText(StepKit::item(s, "DstName"));
    // A box the GPU probe disabled stays checked: the step keeps asking.
    if (m_pcChkCuda != nullptr && StepKit::intItemOr(s, "UseCUDA", 0) == 1)
        m_pcChkCuda->setChecked(true);
    // The parameters are read only at index 0 and only with enough fields: with nParamCount 3,
    // Params "5,0.5" leaves the controls unchanged.
    const int nArithm = StepKit::intItemOr(s, "ArithmType", 0);
    if (QComboBox* pc = findChild<QComboBox*>(QStringLiteral("cmbArithm")))
        pc->setCurrentIndex(nArithm);
    const QStringList lstParams = StepKit::splitKeep(StepKit::item(s, "Params"), QLatin1Char(','));
    if (nArithm == 0 && lstParams.size() >= m_stOutput.nParamCount)
        parseParams(lstParams);
    restoreRegions(s);
}

RoiListCanvas* MaskedRoiDialog::srcCanvas() const
{
    return qobject_cast<RoiListCanvas*>(m_pcSrcCanvasWidget);
}

RoiListCanvas* MaskedRoiDialog::dstCanvas() const
{
    return qobject_cast<RoiListCanvas*>(m_pcDstCanvasWidget);
}

QString MaskedRoiDialog::itemsAfterInput(int nOutputID) const
{
    const QComboBox* pcArithm = findChild<QComboBox*>(QStringLiteral("cmbArithm"));
    const int nArithm = pcArithm != nullptr ? pcArithm->currentIndex() : 0;
    // This item order is shared by OK and the preview, so both produce the layout
    // parseConfigString reads.
    QString s = tagged("MaskPicID", m_nMaskPicID) + tagged(m_stOutput.pchIDTag, nOutputID) +
                tagged("DstName", m_stOutput.pcEdtName != nullptr ? m_stOutput.pcEdtName->text() : QString()) +
                tagged("UseCUDA", m_pcChkCuda != nullptr && m_pcChkCuda->isChecked() ? 1 : 0) +
                tagged("ArithmType", nArithm);
    // The plug-in's parameters are written only at index 0, matching the parse condition.
    if (nArithm == 0)
        s += paramsItem();
    s += regionsItem();
    return s;
}

QString MaskedRoiDialog::previewConfig() const
{
    return tagged("SrcPicID", m_nSrcPicID) + itemsAfterInput(m_nOutputID);
}

bool MaskedRoiDialog::createConfigString()
{
    if (!hasStore())
        return true;
    // A refusal returns false and keeps the dialog open; an opening that stops without refusing
    // returns true.
    bool bRefused = false;
    if (!createCommonOpening(bRefused))
        return !bRefused;
    const QString strName = m_stOutput.pcEdtName != nullptr ? m_stOutput.pcEdtName->text() : QString();
    if (strName.isEmpty())
    {
        m_strConfigString.clear();
        warn(m_stOutput.strUnnamed);
        return false;
    }
    if (!DlgText::checkSafe(this, strName))
    {
        m_strConfigString.clear();
        return false;
    }
    // Every check passed: only now is the output made, once.
    if (m_nOutputID < 0 && m_stOutput.fnCreate)
        m_nOutputID = m_stOutput.fnCreate(m_pcRAZ);
    // m_strConfigString already holds the opening items from createCommonOpening, so these items
    // go after them.
    m_strConfigString += itemsAfterInput(m_nOutputID);
    return true;
}

bool MaskedRoiDialog::previewInput(ParamGray8*& pcSrc)
{
    // pcSrc is cleared first, so every false return leaves it null.
    pcSrc = nullptr;
    if (!hasStore() || m_nSrcPicID < 0)
        return false;
    ArithmParam* pc = nullptr;
    if (!trialInput(pc))
        return false;
    // The cast relies on trialInput returning the Gray8 input this dialog is set up for.
    pcSrc = static_cast<ParamGray8*>(pc);
    m_nSrcWidth = pcSrc->getWidth();
    m_nSrcHeight = pcSrc->getHeight();
    return true;
}

void MaskedRoiDialog::showThreshold(ParamGray8* pcSrc, int nThreshold, bool bUpToThreshold, bool bInvert)
{
    RoiListCanvas* pcCanvas = srcCanvas();
    if (pcSrc == nullptr || pcCanvas == nullptr)
        return;
    const int w = pcSrc->getWidth(), h = pcSrc->getHeight();
    std::vector<unsigned char> vMono;
    // A negative result leaves the canvas untouched, with no back image and no mask set.
    if (StepKit::stretchedMono(pcSrc->getGray8(), w, h, maskPixels(w, h), nThreshold, bUpToThreshold, bInvert, vMono) <
        0)
        return;
    pcCanvas->setBackImage(pcSrc->getGray8(), w, h);
    pcCanvas->setMaskImageOnce(vMono.data(), w, h);
    pcCanvas->update();
}

void MaskedRoiDialog::showOnCanvas(QWidget* pcCanvas, const QImage& cImage)
{
    RoiListCanvas* pc = qobject_cast<RoiListCanvas*>(pcCanvas);
    // Targets that are not a RoiListCanvas, and images that are not Indexed8, fall back to the
    // base display.
    if (pc == nullptr || cImage.format() != QImage::Format_Indexed8)
    {
        StepDialog::showOnCanvas(pcCanvas, cImage);
        return;
    }
    const int w = cImage.width(), h = cImage.height();
    std::vector<unsigned char> vGray(static_cast<size_t>(w) * static_cast<size_t>(h));
    // Rows are copied one at a time because QImage scan lines are 4-byte aligned: width 10 has
    // 12-byte lines, packed here to 10.
    for (int y = 0; y < h; ++y)
        std::memcpy(vGray.data() + static_cast<size_t>(y) * w, cImage.constScanLine(y), static_cast<size_t>(w));
    pc->setBackImage(vGray.data(), w, h);
    pc->update();
}

int MaskedRoiDialog::clampedInt(QLineEdit* pcField, int nLow, int nHigh)
{
    // Text that is not a number reads 0 before the bound: with 1..255, "abc" gives 1 and is
    // written back as "1".
    const int n = qBound(nLow, StepKit::toIntOr(pcField->text(), 0), nHigh);
    pcField->setText(QString::asprintf("%d", n));
    return n;
}

float MaskedRoiDialog::clampedRatio(QLineEdit* pcField, float fLow, float fHigh)
{
    float f = StepKit::toFloatOr(pcField->text(), 0.0f);
    // The test is written as !(f >= lo) so a NaN also becomes lo; f < lo would let it through.
    if (!(f >= fLow))
        f = fLow;
    if (f > fHigh)
        f = fHigh;
    // The field shows two decimals while the exact value is returned: 0.456 is shown as 0.46 but
    // returned as 0.456.
    pcField->setText(QString::asprintf("%.2f", static_cast<double>(f)));
    return f;
}

#include "moc_MaskedRoiDialog.cpp"
