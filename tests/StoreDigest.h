/*
 * Hashes the store with SHA-256, map by map in a fixed order. Pictures contribute their names,
 * sizes and pixels, and strings values their names and texts. The other kinds contribute only
 * their ids, so changing one of their values leaves the digest as it was.
 */
#ifndef STOREDIGEST_H
#define STOREDIGEST_H

// A digest of a step data store, to show that a dialog or a preview left it
// as it was.

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>

#include <vector>

#include "StepDataHub.h"

// Everything the store holds: ids, names and pixels of the pictures, ids,
// names and elements of the strings values, the ids of every other kind.
inline QByteArray storeDigest(StepDataHub* pcRAZ)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (auto it = pcRAZ->requestParamGray8Map()->constBegin(); it != pcRAZ->requestParamGray8Map()->constEnd(); ++it)
    {
        ParamGray8* p = it.value();
        // The id, kind letter, name and size go in before the pixels, so the same pixels under
        // another id or name give another digest.
        h.addData(QByteArray::number(it.key()) + "g" + p->getName().toUtf8() + QByteArray::number(p->getWidth()) +
                  "x" + QByteArray::number(p->getHeight()));
        if (p->getGray8() != nullptr)
            h.addData(reinterpret_cast<const char*>(p->getGray8()), p->getWidth() * p->getHeight());
    }
    for (auto it = pcRAZ->requestParamDIBMap()->constBegin(); it != pcRAZ->requestParamDIBMap()->constEnd(); ++it)
    {
        ParamDIB* p = it.value();
        h.addData(QByteArray::number(it.key()) + "c" + p->getName().toUtf8() + QByteArray::number(p->getWidth()) +
                  "x" + QByteArray::number(p->getHeight()));
        if (p->getDIB() != nullptr)
            h.addData(reinterpret_cast<const char*>(p->getDIB()), ((p->getWidth() * 3 + 3) & ~3) * p->getHeight());
    }
    // A kind tag, then each key followed by a comma, so ids 1,23 hash differently from 12,3.
    auto ids = [&h](const char* pchKind, QList<int> lst) {
        h.addData(pchKind);
        for (int n : lst)
            h.addData(QByteArray::number(n) + ",");
    };
    ids("g16", pcRAZ->requestParamGray16Map()->keys());
    ids("pt", pcRAZ->requestParamPointsMap()->keys());
    ids("ln", pcRAZ->requestParamLinesMap()->keys());
    ids("py", pcRAZ->requestParamPolysMap()->keys());
    ids("ar", pcRAZ->requestParamAreasMap()->keys());
    for (auto it = pcRAZ->requestParamStringsMap()->constBegin(); it != pcRAZ->requestParamStringsMap()->constEnd();
         ++it)
    {
        ParamStrings* p = it.value();
        h.addData(QByteArray::number(it.key()) + "s" + p->getName().toUtf8() + "#" +
                  QByteArray::number(p->getStringNum()));
        for (int i = 0; i < p->getStringNum(); ++i)
        {
            // Four bytes per character plus 16, zero-filled, so the UTF-8 text ends in a zero that
            // addData stops at; "|" keeps ["ab"] apart from ["a","b"].
            std::vector<char> v(static_cast<size_t>(p->getStringLen(i)) * 4 + 16, 0);
            p->getString(v.data(), static_cast<int>(v.size()), i);
            h.addData(v.data());
            h.addData("|");
        }
    }
    ids("lo", pcRAZ->requestParamLongsMap()->keys());
    ids("do", pcRAZ->requestParamDoublesMap()->keys());
    ids("bo", pcRAZ->requestParamBoolsMap()->keys());
    return h.result();
}

#endif
