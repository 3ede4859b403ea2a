/*
 * Runs the camera settings dialog. At construction, parseConfigStr fills the controls from the
 * config string. The open button connects a CCDWebCam, applies the ROI and settings, and starts a
 * timer; each tick copies a new frame into the preview widget's buffer under that widget's mutex.
 * OK rebuilds the string from the controls through createConfigStr. Slider moves go straight to
 * the camera object, Apply sends every setting and reads back what the camera kept, and auto white
 * balance measures a frame taken with neutral gains.
 */
#include "WebCamConfigDlg.h"

#include <QMutexLocker>
#include <QStringList>
#include <QTimerEvent>

#include <cmath>
#include <new>
#include <vector>

#include "CCDWebCam.h"
#include "WebCamCfgViewForm.h"
#include "globalfunction.h"
#include "ui_WebCamConfigDlg.h"

namespace
{

#if defined(LUMO_CAMERA_DIALOG_FEED)
// The data source's build: gray pictures only, a tick every 100 ms that
// takes a frame only when one is waiting.
const int s_nPreviewPeriodMS = 100;
const int s_nPreviewWaitMS = 0;
#else
// Default build: each 200 ms tick passes up to 100 ms to waitNewImage, on the GUI thread.
const int s_nPreviewPeriodMS = 200;
const int s_nPreviewWaitMS = 100;
#endif

// Trigger combo: 0 "视频模式", 1 "软触发", 2 "硬触发".
int triggerTypeOfIndex(int nIndex)
{
    // The inverse of the switch in parseConfigStr: index 1 gives type 0, index 2 gives 1, and
    // index 0 or any other index, including -1 from an empty combo, gives 2.
    switch (nIndex)
    {
    case 1:
        return 0;
    case 2:
        return 1;
    default:
        return 2;
    }
}

// Camera pixel format of the pixel-type combo (0 "Gray8", 1 "BGR").
CCDIF::PixelFormat pixelFormatOfIndex(int nIndex)
{
#if defined(LUMO_CAMERA_DIALOG_FEED)
    (void)nIndex;
    return CCDIF::PixelFormat_Gray8;
#else
    // Every index except 1 gives Gray8, so an unset combo (-1) captures gray.
    return nIndex == 1 ? CCDIF::PixelFormat_BGR24 : CCDIF::PixelFormat_Gray8;
#endif
}

// Slider position of a white-balance gain: gain x 100 cut toward zero.
int sliderOfGain(float fGain)
{
    const float fValue = fGain * 100.0f;
    // The negated test also sends NaN to 0. Example: a gain of 1.257 gives 125.7, which becomes
    // 125.
    if (!(fValue > 0.0f))
        return 0;
    if (fValue > 1000.0f)
        return 1000;
    return static_cast<int>(fValue);
}

// Text of an edit as a float; what does not convert, NaN included, is 0.
float editFloat(const QString& strText)
{
    const float fValue = strText.toFloat();
    return std::isnan(fValue) ? 0.0f : fValue;
}

// White-balance slider value of a channel from the channel means:
// a / mean x 100, cut toward zero, at least 0.
int balanceValue(float fAverage, float fMean)
{
    // Example: means of 120, 100 and 80 average to 100, giving red 83 (from 83.3), green 100 and
    // blue 125. A zero mean gives infinity, which clips to 1000; 0/0 gives NaN, which becomes 0.
    const float fValue = fAverage / fMean * 100.0f;
    if (!(fValue > 0.0f))
        return 0;
    if (fValue > 1000.0f)
        return 1000;
    return static_cast<int>(fValue);
}

} // namespace

WebCamConfigDlg::WebCamConfigDlg(QString strConfig, QWidget* parent)
    : QDialog(parent)
    , m_nTimerID(-1)
    , m_strConfig(strConfig)
    , ui(new Ui_WebCamConfigDlg)
    , m_pcView(nullptr)
    , m_pcCCD(nullptr)
    , m_bOpened(false)
    , m_bParsed(false)
{
    ui->setupUi(this);
#if defined(LUMO_CAMERA_DIALOG_FEED)
    // The data-source build keeps only the first pixel type, which matches pixelFormatOfIndex
    // returning Gray8 there.
    while (ui->cmbPixelType->count() > 1)
        ui->cmbPixelType->removeItem(ui->cmbPixelType->count() - 1);
#endif
    // Created without a parent; the layout then reparents it into the dialog, so it is deleted
    // with the dialog.
    m_pcView = new WebCamCfgViewForm(nullptr);
    ui->layView->addWidget(m_pcView);
    // White balance stays off until the pixel-type combo moves to a colour entry, and
    // parseConfigStr below can cause that move through setCurrentIndex.
    ui->grpAWB->setEnabled(false);
    // An empty config string leaves the controls at their designer defaults and m_bParsed false.
    parseConfigStr();
}

