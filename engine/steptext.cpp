/*
 * Lends a step a text buffer that is allocated on first use and reused by each set; it is
 * reallocated only when a text does not fit, so a returned pointer keeps its text until this
 * buffer's next set.
 */
#include "steptext.h"

#include <cstring>

#include <QByteArray>

StepText::~StepText()
{
    delete[] m_pchText;
}

void StepText::ensure()
{
    if (m_pchText != nullptr)
        return;
    m_nBuffLen = 1024;
    m_pchText = new char[m_nBuffLen];
    m_pchText[0] = '\0';
}

char* StepText::set(const QString& strText)
{
    ensure();
    const QByteArray baText = strText.toUtf8();
    const int nLen = baText.size();
    int nSize = m_nBuffLen;
    // The >= keeps room for the NUL: a 1024-byte text grows the size from 1024 to 1536.
    while (nLen >= nSize)
        nSize = static_cast<int>(nSize * 1.5);
    if (nSize > m_nBuffLen)
    {
        delete[] m_pchText;
        m_pchText = new char[nSize];
        m_nBuffLen = nSize;
    }
    memcpy(m_pchText, baText.constData(), static_cast<size_t>(nLen));
    m_pchText[nLen] = '\0';
    return m_pchText;
}

int StepText::size()
{
    ensure();
    return m_nBuffLen;
}
