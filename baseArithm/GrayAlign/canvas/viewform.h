#ifndef GRAYALIGN_VIEWFORM_H
#define GRAYALIGN_VIEWFORM_H

// The gray alignment dialog's canvas: the shared picture canvas with two
// rectangles kept in drag order, the template area (red) and the search area
// (green). On the input canvas, releasing the mouse after drawing the
// template area cuts the picture pixels it shows (coveredArea: at zoom 0.5 a
// drag over 40 view pixels is 80 picture pixels) out of the shown picture,
// makes that the template area, and saves it as the template file the user
// names: 8-bit indexed with a palette of 256 grays for a gray picture, 24-bit
// colour for a colour one. The result canvas ignores the mouse and shows the
// search area of the last trial.

#include <QImage>
#include <QString>

#include "PictureCanvas.h"

class Form : public PictureCanvas
{
    Q_OBJECT

public:
    // bResult: the result canvas, which ignores the mouse.
    explicit Form(QWidget* parent = nullptr, bool bResult = false);

    QString getTemplateFilePath() const
    {
        return m_strTmplFilePath;
    }
    void setTemplateFilePath(const QString& strPath)
    {
        m_strTmplFilePath = strPath;
    }
    // The format of the picture last shown (Indexed8 for gray, RGB888 for
    // colour); it decides the kind of a captured template.
    void setInputFormat(QImage::Format eFormat)
    {
        m_eInputFormat = eFormat;
    }
    QImage::Format inputFormat() const
    {
        return m_eInputFormat;
    }

    // The area (picture pixels, inclusive corners) of the shown picture as a
    // template image; pixels outside the picture are 0. Null for an empty
    // area.
    QImage cutTemplate(const QRect& cArea) const;

private slots:
    void captureTemplate(QRect cDrawn);

private:
    QString m_strTmplFilePath;
    QImage::Format m_eInputFormat = QImage::Format_RGB888;
};

#endif
