#include "drawing.h"

const char* Drawing::s_ID = "Nivo_Drawing";

namespace {
char s_achEmpty[1] = {0};
}

const char* Drawing::getID()
{
    return s_ID;
}

QString Drawing::getName()
{
    return QString::fromUtf8("绘制对象");
}

QString Drawing::getClass()
{
    return QString::fromUtf8("系统");
}

char* Drawing::showConfigWindow(char*, StepDataHub*, bool)
{
    return s_achEmpty;
}

char* Drawing::execute(char*, StepDataHub*)
{
    return s_achEmpty;
}
