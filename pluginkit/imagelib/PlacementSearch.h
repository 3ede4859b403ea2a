#ifndef NIVO_PLACEMENTSEARCH_H
#define NIVO_PLACEMENTSEARCH_H

// Placement searches of a two-valued template (non-zero = object) over a
// two-valued picture (w x h bytes, rows packed): a coarse grid of every s-th
// placement, then passes of the 24 placements at offsets
// {-2 half, -half, 0, half, 2 half}^2 (without (0, 0), dx in the outer loop)
// around the best so far, half halved (integer) after each pass until it is 0.
// The pattern search and the image alignment both search this way.

namespace Nivo
{

class PlacementSearch
{
public:
    // Coarse step and first half step of an acceleration: below 0 gives
    // (1, 0), 0..10 gives (2^a, 2^a / 2), above 10 gives (1024, 512).
    struct Steps
    {
        int nStep = 1;
        int nHalf = 0;
    };
    static Steps stepsOf(int nAcceleration);

    // Makes a gray picture two-valued in place: optionally stretched first
    // with ToneTools::fitHistogram (cuts 0.005 and 0.005, no mask), then 1
    // where v > nThreshold (255 - v > nThreshold when bInverse), else 0.
    static void makeTwoValued(unsigned char* puchImg, int nWidth, int nHeight, int nThreshold, bool bInverse,
                              bool bFitHistogram);

    // Outcome of a search: the winning placement and its score. For the
    // containment search (nX, nY) is the template's top-left corner relative
    // to the picture's; for the binary match it is the template centre.
    struct Placement
    {
        int nX = 0;
        int nY = 0;
        float fScore = 0.0f;
    };

    // Maximum containment. With bTemplateContainsSource false the measure is
    // the share of the template's object pixels lying on object pixels of the
    // picture (MonoProcess::ContainedPix(picture, template, x, y)); with true
    // the share of the picture's object pixels lying on object pixels of the
    // template (ContainedPix(template, picture, -x, -y)). Grid: x = 0, s, 2s,
    // ... while x <= max(w - tw, 0) (outer loop), y likewise; with bSignedGrid
    // a template wider (taller) than the picture instead steps x = 0, -s,
    // -2s, ... while |x| <= tw - w. The fewest missing pixels win (ties keep
    // the earlier placement; refinement needs strictly fewer). Score
    // 1 - missing / count; 0 with placement (0, 0) when count is 0.
    static Placement maxContain(const unsigned char* puchPic, int nWidth, int nHeight, const unsigned char* puchTmpl,
                                int nTmplWidth, int nTmplHeight, bool bTemplateContainsSource, bool bSignedGrid,
                                int nAcceleration);

    // Binary match: template centres (tw/2 + k s, th/2 + l s) while
    // centre - half size <= max(w - tw, 0) (x outer), scored with
    // PictureMatch::getMonoMatchCoefficient at sample step s (no mask), then
    // refined with the coefficient at sample step half. Best starts at score 0
    // and centre (0, 0); a strictly greater score wins, so a NaN overlap (an
    // empty union) never wins. A score of 0 means nothing was found.
    static Placement monoMatch(const unsigned char* puchPic, int nWidth, int nHeight, const unsigned char* puchTmpl,
                               int nTmplWidth, int nTmplHeight, int nAcceleration);
};

} // namespace Nivo

#endif
