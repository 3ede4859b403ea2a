#include <cstring>

#include "StepDataHub.h"

// Reads the version through the store pointer as a step does, then writes a
// picture and a text into the caller's store.
extern "C" __attribute__((visibility("default"))) int probeStore(StepDataHub* pcRAZ, char* pchVersion,
                                                                  int nLen)
{
    const QByteArray version = pcRAZ->VERSION.toUtf8();
    if (version.size() >= nLen)
        return -1;
    memcpy(pchVersion, version.constData(), static_cast<size_t>(version.size()) + 1);

    ParamGray8* pGray = pcRAZ->getParamGray8(3);
    pGray->resize(4, 2);
    for (int i = 0; i < 8; ++i)
        pGray->getGray8()[i] = static_cast<unsigned char>(i * 10);
    pGray->setName(QString::fromUtf8("探针"));
    pcRAZ->getParamStrings(1)->addString(QString::fromUtf8("probe"));
    ParamAreas::Area a = {1, {2, 3, 4, 5}, 6, 7};
    pcRAZ->getParamAreas(9)->addArea(a);
    return pcRAZ->getParamGray8(-1)->getID();
}
