// The template file cache on real files in a temporary folder.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <atomic>
#include <thread>
#include <vector>

#include "TemplateCache.h"

using namespace Nivo;
using namespace Nivo::Templates;

namespace
{

// An 8-bit indexed picture whose index bytes are f(x, y); the palette maps
// index i to a colour unlike i, so reading the palette would show.
template <typename F>
QImage indexedImage(int w, int h, F f)
{
    QImage img(w, h, QImage::Format_Indexed8);
    QVector<QRgb> vTable;
    for (int i = 0; i < 256; ++i)
        vTable.append(qRgb(255 - i, (i * 7) & 255, 13));
    img.setColorTable(vTable);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.scanLine(y)[x] = static_cast<uchar>(f(x, y));
    return img;
}

QImage colourImage(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            uchar* p = img.scanLine(y) + 3 * x;
            p[0] = static_cast<uchar>(10 + x); // red
            p[1] = static_cast<uchar>(100 + y);
            p[2] = static_cast<uchar>(200 + x + y); // blue
        }
    return img;
}

void setTime(const QString& strPath, const QDateTime& t)
{
    QFile f(strPath);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(t, QFileDevice::FileModificationTime));
}

class TemplateCacheTest : public ::testing::Test
{
protected:
    QString path(const char* pszName) const { return m_cDir.filePath(pszName); }
    QString saveIndexed(const char* pszName, const QImage& img, const QDateTime& t = QDateTime())
    {
        const QString strPath = path(pszName);
        EXPECT_TRUE(img.save(strPath, "BMP"));
        setTime(strPath, t.isValid() ? t : QDateTime(QDate(2026, 1, 1), QTime(8, 0, 0)));
        return strPath;
    }

    QTemporaryDir m_cDir;
};

// A decoder that counts its calls.
struct Counting
{
    std::atomic<int>* pnCalls;
    PicInfoPtr operator()(const QString& strPath) const
    {
        ++*pnCalls;
        return Templates::decodeIndexed8(strPath);
    }
};

} // namespace

TEST_F(TemplateCacheTest, DecodesOnceUntilTheModificationTimeChanges)
{
    const QString strPath = saveIndexed("a.bmp", indexedImage(6, 4, [](int x, int y) { return x + 10 * y; }));
    TemplateFileCache cCache;
    std::atomic<int> nCalls(0);
    auto request = [&] {
        cCache.ensureLatest(strPath);
        return cCache.request(strPath, Counting{&nCalls});
    };
    const PicInfoPtr p1 = request();
    const PicInfoPtr p2 = request();
    ASSERT_TRUE(p1);
    EXPECT_EQ(p1, p2);
    EXPECT_EQ(nCalls.load(), 1);

    // New content under a new time: decoded again; the old record stays readable.
    ASSERT_TRUE(indexedImage(6, 4, [](int, int) { return 77; }).save(strPath, "BMP"));
    setTime(strPath, QDateTime(QDate(2026, 1, 1), QTime(9, 0, 0)));
    const PicInfoPtr p3 = request();
    EXPECT_EQ(nCalls.load(), 2);
    ASSERT_TRUE(p3);
    EXPECT_NE(p3, p1);
    EXPECT_EQ(p3->m_puchData[0], 77);
    EXPECT_EQ(p1->m_puchData[5 + 6 * 3], 5 + 30);
}

TEST_F(TemplateCacheTest, IndexBytesNotPaletteAndRowsPacked)
{
    const QString strPath = saveIndexed("w5.bmp", indexedImage(5, 3, [](int x, int y) { return 1 + x + 5 * y; }));
    const PicInfoPtr p = Templates::requestPicInfo(strPath);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->m_bValid, 1);
    EXPECT_EQ(p->m_nWidth, 5);
    EXPECT_EQ(p->m_nHeight, 3);
    ASSERT_EQ(p->m_vData.size(), 15u);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(p->m_puchData[i], i + 1) << i;
}

