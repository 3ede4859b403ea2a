#ifndef EDGEGRIP_ARITHM_H
#define EDGEGRIP_ARITHM_H

// The border grasping of the step, shared by its run and the dialog's
// preview: the settings read from a config string, and the detection on a
// picture (scan, edge points, and the line, circle or ellipse fitted to
// them). Neither touches a store.

#include <QString>

#include <memory>

namespace Arithm
{

enum BorderType
{
    BORDER_LINE = 0,
    BORDER_CIRCLE = 1,
    BORDER_ELLIPSE = 2
};

// The most groups of scan lines and scan lines a group the dialog writes
// (its canvas holds them to these); the run refuses more.
const int gnMaxGroups = 500;
const int gnMaxLinesPerGroup = 10;

// What one grasp scans, as the config string gives it.
struct GraspSetup
{
    int nType = BORDER_LINE;
    // Line: the rectangle before rotation and its rotation in degrees.
    int x = 0, y = 0, w = 0, h = 0;
    float fAngle = 0.0f;
    // Circle and ellipse: centre, whole radii, scan direction, angles in
    // degrees (radians divided by 3.14).
    int nCx = 0, nCy = 0, nOuter = 0, nInner = 0;
    bool bOutward = true;
    float fStart = 0.0f, fEnd = 0.0f;

    int nLines = 20;
    int nPerGroup = 1;
    int nThreshold = 0;
    int nPolarity = 0;
    int nDenoise = 0;
    int nScanType = 0;
    qint64 nSampleBytes = 0;
};

// The settings of a config string (<BorderType>, <ROI>, <SegInfo>,
// <Threshold>, <DarkToBright>, <DenoiseWidth>, <ScanType>). False for a
// border type other than 0..2, a region that is missing or empty, a group
// count or lines a group below 0 or above the dialog's bounds, or sizes out
// of reach.
bool readSetup(const QString& strConfig, GraspSetup& stSetup);

// What a grasp found.
struct GraspResult
{
    // 2 floats a scan line: the points the outputs list, in order. Line and
    // circle: the edge list (found points first); ellipse: the points the
    // fit used, moved to the front. The entries after them hold -FLT_MAX.
    std::unique_ptr<float[]> pPoints;
    int nPairs = 0;
    // The number of leading pairs that are points of the points output.
    int nListed = 0;
    // Line x1, y1, x2, y2; circle centre x, y, radius; ellipse centre x, y,
    // shorter and longer full axis, angle in degrees. All 0 when no figure
    // was fitted.
    float afLine[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float afCircle[3] = {0.0f, 0.0f, 0.0f};
    float afEllipse[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    bool bFitted = false;
};

// Grasps the border in a picture (DIB rows when bColour, turned gray first,
// else Gray8 rows packed). Null on success, else the step's error text: the
// config string error when a side of the rectangle or the outer radius is
// above the picture's width plus height, else the memory error.
const char* grasp(const unsigned char* puchPixels, int nWidth, int nHeight, bool bColour, const GraspSetup& stSetup,
                  GraspResult& stResult);

// Truncated toward zero, held within the int range.
int truncInt(float f);

} // namespace Arithm

#endif
