// The script function set: one row per function (class text, Lua name, help
// line, binding), in the order the script editor lists them. The describe
// table and the registration both come from it.

#include "FunctionTable.h"

#include <new>

#include "ScriptLUA.h"

namespace
{

// A binding whose C++ allocation fails ends the run with Lua's memory error
// text instead of throwing through the interpreter.
template <lua_CFunction F> int guarded(lua_State* L)
{
    // Only std::bad_alloc is caught here; any other exception thrown by the binding leaves guarded
    // unchanged.
    try
    {
        // On success the binding's own result count is passed straight back, so the wrapper adds
        // nothing to the Lua stack.
        return F(L);
    }
    catch (const std::bad_alloc&)
    {
    }
    // Raised outside the handler, once the C++ exception is gone.
    lua_pushliteral(L, "not enough memory");
    // lua_error does not return; the return statement only satisfies the lua_CFunction signature,
    // and the pushed text becomes the error value that a pcall in the script or the host receives.
    return lua_error(L);
}

} // namespace

namespace ScriptFunctions
{

// The array length is fixed by g_nRowCount in the header, and the 92 rows here fill it exactly.
// Adding or removing a row means changing that constant too: with fewer initializers the trailing
// rows would be zero-filled with null pointers, and with more the file stops compiling. The second
// column is the name Lua sees, and it need not match the C++ member. For example, "getRGB" binds
// ScriptLUA::getDIB and "setSubRGB" binds ScriptLUA::setSubDIB. The help text is only a string:
// its argument list is not checked against what the binding reads. Each guarded instantiation is a
// separate function, one per bound member.
const Row g_astRows[g_nRowCount] = {
    {"图像获取", "getRGB", "DIB,w,h = getRGB(nID)", guarded<&ScriptLUA::getDIB>},
    {"图像获取", "getGray8", "pvGray8,w,h = getGray8(nID)", guarded<&ScriptLUA::getGray8>},
    {"图像获取", "getGray16", "pvGray16,w,h = getGray16(nID)", guarded<&ScriptLUA::getGray16>},

    {"图像局部操作", "getSubRGB",
     "nSubID = getSubRGB(nID, nSubID, x, y, w, h, \"strName\", \"strDescribe\") --cut part of picture(nID) into "
     "picture(nSubID), -1 means new picture.",
     guarded<&ScriptLUA::getSubDIB>},
    {"图像局部操作", "getSubGray8",
     "nSubID = getSubGray8(nID, nSubID, x, y, w, h, \"strName\", \"strDescribe\") --cut part of picture(nID) into "
     "picture(nSubID), -1 means new picture.",
     guarded<&ScriptLUA::getSubGray8>},
    {"图像局部操作", "getSubGray16",
     "nSubID = getSubGray16(nID, nSubID, x, y, w, h, \"strName\", \"strDescribe\") --cut part of picture(nID) into "
     "picture(nSubID), -1 means new picture.",
     guarded<&ScriptLUA::getSubGray16>},
    {"图像局部操作", "setSubRGB", "setSubRGB(nID, nSubID, x, y) --paste picture(nSubID) into picture(nID) at (x,y).",
     guarded<&ScriptLUA::setSubDIB>},
    {"图像局部操作", "setSubGray8", "setSubGray8(nID, nSubID, x, y) --paste picture(nSubID) into picture(nID) at (x,y).",
     guarded<&ScriptLUA::setSubGray8>},
    {"图像局部操作", "setSubGray16",
     "setSubGray16(nID, nSubID, x, y) --paste picture(nSubID) into picture(nID) at (x,y).", guarded<&ScriptLUA::setSubGray16>},

    {"图像操作", "warpDIB",
     "warpDIB(nID, fXs1, fYs1, fXs2, fYs2, fXs3, fYs3, fXs4, fYs4, fXd1, fYd1, fXd2, fYd2, fXd3, fYd3, fXd4, fYd4, "
     "bUseCuda) -- warp the source quadrangle of picture(nID) onto the destination quadrangle.",
     guarded<&ScriptLUA::warpDIB>},
    {"图像操作", "warpGray8",
     "warpGray8(nID, fXs1, fYs1, fXs2, fYs2, fXs3, fYs3, fXs4, fYs4, fXd1, fYd1, fXd2, fYd2, fXd3, fYd3, fXd4, fYd4, "
     "bUseCuda) -- warp the source quadrangle of picture(nID) onto the destination quadrangle.",
     guarded<&ScriptLUA::warpGray8>},
    {"图像操作", "transformDIB",
     "transformDIB(nID, fM11, fM12, fM13, fM21, fM22, fM23, fM31, fM32, fM33, nUseCuda) -- transform picture(nID) by "
     "the 3x3 matrix.",
     guarded<&ScriptLUA::transformDIB>},
    {"图像操作", "transformGray8",
     "transformGray8(nID, fM11, fM12, fM13, fM21, fM22, fM23, fM31, fM32, fM33, nUseCuda) -- transform picture(nID) "
     "by the 3x3 matrix.",
     guarded<&ScriptLUA::transformGray8>},
    {"图像操作", "correctGray8",
     "correctGray8(nID, nTmplID) -- correct picture's(nID) brightness with the template picture(nTmplID).",
     guarded<&ScriptLUA::correctGray8>},
    {"图像操作", "countHistogramGray8",
     "countHistogramGray8(nID, nLongsID, \"strName\", \"strDescribe\") -- count picture's(nID) histogram into "
     "longs(nLongsID).",
     guarded<&ScriptLUA::countHistogramGray8>},
    {"图像操作", "countBoneTracesGray8",
     "countBoneTracesGray8(nID, nPointsID, nInteval, \"strName\", \"strDescribe\") -- trace picture's(nID) bones into "
     "points(nPointsID), traces separated by (-1,-1).",
     guarded<&ScriptLUA::countBoneTracesGray8>},
    {"图像操作", "HistogramOffsetGray8",
     "HistogramOffsetGray8(nID, nOffset) -- set picture's(nID) pixel's value V =V+nOffset.",
     guarded<&ScriptLUA::HistogramOffsetGray8>},
    {"图像操作", "getAverageBrightnessGray8",
     "nAvgBrightness = getAverageBrightnessGray8(nID) -- count the picture's(nID) average brightness.",
     guarded<&ScriptLUA::getAverageBrightnessGray8>},
    {"图像操作", "subtractGray8",
     "subtractGray8(nIDDst, nIDSrc1, nIDSrc2) -- set picture's(nIDDst) pixel's value V =|V1-V2|.",
     guarded<&ScriptLUA::subtractGray8>},
    {"图像操作", "saveGray8",
     "b = saveGray8(nImgID, \"strPath\", \"strFormat\") -- save picture(nImgID) to file, strFormat: BMP, PNG, JPG.",
     guarded<&ScriptLUA::saveGray8>},
    {"图像操作", "saveDIB",
     "b = saveDIB(nImgID, \"strPath\", \"strFormat\") -- save picture(nImgID) to file, strFormat: BMP, PNG, JPG.",
     guarded<&ScriptLUA::saveDIB>},
    {"图像操作", "comparePicturePHAGray8",
     "fSimilarity = comparePicturePHAGray8(nImgID1, nImgID2) -- compare two pictures, 1 means almost the same.",
     guarded<&ScriptLUA::comparePicturePHAGray8>},

    {"数据设置", "setDIB", "setDIB(nID, pvData, nWidth, nHeight)", guarded<&ScriptLUA::setDIB>},
    {"数据设置", "setGray8", "setGray8(nID, pvData, nWidth, nHeight)", guarded<&ScriptLUA::setGray8>},
    {"数据设置", "setGray16", "setGray16(nID, pvData, nWidth, nHeight)", guarded<&ScriptLUA::setGray16>},
    {"数据设置", "setPoint", "setPoint(nID, nPos, nX, nY)", guarded<&ScriptLUA::setPoint>},
    {"数据设置", "setLine", "setLine(nID, nPos, nSX, nSY, nEX, nEY)", guarded<&ScriptLUA::setLine>},
    {"数据设置", "setPolyVerts", "setPolyVerts(nID, nPos, nVertPos, nX, nY)", guarded<&ScriptLUA::setPolyVerts>},
    {"数据设置", "setArea", "setArea(nID, nPos, nSize, nMaxY, nMinY, nMinX, nMaxX, nSeedX, nSeedY)",
     guarded<&ScriptLUA::setArea>},
    {"数据设置", "setString", "setString(nID, nPos, \"strText\")", guarded<&ScriptLUA::setString>},
    {"数据设置", "setLong", "setLong(nID, nPos, nVal)", guarded<&ScriptLUA::setLong>},
    {"数据设置", "setDouble", "setDouble(nID, nPos, dVal)", guarded<&ScriptLUA::setDouble>},
    {"数据设置", "setBool", "setBool(nID, nPos, nVal) --0 means false, others mean true.", guarded<&ScriptLUA::setBool>},

    {"数据查询", "getPointNum", "n = getPointNum(nID)", guarded<&ScriptLUA::getPointNum>},
    {"数据查询", "getPoint", "x,y = getPoint(nID, nPos)", guarded<&ScriptLUA::getPoint>},
    {"数据查询", "getLineNum", "n = getLineNum(nID)", guarded<&ScriptLUA::getLineNum>},
    {"数据查询", "getLine", "sx,sy,ex,ey = getLine(nID, nPos)", guarded<&ScriptLUA::getLine>},
    {"数据查询", "getPolyNum", "n = getPolyNum(nID)", guarded<&ScriptLUA::getPolyNum>},
    {"数据查询", "getPolyVertNum", "n = getPolyVertNum(nID, nPos)", guarded<&ScriptLUA::getPolyVertNum>},
    {"数据查询", "getPolyVert", "x,y = getPolyVert(nID, nPos, nVertPos)", guarded<&ScriptLUA::getPolyVert>},
    {"数据查询", "getAreaNum", "n = getAreaNum(nID)", guarded<&ScriptLUA::getAreaNum>},
    {"数据查询", "getArea", "size,maxy,miny,minx,maxx,seedx,seedy = getArea(nID, nPos)", guarded<&ScriptLUA::getArea>},
    {"数据查询", "getStringNum", "n = getStringNum(nID)", guarded<&ScriptLUA::getStringNum>},
    {"数据查询", "getString", "str = getString(nID, nPos)", guarded<&ScriptLUA::getString>},
    {"数据查询", "getLongNum", "n = getLongNum(nID)", guarded<&ScriptLUA::getLongNum>},
    {"数据查询", "getLong", "n = getLong(nID, nPos)", guarded<&ScriptLUA::getLong>},
    {"数据查询", "getDoubleNum", "n = getDoubleNum(nID)", guarded<&ScriptLUA::getDoubleNum>},
    {"数据查询", "getDouble", "d = getDouble(nID, nPos)", guarded<&ScriptLUA::getDouble>},
    {"数据查询", "getBoolNum", "n = getBoolNum(nID)", guarded<&ScriptLUA::getBoolNum>},
    {"数据查询", "getBool", "b = getBool(nID, nPos)", guarded<&ScriptLUA::getBool>},

    {"新建数据集", "newPoints", "nID = newPoints(nID, \"strName\", \"strDescribe\") --nID -1 means new id.",
     guarded<&ScriptLUA::newPoints>},
    {"新建数据集", "newLines", "nID = newLines(nID, \"strName\", \"strDescribe\") --nID -1 means new id.",
     guarded<&ScriptLUA::newLines>},
    {"新建数据集", "newPolys", "nID = newPolys(nID, \"strName\", \"strDescribe\") --nID -1 means new id.",
     guarded<&ScriptLUA::newPolys>},
    {"新建数据集", "newAreas", "nID = newAreas(nID, \"strName\", \"strDescribe\") --nID -1 means new id.",
     guarded<&ScriptLUA::newAreas>},
    {"新建数据集", "newStrings", "nID = newStrings(nID, \"strName\", \"strDescribe\") --nID -1 means new id.",
     guarded<&ScriptLUA::newStrings>},
    {"新建数据集", "newLongs", "nID = newLongs(nID, \"strName\", \"strDescribe\") --nID -1 means new id.",
     guarded<&ScriptLUA::newLongs>},
    {"新建数据集", "newDoubles", "nID = newDoubles(nID, \"strName\", \"strDescribe\") --nID -1 means new id.",
     guarded<&ScriptLUA::newDoubles>},
    {"新建数据集", "newBools", "nID = newBools(nID, \"strName\", \"strDescribe\") --nID -1 means new id.",
     guarded<&ScriptLUA::newBools>},

    {"删除数据集", "removePoints", "removePoints(nID)", guarded<&ScriptLUA::removePoints>},
    {"删除数据集", "removeLines", "removeLines(nID)", guarded<&ScriptLUA::removeLines>},
    {"删除数据集", "removePolys", "removePolys(nID)", guarded<&ScriptLUA::removePolys>},
    {"删除数据集", "removeAreas", "removeAreas(nID)", guarded<&ScriptLUA::removeAreas>},
    {"删除数据集", "removeStrings", "removeStrings(nID)", guarded<&ScriptLUA::removeStrings>},
    {"删除数据集", "removeLongs", "removeLongs(nID)", guarded<&ScriptLUA::removeLongs>},
    {"删除数据集", "removeDoubles", "removeDoubles(nID)", guarded<&ScriptLUA::removeDoubles>},
    {"删除数据集", "removeBools", "removeBools(nID)", guarded<&ScriptLUA::removeBools>},

    {"添加数据项", "addPoint", "b = addPoint(nID, nX, nY)", guarded<&ScriptLUA::addPoint>},
    {"添加数据项", "addLine", "b = addLine(nID, nSX, nSY, nEX, nEY)", guarded<&ScriptLUA::addLine>},
    {"添加数据项", "addPolyVert",
     "b = addPolyVert(nID, nPolyPos, nX, nY) --nPolyPos equal to getPolyNum(nID) means a new polygon.",
     guarded<&ScriptLUA::addPolyVert>},
    {"添加数据项", "addArea", "b = addArea(nID, nSize, nMaxY, nMinY, nMinX, nMaxX, nSeedX, nSeedY)",
     guarded<&ScriptLUA::addArea>},
    {"添加数据项", "addString", "b = addString(nID, \"strText\")", guarded<&ScriptLUA::addString>},
    {"添加数据项", "addLong", "b = addLong(nID, nVal)", guarded<&ScriptLUA::addLong>},
    {"添加数据项", "addDouble", "b = addDouble(nID, dVal)", guarded<&ScriptLUA::addDouble>},
    {"添加数据项", "addBool", "b = addBool(nID, nVal) --0 means false, others mean true.", guarded<&ScriptLUA::addBool>},

    {"系统", "outputMessage", "outputMessage(\"strMsg\") --print strMsg.", guarded<&ScriptLUA::outputMessage>},
    {"系统", "DebugMessage", "DebugMessage(\"strMsg\") --show strMsg in the debug window.", guarded<&ScriptLUA::DebugMessage>},
    {"系统", "skip",
     "skip(nNum) --Skip nNum line. 0 means execute self again, 1 means next line, -1 means previous line.",
     guarded<&ScriptLUA::skip>},
    {"系统", "stop", "stop(\"strMsg\") --stop the task，and print strMsg.", guarded<&ScriptLUA::stop>},
    {"系统", "sleep", "sleep(nMicroSeconds)", guarded<&ScriptLUA::sleep>},

    {"TCP通讯", "connectTCP", "b = connectTCP(strIP, nPort, nTimeOutMs) --return true if connected succ.",
     guarded<&ScriptLUA::connectTCP>},
    {"TCP通讯", "IsConnected", "b = IsConnected(strIP, nPort) --return true if connected succ.",
     guarded<&ScriptLUA::IsConnected>},
    {"TCP通讯", "sendTCP", "sent_num = sendTCP(strIP, nPort, strData, nTimeOutMs) --return how many data sent.",
     guarded<&ScriptLUA::sendTCP>},
    {"TCP通讯", "recvTCP", "data = recvTCP(strIP, nPort, nTimeOutMs) --return data received.", guarded<&ScriptLUA::recvTCP>},
    {"TCP通讯", "disconnectTCP", "disconnectTCP(strIP, nPort, nTimeOutMs)", guarded<&ScriptLUA::disconnectTCP>},

    {"COM通讯", "openCOM",
     "b = openCOM(strCOMName,nBaudRate,nDataBits,nParity,nStopBits,nFlowCtrl) --strCOMName is name of COMs, example: "
     "ttySn, ttyUSBn and so on, nBaudRate,nDataBits,nParity(0:NONE,1:ODD,2:EVEN,3:MARK,4:SPACE),nStopBits(0:OneStop,"
     "1:OneAndHalfStop,2:TwoStop),nFlowCtrl(0:OFF,1:HARDWARE,2:Xon/Xoff) recommended values are:9600,8,0,0,0",
     guarded<&ScriptLUA::openCOM>},
    {"COM通讯", "sendCOM", "sendCOM(strCOMName, strData, nStartPos, nSendLen, nTimeOutMS)", guarded<&ScriptLUA::sendCOM>},
    {"COM通讯", "recvCOM", "data = recvCOM(strCOMName, nTimeOutMS) --return data received.", guarded<&ScriptLUA::recvCOM>},
    {"COM通讯", "closeCOM", "closeCOM(strCOMName)", guarded<&ScriptLUA::closeCOM>},

    {"信号量", "requestResource",
     "b = requestResource(nID, nTimeOutMS) --nID: 0~9, nTimeOutMS -1 means wait forever, return true if succ.",
     guarded<&ScriptLUA::requestResource>},
    {"信号量", "releaseResource", "n = releaseResource(nID) --nID: 0~9, return free count before release.",
     guarded<&ScriptLUA::releaseResource>},

    {"共享变量", "getShareValue", "n = getShareValue(nID) --nID: 0~255.", guarded<&ScriptLUA::getShareValue>},
    {"共享变量", "setShareValue", "setShareValue(nID, nVal) --nID: 0~255.", guarded<&ScriptLUA::setShareValue>},
};

} // namespace ScriptFunctions
