#ifndef DLGPROMPT_H
#define DLGPROMPT_H

// The one way the step dialogs ask the user: message boxes and file dialogs.
// By default each function shows the Qt box or dialog; a test installs a
// handler that answers in its place (and sees what was asked).

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

class DlgPrompt
{
public:
    enum class Kind
    {
        About,       // QMessageBox::about
        Information, // QMessageBox::information
        Question,    // QMessageBox::question
        Warning,     // QMessageBox::warning
        Critical,    // QMessageBox::critical
        SaveFile,    // QFileDialog::getSaveFileName
        OpenFile     // QFileDialog::getOpenFileName
    };

    // What is being asked. For the boxes strText is the message; for the file
    // dialogs strText is the start folder and strFilter the filter.
    struct Request
    {
        Kind eKind;
        QWidget* pParent;
        QString strTitle;
        QString strText;
        QMessageBox::StandardButtons eButtons;
        QMessageBox::StandardButton eDefault;
        QString strFilter;
    };

    // The answer: a box's button, a file dialog's path (empty: cancelled).
    struct Answer
    {
        QMessageBox::StandardButton eButton = QMessageBox::NoButton;
        QString strPath;
    };

    using Handler = std::function<Answer(const Request&)>;

    // Replaces the Qt boxes and dialogs; an empty handler brings them back.
    static void setHandler(Handler fnHandler);

    static void about(QWidget* pParent, const QString& strTitle, const QString& strText);
    static QMessageBox::StandardButton information(QWidget* pParent, const QString& strTitle, const QString& strText,
                                                   QMessageBox::StandardButtons eButtons = QMessageBox::Ok,
                                                   QMessageBox::StandardButton eDefault = QMessageBox::NoButton);
    static QMessageBox::StandardButton question(QWidget* pParent, const QString& strTitle, const QString& strText,
                                                QMessageBox::StandardButtons eButtons = QMessageBox::Yes |
                                                                                        QMessageBox::No,
                                                QMessageBox::StandardButton eDefault = QMessageBox::NoButton);
    static QMessageBox::StandardButton warning(QWidget* pParent, const QString& strTitle, const QString& strText,
                                               QMessageBox::StandardButtons eButtons = QMessageBox::Ok,
                                               QMessageBox::StandardButton eDefault = QMessageBox::NoButton);
    static QMessageBox::StandardButton critical(QWidget* pParent, const QString& strTitle, const QString& strText,
                                                QMessageBox::StandardButtons eButtons = QMessageBox::Ok,
                                                QMessageBox::StandardButton eDefault = QMessageBox::NoButton);
    static QString getSaveFileName(QWidget* pParent, const QString& strCaption, const QString& strDir,
                                   const QString& strFilter);
    static QString getOpenFileName(QWidget* pParent, const QString& strCaption, const QString& strDir,
                                   const QString& strFilter);

private:
    static Answer ask(const Request& stRequest);
};

#endif
