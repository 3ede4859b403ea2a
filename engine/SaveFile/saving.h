#ifndef SAVING_H
#define SAVING_H

#include <QString>

class StepDataHub;

// Built-in step "Nivo_Saving".
class Saving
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
