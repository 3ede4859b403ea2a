#ifndef READERSTESTUTIL_H
#define READERSTESTUTIL_H

// The committed test pictures as Gray8 and DIB bytes, the English trained
// data linked into folders of a test's own, and the texts of a strings value.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>

#include "StepDataHub.h"

namespace readerstest {

typedef std::vector<unsigned char> Bytes;

struct Picture
{
    int nWidth = 0;
    int nHeight = 0;
    Bytes gray;  // packed rows
    Bytes dib;   // blue, green, red; rows of (3w + 3) & ~3 bytes
};

inline int dibStride(int nWidth)
{
    return (nWidth * 3 + 3) & ~3;
}

// data/<name>.png; an empty picture when it cannot be read.
inline Picture loadPicture(const char* pchName)
{
    Picture stPic;
    QImage cImg(QStringLiteral(READERS_DATA_DIR "/") + QLatin1String(pchName) + QStringLiteral(".png"));
    if (cImg.isNull())
        return stPic;
    stPic.nWidth = cImg.width();
    stPic.nHeight = cImg.height();
    const QImage cGray = cImg.convertToFormat(QImage::Format_Grayscale8);
    const QImage cRgb = cImg.convertToFormat(QImage::Format_RGB888);
    const int nStride = dibStride(stPic.nWidth);
    stPic.gray.resize(static_cast<size_t>(stPic.nWidth) * stPic.nHeight);
    stPic.dib.assign(static_cast<size_t>(nStride) * stPic.nHeight, 0);
    for (int y = 0; y < stPic.nHeight; ++y)
    {
        std::memcpy(&stPic.gray[static_cast<size_t>(y) * stPic.nWidth], cGray.constScanLine(y), stPic.nWidth);
        const unsigned char* puchRgb = cRgb.constScanLine(y);
        for (int x = 0; x < stPic.nWidth; ++x)
            for (int c = 0; c < 3; ++c)
                stPic.dib[static_cast<size_t>(y) * nStride + x * 3 + c] = puchRgb[x * 3 + 2 - c];
    }
    return stPic;
}

inline void putGray(StepDataHub* pcRAZ, int nID, const Picture& stPic)
{
    ParamGray8* pc = pcRAZ->getParamGray8(nID);
    pc->resize(stPic.nWidth, stPic.nHeight);
    if (!stPic.gray.empty()) // an empty picture has no pixel buffer
        std::memcpy(pc->getGray8(), stPic.gray.data(), stPic.gray.size());
}

inline void putDIB(StepDataHub* pcRAZ, int nID, const Picture& stPic)
{
    ParamDIB* pc = pcRAZ->getParamDIB(nID);
    pc->resize(stPic.nWidth, stPic.nHeight);
    if (!stPic.dib.empty())
        std::memcpy(pc->getDIB(), stPic.dib.data(), stPic.dib.size());
}

// The texts of the strings value under nID as bytes; empty when absent.
inline std::vector<std::string> texts(StepDataHub* pcRAZ, int nID)
{
    std::vector<std::string> v;
    ParamStrings* pc = pcRAZ->requestParamStringsMap()->value(nID, nullptr);
    if (pc == nullptr)
        return v;
    std::vector<char> buf(1 << 16);
    for (int i = 0; i < pc->getStringNum(); ++i)
        v.emplace_back(buf.data(), static_cast<size_t>(pc->getString(buf.data(), static_cast<int>(buf.size()), i)));
    return v;
}

// Links the English trained data as <dir>/eng.traineddata (dir made as
// needed); the path of the link.
inline QString linkEng(const QString& strDir)
{
    QDir().mkpath(strDir);
    const QString strLink = strDir + QStringLiteral("/eng.traineddata");
    QFile::link(QStringLiteral(READERS_ENG_TRAINEDDATA), strLink);
    return strLink;
}

// A text without the line breaks at its end.
inline std::string chopBreaks(std::string str)
{
    while (!str.empty() && (str.back() == '\n' || str.back() == '\r'))
        str.pop_back();
    return str;
}

} // namespace readerstest

#endif
