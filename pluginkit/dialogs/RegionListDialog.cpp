#include "RegionListDialog.h"

#include <QAbstractButton>
#include <QImage>
#include <QTableWidget>

#include "RegionTable.h"
#include "RoiListCanvas.h"
#include "stepkit.h"

RegionListDialog::RegionListDialog(const QString& strConfigString, StepDataHub* pcRAZ, QWidget* parent)
    : StepDialog(strConfigString, pcRAZ, parent)
{
}

RegionListDialog::~RegionListDialog()
{
    m_pRegions.reset();
}

bool RegionListDialog::createConfigString()
{
    bool bRefused = false;
    if (!createCommonOpening(bRefused))
        return !bRefused;
    m_strConfigString = composedConfig();
    return true;
}

void RegionListDialog::setUpRegions(RoiListCanvas* pcSrcCanvas)
{
    m_pRegions.reset(new RegionTable(findChild<QTableWidget*>(QStringLiteral("tblROI")), pcSrcCanvas, this));
    if (QAbstractButton* pc = findChild<QAbstractButton*>(QStringLiteral("btnAddROI")))
        connect(pc, &QAbstractButton::clicked, this, &RegionListDialog::addRegionClicked);
    if (QAbstractButton* pc = findChild<QAbstractButton*>(QStringLiteral("btnDeleteROI")))
        connect(pc, &QAbstractButton::clicked, this, &RegionListDialog::deleteRegionClicked);
}

QString RegionListDialog::regionsItem() const
{
    if (!m_pRegions || m_pRegions->count() == 0)
        return QString();
    return QStringLiteral("<ROIs>") + m_pRegions->roisText() + QStringLiteral("</ROIs>");
}

void RegionListDialog::restoreRegions(const QString& strConfig)
{
    if (m_pRegions)
        m_pRegions->restore(StepKit::item(strConfig, "ROIs"));
    if (m_pcSrcCanvasWidget != nullptr)
        m_pcSrcCanvasWidget->update();
}

void RegionListDialog::showTrial(ArithmParam* pcInput, const std::function<const char*(unsigned char*, int, int)>& fnRun)
{
    QString strError;
    const QImage cResult = alignedCopy(pcInput, [&](unsigned char* puch, int w, int h) {
        strError = QString::fromUtf8(fnRun(puch, w, h));
    });
    if (cResult.isNull())
        return;
    if (!strError.isEmpty())
    {
        warn(strError);
        return;
    }
    showOnCanvas(m_pcDstCanvasWidget, cResult);
}

void RegionListDialog::addRegionClicked()
{
    if (m_pRegions)
        m_pRegions->addCurrent();
}

void RegionListDialog::deleteRegionClicked()
{
    if (m_pRegions)
        m_pRegions->deleteSelected();
}

#include "moc_RegionListDialog.cpp"
