// The text engine, its holder and the engine cache, compiled in: data path
// and language, the region cut, the cache's keys, eviction and replacement,
// and holders that outlive their eviction.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include "ReadersTestUtil.h"
#include "arithm.h"
#include "enginecache.h"
#include "textread.h"

using namespace readerstest;

namespace {

StepDataHub* fakeStore(quintptr n)
{
    return reinterpret_cast<StepDataHub*>(n * 64);
}

} // namespace

TEST(TextRead, DataPathAndLanguage)
{
    EXPECT_EQ(QStringLiteral("/data/tessdata/"), TextRead::dataPathOf(QStringLiteral("/data/tessdata/eng.traineddata")));
    EXPECT_EQ(QStringLiteral("eng"), TextRead::languageOf(QStringLiteral("/data/tessdata/eng.traineddata")));
    EXPECT_EQ(QStringLiteral("chi_sim"), TextRead::languageOf(QStringLiteral("x/tessdata/chi_sim.traineddata")));
    EXPECT_EQ(QStringLiteral("./"), TextRead::dataPathOf(QStringLiteral("eng.traineddata")));
}

TEST(TextRead, MissingFontLeavesTheEngineUnusableAndRecordsThePath)
{
    TextRead cRead(QStringLiteral("/nowhere/tessdata/eng.traineddata"));
    EXPECT_FALSE(cRead.isReady());
    EXPECT_EQ(QStringLiteral("/nowhere/tessdata/eng.traineddata"), TextRead::lastFontLibFilePath());
    const Bytes v(100, 255);
    EXPECT_EQ(QString(), cRead.recognize(v.data(), 10, 10, 10));
}

TEST(TextRead, ReadsWithTheLinkedFont)
{
    QTemporaryDir cTemp;
    const QString strFont = linkEng(cTemp.path() + QStringLiteral("/tessdata"));
    Arithm cHolder(strFont);
    ASSERT_TRUE(cHolder.isReady());
    EXPECT_TRUE(cHolder.IsFontLibMatch(strFont));
    EXPECT_FALSE(cHolder.IsFontLibMatch(strFont.toUpper()));
    Picture stPic = loadPicture("text_lines");
    Arithm::DataInfo cDI;
    cDI.m_puchData = stPic.gray.data();
    cDI.m_nWidth = stPic.nWidth;
    cDI.m_nHeight = stPic.nHeight;
    const QList<QString> lst = cHolder.doTextRead(cDI);
    ASSERT_EQ(1, lst.size());
    EXPECT_EQ("LUMORA READS TEXT\nLine two 2026", chopBreaks(lst[0].toStdString()));
    // Regions of zero area: the whole picture.
    cDI.m_lstROIs = {QRect(3, 3, 0, 5), QRect(1, 1, 4, 0)};
    EXPECT_EQ(lst, cHolder.doTextRead(cDI));
}

namespace {

int threadCount()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

} // namespace

