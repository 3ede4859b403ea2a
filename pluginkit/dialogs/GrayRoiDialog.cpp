#include "GrayRoiDialog.h"

#include <QAbstractButton>
#include <QTableWidget>

#include "RegionTable.h"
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

GrayRoiDialog::~GrayRoiDialog()
{
    // The list goes before the canvas it points at.
    m_pRegions.reset();
}

void GrayRoiDialog::setUpGrayRoi(Options stOptions, RoiListCanvas* pcSrcCanvas, QWidget* pcDstCanvas)
{
    stOptions.bRgbTable = false;
    stOptions.nStartTab = 0;
    setUpCommon(stOptions, pcSrcCanvas, pcDstCanvas);
    m_nSrcPicType = s_nGray8Kind;
    m_pRegions.reset(new RegionTable(findChild<QTableWidget*>(QStringLiteral("tblROI")), pcSrcCanvas, this));
    if (QAbstractButton* pc = findChild<QAbstractButton*>(QStringLiteral("btnAddROI")))
        connect(pc, &QAbstractButton::clicked, this, &GrayRoiDialog::addRegionClicked);
    if (QAbstractButton* pc = findChild<QAbstractButton*>(QStringLiteral("btnDeleteROI")))
        connect(pc, &QAbstractButton::clicked, this, &GrayRoiDialog::deleteRegionClicked);
}

void GrayRoiDialog::restoreInput(int nSrcID)
{
    // The common opening over the input alone, as a Gray8 picture.
    const QString strConfig = m_strConfigString;
    m_strConfigString = QString::asprintf("<SrcPicType>%d</SrcPicType><SrcPicID>%d</SrcPicID>", s_nGray8Kind, nSrcID);
    parseCommonOpening();
    m_strConfigString = strConfig;
    m_nSrcPicType = s_nGray8Kind;
    m_nSrcPicID = nSrcID < 0 ? -1 : nSrcID;
}

ParamGray8* GrayRoiDialog::previewInput()
{
    ParamGray8* pc = m_nSrcPicID < 0 ? nullptr : StepKit::findGray8(m_pcRAZ, m_nSrcPicID);
    if (pc != nullptr)
    {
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

void GrayRoiDialog::addRegionClicked()
{
    m_pRegions->addCurrent();
}

void GrayRoiDialog::deleteRegionClicked()
{
    m_pRegions->deleteSelected();
}

#include "moc_GrayRoiDialog.cpp"
