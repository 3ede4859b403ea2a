/*
 * Reads and writes the step's level and minimum area, and marks smooth areas by handing the
 * library a coordinate stack sized for every pixel.
 */
#include "arithm.h"

#include <QStringList>

#include <memory>

#include "ToneTools.h"
#include "stepkit.h"

void Arithm::readParam(const QString& strConfig, int& nLevel, int& nMinArea)
{
    nLevel = 3;
    nMinArea = 100;
    const QStringList lstFields = StepKit::splitKeep(StepKit::item(strConfig, "ArithmParam"), QLatin1Char(','));
    if (lstFields.size() < 2)
        return;
    // A field that is not a number gives 0, not the default: "abc,50" reads as level 0, area 50.
    nLevel = StepKit::toIntOr(lstFields.at(0), 0);
    nMinArea = StepKit::toIntOr(lstFields.at(1), 0);
}

QString Arithm::paramText(int nLevel, int nMinArea)
{
    return QString::asprintf("%d,%d", nLevel, nMinArea);
}

bool Arithm::markFlatZones(const unsigned char* puchSrc, unsigned char* puchDst, int nWidth, int nHeight, int nLevel,
                           int nMinArea)
{
    // One x, y pair of 16-bit coordinates per pixel.
    std::unique_ptr<short[]> pStack =
        StepKit::newArray<short>(2 * static_cast<qint64>(nWidth) * static_cast<qint64>(nHeight));
    // The count is multiplied in 64 bits, so 2000 x 2000 asks for 8,000,000 shorts without int
    // overflow.
    if (!pStack)
        return false;
    // The library takes the stack, then the destination, then the source.
    Nivo::ToneTools::findFlatZone(pStack.get(), puchDst, puchSrc, nWidth, nHeight, nLevel, nMinArea);
    return true;
}
