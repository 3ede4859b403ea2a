#ifndef COLORTOOLS_USERIMPLEMENT_H
#define COLORTOOLS_USERIMPLEMENT_H

// The colour step's settings as its config string gives them, and its two
// operation groups on a colour image; the step's run and its dialog's
// previews both use them.

#include <QString>

namespace ColorRun
{
enum OutType
{
    OUT_CHANNELS = 0,
    OUT_SELECTED_COLOUR = 1,
    OUT_PRODUCT = 2,
    OUT_MAXIMUM = 3,
    OUT_MINIMUM = 4
};

struct Settings
{
    bool bAdjust = false;       // <OPType> other than 0
    float afGamma[3] = {0, 0, 0}; // red, green, blue
    float afGain[3] = {0, 0, 0};
    int nOutType = 0;
    int nCrType = 0;
    int nRed = 255, nGreen = 255, nBlue = 255;
};

// Every operation item the step reads (not the source and the outputs).
Settings readSettings(const QString& strConfig);
// The colour adjustment in place on DIB pixels.
void adjust(const Settings& st, unsigned char* puchDIB, int nWidth, int nHeight, bool bUseCuda);
// The channel operation from DIB pixels into the given planes (w x h bytes
// each; null: that plane is not produced). An unknown operation clears the
// given planes. False when the work memory cannot be had.
bool channels(const Settings& st, const unsigned char* puchDIB, int nWidth, int nHeight,
              unsigned char* apuchPlane[3], bool bUseCuda);
} // namespace ColorRun

#endif
