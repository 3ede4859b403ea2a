#ifndef DLGPROMPTRECORDER_H
#define DLGPROMPTRECORDER_H

// Answers the step dialogs' prompts (DlgPrompt) in a test: records every one
// as "title/text" (for a file dialog "caption/start folder|filter") and
// whole, and answers from a queue; when it runs dry a box answers Ok (or no
// button) and a file dialog is cancelled. An optional hook sees each request before it is answered.

#include <deque>
#include <functional>
#include <vector>

#include <QStringList>

#include "DlgPrompt.h"

class DlgPromptRecorder
{
public:
    DlgPromptRecorder()
    {
        DlgPrompt::setHandler([this](const DlgPrompt::Request& r) {
            const bool bFile = r.eKind == DlgPrompt::Kind::OpenFile || r.eKind == DlgPrompt::Kind::SaveFile;
            m_vAsked.push_back(r);
            m_lstSeen << r.strTitle + "/" + r.strText + (bFile ? "|" + r.strFilter : QString());
            if (m_fnOnAsk)
                m_fnOnAsk(r);
            DlgPrompt::Answer a;
            if (!m_qAnswers.empty())
            {
                a = m_qAnswers.front();
                m_qAnswers.pop_front();
            }
            else if (!bFile && m_bOkWhenDry)
                a.eButton = QMessageBox::Ok;
            return a;
        });
    }
    ~DlgPromptRecorder()
    {
        DlgPrompt::setHandler(DlgPrompt::Handler());
    }
    DlgPromptRecorder(const DlgPromptRecorder&) = delete;
    DlgPromptRecorder& operator=(const DlgPromptRecorder&) = delete;

    void answerButton(QMessageBox::StandardButton eButton)
    {
        DlgPrompt::Answer a;
        a.eButton = eButton;
        m_qAnswers.push_back(a);
    }
    void answerPath(const QString& strPath)
    {
        DlgPrompt::Answer a;
        a.strPath = strPath;
        m_qAnswers.push_back(a);
    }
    // Drops what was seen so far.
    QStringList take()
    {
        QStringList lst = m_lstSeen;
        m_lstSeen.clear();
        return lst;
    }

    QStringList m_lstSeen;
    std::vector<DlgPrompt::Request> m_vAsked;
    // A box asked when no answer is queued: Ok, or no button at all.
    bool m_bOkWhenDry = true;
    std::deque<DlgPrompt::Answer> m_qAnswers;
    std::function<void(const DlgPrompt::Request&)> m_fnOnAsk;
};

#endif