WebCamConfigDlg::~WebCamConfigDlg()
{
    if (m_nTimerID >= 0)
    {
        killTimer(m_nTimerID);
        m_nTimerID = -1;
    }
    if (m_pcCCD)
    {
        // on_btnCloseCCD_clicked disconnects only while the camera is open; the object is deleted
        // in either case.
        on_btnCloseCCD_clicked();
        delete m_pcCCD;
        m_pcCCD = nullptr;
    }
    delete ui;
}

QString WebCamConfigDlg::getConfigString()
{
    return m_strConfig;
}

void WebCamConfigDlg::parseConfigStr()
{
    if (m_strConfig.isEmpty())
        return;

    // A missing or non-numeric tag reads as 0 and selects the first pixel type.
    const int nPixFmt =
        GlobalFunction::getBody(m_strConfig, QStringLiteral("<PixFmt>"), QStringLiteral("</PixFmt>")).toInt(nullptr, 10);
    // A number that names no pixel type leaves the combo as it is.
    if (nPixFmt >= 0 && nPixFmt < ui->cmbPixelType->count())
        ui->cmbPixelType->setCurrentIndex(nPixFmt);

    // KeepEmptyParts turns "640," into two parts, so the height edit gets an empty text; no comma,
    // or more than one comma, changes nothing.
    const QStringList lstROI = GlobalFunction::getBody(m_strConfig, QStringLiteral("<ROI>"), QStringLiteral("</ROI>"))
                                   .split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (lstROI.size() == 2)
    {
        ui->edtROIWidth->setText(lstROI.at(0));
        ui->edtROIHeight->setText(lstROI.at(1));
    }

    CCDIF::CCDSettings cSettings;
    cSettings.fromString(
        GlobalFunction::getBody(m_strConfig, QStringLiteral("<Settings>"), QStringLiteral("</Settings>")));
    // A trigger type outside 0 to 2 leaves the combo unchanged.
    switch (cSettings.TriggerType)
    {
    case 2:
        ui->cmbTriggerMode->setCurrentIndex(0);
        break;
    case 0:
        ui->cmbTriggerMode->setCurrentIndex(1);
        break;
    case 1:
        ui->cmbTriggerMode->setCurrentIndex(2);
        break;
    default:
        break;
    }
    ui->sldWBR->setValue(sliderOfGain(cSettings.WhiteBalanceR));
    ui->sldWBG->setValue(sliderOfGain(cSettings.WhiteBalanceG));
    ui->sldWBB->setValue(sliderOfGain(cSettings.WhiteBalanceB));
    ui->edtGamma->setText(QString::asprintf("%.2f", double(cSettings.Gamma)));
    ui->edtExposure->setText(QString::asprintf("%d", cSettings.Exposure));
    ui->edtGain->setText(QString::asprintf("%d", cSettings.Gain));

    // Marks that the controls hold saved values; on_btnOpenCCD_clicked then sends those values
    // instead of the camera's own.
    m_bParsed = true;
}

