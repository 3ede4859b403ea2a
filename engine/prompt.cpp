/*
 * Shows message, question, file, directory and colour prompts, or hands each to an installed
 * answerer instead of a dialog. Each prompt builds a Request naming its kind and passes it to
 * answered; when an answerer is set, its Answer decides the result and no widget appears.
 */
#include "prompt.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMutex>

namespace
{
QMutex s_cMutex;
// The installed answerer, guarded by s_cMutex; empty means real dialogs.
Prompt::Answerer s_fnAnswerer;

bool answered(const Prompt::Request& cRequest, Prompt::Answer& cAnswer)
{
    Prompt::Answerer fnAnswerer;
    {
        QMutexLocker cLock(&s_cMutex);
        // Copied under the lock and called outside it, so an answerer may itself call setAnswerer
        // without deadlock.
        fnAnswerer = s_fnAnswerer;
    }
    if (!fnAnswerer)
        return false;
    cAnswer = fnAnswerer(cRequest);
    return true;
}
} // namespace

void Prompt::setAnswerer(Answerer fnAnswerer)
{
    QMutexLocker cLock(&s_cMutex);
    // Installing an empty answerer brings the dialogs back.
    s_fnAnswerer = std::move(fnAnswerer);
}

void Prompt::message(QWidget* pcParent, const QString& strTitle, const QString& strText, bool bAbout)
{
    Answer cAnswer;
    if (answered(Request{Kind::Message, strTitle, strText, QColor()}, cAnswer))
        return;
    if (bAbout)
        QMessageBox::about(pcParent, strTitle, strText);
    else
        QMessageBox::information(pcParent, strTitle, strText, QMessageBox::Ok);
}

bool Prompt::question(QWidget* pcParent, const QString& strTitle, const QString& strText,
                      QMessageBox::StandardButton eDefault)
{
    Answer cAnswer;
    if (answered(Request{Kind::Question, strTitle, strText, QColor()}, cAnswer))
        return cAnswer.eButton == QMessageBox::Yes;
    return QMessageBox::information(pcParent, strTitle, strText, QMessageBox::Yes | QMessageBox::No, eDefault) ==
           QMessageBox::Yes;
}

QString Prompt::openFileName(QWidget* pcParent, const QString& strCaption, const QString& strDir,
                             const QString& strFilter)
{
    Answer cAnswer;
    // The request carries the filter as its text; the start directory is not passed to the
    // answerer.
    if (answered(Request{Kind::OpenFile, strCaption, strFilter, QColor()}, cAnswer))
        return cAnswer.strPath;
    return QFileDialog::getOpenFileName(pcParent, strCaption, strDir, strFilter);
}

QString Prompt::saveFileName(QWidget* pcParent, const QString& strCaption, const QString& strDir,
                             const QString& strFilter)
{
    Answer cAnswer;
    if (answered(Request{Kind::SaveFile, strCaption, strFilter, QColor()}, cAnswer))
        return cAnswer.strPath;
    return QFileDialog::getSaveFileName(pcParent, strCaption, strDir, strFilter);
}

QString Prompt::directory(QWidget* pcParent, const QString& strCaption)
{
    Answer cAnswer;
    if (answered(Request{Kind::Directory, strCaption, QString(), QColor()}, cAnswer))
        return cAnswer.strPath;
    return QFileDialog::getExistingDirectory(pcParent, strCaption, QString(), QFileDialog::ShowDirsOnly);
}

QColor Prompt::colour(const QColor& cInitial, QWidget* pcParent)
{
    Answer cAnswer;
    // The answerer gets the initial colour and returns the chosen one.
    if (answered(Request{Kind::Colour, QString(), QString(), cInitial}, cAnswer))
        return cAnswer.cColour;
    return QColorDialog::getColor(cInitial, pcParent);
}
