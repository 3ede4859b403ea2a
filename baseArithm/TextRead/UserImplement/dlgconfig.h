#ifndef TEXTREAD_DLGCONFIG_H
#define TEXTREAD_DLGCONFIG_H

// The text reading step's configuration dialog: the gray picture to read,
// the font file, the name of the output strings value, the regions drawn on
// the canvas, a recognition test on the chosen picture with an engine of the
// dialog's own (never one of the running tasks'), and the config string. A
// refused OK keeps the dialog open.

#include <QList>
#include <QString>

#include <memory>

#include "StepDialog.h"

class Arithm;
class Form;
class StepDataHub;
class Ui_DlgConfig;

class DlgConfig : public StepDialog
{
    Q_OBJECT

public:
    DlgConfig(QString strConfigString, StepDataHub* pcRAZ, QWidget* parent);
    ~DlgConfig() override;

    bool createConfigString() override;
    void parseConfigString() override;

    Form* srcCanvas() const
    {
        return m_pcCanvas;
    }
    int outputID() const
    {
        return m_nOutputID;
    }
    // The texts of the last test, in region order.
    QList<QString> testTexts() const
    {
        return m_lstTestTexts;
    }
    // The font file the dialog's engine was last initialised from (empty: none).
    QString engineFont() const
    {
        return m_strEngineFont;
    }

private slots:
    void on_btnTest_clicked();
    void on_btnSelectFontLib_clicked();

private:
    // The items as OK writes them, with the output id given.
    QString itemsText(int nOutputID) const;
    // Initialises the dialog's engine from the font file unless it already
    // was; false when the engine cannot read with it.
    bool useFont(const QString& strFontLib);
    // The folder of the file is named "tessdata".
    static bool inTessdata(const QString& strFontLib);

    std::unique_ptr<Ui_DlgConfig> ui;
    std::unique_ptr<Arithm> m_pHolder;
    QString m_strEngineFont;
    int m_nOutputID = -1;
    Form* m_pcCanvas = nullptr;
    QList<QString> m_lstTestTexts;
};

#endif