bool WebCamConfigDlg::createConfigStr()
{
    // Rebuilt from the controls alone, as the tags PixFmt, ROI and Settings in that order, which
    // is what parseConfigStr reads back.
    m_strConfig.clear();

    CCDIF::CCDSettings cSettings;
    cSettings.WhiteBalanceR = ui->sldWBR->value() / 100.0f;
    cSettings.WhiteBalanceG = ui->sldWBG->value() / 100.0f;
    cSettings.WhiteBalanceB = ui->sldWBB->value() / 100.0f;
    float fGamma = editFloat(ui->edtGamma->text());
    // Gamma is clamped to the range 0.01 to 10 and written back, so the edit shows the saved
    // value; the text "abc" reads as 0 and becomes 0.01.
    if (double(fGamma) < 0.01)
        fGamma = 0.01f;
    if (fGamma > 10.0f)
        fGamma = 10.0f;
    ui->edtGamma->setText(QString::asprintf("%.2f", double(fGamma)));
    cSettings.Gamma = fGamma;
    // Exposure, gain or ROI text that is not a number becomes 0.
    cSettings.Exposure = ui->edtExposure->text().toInt(nullptr, 10);
    cSettings.Gain = ui->edtGain->text().toInt(nullptr, 10);
    cSettings.TriggerType = triggerTypeOfIndex(ui->cmbTriggerMode->currentIndex());

    m_strConfig += QString::asprintf("<PixFmt>%d</PixFmt>", ui->cmbPixelType->currentIndex());
    m_strConfig += QString::asprintf("<ROI>%d,%d</ROI>", ui->edtROIWidth->text().toInt(nullptr, 10),
                                     ui->edtROIHeight->text().toInt(nullptr, 10));
    m_strConfig += QStringLiteral("<Settings>");
    m_strConfig += cSettings.toString();
    m_strConfig += QStringLiteral("</Settings>");
    return true;
}

void WebCamConfigDlg::refreshParam()
{
    if (!m_pcCCD)
        return;
    CCDIF::CCDSettings cSettings;
    if (!m_pcCCD->getCurSettings(&cSettings))
        return;
    // A slider whose value changes here fires its valueChanged slot, which sends the same gain
    // back to the camera.
    ui->sldWBR->setValue(sliderOfGain(cSettings.WhiteBalanceR));
    ui->sldWBG->setValue(sliderOfGain(cSettings.WhiteBalanceG));
    ui->sldWBB->setValue(sliderOfGain(cSettings.WhiteBalanceB));
    ui->edtGamma->setText(QString::asprintf("%.2f", double(cSettings.Gamma)));
    ui->edtExposure->setText(QString::asprintf("%d", cSettings.Exposure));
    ui->edtGain->setText(QString::asprintf("%d", cSettings.Gain));
}

void WebCamConfigDlg::on_btnOpenCCD_clicked()
{
    if (m_bOpened)
        return;

    // The preview's scaling and pixel type are set before connecting, so the first frame painted
    // already uses them.
    m_pcView->setScaled(ui->rbScaled->isChecked());
    m_pcView->setPixType(ui->cmbPixelType->currentIndex());
    const CCDIF::PixelFormat eFormat = pixelFormatOfIndex(ui->cmbPixelType->currentIndex());
    const int nTriggerType = triggerTypeOfIndex(ui->cmbTriggerMode->currentIndex());

    if (!m_pcCCD)
        m_pcCCD = new CCDWebCam;
    // Camera index 0. On failure the camera object is kept, so a later press tries again.
    if (!m_pcCCD->connect(0, eFormat))
    {
        ui->lblLastErr->setText(m_pcCCD->getLastError());
        return;
    }

    // The ROI always starts at the origin. setROI may adjust the values, and on success they are
    // written back to the edits.
    int nX = 0;
    int nY = 0;
    int nWidth = ui->edtROIWidth->text().toInt(nullptr, 10);
    int nHeight = ui->edtROIHeight->text().toInt(nullptr, 10);
    if (m_pcCCD->setROI(nX, nY, nWidth, nHeight))
    {
        ui->edtROIWidth->setText(QString::asprintf("%d", nWidth));
        ui->edtROIHeight->setText(QString::asprintf("%d", nHeight));
    }
    else
    {
        // A refused ROI shows 0 by 0 in the edits, and opening continues.
        ui->edtROIWidth->setText(QStringLiteral("0"));
        ui->edtROIHeight->setText(QStringLiteral("0"));
        ui->lblLastErr->setText(m_pcCCD->getLastError());
    }

    CCDIF::CCDSettings cSettings;
    if (m_bParsed)
    {
        cSettings.WhiteBalanceR = ui->sldWBR->value() / 100.0f;
        cSettings.WhiteBalanceG = ui->sldWBG->value() / 100.0f;
        cSettings.WhiteBalanceB = ui->sldWBB->value() / 100.0f;
        cSettings.Gamma = editFloat(ui->edtGamma->text());
        cSettings.Exposure = ui->edtExposure->text().toInt(nullptr, 10);
        cSettings.Gain = ui->edtGain->text().toInt(nullptr, 10);
    }
    else
    {
        // Without parsed values the camera's own settings are kept, and only the trigger type
        // below replaces them.
        m_pcCCD->getCurSettings(&cSettings);
    }
    cSettings.TriggerType = nTriggerType;
    m_pcCCD->applyNewSettings(cSettings);

    // A failed start disconnects again, so the next press starts over from connect.
    if (!m_pcCCD->start())
    {
        m_pcCCD->disconnect();
        ui->lblLastErr->setText(m_pcCCD->getLastError());
        return;
    }

    // The trigger button is enabled only for the combo's second entry, which maps to trigger type
    // 0.
    ui->btnClick->setEnabled(ui->cmbTriggerMode->currentIndex() == 1);
    m_bOpened = true;
    // Pixel type and trigger mode were used in connect and applyNewSettings, so they are locked
    // until close.
    ui->cmbPixelType->setEnabled(false);
    ui->cmbTriggerMode->setEnabled(false);
    ui->btnOpenCCD->setEnabled(false);
    ui->btnCloseCCD->setEnabled(true);
    // Shows in the controls what the camera actually accepted.
    refreshParam();
    m_nTimerID = startTimer(s_nPreviewPeriodMS);
}

