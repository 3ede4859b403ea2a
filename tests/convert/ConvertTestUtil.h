/*
 * Shared helpers for the step plug-in tests. plugin() loads each library once by file name, Store
 * owns one StepDataHub for a test, putDIB and putGray fill pictures with fixed patterns, and
 * dibBytes and grayBytes take byte snapshots to compare. A test builds its config from tag()
 * fields, runs execute on the store, then compares snapshots with a direct library call. Colour
 * rows are padded to a multiple of 4 bytes, as dibStride computes; Gray8 rows are not padded.
 */
#ifndef CONVERTTESTUTIL_H
#define CONVERTTESTUTIL_H

// The conversion steps loaded from the baseArithm folder beside the test
// program, and stores with colour and gray pictures.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <QString>

#include "StepDataHub.h"
#include "StepPluginLib.h"

namespace convtest {

typedef std::vector<unsigned char> Bytes;

// One loaded step plug-in per file name (kept for the whole program).
inline StepPluginLib& plugin(const char* pchName)
{
    // Static, so the libraries stay loaded until the program exits; unique_ptr keeps each library
    // at a fixed address when the vector grows, so references already returned stay valid.
    static std::vector<std::pair<QString, std::unique_ptr<StepPluginLib>>> s_vec;
    // For example, "ColorTools" becomes CONVERT_PLUGIN_DIR "/libColorTools.so".
    const QString strFile = QStringLiteral(CONVERT_PLUGIN_DIR "/lib") + QLatin1String(pchName) + QStringLiteral(".so");
    for (auto& pr : s_vec)
        if (pr.first == strFile)
            return *pr.second;
    s_vec.emplace_back(strFile, std::unique_ptr<StepPluginLib>(new StepPluginLib(strFile)));
    return *s_vec.back().second;
}

// A store freed with its holder.
struct Store
{
    StepDataHub* p = StepDataHub::newInstance();
    ~Store()
    {
        StepDataHub::deleteInstance(p);
    }
    StepDataHub* operator->()
    {
        return p;
    }
};

inline int dibStride(int nWidth)
{
    // Rounds 3 * width up to a multiple of 4: width 7 gives 21 and then 24; width 3 gives 9 and
    // then 12.
    return (nWidth * 3 + 3) & ~3;
}

// A colour picture with a pattern (padding bytes 0) under nID.
inline ParamDIB* putDIB(StepDataHub* pcRAZ, int nID, int nWidth, int nHeight, int nSeed = 0)
{
    ParamDIB* pc = pcRAZ->getParamDIB(nID);
    pc->resize(nWidth, nHeight);
    unsigned char* p = pc->getDIB();
    const int nStride = dibStride(nWidth);
    // Zeroes the whole buffer first, so padding bytes are 0 and byte snapshots that include
    // padding compare the same every time.
    std::memset(p, 0, static_cast<size_t>(nStride) * nHeight);
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth * 3; ++x)
            p[y * nStride + x] = static_cast<unsigned char>((x * 7 + y * 13 + nSeed + (x * y) % 11) & 0xFF);
    return pc;
}

inline ParamGray8* putGray(StepDataHub* pcRAZ, int nID, int nWidth, int nHeight, int nSeed = 0)
{
    ParamGray8* pc = pcRAZ->getParamGray8(nID);
    pc->resize(nWidth, nHeight);
    unsigned char* p = pc->getGray8();
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x)
            p[y * nWidth + x] = static_cast<unsigned char>((x * 5 + y * 3 + nSeed + (x * y) % 17) & 0xFF);
    return pc;
}

inline Bytes dibBytes(ParamDIB* pc)
{
    // The snapshot includes the padding bytes of every row.
    return Bytes(pc->getDIB(), pc->getDIB() + static_cast<size_t>(dibStride(pc->getWidth())) * pc->getHeight());
}

inline Bytes grayBytes(ParamGray8* pc)
{
    return Bytes(pc->getGray8(), pc->getGray8() + static_cast<size_t>(pc->getWidth()) * pc->getHeight());
}

inline int gray8Count(StepDataHub* pcRAZ)
{
    return pcRAZ->requestParamGray8Map()->size();
}
inline int dibCount(StepDataHub* pcRAZ)
{
    return pcRAZ->requestParamDIBMap()->size();
}

inline QString tag(const char* pchTag, const QString& strValue)
{
    // tag("CH1ID", "4") gives "<CH1ID>4</CH1ID>"; the value is inserted as given, without
    // escaping.
    return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(pchTag), strValue);
}
inline QString tag(const char* pchTag, int nValue)
{
    return tag(pchTag, QString::number(nValue));
}

} // namespace convtest

#endif
