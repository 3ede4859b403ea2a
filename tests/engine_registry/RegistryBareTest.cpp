// Step registry of a program without any plug-in folder: only the built-in steps.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>

#include "arithmmgr.h"

namespace {

// Turns a UTF-8 literal into a QString, since the category and step names here are written outside
// ASCII.
QString u8(const char* pch)
{
    return QString::fromUtf8(pch);
}

} // namespace

// Without a plug-in folder the registry holds one category with the four built-in steps, in the
// order of its built-in table.
TEST(StepRegistryBare, OnlyBuiltInStepsInTableOrder)
{
    ArithmMgr* pcMgr = ArithmMgr::getInstance();
    // No application object exists, and getting the registry does not create one.
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
    EXPECT_EQ(QStringList(pcMgr->getArithmClassNames()), QStringList({u8("系统")}));
    EXPECT_EQ(QStringList(pcMgr->getArithmNames(u8("系统"))),
              QStringList({u8("写内存盘"), u8("绘制对象"), u8("保存图像"), u8("加载图像")}));

    const char* const apchIDs[] = {"Nivo_MemoryDisk", "Nivo_Drawing", "Nivo_Saving", "Nivo_Loading"};
    const char* const apchNames[] = {"写内存盘", "绘制对象", "保存图像", "加载图像"};
    for (int i = 0; i < 4; ++i)
    {
        Arithm* pcArithm = pcMgr->getArithm(QString::fromLatin1(apchIDs[i]));
        ASSERT_NE(pcArithm, nullptr) << apchIDs[i];
        EXPECT_EQ(pcArithm->getID(), QString::fromLatin1(apchIDs[i]));
        EXPECT_FALSE(pcArithm->IsExtLib());
        // Looking a step up by category and name gives back the id of the same built-in step.
        EXPECT_EQ(pcMgr->getArithm(u8("系统"), u8(apchNames[i])), QString::fromLatin1(apchIDs[i]));
    }
    // The test plug-in's id is unknown here, because no plug-in was loaded.
    EXPECT_EQ(pcMgr->getArithm(QStringLiteral("Nivo_TestStep")), nullptr);
    EXPECT_EQ(pcMgr->getArithm(QString()), nullptr);
    // An empty name gives an empty id rather than a match.
    EXPECT_EQ(pcMgr->getArithm(u8("系统"), QString()), QString());
    // A second getInstance call returns the same registry.
    EXPECT_EQ(ArithmMgr::getInstance(), pcMgr);
}
