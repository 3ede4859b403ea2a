/*
 * Holds a cut-out picture and a two-valued template of the same size, and paints the template over
 * the picture at scale 1. setBackImage reallocates both images when the size changes and restarts
 * the template as all object. genMonoTemplate rebuilds the template from the picture's gray. In
 * delete or add mode a click fills the clicked connected area with 0 or 1. paintEvent shows object
 * pixels in the picture's colours and background pixels black.
 */
#include "createtmplcanvas.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <vector>

#include "CanvasKit.h"
#include "FlagProcess.h"
#include "FormatTransform.h"
#include "ToneTools.h"

namespace
{

// Two entries: 0 opaque black, 1 opaque white.
QImage twoValuedImage(const QSize& cSize)
{
    // The two-entry table makes the pixel bytes 0 and 1 the template values, and a saved file
    // shows them as black and white.
    QImage cImage(cSize, QImage::Format_Indexed8);
    cImage.setColorTable({0xff000000u, 0xffffffffu});
    return cImage;
}

size_t areaOf(const QImage& cImage)
{
    return static_cast<size_t>(cImage.width()) * static_cast<size_t>(cImage.height());
}

} // namespace

CreateTmplCanvas::CreateTmplCanvas(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CreateTmplCanvas"));
    setWindowTitle(QStringLiteral("Form"));
    resize(820, 539);
    setMouseTracking(false);
}

void CreateTmplCanvas::setBackImage(QImage& image)
{
    // A new size reallocates both images; the same size keeps them and only refills them.
    if (image.size() != m_cDisplay.size())
    {
        m_cDisplay = QImage(image.size(), QImage::Format_RGB888);
        m_cDisplay.fill(0);
        m_cTemplate = twoValuedImage(image.size());
        // Widget pixels are picture pixels; the scroll area shows the rest.
        resize(image.size());
    }
    // Only a picture of the display's 24-bit format is copied; any other format leaves the display
    // as it was, which is black right after a resize.
    if (image.format() == m_cDisplay.format() && !m_cDisplay.isNull())
    {
        // Copying the smaller byte count keeps the copy within both buffers; the swap then puts
        // the bytes in the display's red, green, blue order.
        std::copy_n(image.constBits(), std::min(image.sizeInBytes(), m_cDisplay.sizeInBytes()), m_cDisplay.bits());
        FormatTransform::Exg_RB(m_cDisplay.bits(), m_cDisplay.width(), m_cDisplay.height());
    }
    // Each new picture restarts the template as all object and drops earlier area edits.
    if (!m_cTemplate.isNull())
        m_cTemplate.fill(1);
}

void CreateTmplCanvas::genMonoTemplate(bool bInverse, int nThreshold)
{
    m_bInverse = bInverse;
    const int w = m_cDisplay.width();
    const int h = m_cDisplay.height();
    if (w < 1 || h < 1)
        return;
    // Back to blue, green, red, and the step's own gray of colour regions.
    QImage cDIB = m_cDisplay.copy();
    FormatTransform::Exg_RB(cDIB.bits(), w, h);
    std::vector<unsigned char> vGray(areaOf(m_cDisplay));
    Nivo::ToneTools::DIB2Gray(cDIB.constBits(), vGray.data(), w, h, false);

    QImage cTemplate = twoValuedImage(m_cDisplay.size());
    for (int y = 0; y < h; ++y)
    {
        const unsigned char* pGray = vGray.data() + static_cast<size_t>(y) * w;
        unsigned char* pOut = cTemplate.scanLine(y);
        for (int x = 0; x < w; ++x)
        {
            // Example: gray 100 with bInverse gives 155, which is object at threshold 128; without
            // inversion it is background. A value equal to the threshold counts as background.
            const int v = bInverse ? 255 - pGray[x] : pGray[x];
            pOut[x] = v > nThreshold ? 1 : 0;
        }
    }
    // Assigned whole, so every area edit made on the previous template is lost.
    m_cTemplate = cTemplate;
}

bool CreateTmplCanvas::saveMonoTmpl(const QString& strPath)
{
    return m_cTemplate.save(strPath);
}

void CreateTmplCanvas::setDeleteTmplArea(bool bOn)
{
    m_bDeleteArea = bOn;
}

void CreateTmplCanvas::setAddTmplArea(bool bOn)
{
    m_bAddArea = bOn;
}

void CreateTmplCanvas::mousePressEvent(QMouseEvent* pEvent)
{
    // Clicks do nothing unless a mode is on; if both flags are set, delete is the one used.
    if (!m_bDeleteArea && !m_bAddArea)
        return;
    const int nFill = m_bDeleteArea ? 0 : 1;
    const QPoint cAt = CanvasKit::roundedView(pEvent->localPos());
    const int w = m_cTemplate.width();
    const int h = m_cTemplate.height();
    // Points outside the template are ignored.
    if (cAt.x() < 0 || cAt.y() < 0 || cAt.x() >= w || cAt.y() >= h)
        return;
    // The fill works on packed rows.
    std::vector<unsigned char> vTmpl(areaOf(m_cTemplate));
    FormatTransform::Gray8Aligned_To_Gray8(m_cTemplate.constBits(), vTmpl.data(), w, h);
    // The work buffer holds two shorts per template pixel.
    std::vector<short> vStack(2 * areaOf(m_cTemplate));
    // The template is written back only when the fill returns a positive count.
    if (Nivo::FlagProcess::flagArea<unsigned char>(vStack.data(), vTmpl.data(), w, h, cAt.x(), cAt.y(), nFill,
                                                   nullptr) > 0)
        FormatTransform::Gray8_To_Gray8Aligned(vTmpl.data(), m_cTemplate.bits(), w, h);
    update();
}

void CreateTmplCanvas::paintEvent(QPaintEvent*)
{
    if (m_cDisplay.width() < 1 || m_cDisplay.height() < 1)
        return;
    // Keeps widget pixels equal to picture pixels even after the widget was resized from outside.
    if (size() != m_cDisplay.size())
        resize(m_cDisplay.size());
    // Background black; objects in the picture's colours, inverted when the
    // template was made inverted.
    QImage cShown = m_cDisplay.copy();
    for (int y = 0; y < cShown.height(); ++y)
    {
        unsigned char* p = cShown.scanLine(y);
        const unsigned char* t = m_cTemplate.constScanLine(y);
        for (int x = 0; x < cShown.width(); ++x, p += 3)
        {
            for (int c = 0; c < 3; ++c)
                p[c] = t[x] == 0 ? 0 : (m_bInverse ? 255 - p[c] : p[c]);
        }
    }
    QPainter cPainter(this);
    cPainter.drawImage(0, 0, cShown);
}

// Resizes are ignored here; paintEvent sets the size back to the picture's.
void CreateTmplCanvas::resizeEvent(QResizeEvent*)
{
}
