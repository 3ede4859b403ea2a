// The step's run: reads the config string, finds the label image in the
// store and runs the chosen label operation on it in place.

#include <cmath>

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

#include "StepDataHub.h"
#include "arithm.h"
#include "userimplement.h"
#include "stepframe.h"
#include "stepkit.h"

namespace {

// Turns the config string into LabelRun::Settings and runs the chosen operation on a label image
// through Arithm. executeArithm finds the Gray8 image in the store and hands its bytes to runOn;
// the dialog's preview calls the same readSettings and runOn on a copy, so both apply the same
// limits and checks. runOn returns the input error text for a picture it cannot work on and the
// memory error text when an operation cannot get its work memory.
const char s_szErrInput[] = "Invlid input picture.";

// Values match the dialog's combo indexes and the Arithm item of the config string.
enum ArithmType
{
    TYPE_ERODE = 0,
    TYPE_EXPAND = 1,
    TYPE_FLAG_AREA = 2,
    TYPE_REPLACE = 3,
    TYPE_MONOLIZE = 4,
    TYPE_REVERSE = 5,
    TYPE_REMOVE_BLANK = 6,
    TYPE_REMOVE = 7,
    TYPE_BONE = 8,
    TYPE_ERODE_KEEP_SHAPE = 9,
    TYPE_EXPAND_KEEP_SHAPE = 10
};

} // namespace

LabelRun::Settings LabelRun::readSettings(const QString& strConfig)
{
    Settings st;
    // A missing Arithm item means erosion.
    st.nType = StepKit::intItemOr(strConfig, "Arithm", TYPE_ERODE);
    // Fields fill min, max, source, target, times and acceleration in order; those past the end of
    // a short list keep the Settings defaults. Example: "2,9,300,-4,0,2.5" gives min 2, max 9,
    // source 255, target 0, times 1 and acceleration 1.0.
    const QStringList lst = StepKit::splitKeep(StepKit::item(strConfig, "Param"), QLatin1Char(','));
    if (lst.size() >= 1)
        st.nMin = StepKit::toIntOr(lst.at(0), 0);
    if (lst.size() >= 2)
        st.nMax = StepKit::toIntOr(lst.at(1), 0);
    if (lst.size() >= 3)
        st.nSource = qBound(0, StepKit::toIntOr(lst.at(2), 0), 255);
    if (lst.size() >= 4)
        st.nTarget = qBound(0, StepKit::toIntOr(lst.at(3), 0), 255);
    if (lst.size() >= 5)
        st.nTimes = qMax(1, StepKit::toIntOr(lst.at(4), 0));
    if (lst.size() >= 6)
    {
        const float f = StepKit::toFloatOr(lst.at(5), 0.0f);
        // NaN becomes 0 before the clamp.
        st.fAcceleration = std::isnan(f) ? 0.0f : qBound(0.0f, f, 1.0f);
    }
    st.lstPoints = readPoints(StepKit::item(strConfig, "Points"));
    st.lstROIs = StepKit::readROIsItem(strConfig);
    return st;
}

QList<QPoint> LabelRun::readPoints(const QString& strText)
{
    QList<QPoint> lst;
    for (const QString& strRecord : StepKit::splitKeep(strText, QLatin1Char(';')))
    {
        const QStringList lstFields = StepKit::splitKeep(strRecord, QLatin1Char(','));
        // Example: "3,4;5;7,8,9" gives (3,4) and (7,8); a non-numeric field reads as 0.
        if (lstFields.size() >= 2)
            lst.append(QPoint(StepKit::toIntOr(lstFields.at(0), 0), StepKit::toIntOr(lstFields.at(1), 0)));
    }
    return lst;
}

const char* LabelRun::runOn(unsigned char* puchLabels, int nWidth, int nHeight, const Settings& st)
{
    // The fill works in 16-bit coordinates, so larger sides are refused.
    if (puchLabels == nullptr || nWidth < 1 || nHeight < 1 || nWidth > StepKit::gnMaxShortSide ||
        nHeight > StepKit::gnMaxShortSide)
        return s_szErrInput;

    Arithm::DataInfo cDI;
    cDI.m_puchData = puchLabels;
    cDI.m_nWidth = nWidth;
    cDI.m_nHeight = nHeight;
    cDI.m_lstROIs = st.lstROIs;

    // Starts true, so an unknown type reaches the default and reports success with the image
    // untouched.
    bool bDone = true;
    switch (st.nType)
    {
    case TYPE_ERODE:
        bDone = Arithm::erode(cDI, st.nTimes);
        break;
    case TYPE_EXPAND:
        bDone = Arithm::expand(cDI, st.nTimes);
        break;
    case TYPE_FLAG_AREA:
        bDone = Arithm::flagArea(cDI, st.lstPoints, st.nTarget);
        break;
    case TYPE_REPLACE:
        bDone = Arithm::replaceFlag(cDI, st.nSource, st.nTarget);
        break;
    case TYPE_MONOLIZE:
        bDone = Arithm::monolizeFlag(cDI);
        break;
    case TYPE_REVERSE:
        bDone = Arithm::reverseFlag(cDI);
        break;
    case TYPE_REMOVE_BLANK:
        bDone = Arithm::removeBlankArea(cDI, st.nMin, st.nMax, st.nTarget);
        break;
    case TYPE_REMOVE:
        bDone = Arithm::removeArea(cDI, st.nMin, st.nMax);
        break;
    case TYPE_BONE:
        bDone = Arithm::findBone(cDI);
        break;
    case TYPE_ERODE_KEEP_SHAPE:
        bDone = Arithm::erodeKeepShape(cDI, st.nTimes, st.fAcceleration);
        break;
    case TYPE_EXPAND_KEEP_SHAPE:
        bDone = Arithm::expandKeepShape(cDI, st.nTimes, st.fAcceleration);
        break;
    default:
        break;
    }
    // Arithm returns false only when its work memory cannot be had, and then leaves the image
    // unchanged.
    return bDone ? gszBlank : StepKit::gszErrMemory;
}

const char* executeArithm(char* szConfigString, StepDataHub* pcRAZ)
{
    if (pcRAZ == nullptr)
        return gszErrArithmDataHubMsg;

    const QString strConfig = StepKit::configText(szConfigString);
    // The image is looked up, never created.
    ParamGray8* pcSrc = StepKit::findGray8(pcRAZ, StepKit::intItemOr(strConfig, "SrcPicID", -1));
    if (pcSrc == nullptr)
        return s_szErrInput;
    // A null pixel pointer or a zero or oversized side is caught by runOn.
    return LabelRun::runOn(pcSrc->getGray8(), pcSrc->getWidth(), pcSrc->getHeight(), LabelRun::readSettings(strConfig));
}
