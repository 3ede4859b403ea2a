#ifndef WARPTESTUTIL_H
#define WARPTESTUTIL_H

// What the ImageWarp and BackMap tests share: the two plug-ins loaded from
// the folder beside the test program, a store fixture with colour pictures
// too, and small test pictures.

#include <cstring>
#include <random>
#include <vector>

#include <QImage>
#include <QTemporaryDir>

#include "StepPluginLib.h"

namespace warptest {

typedef std::vector<unsigned char> Bytes;

inline StepPluginLib& imageWarp()
{
    static StepPluginLib s_cLib(QStringLiteral(WARP_TEST_PLUGIN_DIR "/libImageWarp.so"));
    return s_cLib;
}

inline StepPluginLib& backMap()
{
    static StepPluginLib s_cLib(QStringLiteral(WARP_TEST_PLUGIN_DIR "/libBackMap.so"));
    return s_cLib;
}

inline int dibStride(int w)
{
    return (3 * w + 3) & ~3;
}

// w x h random bytes, box-blurred n times over 3 x 3 (n 0: plain noise).
inline Bytes texture(int w, int h, unsigned int nSeed, int nBlurs)
{
    std::mt19937 cRng(nSeed);
    Bytes v(static_cast<size_t>(w) * h);
    for (auto& b : v)
        b = static_cast<unsigned char>(cRng() & 0xFF);
    for (int n = 0; n < nBlurs; ++n)
    {
        Bytes o(v.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                int s = 0;
                int c = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                    {
                        const int xx = x + dx;
                        const int yy = y + dy;
                        if (xx >= 0 && yy >= 0 && xx < w && yy < h)
                        {
                            s += v[static_cast<size_t>(yy) * w + xx];
                            ++c;
                        }
                    }
                o[static_cast<size_t>(y) * w + x] = static_cast<unsigned char>(s / c);
            }
        v.swap(o);
    }
    return v;
}

// A colour picture (DIB rows) whose channels are three textures.
inline Bytes colourTexture(int w, int h, unsigned int nSeed)
{
    const Bytes b = texture(w, h, nSeed, 1);
    const Bytes g = texture(w, h, nSeed + 1, 1);
    const Bytes r = texture(w, h, nSeed + 2, 1);
    Bytes v(static_cast<size_t>(dibStride(w)) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            unsigned char* p = &v[static_cast<size_t>(y) * dibStride(w) + 3 * x];
            const size_t i = static_cast<size_t>(y) * w + x;
            p[0] = b[i];
            p[1] = g[i];
            p[2] = r[i];
        }
    return v;
}

// The w x h part at (x0, y0) of a Gray8 picture of width nStride.
inline Bytes crop(const Bytes& src, int nStride, int x0, int y0, int w, int h)
{
    Bytes v(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        std::memcpy(&v[static_cast<size_t>(y) * w], &src[static_cast<size_t>(y0 + y) * nStride + x0], w);
    return v;
}

// Saves a Gray8 template as an 8-bit indexed BMP with a gray palette in the
// folder and returns its path.
inline QString saveTemplate(const QTemporaryDir& cDir, const QString& strName, const Bytes& pixels, int w, int h)
{
    QImage image(w, h, QImage::Format_Indexed8);
    QVector<QRgb> table;
    for (int i = 0; i < 256; ++i)
        table.append(qRgb(i, i, i));
    image.setColorTable(table);
    for (int y = 0; y < h; ++y)
        std::memcpy(image.scanLine(y), &pixels[static_cast<size_t>(y) * w], w);
    const QString strPath = cDir.filePath(strName);
    EXPECT_TRUE(image.save(strPath, "BMP"));
    return strPath;
}

class StoreFixture : public StepStoreFixture
{
protected:
    void putDIB(int nID, int nWidth, int nHeight, const Bytes& pixels)
    {
        ParamDIB* pc = m_pcRAZ->getParamDIB(nID);
        pc->resize(nWidth, nHeight);
        ASSERT_EQ(static_cast<size_t>(dibStride(nWidth)) * nHeight, pixels.size());
        std::memcpy(pc->getDIB(), pixels.data(), pixels.size());
    }
    Bytes dib(int nID)
    {
        ParamDIB* pc = m_pcRAZ->requestParamDIBMap()->value(nID, nullptr);
        if (pc == nullptr || pc->getDIB() == nullptr)
            return Bytes();
        const unsigned char* p = pc->getDIB();
        return Bytes(p, p + static_cast<size_t>(dibStride(pc->getWidth())) * pc->getHeight());
    }
    // Width and height of a stored picture, -1 -1 when there is none.
    std::pair<int, int> graySize(int nID)
    {
        ParamGray8* pc = m_pcRAZ->requestParamGray8Map()->value(nID, nullptr);
        return pc ? std::make_pair(pc->getWidth(), pc->getHeight()) : std::make_pair(-1, -1);
    }
    std::pair<int, int> dibSize(int nID)
    {
        ParamDIB* pc = m_pcRAZ->requestParamDIBMap()->value(nID, nullptr);
        return pc ? std::make_pair(pc->getWidth(), pc->getHeight()) : std::make_pair(-1, -1);
    }
    // Values of the two picture kinds in the store.
    int pictureCount()
    {
        return m_pcRAZ->requestParamGray8Map()->size() + m_pcRAZ->requestParamDIBMap()->size();
    }
};

} // namespace warptest

#endif
