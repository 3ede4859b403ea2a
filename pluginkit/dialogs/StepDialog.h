#ifndef STEPDIALOG_H
#define STEPDIALOG_H

// The base of every step plug-in's configuration dialog (DlgConfig).
//
// A plug-in's DlgConfig derives from StepDialog, runs its own generated form's
// setupUi(this) (which connects the plug-in's own on_<widget>_<signal> slots
// by name), then calls setUpCommon() with its options and its canvases, then
// its own start-up, and last parseConfigString(). The base finds the common
// widgets of the form by object name (tabDataType, tblRGB, tblGray8,
// edtSrcPic, btnUseSrc, cmbScale, chkUseCuda, lblCudaKerNum, wgSrcView,
// wgDstView, grpOutput, rbOverwrite, rbSelect, lblNewDst, edtDstPic,
// btnUseDst, btnOK, btnCancel) and connects their signals itself; a widget the
// form lacks is simply not used.
//
// Choices are recorded only when they are accepted: "选择图像" without a
// selected row changes nothing; a refused output is not kept. Nothing here
// creates a store value: pictures are looked up in the store's maps.

#include <QDialog>
#include <QImage>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>

class ArithmParam;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollArea;
class QTabWidget;
class QTableWidget;
class QWidget;
class RegionTable;
class RoiListCanvas;
class StepDataHub;

class StepDialog : public QDialog
{
    Q_OBJECT

public:
    // How OK ends the dialog.
    enum class OkVariant
    {
        KeepOpenOnFault,   // a failed check keeps the dialog open
        AlwaysClose,       // OK closes whatever the checks found (config empty after a failed check)
        KeepOpenAndEmpty,  // as KeepOpenOnFault, and the config string is emptied on a failed check
    };

    struct Options
    {
        bool bRgbTable = true;          // false: the Gray8 table only (no "RGB" page)
        bool bGpuOption = true;         // probe the GPU for chkUseCuda / lblCudaKerNum
        bool bOutputGroup = false;      // grpOutput with rbOverwrite / rbSelect / btnUseDst
        OkVariant eOk = OkVariant::KeepOpenOnFault;
        bool bClearTemplate = false;    // OK that succeeds calls Nivo::Templates::clearTemplate()
        int nStartTab = 0;              // tab current at start: 0 "RGB", 1 "Gray8" (Gray8-only: 0)
        bool bKindItem = true;          // false: the input is always Gray8 and the config string names
                                        // no kind: the Gray8 table only, and the common openings
                                        // read and write <SrcPicID> alone
        bool bByteMask = false;         // btnUseMask / btnDelMask / edtMaskPic: a Gray8 mask of the
                                        // input's size, shown red on the input canvas (RoiListCanvas)
    };

    StepDialog(const QString& strConfigString, StepDataHub* pcRAZ, QWidget* parent);
    ~StepDialog() override;

    // The ROI list (setUpRegionList), or null.
    RegionTable* regions() const
    {
        return m_pRegions.get();
    }

    QString getConfigString() const
    {
        return m_strConfigString;
    }

    // Writes m_strConfigString from the widgets (the plug-in's own items after
    // createCommonOpening()); false when a check refused (its box shown).
    virtual bool createConfigString() = 0;
    // Fills the widgets from m_strConfigString (after parseCommonOpening()).
    virtual void parseConfigString() = 0;

    // The "选择图像" choice of the input (bForInput) or of the output, as its
    // button makes it: the picture of the row selected in the current tab
    // when the choice is accepted (kind and id recorded, the name shown),
    // else null with nothing recorded (no row, a refused output with its
    // box, no output group).
    ArithmParam* useCurrentSelectedPic(bool bForInput);

