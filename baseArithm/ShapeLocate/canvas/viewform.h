#ifndef SHAPELOCATE_VIEWFORM_H
#define SHAPELOCATE_VIEWFORM_H

// The preview canvas of the contour-template step: the shared picture canvas
// with the objects a match test found drawn over it.

#include "PictureCanvas.h"

#include <QList>

class Form : public PictureCanvas
{
    Q_OBJECT

public:
    // One found object: centre, angle in degrees, size (picture pixels).
    struct BoundInfo
    {
        float x = 0;
        float y = 0;
        float angle = 0;
        float width = 0;
        float height = 0;
    };

    explicit Form(QWidget* parent = nullptr);

    // Replaces the found objects; does not repaint.
    void setBounds(QList<BoundInfo> lstBounds);
    const QList<BoundInfo>& bounds() const
    {
        return m_lstBounds;
    }

protected:
    void paintOver(QPainter& cPainter) override;

private:
    QList<BoundInfo> m_lstBounds;
};

#endif
