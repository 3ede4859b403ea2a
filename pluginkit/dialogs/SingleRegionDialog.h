#ifndef SINGLEREGIONDIALOG_H
#define SINGLEREGIONDIALOG_H

// The dialogs with one picture canvas on which the user drags one region
// (the code readers, the new-image step): the picture tables and input choice
// of StepDialog, the region-drawing button btnDrawROI, and the region in the
// config string as "<ROI>x,y,w,h</ROI>".
//
// The canvas keeps the drag order: a press starts an empty region at the
// press point, each move sets its second corner; a region dragged up or to
// the left is not painted and not written. The region is kept in picture
// pixels, so a zoom change never moves or shrinks it.
//
// CodeReaderDialog: the readers' dialog (strings output, Test button, an
// optional time-out), over a decoder of the step's own.

#include <QString>

#include <initializer_list>
#include <memory>

#include "StepDialog.h"
#include "decoderinput.h"

class PictureCanvas;
class QAbstractButton;
class QLineEdit;
class QTextEdit;

class SingleRegionDialog : public StepDialog
{
    Q_OBJECT

public:
    SingleRegionDialog(const QString& strConfigString, StepDataHub* pcRAZ, QWidget* parent);

    PictureCanvas* regionCanvas() const
    {
        return m_pcRegionCanvas;
    }
    // The mouse draws the region (btnDrawROI switched on).
    bool isDrawingROI() const;

protected:
    // The dialog's generated form (Ui), set up on this dialog and kept as
    // long as the dialog; to be called first.
    template <class Ui>
    Ui* setUpForm()
    {
        std::shared_ptr<Ui> pUi = std::make_shared<Ui>();
        pUi->setupUi(this);
        m_pForm = pUi;
        return pUi.get();
    }
    // After setupUi: setUpCommon with the canvas in wgSrcView (set to draw
    // its first rectangle in drag order, a press starting an empty one) and
    // btnDrawROI connected to the drawing switch.
    void setUpSingleRegion(const Options& stOptions, PictureCanvas* pcCanvas);
    // The region as written: dragged down and to the right, at least 2 x 2
    // picture pixels.
    bool regionUsable() const;
    // "<ROI>x,y,w,h</ROI>" of the region.
    QString regionItem() const;
    // The canvas takes <ROI> (at least four fields) as its corners, unchecked.
    void restoreRegion(const QString& strConfig);
    // False, after the kit's box, when one of the texts could cut the config
    // string.
    bool textsSafe(std::initializer_list<QString> lstTexts);

private slots:
    void drawROIClicked();

private:
    std::shared_ptr<void> m_pForm;
    PictureCanvas* m_pcRegionCanvas = nullptr;
    QAbstractButton* m_pcBtnDrawROI = nullptr;
};

class CodeReaderDialog : public SingleRegionDialog
{
    Q_OBJECT

public:
    // pfnDecode: the step's decoder, which the Test button runs; bTimeout:
    // the dialog has the time-out box edtTimeOut and writes <Timeout>.
    CodeReaderDialog(const QString& strConfigString, StepDataHub* pcRAZ, QWidget* parent,
                     StepKit::GrayDecoder pfnDecode, bool bTimeout);

    bool createConfigString() override;
    void parseConfigString() override;

    // Store id of the strings output, -1 while none is recorded.
    int dstStrID() const
    {
        return m_nDstStrID;
    }

protected:
    // After setUpForm: the common set-up (both tables, "RGB" first, no GPU
    // option, OK kept open on a failed check), the output and Test widgets
    // found by name, then the config string restored.
    void setUpReader(PictureCanvas* pcCanvas);

private slots:
    void testClicked();

private:
    // The items after <SrcPicID> as OK writes them, with nDstID as <DstStrID>.
    QString readerItems(int nDstID) const;
    // The names and the time-out: false after the box when one is not safe.
    bool readerTextsSafe();

    StepKit::GrayDecoder m_pfnDecode;
    bool m_bTimeout;
    int m_nDstStrID = -1;
    QLineEdit* m_pcEdtDstName = nullptr;
    QLineEdit* m_pcEdtDstDescribe = nullptr;
    QLineEdit* m_pcEdtTimeOut = nullptr;
    QTextEdit* m_pcEdtResult = nullptr;
};

#endif
