// Image access, parts, setters and image operations of the script function set.
//
// A pixel pointer that a script hands back to setDIB, setGray8 or setGray16 is
// used only when it is the start of a picture of the instance's own store that
// holds the bytes the setter reads: a stale pointer (its picture resized
// since), a pointer into another store or any other userdata is refused, so a
// script cannot make the step read freed or foreign memory. Cuts and pastes
// between a picture and itself work from a copy of it.

#include "ScriptLUA.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QVector>

#include "ArithmParam.h"
#include "DIBOperator.h"
#include "ImageFormat.h"
#include "MonoProcess.h"
#include "PictureMatch.h"
#include "StepDataHub.h"
#include "ToneTools.h"
#include "stepkit.h"

namespace
{

// Setters and cuts take sizes of 1 to this many pixels a side.
constexpr int MAX_SIDE = 9998;
// Cut and paste positions are limited to +-2^29, so that sums and differences
// with picture sizes (and twice a Gray16 position) stay inside int; a window
// that far out misses every picture a store can hold either way.
constexpr int MAX_POSITION = 1 << 29;

int clampPosition(int v)
{
    return std::max(-MAX_POSITION, std::min(v, MAX_POSITION));
}

// ---------------------------------------------------------------- picture kinds
// What the bodies below need of each picture type of the store. A Gray16
// picture is cut and pasted as the packed byte picture of twice its width:
// its windows then stay on sample boundaries.

struct DibKind
{
    using Param = ParamDIB;
    using Sample = unsigned char;
    static constexpr size_t PIXEL_BYTES = 3;
    static Param* get(StepDataHub* pcRAZ, int nID) { return pcRAZ->getParamDIB(nID); }
    static const QMap<int, Param*>* all(StepDataHub* pcRAZ) { return pcRAZ->requestParamDIBMap(); }
    static Sample* samples(Param* p) { return p->getDIB(); }
    static size_t rowBytes(int w) { return static_cast<size_t>(Nivo::ImageFormat::DIBStride(w)); }
    static constexpr auto cut = &ScriptLUA::getSubDIB_1;
    static constexpr auto paste = &ScriptLUA::setSubDIB_1;
};

struct Gray8Kind
{
    using Param = ParamGray8;
    using Sample = unsigned char;
    static constexpr size_t PIXEL_BYTES = 1;
    static Param* get(StepDataHub* pcRAZ, int nID) { return pcRAZ->getParamGray8(nID); }
    static const QMap<int, Param*>* all(StepDataHub* pcRAZ) { return pcRAZ->requestParamGray8Map(); }
    static Sample* samples(Param* p) { return p->getGray8(); }
    static size_t rowBytes(int w) { return static_cast<size_t>(w); }
    static constexpr auto cut = &ScriptLUA::getSubGray8_1;
    static constexpr auto paste = &ScriptLUA::setSubGray8_1;
};

struct Gray16Kind
{
    using Param = ParamGray16;
    using Sample = unsigned short;
    static constexpr size_t PIXEL_BYTES = 2;
    static Param* get(StepDataHub* pcRAZ, int nID) { return pcRAZ->getParamGray16(nID); }
    static const QMap<int, Param*>* all(StepDataHub* pcRAZ) { return pcRAZ->requestParamGray16Map(); }
    static Sample* samples(Param* p) { return p->getGray16(); }
    static size_t rowBytes(int w) { return 2 * static_cast<size_t>(w); }
    static constexpr auto cut = &ScriptLUA::getSubGray16_1;
    static constexpr auto paste = &ScriptLUA::setSubGray16_1;
};

template <class Kind>
size_t pictureBytes(int w, int h)
{
    return w < 1 || h < 1 ? 0 : Kind::rowBytes(w) * static_cast<size_t>(h);
}

template <class Kind>
size_t pictureBytes(typename Kind::Param* p)
{
    return pictureBytes<Kind>(p->getWidth(), p->getHeight());
}

template <class Kind>
unsigned char* pictureData(typename Kind::Param* p)
{
    return reinterpret_cast<unsigned char*>(Kind::samples(p));
}

template <class Kind>
bool isEmpty(typename Kind::Param* p)
{
    return p->getWidth() < 1 || p->getHeight() < 1 || Kind::samples(p) == nullptr;
}

// A copy of a picture's samples (for a picture cut from or pasted into itself).
template <class Kind>
std::vector<typename Kind::Sample> copyOf(typename Kind::Param* p)
{
    const typename Kind::Sample* s = Kind::samples(p);
    return std::vector<typename Kind::Sample>(s, s + pictureBytes<Kind>(p) / sizeof(typename Kind::Sample));
}

// Bytes of the picture of one kind whose pixel memory starts at pv; 0 when none does.
template <class Kind>
size_t bytesAt(StepDataHub* pcRAZ, const void* pv)
{
    const QMap<int, typename Kind::Param*>* pMap = Kind::all(pcRAZ);
    for (auto it = pMap->cbegin(); it != pMap->cend(); ++it)
        if (it.value() != nullptr && static_cast<const void*>(Kind::samples(it.value())) == pv)
            return pictureBytes<Kind>(it.value());
    return 0;
}

// Bytes of the store's picture, of any kind, whose pixel memory starts at pv.
size_t storeBytesAt(StepDataHub* pcRAZ, const void* pv)
{
    if (pv == nullptr)
        return 0;
    size_t n = bytesAt<DibKind>(pcRAZ, pv);
    if (n == 0)
        n = bytesAt<Gray8Kind>(pcRAZ, pv);
    if (n == 0)
        n = bytesAt<Gray16Kind>(pcRAZ, pv);
    return n;
}

// ---------------------------------------------------------------- access, setters, parts

// getRGB, getGray8, getGray16 (nID): pixel pointer, width, height.
template <class Kind>
int pushPicture(lua_State* L, StepDataHub* pcRAZ)
{
    typename Kind::Param* p = Kind::get(pcRAZ, ScriptLUA::checkInt(L, 1));
    lua_pushlightuserdata(L, Kind::samples(p));
    lua_pushinteger(L, p->getWidth());
    lua_pushinteger(L, p->getHeight());
    return 3;
}

// setDIB, setGray8, setGray16 (nID, pvData, nWidth, nHeight): picture nID
// becomes nWidth x nHeight pixels read from pvData. When pvData is picture
// nID's own memory and the size changes, the bytes are copied out before the
// resize frees them.
template <class Kind>
int setPicture(lua_State* L, StepDataHub* pcRAZ)
{
    const int nID = ScriptLUA::checkInt(L, 1);
    const unsigned char* pvData = static_cast<const unsigned char*>(lua_touserdata(L, 2));
    const int nWidth = ScriptLUA::checkInt(L, 3);
    const int nHeight = ScriptLUA::checkInt(L, 4);
    if (pvData == nullptr || nWidth < 1 || nWidth > MAX_SIDE || nHeight < 1 || nHeight > MAX_SIDE)
        return 0;
    const size_t nBytes = pictureBytes<Kind>(nWidth, nHeight);
    if (storeBytesAt(pcRAZ, pvData) < nBytes)
        return 0;
    typename Kind::Param* p = Kind::get(pcRAZ, nID);
    if (pictureData<Kind>(p) != pvData)
    {
        // Another picture's memory: the resize leaves it alone.
        p->resize(nWidth, nHeight);
        std::memcpy(pictureData<Kind>(p), pvData, nBytes);
    }
    else if (p->getWidth() != nWidth || p->getHeight() != nHeight)
    {
        const std::vector<unsigned char> vCopy(pvData, pvData + nBytes);
        p->resize(nWidth, nHeight);
        std::memcpy(pictureData<Kind>(p), vCopy.data(), nBytes);
    }
    return 0;
}

// getSubRGB, getSubGray8, getSubGray16 (nID, nSubID, x, y, w, h, name,
// description): the w x h window at (x, y) of picture nID into picture
// nSubID, 0 outside the source; the sub picture's id, or -1 for a size
// outside 1..9998.
template <class Kind>
int cutPicture(lua_State* L, StepDataHub* pcRAZ)
{
    const int nID = ScriptLUA::checkInt(L, 1);
    const int nSubID = ScriptLUA::checkInt(L, 2);
    const int x = ScriptLUA::checkInt(L, 3);
    const int y = ScriptLUA::checkInt(L, 4);
    const int w = ScriptLUA::checkInt(L, 5);
    const int h = ScriptLUA::checkInt(L, 6);
    const QString strName = ScriptLUA::checkString(L, 7);
    const QString strDescribe = ScriptLUA::checkString(L, 8);
    typename Kind::Param* pSrc = Kind::get(pcRAZ, nID);
    if (w < 1 || w > MAX_SIDE || h < 1 || h > MAX_SIDE)
    {
        lua_pushinteger(L, -1);
        return 1;
    }
    typename Kind::Param* pSub = Kind::get(pcRAZ, nSubID);
    const int nSrcWidth = pSrc->getWidth();
    const int nSrcHeight = pSrc->getHeight();
    const typename Kind::Sample* pSrcSamples = isEmpty<Kind>(pSrc) ? nullptr : Kind::samples(pSrc);
    std::vector<typename Kind::Sample> vSelf;
    if (pSub == pSrc && pSrcSamples != nullptr)
    {
        vSelf = copyOf<Kind>(pSrc);
        pSrcSamples = vSelf.data();
    }
    pSub->setName(strName);
    pSub->setDescribe(strDescribe);
    pSub->resize(w, h);
    Kind::cut(pSrcSamples, nSrcWidth, nSrcHeight, Kind::samples(pSub), w, h, x, y);
    lua_pushinteger(L, pSub->getID());
    return 1;
}

// setSubRGB, setSubGray8, setSubGray16 (nID, nSubID, x, y): picture nSubID
// pasted into picture nID with its top-left corner at (x, y), clipped.
template <class Kind>
int pastePicture(lua_State* L, StepDataHub* pcRAZ)
{
    const int nID = ScriptLUA::checkInt(L, 1);
    const int nSubID = ScriptLUA::checkInt(L, 2);
    const int x = ScriptLUA::checkInt(L, 3);
    const int y = ScriptLUA::checkInt(L, 4);
    typename Kind::Param* pDst = Kind::get(pcRAZ, nID);
    typename Kind::Param* pSub = Kind::get(pcRAZ, nSubID);
    if (isEmpty<Kind>(pDst) || isEmpty<Kind>(pSub))
        return 0;
    const typename Kind::Sample* pSubSamples = Kind::samples(pSub);
    std::vector<typename Kind::Sample> vSelf;
    if (pSub == pDst)
    {
        vSelf = copyOf<Kind>(pSub);
        pSubSamples = vSelf.data();
    }
    Kind::paste(Kind::samples(pDst), pDst->getWidth(), pDst->getHeight(), pSubSamples, pSub->getWidth(),
                pSub->getHeight(), x, y);
    return 0;
}

// ---------------------------------------------------------------- warps

// Work memory of the warps and transforms, kept by each thread from call to
// call: fresh memory for every call is faulted in page by page again, which
// can cost as much as the transform of a camera-sized picture itself. A
// buffer above 32 MiB (a colour picture beyond about 3700 x 2800) is given
// back when its call ends.
class WorkMemory
{
public:
    WorkMemory(std::vector<unsigned char>& vKept, size_t nBytes) : m_vKept(vKept)
    {
        if (m_vKept.size() < nBytes)
        {
            std::vector<unsigned char>().swap(m_vKept);
            m_vKept.resize(nBytes);
        }
    }
    ~WorkMemory()
    {
        if (m_vKept.size() > KEEP_LIMIT)
            std::vector<unsigned char>().swap(m_vKept);
    }
    unsigned char* data() const
    {
        return m_vKept.data();
    }

private:
    static constexpr size_t KEEP_LIMIT = size_t(32) << 20;
    std::vector<unsigned char>& m_vKept;
};

thread_local std::vector<unsigned char> t_vWorkSource;
thread_local std::vector<unsigned char> t_vWorkResult;

// A GPU-flagged call needs a usable GPU environment, set up here when it is
// not yet; without one the run ends with the project's GPU error text before
// the picture is touched.
void requireGpu(lua_State* L)
{
    const StepKit::GpuGate cGate(QStringLiteral("<UseCUDA>1</UseCUDA>"));
    if (!cGate.usable())
        ScriptLUA::raiseError(L, cGate.errorText());
}

struct DibOps : DibKind
{
    static void correct(const unsigned char* src, unsigned char* dst, int w, int h, const float* pfQuads, bool bGpu)
    {
        Nivo::DIBOperator::Rect astQuads[2];
        std::memcpy(astQuads, pfQuads, sizeof astQuads);
        Nivo::DIBOperator::correct(src, dst, w, h, &astQuads[0], &astQuads[1], 1, bGpu);
    }
    static void transform(unsigned char* dst, const unsigned char* src, int w, int h, const float* m, bool bGpu)
    {
        Nivo::DIBOperator::transform(dst, src, w, h, m, bGpu);
    }
};

struct Gray8Ops : Gray8Kind
{
    static void correct(const unsigned char* src, unsigned char* dst, int w, int h, const float* pfQuads, bool bGpu)
    {
        Nivo::ToneTools::Rect astQuads[2];
        std::memcpy(astQuads, pfQuads, sizeof astQuads);
        Nivo::ToneTools::correct(src, dst, w, h, &astQuads[0], &astQuads[1], 1, bGpu);
    }
    static void transform(unsigned char* dst, const unsigned char* src, int w, int h, const float* m, bool bGpu)
    {
        Nivo::ToneTools::transform(dst, src, w, h, m, bGpu);
    }
};

// The library steps through the destination quadrilateral on a grid of
// about one point a pixel, inside the picture or not, so a destination with
// edges far beyond the picture would keep the run busy for hours (edges of a
// million pixels: 10^12 points). Edges longer than twice the picture's width
// plus height, or not numbers, end the run with an error instead.
void checkDestination(lua_State* L, const float* pfQuad, int w, int h)
{
    const double dLimit = 2.0 * (static_cast<double>(w) + h);
    for (int i = 0; i < 4; ++i)
    {
        const int j = (i + 1) % 4;
        const double dLength = std::hypot(static_cast<double>(pfQuad[2 * j]) - pfQuad[2 * i],
                                          static_cast<double>(pfQuad[2 * j + 1]) - pfQuad[2 * i + 1]);
        if (!(dLength <= dLimit))
            luaL_error(L, "destination quadrilateral too large: edges of at most %d pixels",
                       static_cast<int>(dLimit));
    }
}

// warpDIB, warpGray8 (nID, source quadrilateral as 8 numbers, destination
// quadrilateral as 8 numbers, GPU flag): the destination quadrilateral is
// sampled from the source one into a cleared work picture, which then
// replaces the picture; pixels outside the destination quadrilateral become 0.
template <class Ops>
int warpPicture(lua_State* L, StepDataHub* pcRAZ)
{
    const int nID = ScriptLUA::checkInt(L, 1);
    float afQuads[16];
    for (int i = 0; i < 16; ++i)
        afQuads[i] = ScriptLUA::checkFloat(L, 2 + i);
    const bool bGpu = ScriptLUA::checkInt(L, 18) != 0;
    typename Ops::Param* p = Ops::get(pcRAZ, nID);
    if (isEmpty<Ops>(p))
        return 0;
    const int w = p->getWidth();
    const int h = p->getHeight();
    checkDestination(L, afQuads + 8, w, h);
    if (bGpu)
        requireGpu(L);
    const size_t nBytes = pictureBytes<Ops>(w, h);
    const WorkMemory cWork(t_vWorkResult, nBytes);
    std::memset(cWork.data(), 0, nBytes);
    Ops::correct(pictureData<Ops>(p), cWork.data(), w, h, afQuads, bGpu);
    std::memcpy(pictureData<Ops>(p), cWork.data(), nBytes);
    return 0;
}

// transformDIB, transformGray8 (nID, m0 .. m8, GPU flag): the library's
// projective warp into a cleared work picture, which then replaces the
// picture; pixels whose source point lies outside become 0.
//
// The library samples a source cell only where its right and lower neighbours
// exist, so a point on the last column or row would count as outside and the
// identity would blank them. The warp therefore runs one column and one row
// larger, over a source whose last column and row are repeated: every source
// point inside the picture is sampled (on the last column and row as the edge
// pixel), points beyond it are not.
template <class Ops>
int transformPicture(lua_State* L, StepDataHub* pcRAZ)
{
    const int nID = ScriptLUA::checkInt(L, 1);
    float afMatrix[9];
    for (int i = 0; i < 9; ++i)
        afMatrix[i] = ScriptLUA::checkFloat(L, 2 + i);
    const bool bGpu = ScriptLUA::checkInt(L, 11) != 0;
    typename Ops::Param* p = Ops::get(pcRAZ, nID);
    if (isEmpty<Ops>(p))
        return 0;
    if (bGpu)
        requireGpu(L);
    const int w = p->getWidth();
    const int h = p->getHeight();
    const size_t nRow = Ops::rowBytes(w);
    const size_t nPaddedRow = Ops::rowBytes(w + 1);
    const size_t nPixels = Ops::PIXEL_BYTES * static_cast<size_t>(w);
    const size_t nPaddedBytes = nPaddedRow * (static_cast<size_t>(h) + 1);
    unsigned char* puchImg = pictureData<Ops>(p);
    const WorkMemory cSrc(t_vWorkSource, nPaddedBytes);
    for (int y = 0; y < h; ++y)
    {
        unsigned char* d = cSrc.data() + nPaddedRow * y;
        const unsigned char* s = puchImg + nRow * y;
        std::memcpy(d, s, nPixels);
        std::memcpy(d + nPixels, s + nPixels - Ops::PIXEL_BYTES, Ops::PIXEL_BYTES);
    }
    std::memcpy(cSrc.data() + nPaddedRow * h, cSrc.data() + nPaddedRow * (h - 1), nPaddedRow);
    const WorkMemory cDst(t_vWorkResult, nPaddedBytes);
    std::memset(cDst.data(), 0, nPaddedBytes);
    Ops::transform(cDst.data(), cSrc.data(), w + 1, h + 1, afMatrix, bGpu);
    for (int y = 0; y < h; ++y)
        std::memcpy(puchImg + nRow * y, cDst.data() + nPaddedRow * y, nPixels);
    return 0;
}

// ---------------------------------------------------------------- gray operations

// The Gray8 picture nID, or null when it has no pixels.
ParamGray8* grayPicture(StepDataHub* pcRAZ, int nID)
{
    ParamGray8* p = pcRAZ->getParamGray8(nID);
    return isEmpty<Gray8Kind>(p) ? nullptr : p;
}

size_t pixelCount(ParamGray8* p)
{
    return static_cast<size_t>(p->getWidth()) * static_cast<size_t>(p->getHeight());
}

bool sameSize(ParamGray8* a, ParamGray8* b)
{
    return a->getWidth() == b->getWidth() && a->getHeight() == b->getHeight();
}

// p = clamp(m - t + p, 0, 255), m the template's truncated mean. The template
// may be the picture itself.
void correctWithTemplate(unsigned char* puchImg, const unsigned char* puchTmpl, size_t n)
{
    unsigned long long nSum = 0;
    for (size_t i = 0; i < n; ++i)
        nSum += puchTmpl[i];
    const int nMean = static_cast<int>(nSum / n);
    for (size_t i = 0; i < n; ++i)
    {
        const int v = nMean - puchTmpl[i] + puchImg[i];
        puchImg[i] = static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
}

// Counts of the 256 gray values, in four interleaved tables so that runs of
// equal pixels do not wait on one counter.
void countHistogram(const unsigned char* puchImg, size_t n, long* plCounts)
{
    unsigned int c[4 * 256] = {};
    size_t i = 0;
    for (; i + 4 <= n; i += 4)
    {
        ++c[puchImg[i]];
        ++c[256 + puchImg[i + 1]];
        ++c[512 + puchImg[i + 2]];
        ++c[768 + puchImg[i + 3]];
    }
    for (; i < n; ++i)
        ++c[puchImg[i]];
    for (int v = 0; v < 256; ++v)
        plCounts[v] = static_cast<long>(c[v]) + c[256 + v] + c[512 + v] + c[768 + v];
}

// Follows the skeleton from every set pixel in row order: a trace takes the
// pixel, clears it and moves on to its first set neighbour in the order below,
// until none is left. Each trace goes to the list as its pixels 0, s, 2s, ...,
// behind the separator (-1, -1) when the list already holds points.
void traceSkeleton(unsigned char* puchBone, int w, int h, int nStep, ParamPoints* pcPoints)
{
    static const int anDx[8] = {0, -1, 1, 0, 1, -1, 1, -1};
    static const int anDy[8] = {1, 0, 0, -1, 1, 1, -1, -1};
    std::vector<ParamPoints::Point> vTrace;
    for (int sy = 0; sy < h; ++sy)
        for (int sx = 0; sx < w; ++sx)
        {
            if (puchBone[static_cast<size_t>(sy) * w + sx] == 0)
                continue;
            vTrace.clear();
            int x = sx;
            int y = sy;
            for (;;)
            {
                vTrace.push_back(ParamPoints::Point{x, y});
                puchBone[static_cast<size_t>(y) * w + x] = 0;
                int k = 0;
                for (; k < 8; ++k)
                {
                    const int nx = x + anDx[k];
                    const int ny = y + anDy[k];
                    if (nx >= 0 && nx < w && ny >= 0 && ny < h && puchBone[static_cast<size_t>(ny) * w + nx] != 0)
                        break;
                }
                if (k == 8)
                    break;
                x += anDx[k];
                y += anDy[k];
            }
            if (pcPoints->getPointNum() > 0)
                pcPoints->addPoint(ParamPoints::Point{-1, -1});
            for (size_t i = 0; i < vTrace.size(); i += static_cast<size_t>(nStep))
                pcPoints->addPoint(vTrace[i]);
        }
}

// ---------------------------------------------------------------- saving

QImage grayImage(ParamGray8* p)
{
    const int w = p->getWidth();
    const int h = p->getHeight();
    QImage cImage(w, h, QImage::Format_Indexed8);
    if (cImage.isNull())
        return cImage;
    QVector<QRgb> vTable(256);
    for (int i = 0; i < 256; ++i)
        vTable[i] = qRgb(i, i, i);
    cImage.setColorTable(vTable);
    for (int y = 0; y < h; ++y)
        std::memcpy(cImage.scanLine(y), p->getGray8() + static_cast<size_t>(y) * w, static_cast<size_t>(w));
    return cImage;
}

QImage colourImage(ParamDIB* p)
{
    const int w = p->getWidth();
    const int h = p->getHeight();
    QImage cImage(w, h, QImage::Format_RGB888);
    if (cImage.isNull())
        return cImage;
    const size_t nRow = DibKind::rowBytes(w);
    for (int y = 0; y < h; ++y)
    {
        const unsigned char* s = p->getDIB() + nRow * y;
        unsigned char* d = cImage.scanLine(y);
        for (int x = 0; x < w; ++x)
        {
            d[3 * x] = s[3 * x + 2];
            d[3 * x + 1] = s[3 * x + 1];
            d[3 * x + 2] = s[3 * x];
        }
    }
    return cImage;
}

// saveGray8, saveDIB (nImgID, path, format): true when the writer wrote the
// file. The whole format text names the format ("JPEG" as well as "JPG"); the
// file's folder is made with its missing parents first.
template <class Kind>
int savePicture(lua_State* L, StepDataHub* pcRAZ, QImage (*fnImage)(typename Kind::Param*))
{
    const int nID = ScriptLUA::checkInt(L, 1);
    const QString strPath = ScriptLUA::checkString(L, 2);
    const QString strFormat = ScriptLUA::checkString(L, 3);
    typename Kind::Param* p = Kind::get(pcRAZ, nID);
    bool bSaved = false;
    if (!isEmpty<Kind>(p))
    {
        const QImage cImage = fnImage(p);
        if (!cImage.isNull() && QDir().mkpath(QFileInfo(strPath).absolutePath()))
        {
            QImageWriter cWriter(strPath, strFormat.toLatin1());
            bSaved = cWriter.write(cImage);
        }
    }
    lua_pushboolean(L, bSaved ? 1 : 0);
    return 1;
}

// ---------------------------------------------------------------- bindings

// Runs a body with the store of the calling state's instance; no results
// without one.
template <int (*Body)(lua_State*, StepDataHub*)>
int serve(lua_State* L)
{
    ScriptLUA* pcInstance = ScriptLUA::getInstanceWithLUA(L);
    StepDataHub* pcRAZ = pcInstance != nullptr ? pcInstance->getRAZ() : nullptr;
    return pcRAZ != nullptr ? Body(L, pcRAZ) : 0;
}

int correctGray8Body(lua_State* L, StepDataHub* pcRAZ)
{
    const int nID = ScriptLUA::checkInt(L, 1);
    const int nTmplID = ScriptLUA::checkInt(L, 2);
    ParamGray8* pImg = grayPicture(pcRAZ, nID);
    ParamGray8* pTmpl = pcRAZ->getParamGray8(nTmplID);
    if (pImg != nullptr && sameSize(pImg, pTmpl))
        correctWithTemplate(pImg->getGray8(), pTmpl->getGray8(), pixelCount(pImg));
    return 0;
}

int countHistogramBody(lua_State* L, StepDataHub* pcRAZ)
{
    const int nID = ScriptLUA::checkInt(L, 1);
    const int nLongsID = ScriptLUA::checkInt(L, 2);
    const QString strName = ScriptLUA::checkString(L, 3);
    const QString strDescribe = ScriptLUA::checkString(L, 4);
    ParamGray8* pImg = grayPicture(pcRAZ, nID);
    if (pImg == nullptr)
        return 0;
    long alCounts[256];
    countHistogram(pImg->getGray8(), pixelCount(pImg), alCounts);
    ParamLongs* pcLongs = pcRAZ->getParamLongs(nLongsID);
    const int nHeld = pcLongs->getLongNum();
    for (int v = 0; v < 256; ++v)
    {
        if (v < nHeld)
            pcLongs->setLong(alCounts[v], v);
        else
            pcLongs->addLong(alCounts[v]);
    }
    pcLongs->setName(strName);
    pcLongs->setDescribe(strDescribe);
    return 0;
}

int countBoneTracesBody(lua_State* L, StepDataHub* pcRAZ)
{
    const int nID = ScriptLUA::checkInt(L, 1);
    const int nPointsID = ScriptLUA::checkInt(L, 2);
    const int nStep = std::max(ScriptLUA::checkInt(L, 3), 1);
    const QString strName = ScriptLUA::checkString(L, 4);
    const QString strDescribe = ScriptLUA::checkString(L, 5);
    ParamGray8* pImg = grayPicture(pcRAZ, nID);
    if (pImg == nullptr)
        return 0;
    const int w = pImg->getWidth();
    const int h = pImg->getHeight();
    std::vector<unsigned char> vBone(pImg->getGray8(), pImg->getGray8() + pixelCount(pImg));
    Nivo::MonoProcess::findBone(vBone.data(), w, h, true, nullptr);
    pcRAZ->removeParamPoints(nPointsID);
    ParamPoints* pcPoints = pcRAZ->getParamPoints(nPointsID);
    pcPoints->setName(strName);
    pcPoints->setDescribe(strDescribe);
    traceSkeleton(vBone.data(), w, h, nStep, pcPoints);
    return 0;
}

int histogramOffsetBody(lua_State* L, StepDataHub* pcRAZ)
{
    const int nID = ScriptLUA::checkInt(L, 1);
    const int nOffset = ScriptLUA::checkInt(L, 2);
    if (ParamGray8* pImg = grayPicture(pcRAZ, nID))
        Nivo::ToneTools::HistogramOffset(pImg->getGray8(), pImg->getWidth(), pImg->getWidth(), pImg->getHeight(),
                                         nOffset, nullptr);
    return 0;
}

int averageBrightnessBody(lua_State* L, StepDataHub* pcRAZ)
{
    ParamGray8* pImg = grayPicture(pcRAZ, ScriptLUA::checkInt(L, 1));
    const int nMean = pImg == nullptr ? 0
                                      : Nivo::ToneTools::getAverageBrightness(pImg->getGray8(), pImg->getWidth(),
                                                                              pImg->getWidth(), pImg->getHeight(),
                                                                              nullptr);
    lua_pushinteger(L, nMean);
    return 1;
}

int subtractBody(lua_State* L, StepDataHub* pcRAZ)
{
    const int nDstID = ScriptLUA::checkInt(L, 1);
    const int nSrc1ID = ScriptLUA::checkInt(L, 2);
    const int nSrc2ID = ScriptLUA::checkInt(L, 3);
    ParamGray8* pDst = grayPicture(pcRAZ, nDstID);
    ParamGray8* pA = pcRAZ->getParamGray8(nSrc1ID);
    ParamGray8* pB = pcRAZ->getParamGray8(nSrc2ID);
    if (pDst != nullptr && sameSize(pDst, pA) && sameSize(pDst, pB))
        Nivo::ToneTools::subtract(pDst->getGray8(), pA->getGray8(), pB->getGray8(), pDst->getWidth(),
                                  pDst->getWidth(), pDst->getHeight(), nullptr);
    return 0;
}

int comparePHABody(lua_State* L, StepDataHub* pcRAZ)
{
    const int nID1 = ScriptLUA::checkInt(L, 1);
    const int nID2 = ScriptLUA::checkInt(L, 2);
    ParamGray8* pA = grayPicture(pcRAZ, nID1);
    ParamGray8* pB = grayPicture(pcRAZ, nID2);
    double dSimilarity = 0.0;
    if (pA != nullptr && pB != nullptr)
        dSimilarity = Nivo::PictureMatch::comparePicturePHA(pA->getGray8(), pA->getWidth(), pA->getHeight(), 0, 0,
                                                            pA->getWidth() - 1, pA->getHeight() - 1, pB->getGray8(),
                                                            pB->getWidth(), pB->getHeight(), 0, 0,
                                                            pB->getWidth() - 1, pB->getHeight() - 1);
    lua_pushnumber(L, dSimilarity);
    return 1;
}

int saveGray8Body(lua_State* L, StepDataHub* pcRAZ)
{
    return savePicture<Gray8Kind>(L, pcRAZ, &grayImage);
}

int saveDIBBody(lua_State* L, StepDataHub* pcRAZ)
{
    return savePicture<DibKind>(L, pcRAZ, &colourImage);
}

// The window of a cut: cleared, then the part inside the source copied (no
// source: all 0).
template <typename Sample, int CHANNELS>
void cutWindow(const Sample* pSrc, int nW, int nH, Sample* pDst, int nDW, int nDH, int nX, int nY)
{
    if (pDst == nullptr || nDW < 1 || nDH < 1)
        return;
    const size_t nRow = CHANNELS == 3 ? DibKind::rowBytes(nDW) : static_cast<size_t>(nDW) * CHANNELS;
    std::memset(pDst, 0, nRow * static_cast<size_t>(nDH));
    const int x = clampPosition(nX);
    const int y = clampPosition(nY);
    const unsigned char* s = reinterpret_cast<const unsigned char*>(pSrc);
    unsigned char* d = reinterpret_cast<unsigned char*>(pDst);
    if (CHANNELS == 3)
        Nivo::DIBOperator::getSubDIB(s, nW, nH, d, nDW, nDH, x, y);
    else
        Nivo::ToneTools::getSubGray(s, CHANNELS * nW, nH, d, CHANNELS * nDW, nDH, CHANNELS * x, y);
}

// A paste: the part of the source that lands inside the destination.
template <typename Sample, int CHANNELS>
void pasteWindow(Sample* pDst, int nW, int nH, const Sample* pSrc, int nSW, int nSH, int nX, int nY)
{
    const int x = clampPosition(nX);
    const int y = clampPosition(nY);
    unsigned char* d = reinterpret_cast<unsigned char*>(pDst);
    const unsigned char* s = reinterpret_cast<const unsigned char*>(pSrc);
    if (CHANNELS == 3)
        Nivo::DIBOperator::setSubDIB(d, nW, nH, s, nSW, nSH, x, y);
    else
        Nivo::ToneTools::setSubGray(d, CHANNELS * nW, nH, s, CHANNELS * nSW, nSH, CHANNELS * x, y);
}

} // namespace

// ---------------------------------------------------------------- the functions of the set

int ScriptLUA::getDIB(lua_State* L)
{
    return serve<pushPicture<DibKind>>(L);
}

int ScriptLUA::getGray8(lua_State* L)
{
    return serve<pushPicture<Gray8Kind>>(L);
}

int ScriptLUA::getGray16(lua_State* L)
{
    return serve<pushPicture<Gray16Kind>>(L);
}

int ScriptLUA::setDIB(lua_State* L)
{
    return serve<setPicture<DibKind>>(L);
}

int ScriptLUA::setGray8(lua_State* L)
{
    return serve<setPicture<Gray8Kind>>(L);
}

int ScriptLUA::setGray16(lua_State* L)
{
    return serve<setPicture<Gray16Kind>>(L);
}

int ScriptLUA::getSubDIB(lua_State* L)
{
    return serve<cutPicture<DibKind>>(L);
}

int ScriptLUA::getSubGray8(lua_State* L)
{
    return serve<cutPicture<Gray8Kind>>(L);
}

int ScriptLUA::getSubGray16(lua_State* L)
{
    return serve<cutPicture<Gray16Kind>>(L);
}

int ScriptLUA::setSubDIB(lua_State* L)
{
    return serve<pastePicture<DibKind>>(L);
}

int ScriptLUA::setSubGray8(lua_State* L)
{
    return serve<pastePicture<Gray8Kind>>(L);
}

int ScriptLUA::setSubGray16(lua_State* L)
{
    return serve<pastePicture<Gray16Kind>>(L);
}

int ScriptLUA::warpDIB(lua_State* L)
{
    return serve<warpPicture<DibOps>>(L);
}

int ScriptLUA::warpGray8(lua_State* L)
{
    return serve<warpPicture<Gray8Ops>>(L);
}

int ScriptLUA::transformDIB(lua_State* L)
{
    return serve<transformPicture<DibOps>>(L);
}

int ScriptLUA::transformGray8(lua_State* L)
{
    return serve<transformPicture<Gray8Ops>>(L);
}

int ScriptLUA::correctGray8(lua_State* L)
{
    return serve<correctGray8Body>(L);
}

int ScriptLUA::countHistogramGray8(lua_State* L)
{
    return serve<countHistogramBody>(L);
}

int ScriptLUA::countBoneTracesGray8(lua_State* L)
{
    return serve<countBoneTracesBody>(L);
}

int ScriptLUA::HistogramOffsetGray8(lua_State* L)
{
    return serve<histogramOffsetBody>(L);
}

int ScriptLUA::getAverageBrightnessGray8(lua_State* L)
{
    return serve<averageBrightnessBody>(L);
}

int ScriptLUA::subtractGray8(lua_State* L)
{
    return serve<subtractBody>(L);
}

int ScriptLUA::saveGray8(lua_State* L)
{
    return serve<saveGray8Body>(L);
}

int ScriptLUA::saveDIB(lua_State* L)
{
    return serve<saveDIBBody>(L);
}

int ScriptLUA::comparePicturePHAGray8(lua_State* L)
{
    return serve<comparePHABody>(L);
}

void ScriptLUA::getSubDIB_1(const unsigned char* pchSrc, int nW, int nH, unsigned char* pchDst, int nDW, int nDH,
                            int nX, int nY)
{
    cutWindow<unsigned char, 3>(pchSrc, nW, nH, pchDst, nDW, nDH, nX, nY);
}

void ScriptLUA::getSubGray8_1(const unsigned char* pchSrc, int nW, int nH, unsigned char* pchDst, int nDW, int nDH,
                              int nX, int nY)
{
    cutWindow<unsigned char, 1>(pchSrc, nW, nH, pchDst, nDW, nDH, nX, nY);
}

void ScriptLUA::getSubGray16_1(const unsigned short* pnSrc, int nW, int nH, unsigned short* pnDst, int nDW, int nDH,
                               int nX, int nY)
{
    cutWindow<unsigned short, 2>(pnSrc, nW, nH, pnDst, nDW, nDH, nX, nY);
}

void ScriptLUA::setSubDIB_1(unsigned char* pchDst, int nW, int nH, const unsigned char* pchSrc, int nSW, int nSH,
                            int nX, int nY)
{
    pasteWindow<unsigned char, 3>(pchDst, nW, nH, pchSrc, nSW, nSH, nX, nY);
}

void ScriptLUA::setSubGray8_1(unsigned char* pchDst, int nW, int nH, const unsigned char* pchSrc, int nSW, int nSH,
                              int nX, int nY)
{
    pasteWindow<unsigned char, 1>(pchDst, nW, nH, pchSrc, nSW, nSH, nX, nY);
}

void ScriptLUA::setSubGray16_1(unsigned short* pnDst, int nW, int nH, const unsigned short* pnSrc, int nSW, int nSH,
                               int nX, int nY)
{
    pasteWindow<unsigned short, 2>(pnDst, nW, nH, pnSrc, nSW, nSH, nX, nY);
}
