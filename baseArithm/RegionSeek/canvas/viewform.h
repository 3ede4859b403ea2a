#ifndef REGIONSEEK_VIEWFORM_H
#define REGIONSEEK_VIEWFORM_H

// The region dialog's canvas: the shared ROI-list canvas (a 24-bit picture
// shown with red and blue exchanged, as store colour pictures hold blue,
// green, red) with the areas of the last preview drawn over it in yellow:
// each area's bounds, a cross at its centre and the label "index:pixels".
// The areas stay until the next preview replaces them.

#include <QImage>
#include <QList>

#include "RoiListCanvas.h"
#include "arithm.h"

class Form : public RoiListCanvas
{
    Q_OBJECT

public:
    explicit Form(QWidget* parent = nullptr);

    // RGB888 with red and blue exchanged, Indexed8 as gray; no repaint.
    void setBackImage(QImage& cImage);
    // Replaces the areas (picture pixels); no repaint.
    void setAreaInfo(QList<Arithm::AreaInfo> lstAreas);
    QList<Arithm::AreaInfo> areaInfo() const
    {
        return m_lstAreas;
    }

protected:
    void paintOver(QPainter& cPainter) override;

private:
    QList<Arithm::AreaInfo> m_lstAreas;
};

#endif
