#ifndef STOREFINGERPRINT_H
#define STOREFINGERPRINT_H

// A fingerprint of everything a store holds, for tests that check a dialog
// or a trial left the store byte-identical.

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

#include "StepDataHub.h"

// Ids, names, descriptions, sizes and bytes of every picture, and the ids of
// every other kind of value.
inline QByteArray storeFingerprint(StepDataHub* pcRAZ)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    auto addText = [&](const QString& s) { h.addData(s.toUtf8() + '\0'); };
    // pfnPixels gives a picture's pixels and their byte count.
    auto addPictures = [&](const char* pchKind, const auto* pMap, auto pfnPixels) {
        for (auto it = pMap->begin(); it != pMap->end(); ++it)
        {
            addText(QString("%1 %2 %3x%4").arg(pchKind).arg(it.key()).arg(it.value()->getWidth()).arg(
                it.value()->getHeight()));
            addText(it.value()->getName());
            addText(it.value()->getDescribe());
            int nBytes = 0;
            if (const unsigned char* puch = pfnPixels(it.value(), nBytes))
                h.addData(reinterpret_cast<const char*>(puch), nBytes);
        }
    };
    addPictures("dib", pcRAZ->requestParamDIBMap(), [](ParamDIB* pc, int& nBytes) {
        nBytes = ((3 * pc->getWidth() + 3) & ~3) * pc->getHeight();
        return pc->getDIB();
    });
    addPictures("gray", pcRAZ->requestParamGray8Map(), [](ParamGray8* pc, int& nBytes) {
        nBytes = pc->getWidth() * pc->getHeight();
        return pc->getGray8();
    });
    auto addIDs = [&](const char* pchKind, QList<int> lst) {
        addText(QLatin1String(pchKind));
        for (int n : lst)
            addText(QString::number(n));
    };
    addIDs("gray16", pcRAZ->requestParamGray16Map()->keys());
    addIDs("points", pcRAZ->requestParamPointsMap()->keys());
    addIDs("lines", pcRAZ->requestParamLinesMap()->keys());
    addIDs("polys", pcRAZ->requestParamPolysMap()->keys());
    addIDs("areas", pcRAZ->requestParamAreasMap()->keys());
    addIDs("strings", pcRAZ->requestParamStringsMap()->keys());
    addIDs("longs", pcRAZ->requestParamLongsMap()->keys());
    addIDs("doubles", pcRAZ->requestParamDoublesMap()->keys());
    addIDs("bools", pcRAZ->requestParamBoolsMap()->keys());
    return h.result();
}

#endif
