#ifndef ALIGNTESTUTIL_H
#define ALIGNTESTUTIL_H

// The alignment step plug-ins loaded from the baseArithm folder beside the
// test program, a store fixture with gray and colour pictures, scenes the
// alignments find their features in, and template files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include "StepDataHub.h"
#include "StepPluginLib.h"

namespace aligntest {

typedef std::vector<unsigned char> Bytes;

inline int dibStride(int w)
{
    return (3 * w + 3) & ~3;
}

#ifdef ALIGN_TEST_PLUGIN_DIR
// lib<pchName>.so of the test's baseArithm folder, loaded once.
inline StepPluginLib& plugin(const char* pchName)
{
    return StepPluginLib::shared(QStringLiteral(ALIGN_TEST_PLUGIN_DIR), pchName);
}
#endif

// The pixels of a w x h picture of the store under nID (DIB when bColour,
// else Gray8), made that size.
inline unsigned char* storePixels(StepDataHub* pcRAZ, int nID, int w, int h, bool bColour)
{
    if (bColour)
    {
        ParamDIB* pc = pcRAZ->getParamDIB(nID);
        pc->resize(w, h);
        return pc->getDIB();
    }
    ParamGray8* pc = pcRAZ->getParamGray8(nID);
    pc->resize(w, h);
    return pc->getGray8();
}

// A picture as the tests hold it: Gray8 rows packed, or DIB rows of
// dibStride(w) bytes (blue, green, red).
struct Picture
{
    int w = 0;
    int h = 0;
    bool colour = false;
    Bytes px;

    int stride() const
    {
        return colour ? dibStride(w) : w;
    }
    int channels() const
    {
        return colour ? 3 : 1;
    }
    unsigned char at(int x, int y, int c = 0) const
    {
        return px[static_cast<size_t>(y) * stride() + static_cast<size_t>(x) * channels() + c];
    }
    unsigned char& at(int x, int y, int c = 0)
    {
        return px[static_cast<size_t>(y) * stride() + static_cast<size_t>(x) * channels() + c];
    }
    // The gray value (the library's DIB weights for colour).
    int gray(int x, int y) const
    {
        if (!colour)
            return at(x, y);
        return static_cast<int>(0.587 * at(x, y, 1) + 0.299 * at(x, y, 2) + 0.114 * at(x, y, 0));
    }
};

inline Picture blank(int w, int h, bool colour, unsigned char v)
{
    Picture p;
    p.w = w;
    p.h = h;
    p.colour = colour;
    p.px.assign(static_cast<size_t>(p.stride()) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < p.channels(); ++c)
                p.at(x, y, c) = v;
    return p;
}

// Sets every channel of the rectangle [x0, x0 + rw) x [y0, y0 + rh) to v.
inline void fillRect(Picture& p, int x0, int y0, int rw, int rh, unsigned char v)
{
    for (int y = y0; y < y0 + rh; ++y)
        for (int x = x0; x < x0 + rw; ++x)
            for (int c = 0; c < p.channels(); ++c)
                p.at(x, y, c) = v;
}

// Smooth random texture: noise of a fixed seed under a 5 x 5 box blur,
// stretched to about 20..235; each colour channel has its own noise.
inline Picture texture(int w, int h, bool colour, unsigned nSeed = 1)
{
    Picture p = blank(w, h, colour, 0);
    uint32_t s = nSeed * 2654435761u + 12345u;
    for (int c = 0; c < p.channels(); ++c)
    {
        std::vector<int> noise(static_cast<size_t>(w) * h);
        for (int& v : noise)
        {
            s = s * 1664525u + 1013904223u;
            v = static_cast<int>(s >> 24);
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                int nSum = 0;
                int n = 0;
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx)
                    {
                        const int xx = x + dx;
                        const int yy = y + dy;
                        if (xx < 0 || yy < 0 || xx >= w || yy >= h)
                            continue;
                        nSum += noise[static_cast<size_t>(yy) * w + xx];
                        ++n;
                    }
                const int v = 128 + (nSum / n - 128) * 3;
                p.at(x, y, c) = static_cast<unsigned char>(std::min(235, std::max(20, v)));
            }
    }
    return p;
}

