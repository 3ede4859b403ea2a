/*
 * Aligns a Gray8 picture or a 24-bit DIB in place so that a found feature lands at a chosen point
 * and angle. The feature can be found in several ways: a thresholded object in one region, two
 * objects in two regions, a straight border, a template matched over a pyramid, or a two-valued
 * template placement. Each public call checks its arguments and GPU availability and allocates one
 * scratch array. Colour input is converted to gray only where the search reads it. A Common
 * routine then fills a 3x3 homogeneous matrix and returns success or a score, and warpGray or
 * warpDIB applies the matrix through the same scratch array. Scratch areas are reused in turn, so
 * the warp result may overwrite a crop or gray copy once the search no longer needs it.
 */
#include "Rectify.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "CUDA_Arithm.h"
#include "DIBOperator.h"
#include "GeometryArith.h"
#include "ImageGeometry.h"
#include "MatrixMath.h"
#include "MonoProcess.h"
#include "PictureMatch.h"
#include "PlacementSearch.h"
#include "ToneTools.h"

namespace Nivo
{

namespace
{

// π as a float, used only by degreesToRadians.
constexpr float kPi = 3.1415925f;

// Row length in bytes of a 24-bit DIB: 3 bytes per pixel, rounded up to a multiple of 4. For
// example, w = 5 gives (15 + 3) & ~3 = 16.
size_t dibStride(int w)
{
    return static_cast<size_t>((3 * w + 3) & ~3);
}

size_t area(int w, int h)
{
    // Multiplies in size_t so that large pictures do not overflow int.
    return static_cast<size_t>(w) * static_cast<size_t>(h);
}

// A region whose far corner (x + rw, y + rh) is past the int range lies
// outside every picture and its centre cannot be computed: the calls leave
// the picture alone.
bool regionInRange(int x, int y, int rw, int rh)
{
    // Adds in long long, so the check itself cannot overflow.
    return static_cast<long long>(x) + rw <= INT_MAX && static_cast<long long>(y) + rh <= INT_MAX;
}

// The bytes are left uninitialised; every user writes an area before reading it.
std::unique_ptr<unsigned char[]> scratch(size_t n)
{
    return std::unique_ptr<unsigned char[]>(new unsigned char[n]);
}

// A flagged call whose work would go to the GPU twins while no usable GPU
// environment exists: the caller leaves the picture alone.
bool gpuMissing(bool gpu)
{
    // Only flagged calls consult the CUDA singleton; unflagged calls never depend on it.
    return gpu && !CUDA_Arithm::getInstance()->IsUseCUDA();
}

float degreesToRadians(float deg)
{
    // 180 degrees gives kPi and 90 degrees gives kPi / 2.
    return deg / 180.0f * kPi;
}

// What the scan of a two-valued region found.
struct ObjectScan
{
    // Number of object pixels; 0 means nothing was found, and the other fields must then not be
    // used.
    int n = 0;
    // Sums of pixel centres (px + 0.5, py + 0.5) in crop coordinates; divided by n they give the
    // centroid.
    float fSumX = 0.0f;
    float fSumY = 0.0f;
    // Inclusive bounding box of the object pixels in crop coordinates.
    int nMinX = 0;
    int nMaxX = 0;
    int nMinY = 0;
    int nMaxY = 0;
};

// Crops the region (0 outside the picture), stretches it (cuts 0.01), makes
// it two-valued and scans the object column by column. crop and mono hold
// rw x rh bytes each.
ObjectScan scanObject(const unsigned char* img, int w, int h, int x, int y, int rw, int rh, int threshold,
                      bool blackObject, unsigned char* crop, unsigned char* mono)
{
    ObjectScan r;
    if (rw < 1 || rh < 1)
        return r;
    // The crop is centred on the region centre with no turn, so crop pixel (0, 0) corresponds to
    // the region corner (x, y) for the usual even sizes.
    ToneTools::getSubGray(img, w, h, crop, rw, rh, x + rw / 2, y + rh / 2, 0.0f, false);
    ToneTools::fitHistogram(crop, rw, rh, 0.01f, 0.01f, nullptr);
    // A black object takes the gray range 0..threshold and a white object takes threshold..255;
    // nonzero mono pixels count as object.
    if (blackObject)
        MonoProcess::Gray2Mono(crop, mono, rw, rh, 0, threshold, false, nullptr);
    else
        MonoProcess::Gray2Mono(crop, mono, rw, rh, threshold, 255, false, nullptr);
    // The sentinels are past both ends, so the first object pixel sets all four bounds.
    r.nMinX = rw;
    r.nMinY = rh;
    r.nMaxX = -1;
    r.nMaxY = -1;
    for (int px = 0; px < rw; ++px)
    {
        const unsigned char* col = mono + px;
        for (int py = 0; py < rh; ++py)
        {
            // mono is row-major with row length rw, so a walk down one column steps by rw.
            if (col[static_cast<size_t>(py) * rw] == 0)
                continue;
            ++r.n;
            // For example, one object pixel at px = 4 adds 4.5, so its centroid column is 4.5.
            r.fSumX += static_cast<float>(px) + 0.5f;
            r.fSumY += static_cast<float>(py) + 0.5f;
            if (px < r.nMinX)
                r.nMinX = px;
            if (px > r.nMaxX)
                r.nMaxX = px;
            if (py < r.nMinY)
                r.nMinY = py;
            if (py > r.nMaxY)
                r.nMaxY = py;
        }
    }
    return r;
}

// The one-point shift (dx, dy) for the scan of region (x, y, rw, rh); a
// shift past the int range (from offsets at its ends) is held at its end,
// which moves every pixel out as well.
void onePointShift(const ObjectScan& s, int x, int y, int rw, int rh, int offX, int offY, int positionType, int& dx,
                   int& dy)
{
    dx = 0;
    dy = 0;
    // When no object was found the shift stays (0, 0) and the picture is not moved.
    if (s.n == 0)
        return;
    // Region centre in picture coordinates, using the same +0.5 as the object points.
    const float cX = static_cast<float>(x) + 0.5f + 0.5f * static_cast<float>(rw);
    const float cY = static_cast<float>(y) + 0.5f + 0.5f * static_cast<float>(rh);
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    // Type 1 brings the lowest object row to the centre vertically, 2 the top row, 3 the leftmost
    // column horizontally and 4 the rightmost; any other value moves the centroid on both axes.
    switch (positionType)
    {
    case 1:
        // Example: y = 0, rh = 10, nMaxY = 7 and offY = 0 give cY = 5.5 and dy = trunc(5.5 - 7.5)
        // = -2, so the picture moves up two rows.
        dy = truncToInt(cY - (fy + static_cast<float>(s.nMaxY) + 0.5f) + static_cast<float>(offY));
        break;
    case 2:
        dy = truncToInt(cY - (fy + static_cast<float>(s.nMinY) + 0.5f) + static_cast<float>(offY));
        break;
    case 3:
        dx = truncToInt(cX - (fx + static_cast<float>(s.nMinX) + 0.5f) + static_cast<float>(offX));
        break;
    case 4:
        dx = truncToInt(cX - (fx + static_cast<float>(s.nMaxX) + 0.5f) + static_cast<float>(offX));
        break;
    default:
    {
        const float fn = static_cast<float>(s.n);
        // Example: x = 10, rw = 20 and a single pixel at px = 4 give cX = 20.5 and an object point
        // of 10 + 4.5 + 0.5 = 15, so dx = 5.
        dx = truncToInt(cX - (fx + s.fSumX / fn + 0.5f) + static_cast<float>(offX));
        dy = truncToInt(cY - (fy + s.fSumY / fn + 0.5f) + static_cast<float>(offY));
        break;
    }
    }
}

// The gray conversion of a colour picture for a pose search that reads it
// only through the centred crop of the region (getSubGray at (x + rw/2,
// y + rh/2), angle 0: the one-point, two-point and template searches). On the
// processor only the part of the picture that crop copies is converted, with
// the bytes the whole conversion gives there; the GPU converts the whole
// picture.
void grayForRegion(const unsigned char* img, unsigned char* gray, int w, int h, int x, int y, int rw, int rh,
                   bool gpu)
{
    // On the GPU the whole picture is converted in one call, since there is no per-row path there.
    if (gpu)
    {
        ToneTools::DIB2Gray(img, gray, w, h, gpu);
        return;
    }
    int cropX = 0;
    int cropY = 0;
    geometry::centredCorner(x + rw / 2, y + rh / 2, rw, rh, cropX, cropY);
    const PixelRect r = PixelRect::clipped(cropX, cropY, rw, rh, w, h);
    // A crop wholly outside the picture reads no pixel, so nothing needs converting.
    if (r.empty())
        return;
    const size_t stride = dibStride(w);
    // DIB rows are stride bytes apart and gray rows w bytes apart, so each row of the clipped
    // rectangle is converted as a one-row image; r.y1 is inclusive.
    for (int row = r.y0; row <= r.y1; ++row)
    {
        const size_t at = static_cast<size_t>(row);
        ToneTools::DIB2Gray(img + at * stride + 3 * static_cast<size_t>(r.x0),
                            gray + at * static_cast<size_t>(w) + static_cast<size_t>(r.x0), r.width(), 1, false);
    }
}

// Moves the w pixels of every row of the picture (Gray8 or DIB by channels)
// by (dx, dy) in place, as a copy into a cleared result copied back would:
// the pixel at (px, py) goes to (px + dx, py + dy), pixels shifted in from
// outside and the row padding become 0 (padding never turns into pixels).
void shiftRows(const ImageView<unsigned char>& img, int dx, int dy)
{
    // A shift of a full width or height moves every pixel out. Clearing all stride x height bytes
    // gives that result directly; for example, w = 100 and dx = -100 clears the picture.
    if (std::llabs(static_cast<long long>(dx)) >= img.width || std::llabs(static_cast<long long>(dy)) >= img.height)
    {
        std::memset(img.data, 0, static_cast<size_t>(img.stride) * static_cast<size_t>(img.height));
        return;
    }
    // geometry::shiftInPlace is given the shift with the opposite sign.
    geometry::shiftInPlace(img, -dx, -dy, img.width, img.height);
}

// The transform routines take float matrices, while the matrices are built in double.
void toFloats(const double* m, float* fm)
{
    for (int i = 0; i < 9; ++i)
        fm[i] = static_cast<float>(m[i]);
}

// A warp on the processor by whole pixels (the usual template-match pose
// without a turn): the picture is shifted in place, with the bytes the warp
// into a cleared result would give, and result is not needed.
bool shiftedInPlace(const ImageView<unsigned char>& img, const float* fm, bool gpu)
{
    double q[9];
    int tx = 0;
    int ty = 0;
    // The shift is read from the inverse matrix. GPU calls, singular matrices and matrices that
    // are not a whole-pixel shift fall through to the general warp.
    if (gpu || !geometry::inverseOf(fm, q) ||
        !geometry::wholePixelShift(q, img.width, img.height, img.width, img.height, tx, ty))
        return false;
    geometry::shiftInPlace(img, tx, ty, img.width - 1, img.height - 1);
    return true;
}

// Warps the Gray8 picture in place through result (w x h bytes).
void warpGray(unsigned char* img, int w, int h, const double* m, unsigned char* result, bool gpu)
{
    // result must hold w x h bytes. It is cleared so that pixels the warp does not reach end up 0,
    // then copied back over the picture.
    float fm[9];
    toFloats(m, fm);
    if (shiftedInPlace(GrayView(img, w, h), fm, gpu))
        return;
    std::memset(result, 0, area(w, h));
    ToneTools::transform(result, img, w, h, fm, gpu);
    std::memcpy(img, result, area(w, h));
}

// Warps the DIB in place through result (h x stride bytes).
void warpDIB(unsigned char* img, int w, int h, const double* m, unsigned char* result, bool gpu)
{
    float fm[9];
    toFloats(m, fm);
    if (shiftedInPlace(pictureView(img, w, h, 3), fm, gpu))
        return;
    // Same scheme as warpGray, over the padded DIB size.
    const size_t n = dibStride(w) * static_cast<size_t>(h);
    std::memset(result, 0, n);
    DIBOperator::transform(result, img, w, h, fm, gpu);
    std::memcpy(img, result, n);
}

// out = a x b x c (out may be any of them).
void multiply3(const double* a, const double* b, const double* c, double* out)
{
    // The product b x c goes to a temporary first; with column vectors, c acts first on a point.
    double t[9];
    MatrixMath::multiplyMatrix3(b, c, t);
    MatrixMath::multiplyMatrix3(a, t, out);
}

size_t twoPointCropBytes(int rw1, int rh1, int rw2, int rh2)
{
    // The larger of the two crops, with empty regions counted as 0, so one crop and mono pair
    // serves both scans in turn.
    const size_t a = rw1 > 0 && rh1 > 0 ? area(rw1, rh1) : 0;
    const size_t b = rw2 > 0 && rh2 > 0 ? area(rw2, rh2) : 0;
    return a > b ? a : b;
}

size_t borderScanBytes(int halfLen, int groups)
{
    // Work bytes for detectLineInRectROI: 2 * halfLen + 1 samples per line for groups + 1 lines,
    // plus 8 bytes per group. For example, halfLen = 10 and groups = 4 give 21 * 5 + 32 = 137; a
    // negative halfLen counts as one sample.
    const size_t g = groups > 0 ? static_cast<size_t>(groups) : 0;
    const size_t len = halfLen >= 0 ? static_cast<size_t>(2 * halfLen + 1) : 1;
    return len * (g + 1) + 8 * g;
}

// Level p of a w x h gray image: each pixel the truncated mean of the
// 2^p x 2^p block at (2^p i, 2^p j), clipped to the image; sizes
// trunc(w u) x trunc(h u).
void reduceLevel(const unsigned char* src, int w, int h, int p, unsigned char* dst, int dw, int dh)
{
    const int b = 1 << p;
    for (int j = 0; j < dh; ++j)
    {
        const int y0 = j * b;
        // Blocks at the right and bottom edges are clipped. n stays positive there because dw and
        // dh are truncated sizes.
        const int y1 = y0 + b < h ? y0 + b : h;
        for (int i = 0; i < dw; ++i)
        {
            const int x0 = i * b;
            const int x1 = x0 + b < w ? x0 + b : w;
            unsigned int sum = 0;
            for (int yy = y0; yy < y1; ++yy)
            {
                const unsigned char* row = src + static_cast<size_t>(yy) * w;
                for (int xx = x0; xx < x1; ++xx)
                    sum += row[xx];
            }
            const int n = (y1 - y0) * (x1 - x0);
            // Example with p = 1: the block {10, 20, 30, 41} sums to 101 and gives 25.
            dst[static_cast<size_t>(j) * dw + i] = static_cast<unsigned char>(n > 0 ? sum / n : 0);
        }
    }
}

// m = T(tx, ty) x R(angle degrees) x T(-fx, -fy).
void placeAndTurn(double tx, double ty, float angle, double fx, double fy, double* m)
{
    // Moves (fx, fy) to the origin, turns by angle about it, then places it at (tx, ty).
    double t1[9];
    double r[9];
    double t0[9];
    MatrixMath::translationMatrix3(tx, ty, t1);
    MatrixMath::rotationMatrix3(degreesToRadians(angle), r);
    MatrixMath::translationMatrix3(-fx, -fy, t0);
    multiply3(t1, r, t0, m);
}

} // namespace

// ---------------------------------------------------------------- one point

void Rectify::rectifyGray8With1PointThreshold(unsigned char* img, int w, int h, int x, int y, int rw, int rh,
                                              int threshold, bool blackObject, int offX, int offY, int positionType)
{
    // Empty, null or out-of-range input leaves the picture unchanged.
    if (img == nullptr || w < 1 || h < 1 || rw < 1 || rh < 1 || !regionInRange(x, y, rw, rh))
        return;
    const size_t crop = area(rw, rh);
    auto buf = scratch(2 * crop); // the crop and its two-valued form; the picture moves in place
    // A Gray8 picture is scanned directly, with no conversion.
    const ObjectScan s = scanObject(img, w, h, x, y, rw, rh, threshold, blackObject, buf.get(), buf.get() + crop);
    int dx = 0;
    int dy = 0;
    onePointShift(s, x, y, rw, rh, offX, offY, positionType, dx, dy);
    // The shift is applied to the full picture, not only to the region.
    shiftRows(GrayView(img, w, h), dx, dy);
}

void Rectify::rectifyDIBWith1PointThreshold(unsigned char* img, int w, int h, int x, int y, int rw, int rh,
                                            int threshold, bool blackObject, int offX, int offY, int positionType,
                                            bool gpu)
{
    // A flagged call with no usable GPU returns before any allocation.
    if (img == nullptr || w < 1 || h < 1 || rw < 1 || rh < 1 || !regionInRange(x, y, rw, rh) || gpuMissing(gpu))
        return;
    const size_t crop = area(rw, rh);
    auto buf = scratch(area(w, h) + 2 * crop); // crop, two-valued crop, gray picture
    unsigned char* gray = buf.get() + 2 * crop;
    // Only the region's crop is read from gray, so on the processor only that part is converted.
    grayForRegion(img, gray, w, h, x, y, rw, rh, gpu);
    const ObjectScan s = scanObject(gray, w, h, x, y, rw, rh, threshold, blackObject, buf.get(), buf.get() + crop);
    int dx = 0;
    int dy = 0;
    onePointShift(s, x, y, rw, rh, offX, offY, positionType, dx, dy);
    // The colour picture moves by the shift measured on its gray copy.
    shiftRows(pictureView(img, w, h, 3), dx, dy);
}

// ---------------------------------------------------------------- two points

bool Rectify::rectifyGray8With2PointCommon(unsigned char* work, const unsigned char* img, int w, int h, int x1,
                                           int y1, int rw1, int rh1, int x2, int y2, int rw2, int rh2, int threshold,
                                           bool blackObject, int offX, int offY, float angle, bool allowScale,
                                           double* m)
{
    // work must hold two crops of the larger region: the crop at the front and its two-valued form
    // after it.
    if (work == nullptr || img == nullptr || m == nullptr || w < 1 || h < 1 || !regionInRange(x1, y1, rw1, rh1) ||
        !regionInRange(x2, y2, rw2, rh2))
        return false;
    const size_t crop = twoPointCropBytes(rw1, rh1, rw2, rh2);
    // The second scan reuses the same two areas; only the ObjectScan results are kept.
    const ObjectScan s1 = scanObject(img, w, h, x1, y1, rw1, rh1, threshold, blackObject, work, work + crop);
    if (s1.n == 0)
        return false;
    const ObjectScan s2 = scanObject(img, w, h, x2, y2, rw2, rh2, threshold, blackObject, work, work + crop);
    if (s2.n == 0)
        return false;
    // Object centroids P1 and P2 in picture coordinates; C1 and C2 are the region centres.
    const float p1x = static_cast<float>(x1) + s1.fSumX / static_cast<float>(s1.n) + 0.5f;
    const float p1y = static_cast<float>(y1) + s1.fSumY / static_cast<float>(s1.n) + 0.5f;
    const float p2x = static_cast<float>(x2) + s2.fSumX / static_cast<float>(s2.n) + 0.5f;
    const float p2y = static_cast<float>(y2) + s2.fSumY / static_cast<float>(s2.n) + 0.5f;
    const float c1x = static_cast<float>(x1) + 0.5f + 0.5f * static_cast<float>(rw1);
    const float c1y = static_cast<float>(y1) + 0.5f + 0.5f * static_cast<float>(rh1);
    const float c2x = static_cast<float>(x2) + 0.5f + 0.5f * static_cast<float>(rw2);
    const float c2y = static_cast<float>(y2) + 0.5f + 0.5f * static_cast<float>(rh2);
    const float dPx = p2x - p1x;
    const float dPy = p2y - p1y;
    const float dCx = c2x - c1x;
    const float dCy = c2y - c1y;
    // Both object points in one place fix no direction.
    if (dPx == 0.0f && dPy == 0.0f)
        return false;
    // Angle2D gives the angle between the object direction P1→P2 and the region direction C1→C2.
    // The cross product gives it a sign, so the turn brings P1→P2 onto C1→C2, and the caller's
    // angle is added on top.
    double a = GeometryArith::Angle2D(dPx, dPy, dCx, dCy);
    if (GeometryArith::CrossProduct2D(dPx, dPy, dCx, dCy) < 0.0f)
        a = -a;

    double t1[9];
    double sc[9];
    double r[9];
    double t0[9];
    // P1 ends up at C1 plus the offset: the matrix moves P1 to the origin, turns it, optionally
    // scales it, then places it.
    MatrixMath::translationMatrix3(static_cast<double>(c1x) + offX, static_cast<double>(c1y) + offY, t1);
    MatrixMath::loadIdentityMatrix3(sc);
    const float lenC = std::sqrt(dCx * dCx + dCy * dCy);
    // With scaling, the object distance is stretched to the region-centre distance. For example,
    // |C| = 100 and |P| = 50 give s = 2; a factor within 0.001 of 1 leaves the identity.
    if (allowScale && lenC > 0.001f)
    {
        const float s = lenC / std::sqrt(dPx * dPx + dPy * dPy);
        if (std::fabs(s - 1.0f) > 0.001f)
            MatrixMath::scalingMatrix3(s, s, sc);
    }
    MatrixMath::rotationMatrix3(degreesToRadians(static_cast<float>(a) + angle), r);
    MatrixMath::translationMatrix3(-static_cast<double>(p1x), -static_cast<double>(p1y), t0);
    double rt[9];
    MatrixMath::multiplyMatrix3(r, t0, rt);
    multiply3(t1, sc, rt, m);
    return true;
}

bool Rectify::rectifyGray8With2PointThreshold(unsigned char* img, int w, int h, int x1, int y1, int rw1, int rh1,
                                              int x2, int y2, int rw2, int rh2, int threshold, bool blackObject,
                                              int offX, int offY, float angle, bool allowScale, bool gpu)
{
    if (img == nullptr || w < 1 || h < 1 || !regionInRange(x1, y1, rw1, rh1) || !regionInRange(x2, y2, rw2, rh2) ||
        gpuMissing(gpu))
        return false;
    const size_t crop = twoPointCropBytes(rw1, rh1, rw2, rh2);
    // Front: two crops for the scans. After them: w x h bytes that receive the warp result.
    auto buf = scratch(area(w, h) + 2 * crop);
    double m[9];
    if (!rectifyGray8With2PointCommon(buf.get(), img, w, h, x1, y1, rw1, rh1, x2, y2, rw2, rh2, threshold,
                                      blackObject, offX, offY, angle, allowScale, m))
        return false;
    // The picture is changed only when a matrix was found; a failed search returns false with the
    // picture untouched.
    warpGray(img, w, h, m, buf.get() + 2 * crop, gpu);
    return true;
}

bool Rectify::rectifyDIBWith2PointThreshold(unsigned char* img, int w, int h, int x1, int y1, int rw1, int rh1,
                                            int x2, int y2, int rw2, int rh2, int threshold, bool blackObject,
                                            int offX, int offY, float angle, bool allowScale, bool gpu)
{
    if (img == nullptr || w < 1 || h < 1 || !regionInRange(x1, y1, rw1, rh1) || !regionInRange(x2, y2, rw2, rh2) ||
        gpuMissing(gpu))
        return false;
    const size_t crop = twoPointCropBytes(rw1, rh1, rw2, rh2);
    // Front: two crops. After them: a gray picture, sized to a full DIB so that it can later take
    // the warp result.
    auto buf = scratch(dibStride(w) * static_cast<size_t>(h) + 2 * crop);
    unsigned char* gray = buf.get() + 2 * crop;
    // On the GPU the first call converts the whole picture, so the second region needs no separate
    // conversion.
    grayForRegion(img, gray, w, h, x1, y1, rw1, rh1, gpu);
    if (!gpu)
        grayForRegion(img, gray, w, h, x2, y2, rw2, rh2, false);
    double m[9];
    if (!rectifyGray8With2PointCommon(buf.get(), gray, w, h, x1, y1, rw1, rh1, x2, y2, rw2, rh2, threshold,
                                      blackObject, offX, offY, angle, allowScale, m))
        return false;
    // The gray copy has been read by now, so its area receives the DIB warp.
    warpDIB(img, w, h, m, gray, gpu);
    return true;
}

// ---------------------------------------------------------------- border

bool Rectify::rectifyGray8WithBorderCommon(char* work, const unsigned char* img, int w, int h, int halfLen,
                                           int halfWidth, int cx, int cy, float roiAngle, int groups, int lineWidth,
                                           int segGroups, int threshold, int polarity, float* points, int offX,
                                           int offY, float targetAngle, double* m)
{
    if (m == nullptr)
        return false;
    // m is set to the identity first, so it is never left unset when no line is found.
    MatrixMath::loadIdentityMatrix3(m);
    float x1 = 0.0f;
    float y1 = 0.0f;
    float x2 = 0.0f;
    float y2 = 0.0f;
    if (ToneTools::detectLineInRectROI(work, img, w, h, halfLen, halfWidth, cx, cy, roiAngle, groups, lineWidth,
                                       segGroups, threshold, polarity, x1, y1, x2, y2, points, 0) == 0)
        return false;
    // Direction of the detected line. The turn targetAngle - a brings it to targetAngle; for
    // example, a line from (0, 0) to (10, 10) with targetAngle 0 turns by -45 degrees.
    const double a = std::atan2(static_cast<double>(y2 - y1), static_cast<double>(x2 - x1));
    const float midX = (x1 + x2) * 0.5f;
    const float midY = (y1 + y2) * 0.5f;
    double t1[9];
    double r[9];
    double t0[9];
    // The line's midpoint is placed at the ROI centre (cx, cy) plus the offset.
    MatrixMath::translationMatrix3(static_cast<double>(cx) + offX, static_cast<double>(cy) + offY, t1);
    MatrixMath::rotationMatrix3(static_cast<double>(degreesToRadians(targetAngle)) - a, r);
    MatrixMath::translationMatrix3(-static_cast<double>(midX), -static_cast<double>(midY), t0);
    multiply3(t1, r, t0, m);
    return true;
}

bool Rectify::rectifyGray8WithBorder(unsigned char* img, int w, int h, int halfLen, int halfWidth, int cx, int cy,
                                     float roiAngle, int groups, int lineWidth, int segGroups, int threshold,
                                     int polarity, int offX, int offY, float targetAngle, float* points, bool gpu)
{
    if (img == nullptr || w < 1 || h < 1 || gpuMissing(gpu))
        return false;
    const size_t scan = borderScanBytes(halfLen, groups);
    const size_t pic = area(w, h);
    // One area first serves as the detector's work and then receives the warp result.
    auto buf = scratch(pic > scan ? pic : scan);
    double m[9];
    if (!rectifyGray8WithBorderCommon(reinterpret_cast<char*>(buf.get()), img, w, h, halfLen, halfWidth, cx, cy,
                                      roiAngle, groups, lineWidth, segGroups, threshold, polarity, points, offX, offY,
                                      targetAngle, m))
        return false;
    warpGray(img, w, h, m, buf.get(), gpu);
    return true;
}

bool Rectify::rectifyDIBWithBorder(unsigned char* img, int w, int h, int halfLen, int halfWidth, int cx, int cy,
                                   float roiAngle, int groups, int lineWidth, int segGroups, int threshold,
                                   int polarity, int offX, int offY, float targetAngle, float* points, bool gpu)
{
    if (img == nullptr || w < 1 || h < 1 || gpuMissing(gpu))
        return false;
    const size_t scan = borderScanBytes(halfLen, groups);
    const size_t pic = area(w, h);
    const size_t dib = dibStride(w) * static_cast<size_t>(h);
    // The gray picture takes the first pic bytes and the detector's work follows. Once the matrix
    // is known, both are overwritten by the DIB warp, so the array must cover the larger of the
    // two uses.
    auto buf = scratch(pic + scan > dib ? pic + scan : dib);
    unsigned char* gray = buf.get();
    // The whole picture is converted, because the border ROI may be turned and is not a centred
    // crop.
    ToneTools::DIB2Gray(img, gray, w, h, gpu);
    double m[9];
    if (!rectifyGray8WithBorderCommon(reinterpret_cast<char*>(buf.get() + pic), gray, w, h, halfLen, halfWidth, cx,
                                      cy, roiAngle, groups, lineWidth, segGroups, threshold, polarity, points, offX,
                                      offY, targetAngle, m))
        return false;
    warpDIB(img, w, h, m, buf.get(), gpu);
    return true;
}

// ---------------------------------------------------------------- template

float Rectify::rectifyGray8WithMatchCommon(int mode, unsigned char* work, const unsigned char* img, int w, int h,
                                           int x, int y, int rw, int rh, const unsigned char* tmpl, int tw, int th,
                                           int offX, int offY, float angle, double* m, int topLevel,
                                           int stepExponent, bool /*gpu*/)
{
    // The gpu flag is not used here; the search runs on the processor.
    if (work == nullptr || img == nullptr || tmpl == nullptr || m == nullptr || w < 1 || h < 1 || rw < 1 ||
        rh < 1 || tw < 1 || th < 1 || !regionInRange(x, y, rw, rh))
        return 0.0f;
    // Layout, with a = the larger of the picture and the region: the match map at 0, the crop at
    // a, the reduced crop at 2a and the reduced template at 2.5a.
    const size_t a = std::max(area(w, h), area(rw, rh));
    unsigned char* map = work;
    unsigned char* crop = work + a;
    unsigned char* levelImg = work + 2 * a;
    unsigned char* levelTmpl = work + 2 * a + a / 2;
    ToneTools::getSubGray(img, w, h, crop, rw, rh, x + rw / 2, y + rh / 2, 0.0f, false);

    int fx = -1;
    int fy = -1;
    bool located = false;
    int best = 0;
    // From level 30 on the template has no pixel left: those levels are skipped anyway.
    for (int p = std::min(topLevel, 30); p >= 0; --p)
    {
        const float u = 1.0f / static_cast<float>(1 << p);
        const int sw = static_cast<int>(static_cast<float>(rw) * u);
        const int sh = static_cast<int>(static_cast<float>(rh) * u);
        const int stw = static_cast<int>(static_cast<float>(tw) * u);
        const int sth = static_cast<int>(static_cast<float>(th) * u);
        // Levels whose reduced template has 255 pixels or fewer, or less than 2 pixels on a side,
        // are skipped.
        if (stw * sth <= 255 || stw / 2 == 0 || sth / 2 == 0)
            continue;
        const unsigned char* lImg = crop;
        const unsigned char* lTmpl = tmpl;
        if (p > 0)
        {
            reduceLevel(crop, rw, rh, p, levelImg, sw, sh);
            reduceLevel(tmpl, tw, th, p, levelTmpl, stw, sth);
            lImg = levelImg;
            lTmpl = levelTmpl;
        }
        // Half-size of the refinement window around the previous best position: 1 for mode 1 and 3
        // otherwise.
        const int reach = mode == 1 ? 1 : 3;
        int mx = 0;
        int my = 0;
        // The first located level maps and searches the whole crop, keeping template centres at
        // least half a template from the edges.
        int mw = sw;
        int mh = sh;
        int i0 = stw / 2;
        int i1 = sw - stw / 2;
        int j0 = sth / 2;
        int j1 = sh - sth / 2;
        if (located)
        {
            // The previous best position, converted back into this level's crop coordinates. For
            // example, fx - x = 28 at p = 1 gives I = 14.
            const int I = static_cast<int>(static_cast<float>(fx - x) * u);
            const int J = static_cast<int>(static_cast<float>(fy - y) * u);
            // Only a window of template size plus the reach on each side around (I, J) is
            // projected, and only the centres within reach are searched.
            mx = I - stw / 2 - reach;
            my = J - sth / 2 - reach;
            mw = stw + 2 * reach + 1;
            mh = sth + 2 * reach + 1;
            i0 = std::max(I - reach, 0);
            i1 = std::min(I + reach, sw - 1);
            j0 = std::max(J - reach, 0);
            j1 = std::min(J + reach, sh - 1);
        }
        if (mode == 1)
        {
            // Steps from 2^30 on sample only the template's first pixel.
            const int step = 1 << std::min(std::max(stepExponent, p) - p, 30);
            PictureMatch::ReProjectFromMatch(map, lImg, sw, sh, mx, my, mw, mh, lTmpl, stw, sth, nullptr, nullptr,
                                             step, 0);
            PictureMatch::scoreEdgePlacements(map, lImg, sw, sh, lTmpl, stw, sth, step, i0, i1, j0, j1);
        }
        else
        {
            PictureMatch::ReProjectFromHistogram(map, lImg, sw, sh, mx, my, mw, mh, lTmpl, nullptr, stw, sth, 32,
                                                 0.005f, 0);
        }
        // best restarts on each level, so the returned score comes from the finest level that was
        // run.
        best = 0;
        for (int i = i0; i <= i1; ++i)
            for (int j = j0; j <= j1; ++j)
            {
                // map is indexed with row length sw, whether the window or the whole crop was
                // projected.
                const int v = map[static_cast<size_t>(j) * sw + i];
                if (v > best)
                {
                    best = v;
                    located = true;
                    // Back to picture coordinates. For example, i = 7, u = 0.25 and x = 100 give
                    // fx = 128.
                    fx = truncToInt(static_cast<float>(i) / u + static_cast<float>(x));
                    fy = truncToInt(static_cast<float>(j) / u + static_cast<float>(y));
                }
            }
    }

    // m = T(off) x T(c) x R(angle) x T(-c) x T(c - F)
    const double cx = x + rw / 2;
    const double cy = y + rh / 2;
    double t[9];
    double r[9];
    placeAndTurn(cx + offX, cy + offY, angle, cx, cy, r);
    MatrixMath::translationMatrix3(cx - fx, cy - fy, t);
    MatrixMath::multiplyMatrix3(r, t, m);
    // When no level ran or nothing scored above 0, the score is 0 and the callers skip the warp; m
    // is then built from fx = fy = -1.
    return located ? static_cast<float>(best) / 255.0f : 0.0f;
}

namespace
{
bool matchSizesFit(int w, int h, int x, int y, int rw, int rh, int tw, int th)
{
    // The template must be strictly smaller than the region and no larger than the picture.
    return tw >= 1 && th >= 1 && tw < rw && th < rh && tw <= w && th <= h && regionInRange(x, y, rw, rh);
}
} // namespace

float Rectify::rectifyGray8WithMatch(int mode, unsigned char* img, int w, int h, int x, int y, int rw, int rh,
                                     const unsigned char* tmpl, int tw, int th, int offX, int offY, float angle,
                                     int topLevel, int stepExponent, bool gpu)
{
    if (img == nullptr || tmpl == nullptr || w < 1 || h < 1 || !matchSizesFit(w, h, x, y, rw, rh, tw, th) ||
        gpuMissing(gpu))
        return 0.0f;
    const size_t a = std::max(area(w, h), area(rw, rh));
    // 3 * (a + t) covers the map, the crop, the reduced crop from 2a and the t-byte reduced
    // template from 2.5a.
    auto buf = scratch(3 * (a + area(tw, th)));
    double m[9];
    const float score = rectifyGray8WithMatchCommon(mode, buf.get(), img, w, h, x, y, rw, rh, tmpl, tw, th, offX,
                                                    offY, angle, m, topLevel, stepExponent, gpu);
    if (score > 0.0f)
        warpGray(img, w, h, m, buf.get(), gpu);
    return score;
}

float Rectify::rectifyDIBWithMatch(int mode, unsigned char* img, int w, int h, int x, int y, int rw, int rh,
                                   const unsigned char* tmpl, int tw, int th, int offX, int offY, float angle,
                                   int topLevel, int stepExponent, bool gpu)
{
    if (img == nullptr || tmpl == nullptr || w < 1 || h < 1 || !matchSizesFit(w, h, x, y, rw, rh, tw, th) ||
        gpuMissing(gpu))
        return 0.0f;
    const size_t a = std::max(area(w, h), area(rw, rh));
    const size_t t = area(tw, th);
    // Layout: the gray picture, the gray template (t bytes), then the search work. The whole array
    // later takes the DIB warp result, hence the maximum with the DIB size.
    const size_t need = area(w, h) + t + 3 * (a + t);
    auto buf = scratch(std::max(need, dibStride(w) * static_cast<size_t>(h)));
    unsigned char* gray = buf.get();
    unsigned char* grayTmpl = gray + area(w, h);
    grayForRegion(img, gray, w, h, x, y, rw, rh, gpu);
    // The template is a DIB of tw x th pixels and is converted whole.
    ToneTools::DIB2Gray(tmpl, grayTmpl, tw, th, gpu);
    double m[9];
    const float score = rectifyGray8WithMatchCommon(mode, grayTmpl + t, gray, w, h, x, y, rw, rh, grayTmpl, tw, th,
                                                    offX, offY, angle, m, topLevel, stepExponent, gpu);
    if (score > 0.0f)
        warpDIB(img, w, h, m, buf.get(), gpu);
    return score;
}

// ---------------------------------------------------------------- two-valued template

float Rectify::rectifyGray8WithMaxContainCommon(unsigned char* /*work*/, unsigned char* roi, int rw, int rh, int x,
                                                int y, int threshold, bool inverse, bool fitHistogram,
                                                const unsigned char* tmpl, int tw, int th, int offX, int offY,
                                                float angle, int acceleration, double* m)
{
    if (roi == nullptr || tmpl == nullptr || m == nullptr || rw < 1 || rh < 1 || tw < 1 || th < 1)
        return 0.0f;
    // The region crop is made two-valued in place, so roi is changed by the call.
    PlacementSearch::makeTwoValued(roi, rw, rh, threshold, inverse, fitHistogram);
    const PlacementSearch::Placement b =
        PlacementSearch::maxContain(roi, rw, rh, tmpl, tw, th, false, false, acceleration);
    // The point moved is the placement plus half the template size. It goes to the region centre
    // plus the offset, turned by angle.
    placeAndTurn(static_cast<double>(x) + rw / 2 + offX, static_cast<double>(y) + rh / 2 + offY, angle,
                 static_cast<double>(x) + b.nX + tw / 2, static_cast<double>(y) + b.nY + th / 2, m);
    return b.fScore;
}

float Rectify::rectifyGray8WithMonoMatchCommon(unsigned char* /*work*/, unsigned char* roi, int rw, int rh, int x,
                                               int y, int threshold, bool inverse, bool fitHistogram,
                                               const unsigned char* tmpl, int tw, int th, int offX, int offY,
                                               float angle, int acceleration, double* m)
{
    if (roi == nullptr || tmpl == nullptr || m == nullptr || rw < 1 || rh < 1 || tw < 1 || th < 1)
        return 0.0f;
    PlacementSearch::makeTwoValued(roi, rw, rh, threshold, inverse, fitHistogram);
    // Here the placement from monoMatch is used as the point itself, with no half-template added.
    const PlacementSearch::Placement b = PlacementSearch::monoMatch(roi, rw, rh, tmpl, tw, th, acceleration);
    placeAndTurn(static_cast<double>(x) + rw / 2 + offX, static_cast<double>(y) + rh / 2 + offY, angle,
                 static_cast<double>(x) + b.nX, static_cast<double>(y) + b.nY, m);
    return b.fScore;
}

namespace
{
using TwoValuedCommon = float (*)(unsigned char*, unsigned char*, int, int, int, int, int, bool, bool,
                                  const unsigned char*, int, int, int, int, float, int, double*);

// The wrappers of the two-valued searches: the region is cut (for colour
// from the DIB, then converted) into the front of the scratch array, which
// after the search takes the warp's result.
float twoValued(TwoValuedCommon common, bool colour, unsigned char* img, int w, int h, int threshold, bool inverse,
                bool fitHistogram, int x, int y, int rw, int rh, const unsigned char* tmpl, int tw, int th, int offX,
                int offY, float angle, int acceleration, bool gpu)
{
    if (img == nullptr || tmpl == nullptr || w < 1 || h < 1 || rw < 1 || rh < 1 || tw < 1 || th < 1 ||
        !regionInRange(x, y, rw, rh) || gpuMissing(gpu))
        return 0.0f;
    const size_t crop = area(rw, rh);
    const size_t picture = colour ? dibStride(w) * static_cast<size_t>(h) : area(w, h);
    // Gray input: the crop at the front (3 x crop bytes in all). Colour input: the gray crop at
    // the front and the DIB crop after it. Either way the array is at least the picture size,
    // because the front later takes the warp result.
    const size_t cut = colour ? crop + dibStride(rw) * static_cast<size_t>(rh) : 3 * crop;
    auto buf = scratch(std::max(cut, picture));
    if (colour)
    {
        unsigned char* colourCrop = buf.get() + crop;
        DIBOperator::getSubDIB(img, w, h, colourCrop, rw, rh, x + rw / 2, y + rh / 2, 0.0f, false);
        // The DIB crop is converted into the front of the array, where the search reads it.
        ToneTools::DIB2Gray(colourCrop, buf.get(), rw, rh, gpu);
    }
    else
    {
        ToneTools::getSubGray(img, w, h, buf.get(), rw, rh, x + rw / 2, y + rh / 2, 0.0f, false);
    }
    double m[9];
    // work is passed as nullptr; both search routines leave that parameter unused.
    const float score = common(nullptr, buf.get(), rw, rh, x, y, threshold, inverse, fitHistogram, tmpl, tw, th,
                               offX, offY, angle, acceleration, m);
    // Written as !(score > 0) so that a NaN score is also treated as no match.
    if (!(score > 0.0f))
        return 0.0f;
    if (colour)
        warpDIB(img, w, h, m, buf.get(), gpu);
    else
        warpGray(img, w, h, m, buf.get(), gpu);
    return score;
}
} // namespace

float Rectify::rectifyGray8WithMaxContain(unsigned char* img, int w, int h, int threshold, bool inverse,
                                          bool fitHistogram, int x, int y, int rw, int rh, const unsigned char* tmpl,
                                          int tw, int th, int offX, int offY, float angle, int acceleration, bool gpu)
{
    // Gray picture; the template is placed by maxContain.
    return twoValued(&rectifyGray8WithMaxContainCommon, false, img, w, h, threshold, inverse, fitHistogram, x, y,
                     rw, rh, tmpl, tw, th, offX, offY, angle, acceleration, gpu);
}

float Rectify::rectifyDIBWithMaxContain(unsigned char* img, int w, int h, int threshold, bool inverse,
                                        bool fitHistogram, int x, int y, int rw, int rh, const unsigned char* tmpl,
                                        int tw, int th, int offX, int offY, float angle, int acceleration, bool gpu)
{
    // DIB picture: the region is cut as colour, converted to gray and searched like the gray case;
    // the DIB itself is warped.
    return twoValued(&rectifyGray8WithMaxContainCommon, true, img, w, h, threshold, inverse, fitHistogram, x, y,
                     rw, rh, tmpl, tw, th, offX, offY, angle, acceleration, gpu);
}

float Rectify::rectifyGray8WithMonoMatch(unsigned char* img, int w, int h, int threshold, bool inverse,
                                         bool fitHistogram, int x, int y, int rw, int rh, const unsigned char* tmpl,
                                         int tw, int th, int offX, int offY, float angle, int acceleration, bool gpu)
{
    // Gray picture; the template is placed by monoMatch.
    return twoValued(&rectifyGray8WithMonoMatchCommon, false, img, w, h, threshold, inverse, fitHistogram, x, y,
                     rw, rh, tmpl, tw, th, offX, offY, angle, acceleration, gpu);
}

float Rectify::rectifyDIBWithMonoMatch(unsigned char* img, int w, int h, int threshold, bool inverse,
                                       bool fitHistogram, int x, int y, int rw, int rh, const unsigned char* tmpl,
                                       int tw, int th, int offX, int offY, float angle, int acceleration, bool gpu)
{
    // DIB picture with the monoMatch search; the DIB itself is warped.
    return twoValued(&rectifyGray8WithMonoMatchCommon, true, img, w, h, threshold, inverse, fitHistogram, x, y,
                     rw, rh, tmpl, tw, th, offX, offY, angle, acceleration, gpu);
}

} // namespace Nivo