    // Store id of each table row and back (ascending ids).
    const QMap<int, int>& dibRowToID() const
    {
        return m_mapDIBParamID;
    }
    const QMap<int, int>& gray8RowToID() const
    {
        return m_mapGray8ParamID;
    }
    int srcPicType() const
    {
        return m_nSrcPicType;
    }
    int srcPicID() const
    {
        return m_nSrcPicID;
    }
    int dstPicType() const
    {
        return m_nDstPicType;
    }
    int dstPicID() const
    {
        return m_nDstPicID;
    }
    // The chosen mask (Options::bByteMask), -1 for none.
    int maskPicID() const
    {
        return m_nMaskPicID;
    }

protected:
    // After setupUi: finds the common widgets, probes the GPU (Options), puts
    // each canvas (not null) in a scroll area inside wgSrcView / wgDstView and
    // hands it to the scroll area, hides the output widgets (overwrite is the
    // default), fills the tables from the store (ascending ids, row<->id maps,
    // columns fitted, whole rows one at a time) and makes the start tab
    // current. The canvases stay the plug-in's; the base deletes them and
    // their scroll areas in its destructor (canvas first).
    void setUpCommon(const Options& stOptions, QWidget* pcSrcCanvas, QWidget* pcDstCanvas);

    // The common opening of parseConfigString: false (nothing read) without a
    // store. Reads <SrcPicType>/<SrcPicID> (Gray8-only: <SrcPicID>; an id
    // that is missing or no number is none, -1), selects the row, shows the name
    // and the picture (showInput); with the output group also <DstType>,
    // <DstPicType>, <DstPicID>. Values the store does not hold are looked up
    // without creating anything.
    bool parseCommonOpening();
    // The input restored from a config string: kind and id recorded; when
    // the store holds the picture, its row current (on its kind's tab), its
    // name shown and the picture shown on the input canvas. Creates nothing.
    void restoreInput(int nKind, int nID);
    // The common opening of createConfigString: false without a store (the
    // config string untouched; the caller answers true then, see
    // hasStore()); empties the config string; "未选中输入图像"; writes
    // <SrcPicType> (not for Gray8-only), <SrcPicID> and, with the output group, <DstType>0 or
    // ("未选中输出图像") <DstType>1, <DstPicType>, <DstPicID>. On a refusal
    // the config string stays empty and bRefused is set.
    bool createCommonOpening(bool& bRefused);
    bool hasStore() const
    {
        return m_pcRAZ != nullptr;
    }

    // The mask (Options::bByteMask). parseMaskItem reads <MaskPicID> (not a
    // number: -1) and shows the name of a picture the store holds; the
    // canvas gets no mask here. maskPixels: the chosen mask's pixels when
    // the store holds it with the size w x h, else null. Neither creates a
    // store value.
    void parseMaskItem();
    unsigned char* maskPixels(int nWidth, int nHeight) const;

    // The value of the row selected in the current tab's table, or null; the
    // kind is the current tab. Records nothing.
    ArithmParam* selectedPicture(int& nKind) const;
    // The input or output picture as recorded, looked up without creating
    // (null when the store no longer holds it).
    ArithmParam* findPicture(int nKind, int nID) const;
    // The picture as a QImage for a canvas: colour as RGB888 over a copy of
    // the DIB bytes (blue, green, red: canvases swap), Gray8 as Indexed8
    // (rows copied at the image's stride, no colour table). Null image when
    // the value is missing or empty.
    static QImage imageOf(ArithmParam* pcParam, int nKind);
    // Shows the recorded input on the input canvas (through showOnCanvas).
    void showInput(ArithmParam* pcParam);
    // The picture into a canvas; the plug-in's canvas class decides how
    // (default: PictureCanvas / RoiListCanvas / RotatedRectCanvas setBackImage
    // with red and blue swapped for colour). Repaints.
    virtual void showOnCanvas(QWidget* pcCanvas, const QImage& cImage);
    // A box through DlgPrompt::about on this dialog.
    void warn(const QString& strText, const QString& strTitle = QString::fromUtf8("警告"));

    // The trial's input: the recorded input looked up without creating.
    // "图像不存在." when the store no longer holds it, "图片尺寸不能为0" when
    // it is empty (boxes shown, false).
    bool trialInput(ArithmParam*& pcParam);
    // A trial whose run would refuse for the GPU (GPU box checked, no usable
    // environment): "警告" with StepKit::GpuGate's errorText(), true (the
    // trial computes nothing). False when the trial may compute.
    bool trialRefusedForGpu(bool bUseGpu);