// Tasks recognise in threads of their own: a recognition starts no threads
// (OpenMP teams of the library) and prints nothing on the error output (the
// library's resolution estimate at every picture).
TEST(TextRead, RecognisesOnTheCallingThreadAndSilently)
{
    if (qEnvironmentVariableIsSet("OMP_THREAD_LIMIT"))
        GTEST_SKIP() << "the user limits OpenMP's threads himself";
    QTemporaryDir cTemp;
    const QString strFont = linkEng(cTemp.path() + QStringLiteral("/tessdata"));
    Arithm cHolder(strFont);
    ASSERT_TRUE(cHolder.isReady());
    Picture stPic = loadPicture("text_lines");
    Arithm::DataInfo cDI;
    cDI.m_puchData = stPic.gray.data();
    cDI.m_nWidth = stPic.nWidth;
    cDI.m_nHeight = stPic.nHeight;

    const QString strErr = cTemp.path() + QStringLiteral("/stderr.txt");
    std::fflush(stderr);
    const int nSaved = ::dup(2);
    const int nFile = ::open(QFile::encodeName(strErr).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(nFile, 0);
    ::dup2(nFile, 2);
    const int nBefore = threadCount();
    QList<QString> lst;
    for (int i = 0; i < 3; ++i)
        lst = cHolder.doTextRead(cDI);
    const int nAfter = threadCount();
    std::fflush(stderr);
    ::dup2(nSaved, 2);
    ::close(nSaved);
    ::close(nFile);

    ASSERT_EQ(1, lst.size());
    EXPECT_EQ("LUMORA READS TEXT\nLine two 2026", chopBreaks(lst[0].toStdString()));
    EXPECT_EQ(nBefore, nAfter);
    QFile cErr(strErr);
    ASSERT_TRUE(cErr.open(QIODevice::ReadOnly));
    EXPECT_EQ(QByteArray(), cErr.readAll());
}

TEST(Arithm, RegionCutByTheCentreRule)
{
    Bytes vPic(100 * 100);
    for (int i = 0; i < 100 * 100; ++i)
        vPic[i] = static_cast<unsigned char>(i % 100 + 1);
    Bytes vSub(100, 0xee);
    Arithm::getSubPic(vPic.data(), 100, 100, QRect(5, 5, 10, 10), vSub.data());
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(6 + x, vSub[x]);
    // 10 wide at left -3 starts at column -2; 9 wide at -3 starts at -3.
    Arithm::getSubPic(vPic.data(), 100, 100, QRect(-3, 0, 10, 10), vSub.data());
    EXPECT_EQ((Bytes{0, 0, 1, 2, 3, 4, 5, 6, 7, 8}), Bytes(vSub.begin(), vSub.begin() + 10));
    Arithm::getSubPic(vPic.data(), 100, 100, QRect(-3, 0, 9, 10), vSub.data());
    EXPECT_EQ((Bytes{0, 0, 0, 1, 2, 3, 4, 5, 6}), Bytes(vSub.begin(), vSub.begin() + 9));
    Arithm::DataInfo cDI;
    cDI.m_lstROIs = {QRect(0, 0, 10, 10), QRect(0, 0, 20, 20), QRect(0, 0, 5, 10)};
    EXPECT_EQ(400, Arithm::getMaxPixNum(cDI));
}

TEST(EngineCache, KeysEvictionReplacementAndSharedHolders)
{
    QTemporaryDir cTemp;
    const QString strFont = linkEng(cTemp.path() + QStringLiteral("/a/tessdata"));
    const QString strOther = linkEng(cTemp.path() + QStringLiteral("/b/tessdata"));

    // The key holds the store's full address.
    const StepDataHub* pcHigh = reinterpret_cast<const StepDataHub*>(quintptr(0x7f12345678ab) & ~quintptr(0));
    EXPECT_EQ(QString::number(static_cast<qulonglong>(reinterpret_cast<quintptr>(pcHigh)), 16) + QStringLiteral(":f"),
              engineKey(QStringLiteral("f"), pcHigh));

    // Missing or empty font: nothing cached.
    EXPECT_EQ(nullptr, requestArithm(QString(), fakeStore(1)));
    EXPECT_EQ(nullptr, requestArithm(cTemp.path() + QStringLiteral("/none/tessdata/eng.traineddata"), fakeStore(1)));
    EXPECT_TRUE(cachedEngineKeys().isEmpty());

    // One store, the font linked into two folders: two engines.
    const std::shared_ptr<Arithm> pcA = requestArithm(strFont, fakeStore(1));
    const std::shared_ptr<Arithm> pcB = requestArithm(strOther, fakeStore(1));
    ASSERT_NE(nullptr, pcA);
    ASSERT_NE(nullptr, pcB);
    EXPECT_NE(pcA, pcB);
    EXPECT_EQ(pcA, requestArithm(strFont, fakeStore(1)));
    EXPECT_EQ((QStringList{engineKey(strFont, fakeStore(1)), engineKey(strOther, fakeStore(1))}), cachedEngineKeys());

    // Stores 2..19 fill the cache to 20; store 1 with the first font used again;
    // the 21st pair evicts the least used (store 1 with the other font).
    for (quintptr n = 2; n <= 19; ++n)
        ASSERT_NE(nullptr, requestArithm(strFont, fakeStore(n)));
    EXPECT_EQ(20, cachedEngineKeys().size());
    requestArithm(strFont, fakeStore(1));
    EXPECT_EQ(engineKey(strFont, fakeStore(1)), cachedEngineKeys().first());
    ASSERT_NE(nullptr, requestArithm(strFont, fakeStore(20)));
    QStringList lstKeys = cachedEngineKeys();
    EXPECT_EQ(20, lstKeys.size());
    EXPECT_FALSE(lstKeys.contains(engineKey(strOther, fakeStore(1))));
    EXPECT_TRUE(lstKeys.contains(engineKey(strFont, fakeStore(1))));
    EXPECT_EQ(engineKey(strFont, fakeStore(20)), lstKeys.first());
    // The next eviction takes store 2, the least used now.
    ASSERT_NE(nullptr, requestArithm(strFont, fakeStore(21)));
    EXPECT_FALSE(cachedEngineKeys().contains(engineKey(strFont, fakeStore(2))));

    // The evicted holder is still the run's to use.
    Picture stPic = loadPicture("text_lines");
    Arithm::DataInfo cDI;
    cDI.m_puchData = stPic.gray.data();
    cDI.m_nWidth = stPic.nWidth;
    cDI.m_nHeight = stPic.nHeight;
    cDI.m_lstROIs = {QRect(0, 0, 520, 60)};
    const QList<QString> lst = pcB->doTextRead(cDI);
    ASSERT_EQ(1, lst.size());
    EXPECT_EQ("LUMORA READS TEXT", chopBreaks(lst[0].toStdString()));
}
