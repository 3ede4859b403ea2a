#include "CanvasKit.h"

#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>

void CanvasKit::setUp(QWidget* pcCanvas)
{
    if (pcCanvas->objectName().isEmpty())
        pcCanvas->setObjectName("Form");
    pcCanvas->resize(788, 503);
    pcCanvas->setWindowTitle("Form");
    pcCanvas->setAutoFillBackground(true);
    pcCanvas->setStyleSheet(QString());
    QPalette cPalette = pcCanvas->palette();
    cPalette.setBrush(QPalette::Window, Qt::white);
    pcCanvas->setPalette(cPalette);
}

bool CanvasKit::copyPicture(const QImage& cImage, QImage& cDisplay, bool bSwapRB)
{
    if (cImage.format() != QImage::Format_RGB888 && cImage.format() != QImage::Format_Indexed8)
        return false;
    if (cImage.size() != cDisplay.size() || cDisplay.format() != QImage::Format_RGB888)
        cDisplay = QImage(cImage.size(), QImage::Format_RGB888);
    const int w = cImage.width();
    for (int y = 0; y < cImage.height(); ++y)
    {
        const uchar* p = cImage.constScanLine(y);
        uchar* q = cDisplay.scanLine(y);
        if (cImage.format() == QImage::Format_RGB888)
        {
            std::memcpy(q, p, static_cast<size_t>(w) * 3);
            if (bSwapRB)
                for (int x = 0; x < w; ++x)
                    std::swap(q[3 * x], q[3 * x + 2]);
        }
        else
            for (int x = 0; x < w; ++x)
                q[3 * x] = q[3 * x + 1] = q[3 * x + 2] = p[x];
    }
    return true;
}

QPoint CanvasKit::roundedView(const QPointF& cView)
{
    return QPoint(static_cast<int>(std::floor(cView.x() + 0.5)), static_cast<int>(std::floor(cView.y() + 0.5)));
}

QPoint CanvasKit::toPicture(const QPoint& cView, float fRatio)
{
    return QPoint(static_cast<int>(static_cast<float>(cView.x()) / fRatio),
                  static_cast<int>(static_cast<float>(cView.y()) / fRatio));
}

QRect CanvasKit::toView(const QRect& cPicture, float fRatio)
{
    auto v = [fRatio](int n) { return static_cast<int>(static_cast<float>(n) * fRatio); };
    return QRect(QPoint(v(cPicture.left()), v(cPicture.top())), QPoint(v(cPicture.right()), v(cPicture.bottom())));
}

void CanvasKit::paintPicture(QWidget* pcCanvas, QPainter& cPainter, const QImage& cPicture, const QImage& cShown,
                             float fRatio)
{
    if (cPicture.width() <= 0 || cPicture.height() <= 0)
        return;
    const int dw = static_cast<int>(static_cast<float>(cPicture.width()) * fRatio);
    const int dh = static_cast<int>(static_cast<float>(cPicture.height()) * fRatio);
    if (pcCanvas->width() != dw || pcCanvas->height() != dh)
        pcCanvas->setGeometry(0, 0, dw, dh);
    cPainter.drawImage(QRect(0, 0, dw, dh), cShown);
}