    // The trial's result: a copy of the input picture (of the recorded kind),
    // aligned by fnAlign(pixels, width, height) (DIB rows, or Gray8 rows
    // packed), as a picture for a canvas (RGB888 over the DIB bytes, or
    // Indexed8). A null image, after the box "Not enough memory.", when the
    // copy cannot be had.
    QImage alignedCopy(ArithmParam* pcParam, const std::function<void(unsigned char*, int, int)>& fnAlign);

    // Set the canvases' zoom (each canvas class's setImgRatio) and repaint;
    // a plug-in with other canvases overrides.
    virtual void applyZoom(float fRatio);
    // The input choice was accepted (a plug-in can add to it, e.g. a mask check).
    // Called by "选择图像" once the choice is recorded (also for an empty
    // picture, whose box has then been shown); not by parseCommonOpening.
    virtual void inputChosen(ArithmParam* pcParam);
    // A successful OK with Options::bClearTemplate: calls
    // Nivo::Templates::clearTemplate() (a test counts the calls).
    virtual void clearTemplateOnOk();

    void resizeEvent(QResizeEvent* pEvent) override;

private:
    // The choices of useCurrentSelectedPic: the accepted picture or null.
    ArithmParam* chooseInput();
    ArithmParam* chooseOutput();

protected:
    void showEvent(QShowEvent* pEvent) override;

    // The ROI list: tblROI tied to the canvas the ROIs are drawn on (the
    // input canvas), "加入" (btnAddROI) and "删除" (btnDeleteROI) connected.
    void setUpRegionList(RoiListCanvas* pcCanvas);
    // "<ROIs>" with the list's records and "</ROIs>"; empty without ROIs.
    QString regionsItem() const;
    // The list from a config string's <ROIs> item; the input canvas repaints.
    void restoreRegions(const QString& strConfig);

protected slots:
    // The common widgets' slots, connected by setUpCommon to the widgets the
    // form has (btnUseSrc, btnUseDst, rbOverwrite, rbSelect, cmbScale, btnOK,
    // btnCancel); named apart from the form's by-name slots, so a form
    // without one of the widgets draws no warning.
    void useSrcClicked();
    void useDstClicked();
    void overwriteClicked();
    void selectClicked();
    void scaleChanged(int nIndex);
    void okClicked();
    void cancelClicked();
    // "选择" of the mask: the selected Gray8 picture when it has the input's
    // size (else "遮罩图片的尺寸必须和输入图片的尺寸相同", nothing changed;
    // an empty one "图片尺寸不能为0"); its bytes go to the input canvas.
    // "删除": no mask, the field and the canvas's mask emptied.
    void maskUseClicked();
    void maskDelClicked();

protected:
    QString m_strConfigString;
    StepDataHub* m_pcRAZ = nullptr;
    QMap<int, int> m_mapDIBParamID, m_mapGray8ParamID;   // row -> id
    QMap<int, int> m_mapDIBParamIDR, m_mapGray8ParamIDR; // id -> row
    int m_nSrcWidth = 0, m_nSrcHeight = 0;
    int m_nSrcPicType = 0, m_nSrcPicID = -1;
    int m_nDstPicType = 0, m_nDstPicID = -1;
    int m_nMaskPicID = -1;
    QScrollArea* m_pcSrcArea = nullptr;
    QScrollArea* m_pcDstArea = nullptr;
    QWidget* m_pcSrcCanvasWidget = nullptr;
    QWidget* m_pcDstCanvasWidget = nullptr;
    Options m_stOptions;

    // The common widgets found by name (null where the form has none).
    QTabWidget* m_pcTabs = nullptr;
    QTableWidget* m_pcTblRGB = nullptr;
    QTableWidget* m_pcTblGray8 = nullptr;
    QLineEdit* m_pcEdtSrc = nullptr;
    QLineEdit* m_pcEdtDst = nullptr;
    QComboBox* m_pcCmbScale = nullptr;
    QCheckBox* m_pcChkCuda = nullptr;
    QLabel* m_pcLblCudaNum = nullptr;
    QRadioButton* m_pcRbOverwrite = nullptr;
    QRadioButton* m_pcRbSelect = nullptr;
    QWidget* m_pcLblNewDst = nullptr;
    QWidget* m_pcBtnUseDst = nullptr;
    QLineEdit* m_pcEdtMask = nullptr;

private:
    std::unique_ptr<RegionTable> m_pRegions;
};

#endif
