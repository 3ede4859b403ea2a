#ifndef STEPTEXT_H
#define STEPTEXT_H

#include <QString>

// Text buffer of a built-in step, one per thread and step: a text handed back
// stays intact while other threads run the same step, until this thread's
// next text. 1024 bytes at first, grown by half while a text does not fit.
class StepText
{
public:
    StepText() = default;
    ~StepText();
    StepText(const StepText&) = delete;
    StepText& operator=(const StepText&) = delete;

    // The text as NUL-terminated UTF-8 in the buffer.
    char* set(const QString& strText);
    int size();

private:
    void ensure();

    char* m_pchText = nullptr;
    int m_nBuffLen = 0;
};

#endif
