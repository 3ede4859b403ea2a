#ifndef EDGEALIGN_ARITHM_H
#define EDGEALIGN_ARITHM_H

#include <memory>

#include <QString>

#include "dsttarget.h"

// Alignment by a straight border: scan lines across a turned rectangle find
// one edge point each, a line is fitted through them and the whole picture
// is warped in place so that the border's midpoint lands on the rectangle's
// centre plus the offset and its direction becomes the target angle. The run
// and the dialog's preview share it.
class Arithm
{
public:
    struct Params
    {
        // <ROI> "x,y,w,h,angle" turned into half sizes and the centre.
        int nHalfWidth = 0;
        int nHalfHeight = 0;
        int nCenterX = 0;
        int nCenterY = 0;
        float fRoiAngle = 0.0f;
        int nGroups = 20;      // <SegInfo> first value
        int nGroupLines = 1;   // <SegInfo> second value: lines per group
        int nThreshold = 0;
        int nPolarity = 0;     // <DarkToBright>: 1 dark to bright, -1 bright to dark, 0 either
        int nDenoiseWidth = 0;
        StepKit::TargetShift stShift; // <Transform>: offset and target angle
        bool bUseCuda = false;

        // Scan lines: group count x lines per group (0 when either is below
        // 1, or the product leaves the int range).
        int scanLines() const;
        // Bytes of the library's scan work and of the rectangle: within
        // StepKit::gnMaxRegionPixels each.
        bool withinLimits() const;
    };

    // The items of the config string; the GPU environment is not touched.
    static Params readParams(const QString& strConfig);

    // Holds one (x, y) float pair per scan line: a fixed area up to
    // s_nFixedLines lines, a heap array above.
    class PointBuffer
    {
    public:
        static const int s_nFixedLines = 50;
        explicit PointBuffer(int nLines);
        // Null when the heap array cannot be had.
        float* data()
        {
            return m_pfPoints;
        }
        bool onHeap() const
        {
            return static_cast<bool>(m_pHeap);
        }

    private:
        float m_afFixed[2 * s_nFixedLines];
        std::unique_ptr<float[]> m_pHeap;
        float* m_pfPoints = nullptr;
    };

    // Aligns the picture (DIB when bColour, else Gray8) in place; pfPoints
    // (2 x scanLines() floats) receives the edge points. False, picture as it
    // was, when no border is found (no scan line, too few edge points, or a
    // GPU flag without a usable environment). Reentrant.
    static bool align(unsigned char* puchImg, int nWidth, int nHeight, bool bColour, const Params& stParams,
                      float* pfPoints);
};

#endif
