// The step's run: the areas of a gray range of a Gray8 picture, written as the
// areas of a ParamAreas value.

#include "StepDataHub.h"
#include "arithm.h"
#include "stepframe.h"
#include "stepkit.h"

const char* executeArithm(char* szConfigString, StepDataHub* pcRAZ)
{
    if (pcRAZ == nullptr)
        return gszErrArithmDataHubMsg;
    const QString strConfig = StepKit::configText(szConfigString);

    // The area search keeps 16-bit coordinates.
    ParamGray8* pcSrc = StepKit::gray8Input(pcRAZ, strConfig, "SrcPicID", 2, StepKit::gnMaxShortSide);
    if (pcSrc == nullptr)
        return StepKit::gszErrInputPicture;

    int nAreaID = -1;
    if (!StepKit::idItem(strConfig, "AreaID", nAreaID))
        return StepKit::gszErrOutputAreas;

    Arithm::DataInfo cDI = Arithm::readSettings(strConfig);
    cDI.m_puchData = pcSrc->getGray8();
    cDI.m_nWidth = pcSrc->getWidth();
    cDI.m_nHeight = pcSrc->getHeight();
    const QList<Arithm::AreaInfo> lstAreas = Arithm::RegionSeeks(cDI);

    // The output holds exactly this run's areas: it is made anew, keeping
    // its description.
    QString strDescribe;
    if (ParamAreas* pcOld = pcRAZ->requestParamAreasMap()->value(nAreaID, nullptr))
    {
        strDescribe = pcOld->getDescribe();
        pcRAZ->removeParamAreas(nAreaID);
    }
    ParamAreas* pcOut = pcRAZ->getParamAreas(nAreaID);
    pcOut->setName(StepKit::item(strConfig, "AreaName"));
    pcOut->setDescribe(strDescribe);
    for (const Arithm::AreaInfo& st : lstAreas)
    {
        ParamAreas::Area stArea;
        stArea.size = st.nArea;
        stArea.bounds[0] = st.nMaxY;
        stArea.bounds[1] = st.nMinY;
        stArea.bounds[2] = st.nMinX;
        stArea.bounds[3] = st.nMaxX;
        stArea.seedx = st.nCenterX;
        stArea.seedy = st.nCenterY;
        pcOut->addArea(stArea);
    }
    return gszBlank;
}
