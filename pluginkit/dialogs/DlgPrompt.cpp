/*
 * Routes every prompt through ask: each public function packs its arguments into a Request, and
 * ask hands it to the installed handler when one is set, otherwise it opens the Qt message box or
 * file dialog that matches the Kind. The handler lives in one function-local static, so setHandler
 * affects all later prompts until an empty handler is set. Callers read only the Answer field that
 * fits their Kind, the button for boxes and the path for file dialogs; the other field keeps its
 * default.
 */
#include "DlgPrompt.h"

#include <QFileDialog>

namespace
{

// The dialogs run on the user-interface thread only; no lock is needed.
DlgPrompt::Handler& handler()
{
    // Constructed on first use, so the handler exists whichever static initialiser calls first.
    static DlgPrompt::Handler s_fnHandler;
    return s_fnHandler;
}

} // namespace

void DlgPrompt::setHandler(Handler fnHandler)
{
    handler() = std::move(fnHandler);
}

DlgPrompt::Answer DlgPrompt::ask(const Request& st)
{
    // A set handler replaces the Qt call entirely; its Answer is returned unchanged and nothing is
    // shown.
    if (handler())
        return handler()(st);
    Answer a;
    switch (st.eKind)
    {
    case Kind::About:
        QMessageBox::about(st.pParent, st.strTitle, st.strText);
        // QMessageBox::about returns nothing, so Ok is filled in by hand.
        a.eButton = QMessageBox::Ok;
        break;
    case Kind::Information:
        a.eButton = QMessageBox::information(st.pParent, st.strTitle, st.strText, st.eButtons, st.eDefault);
        break;
    case Kind::Question:
        a.eButton = QMessageBox::question(st.pParent, st.strTitle, st.strText, st.eButtons, st.eDefault);
        break;
    case Kind::Warning:
        a.eButton = QMessageBox::warning(st.pParent, st.strTitle, st.strText, st.eButtons, st.eDefault);
        break;
    case Kind::Critical:
        a.eButton = QMessageBox::critical(st.pParent, st.strTitle, st.strText, st.eButtons, st.eDefault);
        break;
    case Kind::SaveFile:
        // For the file dialogs strText carries the start folder; Qt returns an empty path on
        // cancel.
        a.strPath = QFileDialog::getSaveFileName(st.pParent, st.strTitle, st.strText, st.strFilter);
        break;
    case Kind::OpenFile:
        a.strPath = QFileDialog::getOpenFileName(st.pParent, st.strTitle, st.strText, st.strFilter);
        break;
    }
    return a;
}

void DlgPrompt::about(QWidget* pParent, const QString& strTitle, const QString& strText)
{
    // The button fields are filled only so a handler sees a complete Request; the Qt about box
    // takes none of them.
    ask({Kind::About, pParent, strTitle, strText, QMessageBox::Ok, QMessageBox::NoButton, QString()});
}

QMessageBox::StandardButton DlgPrompt::information(QWidget* pParent, const QString& strTitle, const QString& strText,
                                                   QMessageBox::StandardButtons eButtons,
                                                   QMessageBox::StandardButton eDefault)
{
    return ask({Kind::Information, pParent, strTitle, strText, eButtons, eDefault, QString()}).eButton;
}

QMessageBox::StandardButton DlgPrompt::question(QWidget* pParent, const QString& strTitle, const QString& strText,
                                                QMessageBox::StandardButtons eButtons,
                                                QMessageBox::StandardButton eDefault)
{
    return ask({Kind::Question, pParent, strTitle, strText, eButtons, eDefault, QString()}).eButton;
}

QMessageBox::StandardButton DlgPrompt::warning(QWidget* pParent, const QString& strTitle, const QString& strText,
                                               QMessageBox::StandardButtons eButtons,
                                               QMessageBox::StandardButton eDefault)
{
    return ask({Kind::Warning, pParent, strTitle, strText, eButtons, eDefault, QString()}).eButton;
}

QMessageBox::StandardButton DlgPrompt::critical(QWidget* pParent, const QString& strTitle, const QString& strText,
                                                QMessageBox::StandardButtons eButtons,
                                                QMessageBox::StandardButton eDefault)
{
    return ask({Kind::Critical, pParent, strTitle, strText, eButtons, eDefault, QString()}).eButton;
}

QString DlgPrompt::getSaveFileName(QWidget* pParent, const QString& strCaption, const QString& strDir,
                                   const QString& strFilter)
{
    // NoButton in both button fields, since file dialogs use none.
    return ask({Kind::SaveFile, pParent, strCaption, strDir, QMessageBox::NoButton, QMessageBox::NoButton, strFilter})
        .strPath;
}

QString DlgPrompt::getOpenFileName(QWidget* pParent, const QString& strCaption, const QString& strDir,
                                   const QString& strFilter)
{
    return ask({Kind::OpenFile, pParent, strCaption, strDir, QMessageBox::NoButton, QMessageBox::NoButton, strFilter})
        .strPath;
}
