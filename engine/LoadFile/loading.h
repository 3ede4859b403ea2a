#ifndef LOADING_H
#define LOADING_H

#include <QString>

class StepDataHub;

// Built-in step "Nivo_Loading".
class Loading
{
public:
    static const char* getID();
    static QString getName();
    static QString getClass();
    static char* showConfigWindow(char* szConfigStr, StepDataHub* pcRAZ, bool bCallInQT);
    static char* execute(char* szConfigStr, StepDataHub* pcRAZ);

private:
    static const char* s_ID;
};

#endif
