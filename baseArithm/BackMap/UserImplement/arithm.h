#ifndef BACKMAP_ARITHM_H
#define BACKMAP_ARITHM_H

#include <QList>
#include <QRect>

// Back-projection of a gray template into a Gray8 picture: each pixel of the
// map tells how well the template, centred there, matches the picture around
// it (0 none, 255 perfect), over the whole picture or inside each region.
// The run and a dialog's preview both call unproject().
class Arithm
{
public:
    // The picture to work on. The pointers are the caller's buffers, not
    // owned; a copy shares the pixels.
    struct DataInfo
    {
        unsigned char* m_puchData = nullptr; // m_nWidth x m_nHeight bytes, rows packed; the map replaces them
        unsigned char* m_puchMask = nullptr; // same size, non-zero pixels take part; null for none
        int m_nWidth = 0;
        int m_nHeight = 0;
        QList<QRect> m_lstROIs; // empty: the whole picture
    };

    enum UnprojectType
    {
        UNPROJECT_MATCH = 0,     // 255 x |normalised correlation|
        UNPROJECT_HISTOGRAM = 1, // histogram likeness (25 bins, no picture mask)
        UNPROJECT_MONO = 2       // 255 x overlap of the set pixels
    };

    Arithm();
    ~Arithm();

    // Writes the map of the template (tw x th, rows packed) over the pixels.
    // accDeg: types 0 and 2 compare every 2^accDeg-th template row and column
    // (a negative value counts as 0, above 30 as step 1), type 1 computes
    // every (accDeg + 1)-th position (at most 6th). Without a region of
    // positive area the whole picture is one window; else each region in
    // list order is a window of its own (its part outside the picture reads
    // 0), computed on its own and written over the map, a later region over
    // an earlier one; the rest of the map is 0. Regions under 2 x 2 add
    // nothing. False, pixels unchanged, when the work memory cannot be had.
    static bool unproject(DataInfo info, const unsigned char* puchTmpl, int nTmplWidth, int nTmplHeight, int nAccDeg,
                          UnprojectType eType);

    // The region's window of the picture into out (width x height bytes of
    // the region), by the centre rule; outside the picture 0. Nothing (out
    // untouched) for a region under 2 pixels wide or high.
    static void getSubPic(const unsigned char* puchImg, int nWidth, int nHeight, QRect cRoi, unsigned char* puchOut);
    // The window back into the picture, only its part inside the picture.
    static void setSubPic(unsigned char* puchImg, int nWidth, int nHeight, QRect cRoi, const unsigned char* puchIn);
    // The largest width x height among the regions, 0 for none.
    static qint64 getMaxPixNum(const DataInfo& info);
};

#endif
