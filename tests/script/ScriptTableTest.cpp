// ScriptLUA compiled into the test: the function-describe table, the
// registration of the function set and the debug text.

#include <gtest/gtest.h>

#include <QSet>
#include <QString>

#include "ScriptLUA.h"
#include "StepDataHub.h"

namespace
{

TEST(ScriptTable, RowsAndTheirBounds)
{
    // Rows 0 to 91 exist; row 92 and row -1 lie outside.
    EXPECT_EQ(92, ScriptLUA::getFunctionNum());
    // Sample rows at the start of each class group, plus both out-of-range rows, which give an
    // empty class and an empty name.
    const struct
    {
        int nRow;
        const char* pchClass;
        const char* pchName;
    } astCases[] = {
        {0, "图像获取", "getRGB"},     {3, "图像局部操作", "getSubRGB"}, {9, "图像操作", "warpDIB"},
        {22, "数据设置", "setDIB"},    {33, "数据查询", "getPointNum"}, {50, "新建数据集", "newPoints"},
        {58, "删除数据集", "removePoints"}, {66, "添加数据项", "addPoint"}, {74, "系统", "outputMessage"},
        {79, "TCP通讯", "connectTCP"}, {84, "COM通讯", "openCOM"},      {88, "信号量", "requestResource"},
        {90, "共享变量", "getShareValue"}, {91, "共享变量", "setShareValue"}, {92, "", ""},
        {-1, "", ""},
    };
    for (const auto& stCase : astCases)
    {
        EXPECT_EQ(QString::fromUtf8(stCase.pchClass), ScriptLUA::getFunctionClass(stCase.nRow)) << stCase.nRow;
        EXPECT_EQ(QString::fromUtf8(stCase.pchName), ScriptLUA::getFunctionName(stCase.nRow)) << stCase.nRow;
    }
    // The describe text is empty out of range as well.
    EXPECT_EQ(QString(), ScriptLUA::getFunctionDescribe(92));
    EXPECT_EQ(QString(), ScriptLUA::getFunctionDescribe(-1));
}

TEST(ScriptTable, HelpLines)
{
    const struct
    {
        const char* pchName;
        const char* pchHelp;
    } astCases[] = {
        {"getRGB", "DIB,w,h = getRGB(nID)"},
        {"getPoint", "x,y = getPoint(nID, nPos)"},
        {"sleep", "sleep(nMicroSeconds)"},
        {"skip", "skip(nNum) --Skip nNum line. 0 means execute self again, 1 means next line, -1 means previous line."},
        {"connectTCP", "b = connectTCP(strIP, nPort, nTimeOutMs) --return true if connected succ."},
        {"IsConnected", "b = IsConnected(strIP, nPort) --return true if connected succ."},
        {"sendTCP", "sent_num = sendTCP(strIP, nPort, strData, nTimeOutMs) --return how many data sent."},
        {"recvTCP", "data = recvTCP(strIP, nPort, nTimeOutMs) --return data received."},
        {"disconnectTCP", "disconnectTCP(strIP, nPort, nTimeOutMs)"},
        {"openCOM",
         "b = openCOM(strCOMName,nBaudRate,nDataBits,nParity,nStopBits,nFlowCtrl) --strCOMName is name of COMs, "
         "example: ttySn, ttyUSBn and so on, nBaudRate,nDataBits,nParity(0:NONE,1:ODD,2:EVEN,3:MARK,4:SPACE),"
         "nStopBits(0:OneStop,1:OneAndHalfStop,2:TwoStop),nFlowCtrl(0:OFF,1:HARDWARE,2:Xon/Xoff) recommended values "
         "are:9600,8,0,0,0"},
        {"getAverageBrightnessGray8",
         "nAvgBrightness = getAverageBrightnessGray8(nID) -- count the picture's(nID) average brightness."},
        {"HistogramOffsetGray8", "HistogramOffsetGray8(nID, nOffset) -- set picture's(nID) pixel's value V =V+nOffset."},
    };
    // Collecting names into a set makes any duplicate show as a count below 92 at the end.
    QSet<QString> setNames;
    for (int i = 0; i < ScriptLUA::getFunctionNum(); ++i)
    {
        const QString strName = ScriptLUA::getFunctionName(i);
        const QString strHelp = ScriptLUA::getFunctionDescribe(i);
        setNames.insert(strName);
        // Each help line names its own function followed by "(".
        EXPECT_TRUE(strHelp.contains(strName + "(")) << i;
        // ASCII, except one full-width comma in stop's line.
        QString strAscii = strHelp;
        // The full-width comma is counted and removed first, so the ASCII check below holds for
        // this line too.
        if (strName == "stop")
        {
            EXPECT_EQ(1, strHelp.count(QChar(0xFF0C)));
            strAscii.remove(QChar(0xFF0C));
        }
        // Latin-1 and UTF-8 bytes match only when every character is ASCII.
        EXPECT_EQ(strAscii.toLatin1(), strAscii.toUtf8()) << i;
        for (const auto& stCase : astCases)
        {
            if (strName == QLatin1String(stCase.pchName))
            {
                // A named row must match its help text character for character.
                EXPECT_EQ(QString::fromLatin1(stCase.pchHelp), strHelp);
            }
        }
    }
    EXPECT_EQ(92, setNames.size());
}

TEST(ScriptTable, EveryFunctionIsAGlobal)
{
    StepDataHub* pcRAZ = StepDataHub::newInstance();
    {
        // The Use lives in an inner scope, so it ends before the store is deleted.
        ScriptLUA::Use cUse(pcRAZ);
        lua_State* L = cUse->getState();
        for (int i = 0; i < ScriptLUA::getFunctionNum(); ++i)
        {
            const QByteArray baName = ScriptLUA::getFunctionName(i).toLatin1();
            // lua_getglobal pushes the value, lua_iscfunction is true only for a C function, and
            // the pop keeps the stack balanced for the next name.
            lua_getglobal(L, baName.constData());
            EXPECT_TRUE(lua_iscfunction(L, -1)) << baName.constData();
            lua_pop(L, 1);
        }
    }
    StepDataHub::deleteInstance(pcRAZ);
}

TEST(ScriptTable, DebugTextKeepsItsLatestThousandLines)
{
    StepDataHub* pcRAZ = StepDataHub::newInstance();
    {
        ScriptLUA::Use cUse(pcRAZ);
        QString strErr;
        ASSERT_TRUE(cUse->executeScript("DebugMessage('x') DebugMessage('x')", strErr));
        // Each DebugMessage adds its text plus "\r\n"; popDebugMsg returns the text and clears it,
        // so the second call gets nothing.
        EXPECT_EQ("x\r\nx\r\n", cUse->popDebugMsg());
        EXPECT_EQ(QString(), cUse->popDebugMsg());
        ASSERT_TRUE(cUse->executeScript("for i = 1, 1500 do DebugMessage(tostring(i)) end", strErr));
        const QString strDebug = cUse->popDebugMsg();
        EXPECT_TRUE(strDebug.startsWith("501\r\n502\r\n")) << strDebug.left(20).toStdString();
        EXPECT_TRUE(strDebug.endsWith("1499\r\n1500\r\n"));
        EXPECT_EQ(1000, strDebug.count("\r\n"));
    }
    StepDataHub::deleteInstance(pcRAZ);
}

} // namespace
