#ifndef DRAWINGHELPERS_H
#define DRAWINGHELPERS_H

#include <climits>
#include <cmath>

#include <QColor>
#include <QGuiApplication>
#include <QPainter>
#include <QPen>
#include <QRgb>

// Small helpers shared by the drawing jobs.
namespace DrawingHelpers {

// Truncation toward zero that stays defined for any float.
inline int truncToInt(float fVal)
{
    if (!(fVal > -2147483520.0f))
        return std::isnan(fVal) ? 0 : INT_MIN;
    if (!(fVal < 2147483520.0f))
        return INT_MAX;
    return static_cast<int>(fVal);
}

inline int clampToInt(qint64 nVal)
{
    if (nVal < INT_MIN)
        return INT_MIN;
    if (nVal > INT_MAX)
        return INT_MAX;
    return static_cast<int>(nVal);
}

// Picture coordinate to view coordinate along one axis: the difference to
// the offset as a float, divided by the scale, truncated.
inline int toView(int nPic, int nOffset, float fScale)
{
    const float fDiff = static_cast<float>(static_cast<qint64>(nPic) - nOffset);
    return truncToInt(fDiff / fScale);
}

// The job's colour, opaque.
inline QColor itemColor(int nColor)
{
    const QRgb c = static_cast<QRgb>(nColor);
    return QColor(qRed(c), qGreen(c), qBlue(c));
}

// The complement of the job's colour, opaque.
inline QColor labelColor(int nColor)
{
    const QRgb c = static_cast<QRgb>(nColor);
    return QColor(255 - qRed(c), 255 - qGreen(c), 255 - qBlue(c));
}

// Solid pen of a width (0: 1-pixel lines) with square caps and bevel joins.
inline QPen widthPen(const QColor& cColor, int nWidth)
{
    return QPen(QBrush(cColor), nWidth < 0 ? 0 : nWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

// Texts need the font database, which exists only under a QGuiApplication.
inline bool canDrawText()
{
    return qGuiApp != nullptr;
}

inline void drawLine(QPainter& cPainter, qint64 nX1, qint64 nY1, qint64 nX2, qint64 nY2)
{
    cPainter.drawLine(clampToInt(nX1), clampToInt(nY1), clampToInt(nX2), clampToInt(nY2));
}

// Cross with arms of nArm pixels around (nX, nY).
inline void drawCross(QPainter& cPainter, int nX, int nY, int nArm)
{
    drawLine(cPainter, static_cast<qint64>(nX) - nArm, nY, static_cast<qint64>(nX) + nArm, nY);
    drawLine(cPainter, nX, static_cast<qint64>(nY) - nArm, nX, static_cast<qint64>(nY) + nArm);
}

} // namespace DrawingHelpers

#endif
