#ifndef ARITHM_H
#define ARITHM_H

#include <QString>

class StepDataHub;

// Entry points of a step (plug-in or built-in), bound by name. Every text is
// NUL-terminated UTF-8 and stays owned by the step.
typedef const char* (*fnGetID)();
typedef char* (*fnGetArithmClass)();
typedef char* (*fnGetArithmName)();
typedef char* (*fnShowConfigWindow)(char* szConfigString, StepDataHub* pcRAZ, bool bCallInQT);
typedef char* (*fnExecute)(char* szConfigString, StepDataHub* pcRAZ);

// One registered step. Made only by ArithmFactory; lives until the process ends.
class Arithm
{
public:
    // True for a step loaded from extArithm.
    bool IsExtLib() const;
    // The step id, read once when the step was registered.
    QString getID() const;
    // Shows the step's dialog; the new config string, or empty on cancel.
    QString showConfigWindow(QString strConfigString, StepDataHub* pcRAZ);
    // Runs the step once on the store; empty for success, else the error text.
    QString execute(QString& strConfigString, StepDataHub* pcRAZ);

private:
    Arithm(fnGetID pfnGetID, fnShowConfigWindow pfnShowConfigWindow, fnExecute pfnExecute, bool bExtLib);
    ~Arithm();
    Arithm(const Arithm&) = delete;
    Arithm& operator=(const Arithm&) = delete;

    fnGetID m_fnGetID;
    fnShowConfigWindow m_fnShowConfigWindow;
    fnExecute m_fnExecute;
    bool m_bExtLib;
    // Copy of the id: the step's own buffer may hold another call's result later.
    QString m_strID;

    friend class ArithmFactory;
};

#endif
