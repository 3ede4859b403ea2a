/*
 * Sets StepDialog up for one Gray8 input with a ROI list, restores that input by id and looks it
 * up for previews without creating anything.
 */
#include "GrayRoiDialog.h"

#include "RoiListCanvas.h"
#include "StepDataHub.h"
#include "stepkit.h"

namespace
{
// StepDialog's kind of a Gray8 picture.
const int s_nGray8Kind = 1;
} // namespace

GrayRoiDialog::GrayRoiDialog(const QString& strConfigString, StepDataHub* pcRAZ, QWidget* parent)
    : StepDialog(strConfigString, pcRAZ, parent)
{
}

GrayRoiDialog::~GrayRoiDialog() = default;

void GrayRoiDialog::setUpGrayRoi(Options stOptions, RoiListCanvas* pcSrcCanvas, QWidget* pcDstCanvas)
{
    // These are forced whatever the caller passed: no RGB table, and the first tab shown.
    stOptions.bRgbTable = false;
    stOptions.nStartTab = 0;
    setUpCommon(stOptions, pcSrcCanvas, pcDstCanvas);
    m_nSrcPicType = s_nGray8Kind;
    setUpRegionList(pcSrcCanvas);
}

void GrayRoiDialog::restoreInput(int nSrcID)
{
    // Any negative id becomes -1, so every "none" reaches the base as the same value.
    StepDialog::restoreInput(s_nGray8Kind, nSrcID < 0 ? -1 : nSrcID);
}

ParamGray8* GrayRoiDialog::previewInput()
{
    ParamGray8* pc = m_nSrcPicID < 0 ? nullptr : StepKit::findGray8(m_pcRAZ, m_nSrcPicID);
    if (pc != nullptr)
    {
        // The size is noted before the pixel check, so a picture with no pixels still records its
        // size.
        m_nSrcWidth = pc->getWidth();
        m_nSrcHeight = pc->getHeight();
    }
    if (pc == nullptr || pc->getWidth() < 1 || pc->getHeight() < 1 || pc->getGray8() == nullptr)
    {
        warn(QStringLiteral("图片尺寸不能为0"));
        return nullptr;
    }
    return pc;
}

#include "moc_GrayRoiDialog.cpp"
