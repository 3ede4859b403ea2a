#include <gtest/gtest.h>

#include "globalfunction.h"

namespace {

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

INSTANTIATE_TEST_SUITE_P(
    Items, TagBody,
    ::testing::Values(BodyCase{"<view>Ab</VIEW>", "Ab", ""},
                      BodyCase{"x<View>1</View>y<View>2</View>z", "1", "xy<View>2</View>z"},
                      BodyCase{"</View>a<View>1</View>", "", "</View>a<View>1</View>"},
                      BodyCase{"a<View></View>b", "", "ab"}, BodyCase{"a<View>1", "", "a<View>1"},
                      BodyCase{"a1</View>", "", "a1</View>"}, BodyCase{"", "", ""},
                      BodyCase{"<View>视图</View>", "视图", ""}));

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
