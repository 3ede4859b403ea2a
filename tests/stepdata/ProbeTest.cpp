/*
 * Loads the probe library built beside the test program and hands it a new store. It then checks
 * the version text the library copied out and the gray picture, text and area it wrote into that
 * store. The id the probe returns shows that the library and the test hand out automatic ids from
 * one counter.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QLibrary>

#include "StepDataHub.h"

using ProbeFn = int (*)(StepDataHub*, char*, int);

TEST(StoreAcrossLibraries, LoadedLibraryReadsVersionAndWritesValues)
{
    // The probe is built beside this test program.
    const QString dir = QFileInfo(QFile::symLinkTarget("/proc/self/exe")).absolutePath();
    QLibrary lib(dir + "/libStoreProbe.so");
    ASSERT_TRUE(lib.load()) << lib.errorString().toStdString();
    auto probe = reinterpret_cast<ProbeFn>(lib.resolve("probeStore"));
    ASSERT_NE(probe, nullptr);

    StepDataHub* pStore = StepDataHub::newInstance();
    char version[32];
    // The probe fetches a picture with id -1 and returns its id, so that id must be the last one
    // handed out anywhere in the process.
    const int nAutoID = probe(pStore, version, sizeof version);
    EXPECT_STREQ(version, "1.0.0.1");
    EXPECT_EQ(nAutoID, gLastID) << "the library and the test share one id allocator";

    ParamGray8* pGray = pStore->getParamGray8(3);
    ASSERT_EQ(pGray->getWidth(), 4);
    ASSERT_EQ(pGray->getHeight(), 2);
    EXPECT_EQ(pGray->getGray8()[7], 70);
    EXPECT_EQ(pGray->getName(), QString::fromUtf8("探针"));

    char text[16];
    EXPECT_EQ(pStore->getParamStrings(1)->getString(text, sizeof text, 0), 5);
    ParamAreas::Area a;
    ASSERT_TRUE(pStore->getParamAreas(9)->getArea(a, 0));
    EXPECT_EQ(a.size, 1);
    EXPECT_EQ(a.bounds[3], 5);
    EXPECT_EQ(a.seedy, 7);
    StepDataHub::deleteInstance(pStore);
}