void WebCamConfigDlg::on_btnCloseCCD_clicked()
{
    if (!m_bOpened || !m_pcCCD)
        return;
    if (m_nTimerID >= 0)
    {
        killTimer(m_nTimerID);
        m_nTimerID = -1;
    }
    // The timer is killed before the disconnect, so no tick reaches a camera that is being closed.
    m_pcCCD->disconnect();
    m_bOpened = false;
    ui->cmbPixelType->setEnabled(true);
    ui->cmbTriggerMode->setEnabled(true);
    ui->btnOpenCCD->setEnabled(true);
    ui->btnCloseCCD->setEnabled(false);
    ui->btnClick->setEnabled(false);
}

void WebCamConfigDlg::timerEvent(QTimerEvent* pcEvent)
{
    // Ticks from other timers are ignored, and so are ticks that arrive when no camera object
    // exists.
    if (pcEvent->timerId() != m_nTimerID || !m_pcCCD)
        return;
    if (!m_pcCCD->waitNewImage(s_nPreviewWaitMS))
        return;

    int nWidth = 0;
    int nHeight = 0;
    int nBytesPerLine = 0;
    m_pcCCD->getImageInfo(&nWidth, &nHeight, &nBytesPerLine);
    if (nWidth < 1 || nHeight < 1 || nBytesPerLine < 1)
        return;

    bool bCopied = false;
    {
        QMutexLocker cLock(&m_pcView->m_cMutex);
        // The buffer only grows: 640 by 480 gray at 640 bytes a line needs 307200 bytes, and a
        // later 320 by 240 picture reuses it.
        const size_t nBytes = static_cast<size_t>(nBytesPerLine) * nHeight;
        if (m_pcView->m_nImageBufferSize < nBytes)
        {
            delete[] m_pcView->m_puchImage;
            // nothrow: a failed allocation leaves a null pointer and size 0, and the sizes below
            // then become 0, so paintEvent draws nothing.
            m_pcView->m_puchImage = new (std::nothrow) unsigned char[nBytes];
            m_pcView->m_nImageBufferSize = m_pcView->m_puchImage ? nBytes : 0;
        }
        if (m_pcView->m_puchImage)
            bCopied = m_pcCCD->copyImage(m_pcView->m_puchImage, nWidth, nBytesPerLine, nHeight);
        // A failed copy zeroes the sizes, which paintEvent rejects, so no size is ever left that
        // does not match the buffer's contents.
        m_pcView->m_nImageWidth = bCopied ? nWidth : 0;
        m_pcView->m_nImageHeight = bCopied ? nHeight : 0;
        m_pcView->m_nImageBytesPerLine = bCopied ? nBytesPerLine : 0;
    }
    // update only schedules the paint, which happens after the lock is released; paintEvent takes
    // the lock itself.
    if (bCopied)
        m_pcView->update();
}

void WebCamConfigDlg::on_btnClick_clicked()
{
    // A trigger is sent only while the camera is open.
    if (m_bOpened && m_pcCCD)
        m_pcCCD->click();
}

