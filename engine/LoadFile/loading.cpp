#include "loading.h"

const char* Loading::s_ID = "Nivo_Loading";

namespace {
char s_achEmpty[1] = {0};
}

const char* Loading::getID()
{
    return s_ID;
}

QString Loading::getName()
{
    return QString::fromUtf8("加载图像");
}

QString Loading::getClass()
{
    return QString::fromUtf8("系统");
}

char* Loading::showConfigWindow(char*, StepDataHub*, bool)
{
    return s_achEmpty;
}

char* Loading::execute(char*, StepDataHub*)
{
    return s_achEmpty;
}