TEST_F(TemplateCacheTest, ColourFileByForm)
{
    const QString strPath = path("colour.bmp");
    const QImage img = colourImage(5, 2);
    ASSERT_TRUE(img.save(strPath, "BMP"));
    EXPECT_FALSE(Templates::requestPicInfo(strPath));
    EXPECT_FALSE(Templates::requestTemplateInfo(strPath).m_bValid);

    const TemplateInfo st = Templates::requestTemplateInfo(strPath, 24);
    ASSERT_TRUE(st.m_bValid);
    EXPECT_EQ(st.m_nBits, 24);
    EXPECT_EQ(st.m_nWidth, 5);
    EXPECT_EQ(st.m_nHeight, 2);
    EXPECT_EQ(st.m_pRecord->m_vData.size(), 16u * 2); // rows of 15 bytes padded to 16
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x)
        {
            const unsigned char* p = st.m_puchData + 16 * y + 3 * x; // blue, green, red
            EXPECT_EQ(p[0], 200 + x + y);
            EXPECT_EQ(p[1], 100 + y);
            EXPECT_EQ(p[2], 10 + x);
        }
}

TEST_F(TemplateCacheTest, GrayPngRefusedByThePointerForms)
{
    const QString strPath = path("gray.png");
    QImage img(4, 4, QImage::Format_Grayscale8);
    img.fill(90);
    ASSERT_TRUE(img.save(strPath, "PNG"));
    ASSERT_NE(QImage(strPath).format(), QImage::Format_Indexed8);
    EXPECT_FALSE(Templates::requestPicInfo(strPath));
    EXPECT_FALSE(Templates::requestTemplateInfo(strPath).m_bValid);
}