void WebCamConfigDlg::on_btnApply_clicked()
{
    // Works whenever a camera object exists, even after close.
    if (!m_pcCCD)
        return;
    CCDIF::CCDSettings cSettings;
    cSettings.TriggerType = triggerTypeOfIndex(ui->cmbTriggerMode->currentIndex());
    cSettings.WhiteBalanceR = ui->sldWBR->value() / 100.0f;
    cSettings.WhiteBalanceG = ui->sldWBG->value() / 100.0f;
    cSettings.WhiteBalanceB = ui->sldWBB->value() / 100.0f;
    cSettings.Gamma = editFloat(ui->edtGamma->text());
    cSettings.Exposure = ui->edtExposure->text().toInt(nullptr, 10);
    cSettings.Gain = ui->edtGain->text().toInt(nullptr, 10);
    m_pcCCD->applyNewSettings(cSettings);
    // The controls then show the values the camera kept, which may differ from the ones typed.
    refreshParam();
}

void WebCamConfigDlg::on_btnOK_clicked()
{
    createConfigStr();
    accept();
}

void WebCamConfigDlg::on_btnCancel_clicked()
{
    // The empty string tells the caller that the dialog was cancelled.
    m_strConfig.clear();
    reject();
}

void WebCamConfigDlg::on_sldWBR_valueChanged(int value)
{
    // Slider positions are hundredths, so 150 sends a gain of 1.5. This also fires when
    // parseConfigStr or refreshParam set a new value.
    if (m_pcCCD)
        m_pcCCD->modifyWhiteBalanceR(value / 100.0f);
}

void WebCamConfigDlg::on_sldWBG_valueChanged(int value)
{
    if (m_pcCCD)
        m_pcCCD->modifyWhiteBalanceG(value / 100.0f);
}

void WebCamConfigDlg::on_sldWBB_valueChanged(int value)
{
    if (m_pcCCD)
        m_pcCCD->modifyWhiteBalanceB(value / 100.0f);
}

