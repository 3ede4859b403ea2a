// The frame's return buffers, used directly from the library.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include <QString>

#include "stepframe.h"

namespace {

// One step of the growth table: a text length and the buffer size expected right after that text
// is handed out.
struct GrowthCase
{
    int nBytes;     // UTF-8 length of the text handed out
    int nBuffSize;  // buffer size afterwards
};

// Each character is Latin-1, and for the ASCII letters used here it is one UTF-8 byte, so nBytes
// is also the UTF-8 length.
QString textOf(int nBytes, char ch)
{
    return QString(nBytes, QLatin1Char(ch));
}

} // namespace

// A text of n bytes needs n + 1 with its terminator. From 1024, a 1024-byte text no longer fits,
// so the size grows by half to 1536, and 2000 bytes take it to 2304. 5184 bytes take two steps,
// 3456 to 5184 and then, as 5185 still do not fit, on to 7776. Shorter texts afterwards leave the
// size as it is.
TEST(ReturnBuffer, GrowsByHalfWhileTheTextDoesNotFitAndNeverShrinks)
{
    const GrowthCase cases[] = {
        {0, 1024},    {1023, 1024}, {1024, 1536}, {2000, 2304}, {10, 2304},
        {2303, 2304}, {2304, 3456}, {5184, 7776}, {100, 7776},
    };
    // Expects the starting size, so no earlier call in this process may have grown the buffer.
    ASSERT_EQ(StepFrame::returnBufferSize(), 1024);
    char ch = 'a';
    for (const GrowthCase& c : cases)
    {
        // Each case uses a new letter, so text left over from the previous case would fail the
        // content check.
        const QString strText = textOf(c.nBytes, ch++);
        const char* pch = transConfigStr(strText);
        EXPECT_EQ(StepFrame::returnBufferSize(), c.nBuffSize) << c.nBytes << " bytes";
        EXPECT_EQ(pch, gpchConfigStr);
        EXPECT_EQ(std::strlen(pch), static_cast<size_t>(c.nBytes));
        EXPECT_EQ(QString::fromUtf8(pch), strText);
    }
}

TEST(ReturnBuffer, MeasuresUtf8BytesNotCharacters)
{
    // 341 characters of 3 bytes: 1023 bytes still fit, 342 do not.
    const QString strFits(341, QChar(0x4E2D));
    EXPECT_EQ(QString::fromUtf8(transConfigStr(strFits)), strFits);
    EXPECT_EQ(StepFrame::returnBufferSize(), 1024);
    const QString strGrows(342, QChar(0x4E2D));
    EXPECT_EQ(QString::fromUtf8(transConfigStr(strGrows)), strGrows);
    EXPECT_EQ(StepFrame::returnBufferSize(), 1536);
}

TEST(ReturnBuffer, OneThreadOverwritesItsOwnTextInPlace)
{
    const char* pchFirst = transConfigStr("Nivo_First");
    const char* pchSecond = transConfigStr("模板查找");
    // Same thread, same buffer: the first pointer now reads the second text.
    EXPECT_EQ(pchFirst, pchSecond);
    EXPECT_STREQ(pchSecond, "模板查找");
}

TEST(ReturnBuffer, TextHandedToAnotherThreadStaysIntact)
{
    const char* pchOther = nullptr;
    std::thread cOther([&pchOther]() { pchOther = transConfigStr("Nivo_KitProbe"); });
    cOther.join();
    ASSERT_STREQ(pchOther, "Nivo_KitProbe");

    // A different text from this thread must not overwrite or free the other's.
    const QString strLong = textOf(3000, 'x');
    const char* pchMine = transConfigStr(strLong);
    EXPECT_NE(pchMine, pchOther);
    EXPECT_STREQ(pchOther, "Nivo_KitProbe");
    EXPECT_EQ(QString::fromUtf8(pchMine), strLong);
    // 3001 bytes take three steps from 1024: 1536, 2304, 3456.
    EXPECT_EQ(StepFrame::returnBufferSize(), 3456);

    // The same text again is handed out without rewriting.
    std::thread cAgain([&]() { EXPECT_EQ(transConfigStr(strLong), pchMine); });
    cAgain.join();
}

TEST(ResultBuffer, EmptyTextIsTheStaticBlank)
{
    EXPECT_EQ(transResultStr(QString()), gszBlank);
    EXPECT_STREQ(gszBlank, "");
}

TEST(ResultBuffer, EachThreadHasItsOwnBuffer)
{
    const QString strMine = textOf(4000, 'm');
    const char* pchMine = transResultStr(strMine);
    const char* pchOther = nullptr;
    std::thread cOther([&pchOther]() {
        pchOther = transResultStr(textOf(5000, 'o'));
        EXPECT_EQ(QString::fromUtf8(pchOther), textOf(5000, 'o'));
    });
    cOther.join();
    // Only the pointers are compared after the join; the other thread's text was checked inside
    // it.
    EXPECT_NE(pchMine, pchOther);
    EXPECT_EQ(QString::fromUtf8(pchMine), strMine);
}
