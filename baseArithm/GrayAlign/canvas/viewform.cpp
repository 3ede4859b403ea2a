#include "viewform.h"

#include <QVector>

#include <cstring>

#include "DlgPrompt.h"
#include "DlgText.h"

Form::Form(QWidget* parent, bool bResult) : PictureCanvas(parent)
{
    setKeepDragOrder(true);
    setRectNum(2);
    disableDrawing(bResult);
    connect(this, &PictureCanvas::roiDrawn, this, &Form::captureTemplate);
}

QImage Form::cutTemplate(const QRect& cArea) const
{
    const qint64 w = qint64(cArea.right()) - cArea.left() + 1;
    const qint64 h = qint64(cArea.bottom()) - cArea.top() + 1;
    if (w < 1 || h < 1 || w > 32767 || h > 32767)
        return QImage();
    const bool bGray = m_eInputFormat == QImage::Format_Indexed8;
    QImage cTmpl(int(w), int(h), bGray ? QImage::Format_Indexed8 : QImage::Format_RGB888);
    if (cTmpl.isNull())
        return QImage();
    cTmpl.fill(0);
    if (bGray)
    {
        // Entry i holds i in its three colour bytes and 0 in its alpha byte:
        // a PNG then keeps the palette (opaque grays would make it a gray
        // PNG, which reads back as a colour template).
        QVector<QRgb> vGrays(256);
        for (int i = 0; i < 256; ++i)
            vGrays[i] = QRgb(i * 0x010101);
        cTmpl.setColorTable(vGrays);
    }
    // The display copy holds red, green, blue (gray: the value three times).
    const QImage& cShown = backImage();
    for (int y = 0; y < cTmpl.height(); ++y)
    {
        const qint64 ys = qint64(cArea.top()) + y;
        if (ys < 0 || ys >= cShown.height())
            continue;
        const qint64 x0 = qMax<qint64>(cArea.left(), 0);
        const qint64 x1 = qMin<qint64>(qint64(cArea.left()) + w, cShown.width());
        const uchar* pSrc = cShown.constScanLine(int(ys));
        uchar* pDst = cTmpl.scanLine(y);
        for (qint64 x = x0; x < x1; ++x)
        {
            const qint64 xd = x - cArea.left();
            if (bGray)
                pDst[xd] = pSrc[3 * x];
            else
                std::memcpy(pDst + 3 * xd, pSrc + 3 * x, 3);
        }
    }
    return cTmpl;
}

void Form::captureTemplate(QRect cDrawn)
{
    if (drawingWhichROI() != 1)
        return;
    // The template is what the drag shows: at a zoom below 1 each view pixel
    // shows several picture pixels, all of them cut. The template area takes
    // that size, so OK writes the area the template was cut from.
    const QRect cArea = coveredArea(cDrawn);
    setROI1(cArea);
    // The answer is the template path, also when the user cancels.
    m_strTmplFilePath = DlgPrompt::getSaveFileName(this, QStringLiteral("保存模板文件"), QStringLiteral("."),
                                                   QStringLiteral("BMP File(*.bmp);;JPEG File(*.jpg);;PNG File(*.png)"));
    if (m_strTmplFilePath.isEmpty())
        return;
    if (!DlgText::checkSafe(this, m_strTmplFilePath))
    {
        m_strTmplFilePath.clear();
        return;
    }
    const QImage cTmpl = cutTemplate(cArea);
    if (!cTmpl.isNull() && cTmpl.save(m_strTmplFilePath))
    {
        DlgPrompt::about(this, QStringLiteral("消息"), QStringLiteral("保存成功."));
        return;
    }
    m_strTmplFilePath.clear();
    DlgPrompt::about(this, QStringLiteral("消息"), QStringLiteral("保存失败."));
}
