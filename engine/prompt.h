#ifndef PROMPT_H
#define PROMPT_H

#include <functional>

#include <QColor>
#include <QMessageBox>
#include <QString>

class QWidget;

// Message boxes, questions, file and colour dialogs of the engine and the
// designer go through here, so that tests can answer them without a modal
// loop. Without an answerer the real Qt dialogs are shown.
namespace Prompt
{
enum class Kind
{
    Message,
    Question,
    OpenFile,
    SaveFile,
    Directory,
    Colour
};

struct Request
{
    Kind eKind;
    QString strTitle;
    QString strText;
    QColor cInitial;
};

struct Answer
{
    QMessageBox::StandardButton eButton = QMessageBox::NoButton;
    QString strPath;
    QColor cColour;
};

using Answerer = std::function<Answer(const Request&)>;

// Installs (or, with an empty function, removes) the answerer.
void setAnswerer(Answerer fnAnswerer);

// A box with the single button Ok ("about" style when bAbout).
void message(QWidget* pcParent, const QString& strTitle, const QString& strText, bool bAbout = false);
// Yes / No question; true on Yes.
bool question(QWidget* pcParent, const QString& strTitle, const QString& strText,
              QMessageBox::StandardButton eDefault = QMessageBox::No);
QString openFileName(QWidget* pcParent, const QString& strCaption, const QString& strDir, const QString& strFilter);
QString saveFileName(QWidget* pcParent, const QString& strCaption, const QString& strDir, const QString& strFilter);
// A folder (folders shown only); empty when cancelled.
QString directory(QWidget* pcParent, const QString& strCaption);
// An invalid colour when cancelled.
QColor colour(const QColor& cInitial, QWidget* pcParent);
} // namespace Prompt

#endif
