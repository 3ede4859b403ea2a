#ifndef BOUNDBOX_ARITHM_H
#define BOUNDBOX_ARITHM_H

// The box step's work, shared by the run and the dialog's preview: the region
// of a Gray8 picture and its minimum-area rotated box.

#include <QString>

class Arithm
{
public:
    // The box: centre, extents between pixel centres (width along
    // (cos angle, sin angle), height along (-sin angle, cos angle)) and the
    // angle in degrees; all 0 when no box qualifies.
    struct Box
    {
        float fCX = 0.0f;
        float fCY = 0.0f;
        float fWidth = 0.0f;
        float fHeight = 0.0f;
        float fAngle = 0.0f;
    };

    // The region selector of the <DstVal> item: a number of 0 or more selects
    // the pixels of that value; a negative one, a text that is no number or a
    // missing item (-1) the non-zero pixels.
    static int readDstVal(const QString& strConfig);

    // The box around the region of the picture (w x h bytes, rows packed) that
    // nDstVal selects. False, the box all 0, when the work memory cannot be had.
    static bool boundBox(const unsigned char* puchSrc, int nWidth, int nHeight, int nDstVal, Box& stBox);
};

#endif
