/*
 * Gives each saving or loading test its own store and the tools to fill it, run a step and inspect
 * the result. A store lives in a unique_ptr whose deleter hands it back through deleteInstance.
 * Pictures are filled pixel by pixel from a callback: colour pictures use padded rows, gray
 * pictures are packed. Steps get their config as UTF-8 text. A test compares a store before and
 * after a step through a text snapshot, or through a count of values of every kind.
 */
#ifndef SAVELOADUTIL_H
#define SAVELOADUTIL_H

// Shared by the saving and loading tests: a store per test, pictures put
// into it, the steps run with a config text, and a snapshot of a store.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVector>

#include "StepDataHub.h"
#include "loading.h"
#include "saving.h"

// Lets unique_ptr release a store through StepDataHub::deleteInstance, the counterpart of
// newInstance in newStore, instead of plain delete.
struct StoreDeleter
{
    void operator()(StepDataHub* pcRAZ) const
    {
        StepDataHub::deleteInstance(pcRAZ);
    }
};
using StorePtr = std::unique_ptr<StepDataHub, StoreDeleter>;

inline StorePtr newStore()
{
    return StorePtr(StepDataHub::newInstance());
}

// Bytes in one row of a 24-bit picture: 3 per pixel, rounded up to a multiple of 4. Width 5 gives
// 15 + 3 = 18, masked down to 16; width 3 gives 12; width 7 gives 24.
inline int dibRow(int nWidth)
{
    return (nWidth * 3 + 3) & ~3;
}

// Runs a step; both always answer with the empty text.
inline QString runSaving(StepDataHub* pcRAZ, const QString& strConfig)
{
    // The byte array stays alive for the whole call, so the pointer from data() is valid while
    // execute reads it.
    QByteArray baConfig = strConfig.toUtf8();
    return QString::fromUtf8(Saving::execute(baConfig.data(), pcRAZ));
}

inline QString runLoading(StepDataHub* pcRAZ, const QString& strConfig)
{
    // Same handling as runSaving, for the loading step.
    QByteArray baConfig = strConfig.toUtf8();
    return QString::fromUtf8(Loading::execute(baConfig.data(), pcRAZ));
}

// Colour value nID of w x h, pixel (x, y) = fn(x, y) as blue, green, red;
// padding bytes are set to 0xEE so a change to them shows.
template <class Fn> ParamDIB* putDIB(StepDataHub* pcRAZ, int nID, int nWidth, int nHeight, Fn fn)
{
    ParamDIB* pcDIB = pcRAZ->getParamDIB(nID);
    // The resize must come first, so that the buffer holds nHeight rows of dibRow(nWidth) bytes
    // before it is written.
    pcDIB->resize(nWidth, nHeight);
    unsigned char* puch = pcDIB->getDIB();
    for (int y = 0; y < nHeight; ++y)
    {
        // Rows start at the padded stride, not at nWidth * 3.
        unsigned char* puchRow = puch + y * dibRow(nWidth);
        // The whole row is filled first, and the pixel bytes then overwrite its start. For width 3
        // that leaves 9 pixel bytes and 3 padding bytes at 0xEE.
        memset(puchRow, 0xEE, static_cast<size_t>(dibRow(nWidth)));
        for (int x = 0; x < nWidth; ++x)
        {
            const QRgb c = fn(x, y);
            puchRow[3 * x] = static_cast<unsigned char>(qBlue(c));
            puchRow[3 * x + 1] = static_cast<unsigned char>(qGreen(c));
            puchRow[3 * x + 2] = static_cast<unsigned char>(qRed(c));
        }
    }
    return pcDIB;
}

template <class Fn> ParamGray8* putGray8(StepDataHub* pcRAZ, int nID, int nWidth, int nHeight, Fn fn)
{
    ParamGray8* pcGray = pcRAZ->getParamGray8(nID);
    // Gray pictures are packed: pixel (x, y) is at y * nWidth + x, with no row padding. The
    // callback's value is cut to 8 bits, so 300 would be stored as 44.
    pcGray->resize(nWidth, nHeight);
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x)
            pcGray->getGray8()[y * nWidth + x] = static_cast<unsigned char>(fn(x, y));
    return pcGray;
}