// The w x h patch of p whose top-left pixel is (x0, y0).
inline Picture crop(const Picture& p, int x0, int y0, int w, int h)
{
    Picture q = blank(w, h, p.colour, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < p.channels(); ++c)
                q.at(x, y, c) = p.at(x0 + x, y0 + y, c);
    return q;
}

// p shifted by (dx, dy), pixels from outside 0.
inline Picture shifted(const Picture& p, int dx, int dy)
{
    Picture q = blank(p.w, p.h, p.colour, 0);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
        {
            const int sx = x - dx;
            const int sy = y - dy;
            if (sx < 0 || sy < 0 || sx >= p.w || sy >= p.h)
                continue;
            for (int c = 0; c < p.channels(); ++c)
                q.at(x, y, c) = p.at(sx, sy, c);
        }
    return q;
}

// Top-left position of the patch in p with the smallest sum of absolute
// differences, searched over the placements within nReach of (x, y).
inline void bestPlacement(const Picture& p, const Picture& patch, int x, int y, int nReach, int& bx, int& by)
{
    long long nBest = -1;
    bx = by = -1;
    for (int y0 = std::max(0, y - nReach); y0 <= y + nReach && y0 + patch.h <= p.h; ++y0)
        for (int x0 = std::max(0, x - nReach); x0 <= x + nReach && x0 + patch.w <= p.w; ++x0)
        {
            long long nSad = 0;
            for (int py = 0; py < patch.h && (nBest < 0 || nSad < nBest); ++py)
                for (int px = 0; px < patch.w; ++px)
                    for (int c = 0; c < p.channels(); ++c)
                        nSad += std::abs(p.at(x0 + px, y0 + py, c) - patch.at(px, py, c));
            if (nBest < 0 || nSad < nBest)
            {
                nBest = nSad;
                bx = x0;
                by = y0;
            }
        }
}

// Mean position (pixel centres at + 0.5) of the pixels whose gray value is
// below (dark, the warps' zero fill left out) or above (bright) 128 inside
// the rectangle; count in n.
inline void blobCentre(const Picture& p, bool bDark, int x0, int y0, int rw, int rh, double& cx, double& cy, int& n)
{
    double sx = 0;
    double sy = 0;
    n = 0;
    for (int y = std::max(y0, 0); y < std::min(y0 + rh, p.h); ++y)
        for (int x = std::max(x0, 0); x < std::min(x0 + rw, p.w); ++x)
        {
            const int g = p.gray(x, y);
            if (bDark ? g < 128 && g > 0 : g > 128)
            {
                sx += x + 0.5;
                sy += y + 0.5;
                ++n;
            }
        }
    cx = n > 0 ? sx / n : 0;
    cy = n > 0 ? sy / n : 0;
}

// A straight border from dark (50) to bright (200) through (cx, cy) whose
// direction (y downward) has the angle fAngleDeg; bright lies to its left
// when looking along it, one pixel of blend across it.
inline Picture edgeScene(int w, int h, bool colour, double dAngleDeg, double cx, double cy)
{
    Picture p = blank(w, h, colour, 0);
    const double a = dAngleDeg * M_PI / 180.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const double d = (x + 0.5 - cx) * std::sin(a) - (y + 0.5 - cy) * std::cos(a);
            const double t = std::min(1.0, std::max(0.0, d + 0.5));
            for (int c = 0; c < p.channels(); ++c)
                p.at(x, y, c) = static_cast<unsigned char>(std::lround(50 + 150 * t));
        }
    return p;
}

