#ifndef STOREFINGERPRINT_H
#define STOREFINGERPRINT_H

// The store digest under the name some dialog tests use.

#include "StoreDigest.h"

inline QByteArray storeFingerprint(StepDataHub* pcRAZ)
{
    return storeDigest(pcRAZ);
}

#endif
