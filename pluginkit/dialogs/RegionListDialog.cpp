/*
 * Writes the config of a region-list step dialog and shows a trial run's result on the result
 * canvas.
 */
#include "RegionListDialog.h"

#include <QImage>

#include "RoiListCanvas.h"
#include "stepkit.h"

RegionListDialog::RegionListDialog(const QString& strConfigString, StepDataHub* pcRAZ, QWidget* parent)
    : StepDialog(strConfigString, pcRAZ, parent)
{
}

RegionListDialog::~RegionListDialog() = default;

bool RegionListDialog::createConfigString()
{
    bool bRefused = false;
    // A stopped opening returns true unless it was a refusal. Otherwise the opening text is
    // replaced by the whole composed config.
    if (!createCommonOpening(bRefused))
        return !bRefused;
    m_strConfigString = composedConfig();
    return true;
}

void RegionListDialog::showTrial(ArithmParam* pcInput, const std::function<const char*(unsigned char*, int, int)>& fnRun)
{
    QString strError;
    // fnRun's returned text is captured as the error. A null image returns silently, and a
    // non-empty error is warned instead of showing the result.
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

#include "moc_RegionListDialog.cpp"
