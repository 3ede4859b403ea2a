#ifndef SAVING_H
#define SAVING_H

#include <atomic>

#include <QString>

class StepDataHub;

// Running number of the identity kind 1, shared by every saving step of the
// process; taken and increased in one step.
extern std::atomic<int> gNumber;

// Built-in step "Nivo_Saving": writes one image file per run, a picture of
// the task's store or what a view shows. Static only.
class Saving
{
public:
    Saving();
    ~Saving();

    static const char* getID();
    static QString getName();
    static QString getClass();
    static char* showConfigWindow(char* szConfigStr, StepDataHub* pcRAZ, bool bCallInQT);
    static char* execute(char* szConfigStr, StepDataHub* pcRAZ);
    // Copies the text's UTF-8 form into the calling thread's text buffer.
    static char* transConfigStr(QString& strConfigStr);

private:
    // Writes what view nWnd (0..3) shows to the file.
    static void saveView(int nWnd, const QString& strFilePath);

    static const char* s_ID;
};

#endif
