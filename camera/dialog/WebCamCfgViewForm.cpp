/*
 * Paints the dialog's latest camera picture. The dialog fills the raw buffer and its sizes under
 * m_cMutex. paintEvent copies them into a reused vector under the same lock, converts that copy to
 * an RGB888 QImage outside the lock, and draws it either stretched or at its own size. The pixel
 * type and the scaling come from setters that the dialog calls before the camera starts.
 */
#include "WebCamCfgViewForm.h"

#include <QImage>
#include <QMutexLocker>
#include <QPainter>
#include <QPalette>

#include <cstring>

#include "ui_WebCamCfgViewForm.h"

WebCamCfgViewForm::WebCamCfgViewForm(QWidget* parent)
    : QWidget(parent)
    , m_puchImage(nullptr)
    , m_nImageWidth(0)
    , m_nImageHeight(0)
    , m_nImageBytesPerLine(0)
    , ui(new Ui_WebCamCfgViewForm)
    , m_nPixType(-1)
    , m_bScaled(true)
    , m_nImageBufferSize(0)
{
    ui->setupUi(this);
    // All three colour groups are set, so the window colour stays the same when the dialog loses
    // focus or the widget is disabled.
    QPalette cPalette = palette();
    cPalette.setColor(QPalette::Active, QPalette::Window, Qt::white);
    cPalette.setColor(QPalette::Inactive, QPalette::Window, Qt::white);
    cPalette.setColor(QPalette::Disabled, QPalette::Window, Qt::white);
    setPalette(cPalette);
    setStyleSheet(QString());
}

WebCamCfgViewForm::~WebCamCfgViewForm()
{
    delete[] m_puchImage;
    delete ui;
}

void WebCamCfgViewForm::setScaled(bool bScaled)
{
    m_bScaled = bScaled;
}

void WebCamCfgViewForm::setPixType(int nPixType)
{
    m_nPixType = nPixType;
}

// Left empty: each paint reads width() and height() afresh, so a resize needs no stored state.
void WebCamCfgViewForm::resizeEvent(QResizeEvent* /*pcEvent*/)
{
}

void WebCamCfgViewForm::paintEvent(QPaintEvent* /*pcEvent*/)
{
    const int nPixType = m_nPixType;
    if (nPixType < 0 || nPixType > 7)
        return;
    const bool bGray = nPixType == 0 || nPixType == 3;
    const bool bSwap = nPixType == 1 || nPixType == 4 || nPixType == 6;

    int nWidth = 0;
    int nHeight = 0;
    int nBytesPerLine = 0;
    {
        QMutexLocker cLock(&m_cMutex);
        nWidth = m_nImageWidth;
        nHeight = m_nImageHeight;
        nBytesPerLine = m_nImageBytesPerLine;
        // Rows must hold the pixels of the type: width bytes for gray, three
        // times the width for the others.
        if (!m_puchImage || nWidth < 1 || nHeight < 1 ||
            static_cast<long long>(nBytesPerLine) < static_cast<long long>(nWidth) * (bGray ? 1 : 3))
            return;
        // The copy covers bytesPerLine times height, row padding included; the vector only grows,
        // so a smaller picture reuses it.
        const size_t nBytes = static_cast<size_t>(nBytesPerLine) * nHeight;
        if (m_vecPaintCopy.size() < nBytes)
            m_vecPaintCopy.resize(nBytes);
        // Only the memcpy happens under the lock, so the dialog's timer waits for the copy and not
        // for the conversion below.
        std::memcpy(m_vecPaintCopy.data(), m_puchImage, nBytes);
    }

    QImage cImage(nWidth, nHeight, QImage::Format_RGB888);
    if (cImage.isNull())
        return;
    const unsigned char* puchRows = m_vecPaintCopy.data();
    for (int y = 0; y < nHeight; ++y)
    {
        // Source rows are stepped by nBytesPerLine, not by the width, so any padding at a row's
        // end is skipped.
        const unsigned char* puchSrc = puchRows + static_cast<size_t>(y) * nBytesPerLine;
        // Each destination row comes from scanLine because QImage rows are padded to four bytes:
        // width 5 gives 15 pixel bytes in a 16-byte line.
        unsigned char* puchDst = cImage.scanLine(y);
        if (bGray)
        {
            for (int x = 0; x < nWidth; ++x, puchDst += 3)
            {
                puchDst[0] = puchSrc[x];
                puchDst[1] = puchSrc[x];
                puchDst[2] = puchSrc[x];
            }
        }
        else if (bSwap)
        {
            for (int x = 0; x < nWidth; ++x, puchDst += 3, puchSrc += 3)
            {
                // Blue-first types are turned around, because RGB888 expects red first.
                puchDst[0] = puchSrc[2];
                puchDst[1] = puchSrc[1];
                puchDst[2] = puchSrc[0];
            }
        }
        else
        {
            // Red-first types already match RGB888 and are copied a row at a time.
            std::memcpy(puchDst, puchSrc, static_cast<size_t>(nWidth) * 3);
        }
    }

    QPainter cPainter(this);
    if (m_bScaled)
        cPainter.drawImage(QRect(0, 0, width(), height()), cImage, QRect(0, 0, nWidth, nHeight));
    else
        cPainter.drawImage(QPoint(0, 0), cImage);
}
