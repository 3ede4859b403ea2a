#ifndef DIALOGUNDERTEST_H
#define DIALOGUNDERTEST_H

// The plug-in whose dialog a test program drives (its program defines
// DUT_FISSURESCAN or DUT_SURFACEEVEN), as the shared dialog tests see it.

#include <QList>

#include "StepDataHub.h"

namespace dut
{
struct Traits
{
    const char* pchPlugin;
    const char* pchTitle;
    const char* pchOutputTag;
    const char* pchNameField;
    const char* pchUnnamed;       // OK's box for an empty name
    const char* pchDefaultParams; // <Params> of a new step
    bool bGrayOutput;             // a Gray8 picture (else a boolean list)
    bool bClampsCorner;           // the dragged corner stays inside the picture
};
// DUT_SHARED names the fixture of the shared tests after the plug-in, so
// that every test name of the project stays unique.
#if defined(DUT_FISSURESCAN)
#define DUT_SHARED FissureScanDialog
const Traits s = {"FissureScan", "裂(划)痕检测", "DstPicID", "edtDstPic", "输出图像未命名", "0,1,0,128,50,0,0,10,0.90",
                  true, true};
#elif defined(DUT_SURFACEEVEN)
#define DUT_SHARED SurfaceEvenDialog
const Traits s = {"SurfaceEven", "表面均一性检测", "DstBoolID", "edtDstBool", "输出变量未命名", "0,50,50,-1,0.90",
                  false, false};
#endif

// Ids of the values of the output's kind.
inline QList<int> outputIDs(StepDataHub* pcRAZ)
{
    return s.bGrayOutput ? pcRAZ->requestParamGray8Map()->keys() : pcRAZ->requestParamBoolsMap()->keys();
}
} // namespace dut

#endif
