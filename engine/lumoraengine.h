#ifndef LUMORAENGINE_H
#define LUMORAENGINE_H

#include <atomic>

#include <QMutex>

#define LUMORA_EXPORT __attribute__((visibility("default")))

// The engine's interface for programs without the designer. Texts are
// zero-terminated byte strings in the local 8-bit encoding (the path of
// saveTasksFile is UTF-8). A returned text other than "" lies in one shared
// buffer that stays valid until the next call returning a text. Calls come
// from one thread at a time; the tasks belong to the thread that opened the
// project, and their end reports are delivered on that thread by its event
// loop or by its next call of this interface.
class LUMORA_EXPORT LumoraEngine
{
public:
    static LumoraEngine* getInstance();

    // "" or "open file failed." / "invalid project file." (tasks unchanged).
    char* openTasksFile(char* szTaskFilePath);
    // "" or "save file failed."; a failed save leaves an earlier file intact.
    char* saveTasksFile(char* szTaskFilePath);
    // Oldest message, cut to nBuffLen - 1 bytes and a zero byte: -1 none
    // (buffer untouched), 0 it was the last, 1 more wait.
    int getErrMsg(char* szBuff, int nBuffLen);
    int getOutputMsg(char* szBuff, int nBuffLen);
    void startAllTasks();
    void stopAllTasks();
    void startTask(int nPos);
    void stopTask(int nPos);
    void runAllTasksOnce();
    void runTaskOnce(int nPos);
    bool IsTaskRunning(bool& bRunning, int nPos);
    char* showConfigWindow(int nTaskPos, int nArithmPos);
    char* selectDataSource(int nTaskPos);
    // Registers view nPos (0..3) with a canvas of that size.
    void useDrawingWindow(int nPos, int nWidth, int nHeight);
    // Draws the oldest job of view nPos into an RGB888 buffer with rows padded
    // to 4 bytes: -1 nothing drawn, 0 drawn and none left, 1 more wait.
    int getDrawingWindow(int nPos, unsigned char* puchDIB, int nWidth, int nHeight);

private:
    LumoraEngine();
    ~LumoraEngine();
    LumoraEngine(const LumoraEngine&) = delete;
    LumoraEngine& operator=(const LumoraEngine&) = delete;

    static std::atomic<LumoraEngine*> s_pcThis;
    static QMutex s_cMtx;
};

LUMORA_EXPORT char* openTasksFile(char* szTaskFilePath);
LUMORA_EXPORT char* saveTasksFile(char* szTaskFilePath);
LUMORA_EXPORT int getErrMsg(char* szBuff, int nBuffLen);
LUMORA_EXPORT int getOutputMsg(char* szBuff, int nBuffLen);
LUMORA_EXPORT void startAllTasks();
LUMORA_EXPORT void stopAllTasks();
LUMORA_EXPORT void startTask(int nPos);
LUMORA_EXPORT void stopTask(int nPos);
LUMORA_EXPORT void runAllTasksOnce();
LUMORA_EXPORT void runTaskOnce(int nPos);
LUMORA_EXPORT bool IsTaskRunning(bool& bRunning, int nPos);
LUMORA_EXPORT char* showConfigWindow(int nTaskPos, int nArithmPos);
LUMORA_EXPORT char* selectDataSource(int nTaskPos);
LUMORA_EXPORT void useDrawingWindow(int nPos, int nWidth, int nHeight);
LUMORA_EXPORT int getDrawingWindow(int nPos, unsigned char* puchDIB, int nWidth, int nHeight);

#endif
