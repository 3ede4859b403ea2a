/*
 * Checks the tag helpers of GlobalFunction and ItemCursor. A parameter table checks that getBody
 * and getAndRemoveBody read the first head-tail pair without regard to letter case, and what each
 * leaves behind. Further tests cover taking items one by one and trimString. The last test
 * compares ItemCursor, take by take, against repeated getAndRemoveBody on fixed texts and on
 * thousands of random ones.
 */
#include <gtest/gtest.h>

#include <random>

#include "globalfunction.h"
#include "itemcursor.h"

namespace {

// An empty value with an unchanged remaining text means no item was taken.
struct BodyCase
{
    const char* text;
    const char* value;     // getBody and getAndRemoveBody
    const char* remaining; // text after getAndRemoveBody
};

class TagBody : public ::testing::TestWithParam<BodyCase>
{
};

} // namespace

TEST_P(TagBody, ReadsAndRemovesTheFirstItem)
{
    const BodyCase c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    EXPECT_EQ(GlobalFunction::getBody(text, "<View>", "</View>"), QString::fromUtf8(c.value));
    QString changed = text;
    EXPECT_EQ(GlobalFunction::getAndRemoveBody(changed, "<View>", "</View>"), QString::fromUtf8(c.value));
    EXPECT_EQ(changed, QString::fromUtf8(c.remaining));
}

// The rows cover mixed letter case and a second item left in place. They also cover a tail before
// the first head, where nothing is taken although a full item follows. Further rows cover an empty
// item, which is still removed with its tags, a head or a tail alone, empty text and non-ASCII
// content.
INSTANTIATE_TEST_SUITE_P(
    Items, TagBody,
    ::testing::Values(BodyCase{"<view>Ab</VIEW>", "Ab", ""},
                      BodyCase{"x<View>1</View>y<View>2</View>z", "1", "xy<View>2</View>z"},
                      BodyCase{"</View>a<View>1</View>", "", "</View>a<View>1</View>"},
                      BodyCase{"a<View></View>b", "", "ab"}, BodyCase{"a<View>1", "", "a<View>1"},
                      BodyCase{"a1</View>", "", "a1</View>"}, BodyCase{"", "", ""},
                      BodyCase{"<View>视图</View>", "视图", ""}));

// Taking items one by one yields them in order and joins the text between them. Once none is left,
// the call returns an empty string and leaves the text as it was.
TEST(TagHelpers, RepeatedRemovalYieldsItemsInOrder)
{
    QString text = "x<View>1</View>y<View>2</View>z";
    EXPECT_EQ(GlobalFunction::getBody(text, "<View>", "</View>"), "1");
    EXPECT_EQ(GlobalFunction::getAndRemoveBody(text, "<View>", "</View>"), "1");
    EXPECT_EQ(GlobalFunction::getAndRemoveBody(text, "<View>", "</View>"), "2");
    EXPECT_EQ(text, "xyz");
    EXPECT_EQ(GlobalFunction::getAndRemoveBody(text, "<View>", "</View>"), "");
    EXPECT_EQ(text, "xyz");
}

// Only spaces, carriage returns and line feeds are stripped. A tab at either end stops the
// trimming: "\n\tx \n" becomes "\tx".
TEST(TagHelpers, TrimStripsBlanksAndLineBreaksOnly)
{
    struct
    {
        QString in;
        QString out;
    } cases[] = {
        {"\r\n  x y \n", "x y"},
        {"\tx\t", "\tx\t"},
        {"", ""},
        {" \r\n \n", ""},
        {"\n\tx \n", "\tx"},
    };
    for (auto& c : cases) {
        QString s = c.in;
        GlobalFunction::trimString(s);
        EXPECT_EQ(s, c.out);
    }
}