void WebCamConfigDlg::on_btnAutoWB_clicked()
{
    if (!m_pcCCD)
        return;
    const int nFormat = m_pcCCD->getPixelFormat();
    // Formats 1, 2 and 4 to 7 pass this check; the measurement below needs format 1 or 2.
    if (nFormat < 1 || nFormat > 7 || nFormat == 3)
        return;
    CCDIF::CCDSettings cSettings;
    // Requires trigger type 2, the combo's first entry, because the waits below expect new frames
    // to arrive without a trigger press.
    if (!m_pcCCD->getCurSettings(&cSettings) || cSettings.TriggerType != 2)
        return;

    // Frames taken with neutral gains.
    cSettings.WhiteBalanceR = 1.0f;
    cSettings.WhiteBalanceG = 1.0f;
    cSettings.WhiteBalanceB = 1.0f;
    m_pcCCD->applyNewSettings(cSettings);
    // Three waits of up to a second each let the frames taken under the old gains go by; their
    // results are not checked.
    for (int i = 0; i < 3; ++i)
        m_pcCCD->waitNewImage(1000);

    const bool bWhitePlane = ui->chkWhitePlane->isChecked();
    int nWidth = 0;
    int nHeight = 0;
    int nBytesPerLine = 0;
    m_pcCCD->getImageInfo(&nWidth, &nHeight, &nBytesPerLine);
    if (nWidth < 1 || nHeight < 1)
        return;

    std::vector<unsigned char> vecImage;
    // Rows must hold three bytes per pixel, and only formats 1 and 2 are measured. Otherwise the
    // last block just puts the slider gains back in place of the neutral ones.
    bool bMeasurable = nBytesPerLine >= 3 * nWidth && (nFormat == 1 || nFormat == 2);
    if (bMeasurable)
    {
        vecImage.resize(static_cast<size_t>(nBytesPerLine) * nHeight);
        bMeasurable = m_pcCCD->copyImage(vecImage.data(), nWidth, nBytesPerLine, nHeight);
    }
    if (bMeasurable)
    {
        // Byte offsets of red and blue within a pixel.
        const int nRed = nFormat == 1 ? 0 : 2;
        // Format 1 gives red 0 and blue 2; format 2 gives red 2 and blue 0.
        const int nBlue = 2 - nRed;
        const double dPixels = double(nWidth) * nHeight;
        quint64 anSum[3] = {0, 0, 0}; // red, green, blue
        quint64 nCount = 0;
        if (!bWhitePlane)
        {
            for (int y = 0; y < nHeight; ++y)
            {
                const unsigned char* puchPixel = vecImage.data() + static_cast<size_t>(y) * nBytesPerLine;
                for (int x = 0; x < nWidth; ++x, puchPixel += 3)
                {
                    anSum[0] += puchPixel[nRed];
                    anSum[1] += puchPixel[1];
                    anSum[2] += puchPixel[nBlue];
                }
            }
            nCount = static_cast<quint64>(nWidth) * nHeight;
        }
        else
        {
            // The bins are sums of three bytes, 0 to 765, so 768 bins hold every possible sum.
            std::vector<quint64> vecHistogram(768, 0);
            for (int y = 0; y < nHeight; ++y)
            {
                const unsigned char* puchPixel = vecImage.data() + static_cast<size_t>(y) * nBytesPerLine;
                for (int x = 0; x < nWidth; ++x, puchPixel += 3)
                    ++vecHistogram[puchPixel[0] + puchPixel[1] + puchPixel[2]];
            }
            int nThreshold = 0;
            quint64 nTotal = 0;
            // Walks down from the brightest sum until more than a tenth of the pixels are counted:
            // with 100000 pixels, the threshold is the first sum at which the running total passes
            // 10000.
            for (int s = 767; s >= 0; --s)
            {
                nTotal += vecHistogram[s];
                if (double(nTotal) > 0.1 * dPixels)
                {
                    nThreshold = s;
                    break;
                }
            }
            for (int y = 0; y < nHeight; ++y)
            {
                const unsigned char* puchPixel = vecImage.data() + static_cast<size_t>(y) * nBytesPerLine;
                for (int x = 0; x < nWidth; ++x, puchPixel += 3)
                {
                    // Only pixels strictly above the threshold are counted, which is at most the
                    // brightest tenth. If every pixel has the same sum, none is counted and nCount
                    // stays 0.
                    if (puchPixel[0] + puchPixel[1] + puchPixel[2] <= nThreshold)
                        continue;
                    anSum[0] += puchPixel[nRed];
                    anSum[1] += puchPixel[1];
                    anSum[2] += puchPixel[nBlue];
                    ++nCount;
                }
            }
        }

        int anValue[3] = {0, 0, 0};
        // When no pixel was counted, all three sliders are set to 0.
        if (nCount > 0)
        {
            float afMean[3];
            for (int c = 0; c < 3; ++c)
                afMean[c] = float(anSum[c]) / float(nCount);
            const float fAverage = (afMean[0] + afMean[1] + afMean[2]) / 3.0f;
            for (int c = 0; c < 3; ++c)
                anValue[c] = balanceValue(fAverage, afMean[c]);
        }
        // Each changed slider also sends its gain through its valueChanged slot.
        ui->sldWBR->setValue(anValue[0]);
        ui->sldWBG->setValue(anValue[1]);
        ui->sldWBB->setValue(anValue[2]);
    }

    // Applies the slider gains with the other settings read at the start of this method.
    cSettings.WhiteBalanceR = ui->sldWBR->value() / 100.0f;
    cSettings.WhiteBalanceG = ui->sldWBG->value() / 100.0f;
    cSettings.WhiteBalanceB = ui->sldWBB->value() / 100.0f;
    m_pcCCD->applyNewSettings(cSettings);
}

void WebCamConfigDlg::on_rbInit_clicked()
{
    // rbInit and rbScaled share this body: the checked state of rbScaled decides the scaling, and
    // update repaints the last picture.
    m_pcView->setScaled(ui->rbScaled->isChecked());
    m_pcView->update();
}

void WebCamConfigDlg::on_rbScaled_clicked()
{
    m_pcView->setScaled(ui->rbScaled->isChecked());
    m_pcView->update();
}

void WebCamConfigDlg::on_cmbPixelType_currentIndexChanged(int index)
{
    // Index 0 is gray and turns white balance off; any other index turns it on.
    if (index == 0)
    {
        ui->edtGamma->setEnabled(true);
        ui->grpAWB->setEnabled(false);
    }
    else
    {
        // Colour pictures: the white balance is reachable.
        ui->grpAWB->setEnabled(true);
    }
}