TEST_F(TemplateCacheTest, MissingPathGetsNoTimeEntry)
{
    const QString strPath = path("none.bmp");
    EXPECT_FALSE(Templates::requestPicInfo(strPath));
    EXPECT_FALSE(Templates::requestTemplateInfo(strPath, 8).m_bValid);
    EXPECT_FALSE(Templates::pluginCache().hasTime(strPath));

    // A file that is no picture still has its time noted.
    const QString strJunk = path("junk.bmp");
    QFile f(strJunk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();
    EXPECT_FALSE(Templates::requestPicInfo(strJunk));
    EXPECT_TRUE(Templates::pluginCache().hasTime(strJunk));
}

TEST_F(TemplateCacheTest, DepthRoundTripsGiveTheDecodedBytesBack)
{
    // Gray levels that the colour-to-gray weights would lower by one.
    const QString strPath = saveIndexed("round.bmp", indexedImage(7, 3, [](int x, int y) { return 120 + x + 7 * y; }));
    const TemplateInfo s8 = Templates::requestTemplateInfo(strPath, 8);
    ASSERT_TRUE(s8.m_bValid);
    const std::vector<unsigned char> vDecoded(s8.m_puchData, s8.m_puchData + 21);
    for (int nRound = 0; nRound < 3; ++nRound)
    {
        const TemplateInfo s24 = Templates::requestTemplateInfo(strPath, 24);
        ASSERT_TRUE(s24.m_bValid);
        EXPECT_EQ(s24.m_nBits, 24);
        EXPECT_EQ(s24.m_puchData[0], vDecoded[0]);
        EXPECT_EQ(s24.m_puchData[2], vDecoded[0]);
        const TemplateInfo s8b = Templates::requestTemplateInfo(strPath, 8);
        ASSERT_TRUE(s8b.m_bValid);
        EXPECT_EQ(s8b.m_nBits, 8);
        EXPECT_EQ(std::vector<unsigned char>(s8b.m_puchData, s8b.m_puchData + 21), vDecoded);
        // The 8-bit copy handed out before is untouched.
        EXPECT_EQ(std::vector<unsigned char>(s8.m_puchData, s8.m_puchData + 21), vDecoded);
    }
    // The conversion is kept beside the decoded record and reused.
    EXPECT_EQ(Templates::requestTemplateInfo(strPath, 24).m_pRecord,
              Templates::requestTemplateInfo(strPath, 24).m_pRecord);
}

TEST_F(TemplateCacheTest, ValueCopiesShareThePixels)
{
    const QString strPath = saveIndexed("v.bmp", indexedImage(3, 3, [](int x, int) { return x; }));
    const TemplateInfo a = Templates::requestTemplateInfo(strPath);
    const TemplateInfo b = Templates::requestTemplateInfo(strPath);
    ASSERT_TRUE(a.m_bValid);
    EXPECT_EQ(a.m_puchData, b.m_puchData);
}

TEST_F(TemplateCacheTest, ConcurrentDecodesKeepOneRecord)
{
    const QString strPath = saveIndexed("c.bmp", indexedImage(64, 64, [](int x, int y) { return x ^ y; }));
    TemplateFileCache cCache;
    std::atomic<int> nCalls(0);
    std::atomic<bool> bGo(false);
    std::vector<PicInfoPtr> vGot(8);
    std::vector<std::thread> vThreads;
    for (int i = 0; i < 8; ++i)
        vThreads.emplace_back([&, i] {
            while (!bGo.load())
                std::this_thread::yield();
            cCache.ensureLatest(strPath);
            vGot[i] = cCache.request(strPath, Counting{&nCalls});
        });
    bGo = true;
    for (std::thread& t : vThreads)
        t.join();
    ASSERT_TRUE(vGot[0]);
    for (const PicInfoPtr& p : vGot)
        EXPECT_EQ(p, vGot[0]);
    EXPECT_EQ(cCache.recordCount(), 1);
    EXPECT_GE(nCalls.load(), 1);
}

TEST_F(TemplateCacheTest, ReadersKeepReadingWhileTheFileIsReplaced)
{
    const int W = 32, H = 32;
    const QString strPath = saveIndexed("r.bmp", indexedImage(W, H, [](int, int) { return 0; }));
    std::atomic<bool> bStop(false);
    std::atomic<int> nBad(0);
    std::vector<std::thread> vReaders;
    for (int i = 0; i < 4; ++i)
        vReaders.emplace_back([&] {
            while (!bStop.load())
            {
                const PicInfoPtr p = Templates::requestPicInfo(strPath);
                if (!p)
                    continue; // caught between a write and its time
                // Every file written is uniform: a record never mixes two.
                const unsigned char v = p->m_puchData[0];
                for (int k = 0; k < W * H; ++k)
                    if (p->m_puchData[k] != v)
                        ++nBad;
            }
        });
    for (int n = 1; n <= 40; ++n)
    {
        const QString strTmp = path("r.tmp");
        ASSERT_TRUE(indexedImage(W, H, [n](int, int) { return n; }).save(strTmp, "BMP"));
        setTime(strTmp, QDateTime(QDate(2026, 1, 1), QTime(8, 0, 0)).addSecs(n));
        QFile::remove(strPath);
        ASSERT_TRUE(QFile::rename(strTmp, strPath));
    }
    bStop = true;
    for (std::thread& t : vReaders)
        t.join();
    EXPECT_EQ(nBad.load(), 0);
    const PicInfoPtr p = Templates::requestPicInfo(strPath);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->m_puchData[0], 40);
}

// The interleaving behind a stale template, replayed on one thread: a
// reader's first time check falls between a writer's unlink and rename (no
// time noted), its decode stores the file it read, the file is replaced once
// more, and only then is a first time noted. That time belongs to the newest
// file; the record decoded before it must not be served for it.
TEST_F(TemplateCacheTest, RecordDecodedBeforeTheFirstTimeIsNotServedAfterIt)
{
    const int W = 8, H = 4;
    const QString strPath = path("s.bmp");
    TemplateFileCache cCache;

    // Version 1 is unlinked: the first check finds no file and notes nothing.
    saveIndexed("s.bmp", indexedImage(W, H, [](int, int) { return 1; }),
                QDateTime(QDate(2026, 1, 1), QTime(8, 0, 1)));
    saveIndexed("s2.tmp", indexedImage(W, H, [](int, int) { return 2; }), QDateTime(QDate(2026, 1, 1), QTime(8, 0, 2)));
    ASSERT_TRUE(QFile::remove(strPath));
    cCache.ensureLatest(strPath);
    EXPECT_FALSE(cCache.hasTime(strPath));

    // Version 2 is renamed in and decoded while no time is known.
    ASSERT_TRUE(QFile::rename(path("s2.tmp"), strPath));
    PicInfoPtr p = cCache.request(strPath, decodeIndexed8);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->m_puchData[0], 2);

    // Version 3 replaces it before any time is noted.
    saveIndexed("s3.tmp", indexedImage(W, H, [](int, int) { return 3; }),
                QDateTime(QDate(2026, 1, 1), QTime(8, 0, 3)));
    ASSERT_TRUE(QFile::remove(strPath));
    ASSERT_TRUE(QFile::rename(path("s3.tmp"), strPath));

    // The first noting is version 3's time: version 3 is served.
    cCache.ensureLatest(strPath);
    EXPECT_TRUE(cCache.hasTime(strPath));
    p = cCache.request(strPath, decodeIndexed8);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->m_puchData[0], 3);
}