// The border of an edge scene in rows y0..y1: per row the first crossing of
// gray 125 from the left either way (between pixel centres, the warp's zero
// fill left out), a least-squares line
// x = a y + b through them; the line's direction angle in degrees (0..180,
// 90 for an upright border) and its x at row centre yAt.
inline void measureBorder(const Picture& p, int y0, int y1, double yAt, double& dAngleDeg, double& dXAt)
{
    double sy = 0, sx = 0, syy = 0, sxy = 0;
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = 1; x < p.w; ++x)
        {
            const int g0 = p.gray(x - 1, y);
            const int g1 = p.gray(x, y);
            if ((g0 < 125) != (g1 < 125) && g0 > 0 && g1 > 0)
            {
                const double xc = x - 1 + 0.5 + (125.0 - g0) / (g1 - g0);
                const double yc = y + 0.5;
                sy += yc;
                sx += xc;
                syy += yc * yc;
                sxy += xc * yc;
                ++n;
                break;
            }
        }
    ASSERT_GT(n, 2);
    const double a = (n * sxy - sx * sy) / (n * syy - sy * sy);
    const double b = (sx - a * sy) / n;
    dAngleDeg = std::atan2(1.0, a) * 180.0 / M_PI;
    dXAt = a * yAt + b;
}

inline bool allZero(const Picture& p)
{
    return std::all_of(p.px.begin(), p.px.end(), [](unsigned char v) { return v == 0; });
}

// Writes the picture as a template file: gray as an 8-bit indexed image with
// a palette of 256 grays (bTwoColours: the editor's palette black, white),
// colour as a 24-bit image. Returns the path.
inline QString saveTemplate(const QTemporaryDir& cDir, const QString& strName, const Picture& p,
                            bool bTwoColours = false)
{
    QImage img;
    if (p.colour)
    {
        img = QImage(p.w, p.h, QImage::Format_RGB888);
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x)
                img.setPixel(x, y, qRgb(p.at(x, y, 2), p.at(x, y, 1), p.at(x, y, 0)));
    }
    else
    {
        img = QImage(p.w, p.h, QImage::Format_Indexed8);
        QVector<QRgb> table;
        if (bTwoColours)
            table << qRgb(0, 0, 0) << qRgb(255, 255, 255);
        else
            for (int i = 0; i < 256; ++i)
                table << qRgb(i, i, i);
        img.setColorTable(table);
        for (int y = 0; y < p.h; ++y)
            std::memcpy(img.scanLine(y), &p.px[static_cast<size_t>(y) * p.w], static_cast<size_t>(p.w));
    }
    const QString strPath = cDir.filePath(strName);
    EXPECT_TRUE(img.save(strPath)) << strPath.toStdString();
    return strPath;
}

// A fresh store per test with pictures put in and read back without creating.
class StoreFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pcRAZ = StepDataHub::newInstance();
        ASSERT_TRUE(m_cDir.isValid());
    }
    void TearDown() override
    {
        StepDataHub::deleteInstance(m_pcRAZ);
    }

    void put(int nID, const Picture& p)
    {
        unsigned char* puch = storePixels(m_pcRAZ, nID, p.w, p.h, p.colour);
        ASSERT_NE(puch, nullptr);
        std::memcpy(puch, p.px.data(), p.px.size());
    }
    // The stored picture (w 0 when the store holds none).
    Picture get(int nID, bool bColour)
    {
        Picture p;
        p.colour = bColour;
        const unsigned char* puch = nullptr;
        if (bColour)
        {
            ParamDIB* pc = m_pcRAZ->requestParamDIBMap()->value(nID, nullptr);
            if (pc == nullptr || pc->getDIB() == nullptr)
                return p;
            p.w = pc->getWidth();
            p.h = pc->getHeight();
            puch = pc->getDIB();
        }
        else
        {
            ParamGray8* pc = m_pcRAZ->requestParamGray8Map()->value(nID, nullptr);
            if (pc == nullptr || pc->getGray8() == nullptr)
                return p;
            p.w = pc->getWidth();
            p.h = pc->getHeight();
            puch = pc->getGray8();
        }
        p.px.assign(puch, puch + static_cast<size_t>(p.stride()) * p.h);
        return p;
    }
    // Pictures of both kinds in the store.
    int storedPictures()
    {
        return m_pcRAZ->requestParamDIBMap()->size() + m_pcRAZ->requestParamGray8Map()->size();
    }
#ifdef ALIGN_TEST_PLUGIN_DIR
    QString run(const char* pchStep, const QString& strConfig)
    {
        return plugin(pchStep).execute(strConfig, m_pcRAZ);
    }
#endif

    StepDataHub* m_pcRAZ = nullptr;
    QTemporaryDir m_cDir;
};

} // namespace aligntest

#endif
