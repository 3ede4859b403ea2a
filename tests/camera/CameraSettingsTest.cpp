// The camera settings text: writing, reading and round trips.

#include "CCDIF.h"

#include <gtest/gtest.h>

#include <QString>

namespace
{

using Settings = CCDIF::CCDSettings;

// Takes the record by value and returns its toString text as a std::string, so each check can
// compare or search plain bytes.
std::string text(Settings cSettings)
{
    return cSettings.toString().toStdString();
}

TEST(CameraSettingsText, DefaultRecordWritesElevenItemsInOrder)
{
    // Pins the exact default text: integers 0, Gamma and the three white balance gains 1.00,
    // AutoExposure false and the default trigger type 2 written as Video, in one fixed item order.
    EXPECT_EQ("<HardTriggerSource>0</HardTriggerSource><Brightness>0</Brightness><Sharpness>0</Sharpness>"
              "<Hue>0</Hue><Saturation>0</Saturation><Gamma>1.00</Gamma><Gain>0</Gain><Exposure>0</Exposure>"
              "<WhiteBalance>1.00,1.00,1.00</WhiteBalance><AutoExposure>false</AutoExposure>"
              "<TriggerType>Video</TriggerType>",
              text(Settings()));
}

TEST(CameraSettingsText, FloatsAreWrittenWithTwoDecimals)
{
    Settings cSettings;
    cSettings.Gamma = 1.006f;
    cSettings.WhiteBalanceR = 0.333f;
    cSettings.WhiteBalanceG = 1.999f;
    cSettings.WhiteBalanceB = 0.1f;
    // 1.006 becomes 1.01 and 1.999 becomes 2.00, so values are rounded, not cut, to two decimals.
    EXPECT_NE(std::string::npos, text(cSettings).find("<Gamma>1.01</Gamma>"));
    EXPECT_NE(std::string::npos, text(cSettings).find("<WhiteBalance>0.33,2.00,0.10</WhiteBalance>"));
    // The float nearest to 1.005 lies just below it.
    cSettings.Gamma = 1.005f;
    EXPECT_NE(std::string::npos, text(cSettings).find("<Gamma>1.00</Gamma>"));
}

TEST(CameraSettingsText, TriggerTypesAndAutoExposure)
{
    Settings cSettings;
    cSettings.AutoExposure = true;
    // Types 0, 1 and 2 are written as soft, Hard and Video. An unknown type such as 7 writes no
    // TriggerType item at all, and its empty expected string selects the absence check below.
    const struct
    {
        int nType;
        const char* pszItem;
    } astCases[] = {{0, "<TriggerType>soft</TriggerType>"}, {1, "<TriggerType>Hard</TriggerType>"},
                    {2, "<TriggerType>Video</TriggerType>"}, {7, ""}};
    for (const auto& stCase : astCases)
    {
        cSettings.TriggerType = stCase.nType;
        const std::string strText = text(cSettings);
        EXPECT_NE(std::string::npos, strText.find("<AutoExposure>true</AutoExposure>"));
        if (*stCase.pszItem)
            EXPECT_NE(std::string::npos, strText.find(stCase.pszItem)) << stCase.nType;
        else
            EXPECT_EQ(std::string::npos, strText.find("TriggerType")) << stCase.nType;
    }
}

TEST(CameraSettingsText, RoundTripRestoresEveryField)
{
    for (int nTrigger = 0; nTrigger <= 2; ++nTrigger)
    {
        Settings cIn;
        cIn.HardTriggerSource = 3;
        cIn.TriggerType = nTrigger;
        cIn.WhiteBalanceR = 0.456f;
        cIn.WhiteBalanceG = 1.5f;
        cIn.WhiteBalanceB = 1.994f;
        cIn.Brightness = -7;
        cIn.Sharpness = 12;
        cIn.Hue = 300;
        cIn.Saturation = 45;
        cIn.Gamma = 2.346f;
        cIn.Gain = 17;
        cIn.Exposure = 123456;
        cIn.AutoExposure = true;

        Settings cOut;
        // The receiving record starts with type 5, so a matching type after reading can only come
        // from the text.
        cOut.TriggerType = 5;
        cOut.fromString(cIn.toString());
        EXPECT_EQ(3, cOut.HardTriggerSource);
        EXPECT_EQ(nTrigger, cOut.TriggerType);
        // Floats come back only as precise as the written text: 0.456 reads as 0.46, 1.994 as 1.99
        // and Gamma 2.346 as 2.35.
        EXPECT_FLOAT_EQ(0.46f, cOut.WhiteBalanceR);
        EXPECT_FLOAT_EQ(1.5f, cOut.WhiteBalanceG);
        EXPECT_FLOAT_EQ(1.99f, cOut.WhiteBalanceB);
        EXPECT_EQ(-7, cOut.Brightness);
        EXPECT_EQ(12, cOut.Sharpness);
        EXPECT_EQ(300, cOut.Hue);
        EXPECT_EQ(45, cOut.Saturation);
        EXPECT_FLOAT_EQ(2.35f, cOut.Gamma);
        EXPECT_EQ(17, cOut.Gain);
        EXPECT_EQ(123456, cOut.Exposure);
        EXPECT_TRUE(cOut.AutoExposure);
    }
}

TEST(CameraSettingsText, MissingItemsGiveZeroButKeepGammaGainsAndTrigger)
{
    Settings cSettings;
    cSettings.fromString(QStringLiteral("<Gain>5</Gain>"));
    EXPECT_EQ(5, cSettings.Gain);
    // Items missing from the text fall to 0 or false, while TriggerType keeps its default 2.
    EXPECT_EQ(0, cSettings.Exposure);
    EXPECT_EQ(0, cSettings.HardTriggerSource);
    EXPECT_EQ(0, cSettings.Brightness);
    EXPECT_FALSE(cSettings.AutoExposure);
    EXPECT_EQ(2, cSettings.TriggerType);
    // No Gamma item: the record's Gamma stays (a Gamma of 0 whitens pictures).
    EXPECT_FLOAT_EQ(1.0f, cSettings.Gamma);
    EXPECT_FLOAT_EQ(1.0f, cSettings.WhiteBalanceR);
    EXPECT_FLOAT_EQ(1.0f, cSettings.WhiteBalanceG);
    EXPECT_FLOAT_EQ(1.0f, cSettings.WhiteBalanceB);

    // The same for an empty text and for Gamma items without a number.
    for (const char* pszText : {"", "<Gamma></Gamma>", "<Gamma>abc</Gamma>", "<Gamma>1.5"})
    {
        Settings cOther;
        // Gamma 2.5 and Exposure 400 differ from the defaults, so the checks tell a kept value
        // from a reset one. A Gamma start tag without an end tag counts as no item.
        cOther.Gamma = 2.5f;
        cOther.Exposure = 400;
        cOther.fromString(QString::fromLatin1(pszText));
        EXPECT_FLOAT_EQ(2.5f, cOther.Gamma) << pszText;
        EXPECT_EQ(0, cOther.Exposure) << pszText;
    }

    // An explicit 0 is a value.
    cSettings.fromString(QStringLiteral("<Gamma>0</Gamma>"));
    EXPECT_FLOAT_EQ(0.0f, cSettings.Gamma);
}

TEST(CameraSettingsText, TagsAndWordsIgnoreLetterCase)
{
    Settings cSettings;
    // Start and end tags match regardless of letter case, also against each other, and text before
    // the first tag is skipped.
    cSettings.fromString(QStringLiteral("noise<gamma>1.5</GAMMA><AUTOEXPOSURE>TRUE</autoexposure>"
                                        "<triggertype>video</TRIGGERTYPE>"));
    EXPECT_FLOAT_EQ(1.5f, cSettings.Gamma);
    EXPECT_TRUE(cSettings.AutoExposure);
    EXPECT_EQ(2, cSettings.TriggerType);

    cSettings.fromString(QStringLiteral("<TriggerType>HARD</TriggerType>"));
    // Trigger words ignore letter case as well: HARD gives 1 and Soft gives 0.
    EXPECT_EQ(1, cSettings.TriggerType);
    cSettings.fromString(QStringLiteral("<TriggerType>Soft</TriggerType>"));
    EXPECT_EQ(0, cSettings.TriggerType);
    cSettings.fromString(QStringLiteral("<TriggerType>other</TriggerType>"));
    EXPECT_EQ(0, cSettings.TriggerType);
}

TEST(CameraSettingsText, WhiteBalanceNeedsExactlyThreeParts)
{
    // Two or four parts leave all three gains at 1.0. With exactly three parts each part is read
    // on its own, and an empty or non-numeric part becomes 0.
    const struct
    {
        const char* pszBody;
        float afGains[3];
    } astCases[] = {
        {"0.5,0.6", {1.0f, 1.0f, 1.0f}},
        {"0.5,0.6,0.7,0.8", {1.0f, 1.0f, 1.0f}},
        {"1.2,,0.8", {1.2f, 0.0f, 0.8f}},
        {"x,1.1,0.3", {0.0f, 1.1f, 0.3f}},
    };
    for (const auto& stCase : astCases)
    {
        Settings cSettings;
        cSettings.fromString(QStringLiteral("<WhiteBalance>%1</WhiteBalance>").arg(QLatin1String(stCase.pszBody)));
        EXPECT_FLOAT_EQ(stCase.afGains[0], cSettings.WhiteBalanceR) << stCase.pszBody;
        EXPECT_FLOAT_EQ(stCase.afGains[1], cSettings.WhiteBalanceG) << stCase.pszBody;
        EXPECT_FLOAT_EQ(stCase.afGains[2], cSettings.WhiteBalanceB) << stCase.pszBody;
    }
}

TEST(CameraSettingsText, UnknownTriggerTypeRoundTripKeepsTheRecordsType)
{
    Settings cOdd;
    cOdd.TriggerType = 7;
    Settings cSettings;
    cSettings.TriggerType = 0;
    // Type 7 writes no TriggerType item, so reading the text leaves the receiving record's type 0
    // as it was.
    cSettings.fromString(cOdd.toString());
    EXPECT_EQ(0, cSettings.TriggerType);
}

TEST(CameraSettingsText, FirstOccurrenceOfEachTagCounts)
{
    Settings cSettings;
    cSettings.fromString(QStringLiteral("<Gain>3</Gain><Gain>9</Gain></Exposure><Exposure>5</Exposure>"));
    // Only the first Gain item is read, giving 3 rather than 9.
    EXPECT_EQ(3, cSettings.Gain);
    // The end tag comes first: no value.
    EXPECT_EQ(0, cSettings.Exposure);
    // getBody matches both tags regardless of case, here "<x>" against "<X>" and "</X>" against
    // "</x>", and returns the text between them.
    EXPECT_EQ(QStringLiteral("b"), cSettings.getBody(QStringLiteral("a<X>b</x>c"), QStringLiteral("<x>"),
                                                     QStringLiteral("</X>")));
}

} // namespace