// A decode that started before the first noting and ends after it is handed
// to its caller but not stored.
TEST_F(TemplateCacheTest, DecodeInFlightAtTheFirstNotingIsNotStored)
{
    const QString strPath = saveIndexed("f.bmp", indexedImage(4, 2, [](int, int) { return 5; }));
    TemplateFileCache cCache;
    std::atomic<int> nCalls(0);
    const PicInfoPtr p = cCache.request(strPath, [&](const QString& strFile) {
        ++nCalls;
        cCache.ensureLatest(strFile); // another reader notes the first time meanwhile
        return decodeIndexed8(strFile);
    });
    ASSERT_TRUE(p);
    EXPECT_EQ(cCache.recordCount(), 0);
    ASSERT_TRUE(cCache.request(strPath, decodeIndexed8));
    EXPECT_EQ(cCache.recordCount(), 1);
}

// A loader of its own (a picture and its mask, no time test) on the core, as
// the contour and precise locating steps load theirs; clear() empties the
// cache while records handed out stay readable.
TEST_F(TemplateCacheTest, CoreServesOtherLoaders)
{
    const QString strPath = saveIndexed("m.bmp", indexedImage(4, 2, [](int x, int) { return x; }));
    TemplateFileCache cCache;
    std::atomic<int> nCalls(0);
    auto fnLoad = [&](const QString& strFile) -> PicInfoPtr {
        ++nCalls;
        const PicInfoPtr pPicture = Templates::decodeIndexed8(strFile);
        if (!pPicture)
            return pPicture;
        auto pRecord = std::make_shared<PicInfo>(pPicture->m_nWidth, pPicture->m_nHeight, 8);
        std::copy(pPicture->m_vData.begin(), pPicture->m_vData.end(), pRecord->m_vData.begin());
        unsigned char* pMask = pRecord->addMask();
        for (size_t i = 0; i < pRecord->m_vMask.size(); ++i)
            pMask[i] = pRecord->m_puchData[i] != 0 ? 1 : 0;
        return pRecord;
    };
    const PicInfoPtr p = cCache.request(strPath, fnLoad);
    ASSERT_TRUE(p);
    ASSERT_NE(p->m_puchMask, nullptr);
    EXPECT_EQ(p->m_puchMask[0], 0);
    EXPECT_EQ(p->m_puchMask[3], 1);
    EXPECT_EQ(cCache.request(strPath, fnLoad), p);
    EXPECT_FALSE(cCache.hasTime(strPath));

    cCache.clear();
    EXPECT_EQ(cCache.recordCount(), 0);
    EXPECT_EQ(p->m_puchData[3], 3);
    EXPECT_NE(cCache.request(strPath, fnLoad), p);
    EXPECT_EQ(nCalls.load(), 2);

    // A conversion made from a record that was dropped meanwhile is not stored.
    const PicInfoPtr pBase = cCache.find(strPath);
    const PicInfoPtr pDerived = Templates::convertDepth(pBase, 24);
    cCache.clear();
    EXPECT_EQ(cCache.storeDerived(strPath, TemplateFileCache::DECODED, pBase, 24, pDerived), pDerived);
    EXPECT_FALSE(cCache.find(strPath, 24));
}
