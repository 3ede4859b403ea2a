#include "saving.h"

const char* Saving::s_ID = "Nivo_Saving";

namespace {
char s_achEmpty[1] = {0};
}

const char* Saving::getID()
{
    return s_ID;
}

QString Saving::getName()
{
    return QString::fromUtf8("保存图像");
}

QString Saving::getClass()
{
    return QString::fromUtf8("系统");
}

char* Saving::showConfigWindow(char*, StepDataHub*, bool)
{
    return s_achEmpty;
}

char* Saving::execute(char*, StepDataHub*)
{
    return s_achEmpty;
}