inline QByteArray dibBytes(ParamDIB* pcDIB)
{
    // A picture never given a size has no buffer and adds no bytes.
    if (pcDIB->getDIB() == nullptr)
        return QByteArray();
    // The length counts the padding too, so a step that changes padding bytes changes the
    // snapshot.
    return QByteArray(reinterpret_cast<const char*>(pcDIB->getDIB()), dibRow(pcDIB->getWidth()) * pcDIB->getHeight());
}

inline QByteArray gray8Bytes(ParamGray8* pcGray)
{
    if (pcGray->getGray8() == nullptr)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char*>(pcGray->getGray8()), pcGray->getWidth() * pcGray->getHeight());
}

// Everything a step could change in a store, as one comparable text.
inline QByteArray storeSnapshot(StepDataHub* pcRAZ)
{
    QByteArray ba;
    // Writes the kind letter, then "id:name:describe;", so a renamed or renumbered value shows
    // even when its pixels match.
    auto head = [&ba](const char* pchKind, int nID, ArithmParam* pc) {
        ba += pchKind;
        ba += QByteArray::number(nID) + ':' + pc->getName().toUtf8() + ':' + pc->getDescribe().toUtf8() + ';';
    };
    // Only colour, Gray8 and texts values go into the snapshot. Other kinds are checked only by
    // count, through storeCount.
    for (auto it = pcRAZ->requestParamDIBMap()->cbegin(); it != pcRAZ->requestParamDIBMap()->cend(); ++it)
    {
        head("D", it.key(), it.value());
        ba += QByteArray::number(it.value()->getWidth()) + 'x' + QByteArray::number(it.value()->getHeight());
        // Hex keeps raw bytes, zeros included, readable inside one text, and makes the text
        // comparable with a byte-for-byte equality check.
        ba += dibBytes(it.value()).toHex() + ';';
    }
    for (auto it = pcRAZ->requestParamGray8Map()->cbegin(); it != pcRAZ->requestParamGray8Map()->cend(); ++it)
    {
        head("G", it.key(), it.value());
        ba += QByteArray::number(it.value()->getWidth()) + 'x' + QByteArray::number(it.value()->getHeight());
        ba += gray8Bytes(it.value()).toHex() + ';';
    }
    for (auto it = pcRAZ->requestParamStringsMap()->cbegin(); it != pcRAZ->requestParamStringsMap()->cend(); ++it)
    {
        head("S", it.key(), it.value());
        // A texts value is recorded by its number of strings, not by their content.
        ba += QByteArray::number(it.value()->getStringNum()) + ';';
    }
    return ba;
}

// Number of values of every kind in the store.
inline int storeCount(StepDataHub* pcRAZ)
{
    // Sums the sizes of all eleven maps. A test uses it to see that no value was added, whatever
    // its kind.
    return pcRAZ->requestParamDIBMap()->size() + pcRAZ->requestParamGray8Map()->size() +
           pcRAZ->requestParamGray16Map()->size() + pcRAZ->requestParamPointsMap()->size() +
           pcRAZ->requestParamLinesMap()->size() + pcRAZ->requestParamPolysMap()->size() +
           pcRAZ->requestParamAreasMap()->size() + pcRAZ->requestParamStringsMap()->size() +
           pcRAZ->requestParamLongsMap()->size() + pcRAZ->requestParamDoublesMap()->size() +
           pcRAZ->requestParamBoolsMap()->size();
}

inline QStringList filesIn(const QString& strFolder)
{
    // Lists files, folders and hidden entries, without "." and "..", sorted by name. Tests can
    // therefore compare the result with a fixed list in a fixed order.
    return QDir(strFolder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

inline QVector<QRgb> grayColourTable()
{
    // Entry i is the gray colour (i, i, i), the table an 8-bit indexed image needs to show gray
    // levels as they are.
    QVector<QRgb> vec(256);
    for (int i = 0; i < 256; ++i)
        vec[i] = qRgb(i, i, i);
    return vec;
}

#endif
