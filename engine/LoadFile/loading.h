#ifndef LOADING_H
#define LOADING_H

#include <QString>

class StepDataHub;

// Built-in step "Nivo_Loading": reads one image file per run into a colour
// or Gray8 value of the task's store. Static only.
class Loading
{
public:
    Loading();
    ~Loading();

    static const char* getID();
    static QString getName();
    static QString getClass();
    static char* showConfigWindow(char* szConfigStr, StepDataHub* pcRAZ, bool bCallInQT);
    static char* execute(char* szConfigStr, StepDataHub* pcRAZ);
    // Copies the text's UTF-8 form into the calling thread's text buffer.
    static char* transConfigStr(QString& strConfigStr);

private:
    static const char* s_ID;
};

#endif