namespace {

// Takes every item with the cursor and with repeated getAndRemoveBody; both
// must give the same values, tag positions and rest.
void expectCursorAsRepeatedRemoval(const QString& strText, const QString& strHead, const QString& strTail)
{
    SCOPED_TRACE(strText.toStdString());
    ItemCursor cCursor(strText, strHead, strTail);
    QString strLeft = strText;
    // A limit of length + 2 takes keeps a cursor that never reports the end from looping forever.
    for (int nTake = 0; nTake <= strText.length() + 1; ++nTake)
    {
        // Both positions are read before the removal and without regard to case. They are what the
        // cursor must report for this take, and -1 means that tag is missing.
        const int nHead = strLeft.indexOf(strHead, 0, Qt::CaseInsensitive);
        const int nTail = strLeft.indexOf(strTail, 0, Qt::CaseInsensitive);
        const QString strExpected = GlobalFunction::getAndRemoveBody(strLeft, strHead, strTail);
        // -2 is neither a position nor -1, so an output the cursor never writes fails the
        // comparison.
        int nCursorHead = -2;
        int nCursorTail = -2;
        ASSERT_EQ(cCursor.take(&nCursorHead, &nCursorTail), strExpected) << "take " << nTake;
        ASSERT_EQ(nCursorHead, nHead) << "take " << nTake;
        ASSERT_EQ(nCursorTail, nTail) << "take " << nTake;
        ASSERT_EQ(cCursor.remaining(), strLeft) << "take " << nTake;
        // The loop stops only when a tag is missing. An empty item between both tags was still
        // removed, so taking goes on.
        if (strExpected.isEmpty() && (nHead < 0 || nTail < 0))
            break;
    }
}

} // namespace

TEST(ItemCursor, TakesItemsAsRepeatedRemovalDoes)
{
    const char* const apchTexts[] = {
        "",
        "<=TaskInfo=>a</=TaskInfo=>\n<=TaskInfo=>b</=TaskInfo=>\n",
        "x<=taskinfo=>a</=TASKINFO=>y<=TaskInfo=>b</=TaskInfo=>z",
        // Texts around a taken item join into a new tag.
        "<=Task<=TaskInfo=>a</=TaskInfo=>Info=>b</=TaskInfo=>",
        "<=TaskInfo=>a</=Task<=TaskInfo=>b</=TaskInfo=>Info=>",
        "<=Ta<=Task<=TaskInfo=>a</=TaskInfo=>Info=>b</=TaskInfo=>skInfo=>c</=TaskInfo=>",
        "</=TaskInfo=>a<=TaskInfo=>b</=TaskInfo=>",
        "<=TaskInfo=></=TaskInfo=><=TaskInfo=>b</=TaskInfo=>",
        "<=TaskInfo=>a",
        "a</=TaskInfo=>",
        "<=TaskInfo=>\u4efb\u52a1</=TaskInfo=>",
    };
    for (const char* pchText : apchTexts)
        expectCursorAsRepeatedRemoval(QString::fromUtf8(pchText), "<=TaskInfo=>", "</=TaskInfo=>");

    // Overlapping and empty tags, and random texts of tag pieces.
    expectCursorAsRepeatedRemoval("abab", "ab", "ba");
    expectCursorAsRepeatedRemoval("xaxbx", "", "b");
    expectCursorAsRepeatedRemoval("xaxbx", "a", "");
    // The fixed seed 7 gives the same 3000 texts on every run. Each text has 0 to 39 pieces drawn
    // from tag fragments and whole tags, so broken and nested tags are common.
    std::mt19937 cRandom(7);
    const char* const apchPieces[] = {"<", "=", "Task", "TASK", "Info", "=>", "/", "a", "\n", "<=TaskInfo=>",
                                      "</=TaskInfo=>"};
    for (int i = 0; i < 3000; ++i)
    {
        QString strText;
        const int nPieces = static_cast<int>(cRandom() % 40);
        for (int j = 0; j < nPieces; ++j)
            strText += QString::fromUtf8(apchPieces[cRandom() % (sizeof(apchPieces) / sizeof(apchPieces[0]))]);
        expectCursorAsRepeatedRemoval(strText, "<=TaskInfo=>", "</=TaskInfo=>");
        // An ASSERT failure inside the helper only leaves the helper. Checking HasFatalFailure
        // here stops the test at the first failing text rather than after all of them.
        if (HasFatalFailure())
            return;
    }
}
