#ifndef TMPLEDITOROPTIONS_H
#define TMPLEDITOROPTIONS_H

// What sets one build of the binary template editor apart from another: its
// captions, the picture it takes and the colour of the outlines it draws.

#include <QColor>
#include <QString>

struct TmplEditorOptions
{
    QString strWindowTitle;
    QString strSaveButton;
    QString strCreateButton;
    QString strSaveCaption;      // the save-file dialog's title
    QString strUnsavedQuestion;  // OK before a successful save
    bool bGrayPicture = false;   // true: an 8-bit picture; false: 24-bit, blue, green, red
    QColor cOutline = Qt::black; // shapes over the picture
    int nInverseWidth = 0;       // width of the inverse box (0: as the layout gives it)

    // The two-valued template editor of the binary alignment step.
    static TmplEditorOptions binaryTemplate();
    // The mask editor of the precise positioning step.
    static TmplEditorOptions mask();
};

#endif
