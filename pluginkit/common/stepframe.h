#ifndef STEPFRAME_H
#define STEPFRAME_H

// The step plug-in frame: the five entry points every step plug-in exports,
// the return buffer, the store version check and the dialog runner.
//
// A step plug-in supplies two things of its own:
//   const char* executeArithm(char* szConfigString, StepDataHub* pcDataHub);
//       runs the step; returns gszBlank on success, else one of its static
//       error texts, or a text of its own made with transResultStr().
//   class DlgConfig : public QDialog
//       DlgConfig(QString strConfigString, StepDataHub* pcDataHub, QWidget* parent);
//       QString getConfigString();   the config string composed on OK,
//                                    empty after Cancel
// and declares the entry points with one line in the source named after the
// step (the macro must be expanded in the plug-in itself: entry points kept
// in a static library would not be pulled into the shared library):
//
//   #include "stepframe.h"
//   #include "UserImplement/dlgconfig.h"
//   LUMORA_STEP_PLUGIN("Nivo_ToneTools", "图像操作", "灰度图像处理", DlgConfig)
//
// Texts the entry points return belong to the plug-in; the caller copies
// them at once and never frees them.
//   getID, getArithmClass, getArithmName, showConfigWindow: the shared return
//     buffer gpchConfigStr. A text handed to one thread is neither overwritten
//     nor freed by another thread's call for 2 s (such a call moves to a fresh
//     buffer of the same size); the same thread's next call of these four
//     overwrites it in place.
//   execute: static texts, or a buffer of the calling thread (transResultStr)
//     valid until that thread's next execute of the same plug-in.

#include <atomic>

#include <QString>

class QDialog;
class StepDataHub;

#define LUMORA_STEP_EXPORT extern "C" __attribute__((visibility("default")))

// Return buffer: 1024 bytes at load; while the UTF-8 length of a text is at
// least the size, the size grows by half (truncated); it never shrinks.
// Guarded by the frame's lock: read them through StepFrame::returnBufferSize().
extern char* gpchConfigStr;
extern int gnBuffLen;
// True while showConfigWindow has a dialog open.
extern std::atomic<bool> gDisplayed;

extern const char gszBlank[1];
extern const char gszErrVerMsg[];           // "StepDataHub version mismatch."
extern const char gszErrArithmDataHubMsg[]; // "Invlid StepDataHub instance."

// Copies the UTF-8 form of the text into the return buffer and returns it.
const char* transConfigStr(const QString& strConfigStr);
// For executeArithm: the text in a buffer of the calling thread (same growth
// rule), or gszBlank for an empty text.
const char* transResultStr(const QString& strResult);

// Supplied by the plug-in.
const char* executeArithm(char* szConfigString, StepDataHub* pcDataHub);

namespace StepFrame
{

typedef QDialog* (*DlgFactory)(const QString& strConfigString, StepDataHub* pcDataHub);
typedef QString (*DlgResult)(QDialog* pDlg);
typedef const char* (*RunFunction)(char* szConfigString, StepDataHub* pcDataHub);

// The store version every step is built for.
extern const char gszStoreVersion[];

// getID, getArithmClass and getArithmName: the UTF-8 literal through the return buffer.
const char* nameText(const char* pchUtf8);
// Null store and version check, then the run's own text unchanged.
const char* execute(char* szConfigString, StepDataHub* pcDataHub, RunFunction pfnRun);
// One dialog at a time (a second call while one is open gets gszBlank). The
// dialog runs modally in the process's QApplication when the calling thread
// is its thread, or in a QApplication of the frame's own when the process has
// none, whatever bCallInQT says; any other thread gets the empty text.
const char* showConfigWindow(char* szConfigString, StepDataHub* pcDataHub, bool bCallInQT, DlgFactory pfnCreate,
                             DlgResult pfnResult);
// Current size of the return buffer.
int returnBufferSize();
// A plug-in that keeps its returned texts itself (per store) hands the frame
// its keeper at load time; nameText and showConfigWindow then return
// pfnKeep(text, nullptr) instead of the shared return buffer. Always true.
typedef const char* (*TextKeeper)(QString& strText, void* pvKey);
bool setTextKeeper(TextKeeper pfnKeep);
// The step's display name (UTF-8), recorded by LUMORA_STEP_PLUGIN when the
// plug-in is loaded; empty before. Each plug-in carries its own.
const char* stepName();
bool setStepName(const char* pchUtf8);

template <class Dlg>
QDialog* createDlg(const QString& strConfigString, StepDataHub* pcDataHub)
{
    return new Dlg(strConfigString, pcDataHub, nullptr);
}

template <class Dlg>
QString dlgConfigString(QDialog* pDlg)
{
    return static_cast<Dlg*>(pDlg)->getConfigString();
}

} // namespace StepFrame

// The five entry points of a step plug-in: id, category, display name (UTF-8
// literals) and the configuration dialog class.
#define LUMORA_STEP_PLUGIN(ID_TEXT, CLASS_TEXT, NAME_TEXT, DLG_CLASS)                                                  \
    static const bool s_bLumoraStepNamed = StepFrame::setStepName(NAME_TEXT);                                          \
    LUMORA_STEP_EXPORT const char* getID()                                                                             \
    {                                                                                                                  \
        return StepFrame::nameText(ID_TEXT);                                                                           \
    }                                                                                                                  \
    LUMORA_STEP_EXPORT const char* getArithmClass()                                                                    \
    {                                                                                                                  \
        return StepFrame::nameText(CLASS_TEXT);                                                                        \
    }                                                                                                                  \
    LUMORA_STEP_EXPORT const char* getArithmName()                                                                     \
    {                                                                                                                  \
        return StepFrame::nameText(NAME_TEXT);                                                                         \
    }                                                                                                                  \
    LUMORA_STEP_EXPORT const char* showConfigWindow(char* szConfigString, StepDataHub* pcDataHub, bool bCallInQT)     \
    {                                                                                                                  \
        return StepFrame::showConfigWindow(szConfigString, pcDataHub, bCallInQT, &StepFrame::createDlg<DLG_CLASS>,     \
                                           &StepFrame::dlgConfigString<DLG_CLASS>);                                    \
    }                                                                                                                  \
    LUMORA_STEP_EXPORT const char* execute(char* szConfigString, StepDataHub* pcDataHub)                              \
    {                                                                                                                  \
        return StepFrame::execute(szConfigString, pcDataHub, &executeArithm);                                          \
    }

#endif
