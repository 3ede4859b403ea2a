/*
 * Camera settings start from fixed defaults and travel as a text of tagged items. toString writes
 * every field in one fixed order, and fromString reads each item back through
 * GlobalFunction::getBody, so a text from toString restores the record, except that Gamma and the
 * white-balance gains keep only two decimals (a Gamma of 1.234 comes back as 1.23). fromString
 * needs no item order and ignores text outside the tags it knows.
 */
#include "CCDIF.h"

#include <QStringList>

#include "globalfunction.h"

// Defaults: Video trigger (2), Gamma and white-balance gains of 1.0, every other number 0 and
// automatic exposure off.
CCDIF::CCDSettings::CCDSettings()
    : HardTriggerSource(0)
    , TriggerType(2)
    , WhiteBalanceR(1.0f)
    , WhiteBalanceG(1.0f)
    , WhiteBalanceB(1.0f)
    , Brightness(0)
    , Sharpness(0)
    , Hue(0)
    , Saturation(0)
    , Gamma(1.0f)
    , Gain(0)
    , Exposure(0)
    , AutoExposure(false)
{
}

QString CCDIF::CCDSettings::toString()
{
    QString strText;
    strText += QString::asprintf("<HardTriggerSource>%d</HardTriggerSource>", HardTriggerSource);
    strText += QString::asprintf("<Brightness>%d</Brightness>", Brightness);
    strText += QString::asprintf("<Sharpness>%d</Sharpness>", Sharpness);
    strText += QString::asprintf("<Hue>%d</Hue>", Hue);
    strText += QString::asprintf("<Saturation>%d</Saturation>", Saturation);
    strText += QString::asprintf("<Gamma>%.2f</Gamma>", double(Gamma));
    strText += QString::asprintf("<Gain>%d</Gain>", Gain);
    strText += QString::asprintf("<Exposure>%d</Exposure>", Exposure);
    strText += QString::asprintf("<WhiteBalance>%.2f,%.2f,%.2f</WhiteBalance>", double(WhiteBalanceR),
                                 double(WhiteBalanceG), double(WhiteBalanceB));
    strText += AutoExposure ? QStringLiteral("<AutoExposure>true</AutoExposure>")
                            : QStringLiteral("<AutoExposure>false</AutoExposure>");
    // A TriggerType outside 0..2 writes no item, and fromString then leaves the reader's
    // TriggerType as it was.
    switch (TriggerType)
    {
    case 1:
        strText += QStringLiteral("<TriggerType>Hard</TriggerType>");
        break;
    case 0:
        strText += QStringLiteral("<TriggerType>soft</TriggerType>");
        break;
    case 2:
        strText += QStringLiteral("<TriggerType>Video</TriggerType>");
        break;
    default:
        break;
    }
    return strText;
}

void CCDIF::CCDSettings::fromString(QString strText)
{
    const QString strHardTriggerSource =
        getBody(strText, QStringLiteral("<HardTriggerSource>"), QStringLiteral("</HardTriggerSource>"));
    const QString strBrightness = getBody(strText, QStringLiteral("<Brightness>"), QStringLiteral("</Brightness>"));
    const QString strSharpness = getBody(strText, QStringLiteral("<Sharpness>"), QStringLiteral("</Sharpness>"));
    const QString strHue = getBody(strText, QStringLiteral("<Hue>"), QStringLiteral("</Hue>"));
    const QString strSaturation = getBody(strText, QStringLiteral("<Saturation>"), QStringLiteral("</Saturation>"));
    const QString strGamma = getBody(strText, QStringLiteral("<Gamma>"), QStringLiteral("</Gamma>"));
    const QString strGain = getBody(strText, QStringLiteral("<Gain>"), QStringLiteral("</Gain>"));
    const QString strExposure = getBody(strText, QStringLiteral("<Exposure>"), QStringLiteral("</Exposure>"));
    const QString strWhiteBalance =
        getBody(strText, QStringLiteral("<WhiteBalance>"), QStringLiteral("</WhiteBalance>"));
    const QString strAutoExposure =
        getBody(strText, QStringLiteral("<AutoExposure>"), QStringLiteral("</AutoExposure>"));
    const QString strTriggerType = getBody(strText, QStringLiteral("<TriggerType>"), QStringLiteral("</TriggerType>"));

    // toInt gives 0 for a missing or unreadable item, so these fields are never left as they were:
    // a text without <Gain> sets Gain to 0.
    HardTriggerSource = strHardTriggerSource.toInt(nullptr, 10);
    Brightness = strBrightness.toInt(nullptr, 10);
    Sharpness = strSharpness.toInt(nullptr, 10);
    Hue = strHue.toInt(nullptr, 10);
    Saturation = strSaturation.toInt(nullptr, 10);
    Gain = strGain.toInt(nullptr, 10);
    Exposure = strExposure.toInt(nullptr, 10);

    // Gamma 0 would turn every picture almost white: without a readable
    // value the record keeps its Gamma.
    bool bGammaOk = false;
    const float fGamma = strGamma.toFloat(&bGammaOk);
    if (bGammaOk)
        Gamma = fGamma;

    // Only the word true, in any case, turns automatic exposure on; a missing item turns it off.
    AutoExposure = strAutoExposure.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;

    // An empty or unknown trigger word matches none of the three and keeps the current
    // TriggerType.
    if (strTriggerType.compare(QLatin1String("Hard"), Qt::CaseInsensitive) == 0)
        TriggerType = 1;
    else if (strTriggerType.compare(QLatin1String("soft"), Qt::CaseInsensitive) == 0)
        TriggerType = 0;
    else if (strTriggerType.compare(QLatin1String("Video"), Qt::CaseInsensitive) == 0)
        TriggerType = 2;

    // KeepEmptyParts keeps the count honest: "1,,1" has three parts, and the empty one, like any
    // unreadable part, reads as 0.0; two or four parts leave all three gains unchanged.
    const QStringList lstGains = strWhiteBalance.split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (lstGains.size() == 3)
    {
        WhiteBalanceR = lstGains.at(0).toFloat();
        WhiteBalanceG = lstGains.at(1).toFloat();
        WhiteBalanceB = lstGains.at(2).toFloat();
    }
}

QString CCDIF::CCDSettings::getBody(QString strText, QString strStartTag, QString strEndTag)
{
    return GlobalFunction::getBody(strText, strStartTag, strEndTag);
}
