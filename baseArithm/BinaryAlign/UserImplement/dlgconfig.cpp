/*
 * Builds, checks and reads back the binary alignment step's config string, and runs a trial
 * alignment inside the dialog. The constructor sets up the two Form canvases and then parses any
 * existing string. parseConfigString fills the widgets and the search rectangle, and composeConfig
 * writes them back in a fixed item order. createConfigString checks the template, the region and
 * the input before storing that text. on_btnMatch_clicked passes composeConfig's text through
 * Arithm::readParams, so the preview uses exactly what the run would read, aligns a copy of the
 * input and asks the input canvas for a one-shot two-valued overlay.
 */
#include "dlgconfig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QRect>
#include <QStringList>

#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "ArithmParam.h"
#include "DIBOperator.h"
#include "DlgCreateTemplate.h"
#include "DlgPrompt.h"
#include "DlgStyle.h"
#include "DlgText.h"
#include "FormatTransform.h"
#include "TemplateCache.h"
#include "ToneTools.h"
#include "arithm.h"
#include "dsttarget.h"
#include "stepkit.h"
#include "ui_dlgconfig.h"
#include "viewform.h"

namespace {

// Width or height of a rectangle kept in drag order, as written (x2 - x1 + 1).
qint64 spanOf(int nFirst, int nLast)
{
    // Computed in 64 bits so corners near the int limits cannot overflow. For example, x1=10 and
    // x2=19 give 10, while a rectangle dragged back (x2 < x1) gives 0 or less.
    return qint64(nLast) - nFirst + 1;
}

// A region at least 2 x 2 dragged down and to the right.
bool usableRegion(const QRect& r)
{
    // Both spans must exceed 1, so a one-pixel line or a rectangle dragged up or to the left is
    // refused.
    return spanOf(r.left(), r.right()) > 1 && spanOf(r.top(), r.bottom()) > 1;
}

} // namespace

DlgConfig::DlgConfig(QString strConfigString, StepDataHub* pcRAZ, QWidget* parent)
    : StepDialog(strConfigString, pcRAZ, parent), ui(new Ui_DlgConfig)
{
    ui->setupUi(this);
    // The input canvas takes the mouse for drawing rectangles; the result canvas is built with
    // bResult true and so ignores it.
    m_pcCanvasSrc = new Form(nullptr, false);
    m_pcCanvasDst = new Form(nullptr, true);

    // Both picture tables and the GPU option, no output group; a refused OK
    // keeps the dialog open, a successful one clears the template cache; the
    // RGB page first.
    Options stOptions;
    stOptions.eOk = OkVariant::KeepOpenOnFault;
    stOptions.bClearTemplate = true;
    stOptions.nStartTab = 0;
    setUpCommon(stOptions, m_pcCanvasSrc, m_pcCanvasDst);

    // Parsing comes last, once the common widgets and both canvases are in place to receive the
    // items.
    parseConfigString();
}

DlgConfig::~DlgConfig()
{
    delete ui;
}

void DlgConfig::parseConfigString()
{
    // An empty string, as for a new step, or an opening that parseCommonOpening rejects leaves
    // every widget at its default.
    if (m_strConfigString.isEmpty() || !parseCommonOpening())
        return;
    const QString& s = m_strConfigString;

    m_strTmplPath = StepKit::item(s, "TmplFilePath");
    ui->edtTmplFilePath->setText(m_strTmplPath);

    // The ROI item needs at least four comma fields; with fewer, the search rectangle is left
    // unset rather than filled from a partial box.
    if (StepKit::splitKeep(StepKit::item(s, "ROI"), QLatin1Char(',')).size() >= 4)
    {
        const StepKit::RegionBox b = StepKit::readRegionBox(StepKit::item(s, "ROI"));
        // The item stores x,y,width,height but the canvas wants corners, so the far corner is
        // x+w-1, clamped to int. For example, x=10 and w=100 give x2=109, and composeConfig's
        // spanOf turns 10..109 back into 100.
        const int x2 = int(qBound<qint64>(INT_MIN, qint64(b.x) + b.w - 1, INT_MAX));
        const int y2 = int(qBound<qint64>(INT_MIN, qint64(b.y) + b.h - 1, INT_MAX));
        m_pcCanvasSrc->setROI2(QRect(QPoint(b.x, b.y), QPoint(x2, y2)));
    }
    // Only exactly 1 checks the box; any other value leaves it as the form built it.
    if (StepKit::intItemOr(s, "UseCUDA", 0) == 1)
        ui->chkUseCuda->setChecked(true);
    // A method past the items leaves none current (OK writes -1, which the
    // step takes for maximum containment).
    ui->cmbArithm->setCurrentIndex(StepKit::intItemOr(s, "Arithm", 0));

    // Fewer than three fields leave the offset and angle boxes untouched. The fields go in as
    // text, so unparsable values stay until OK converts them.
    const QStringList lstShift = StepKit::splitKeep(StepKit::item(s, "Transform"), QLatin1Char(','));
    if (lstShift.size() >= 3)
    {
        ui->edtOffX->setText(lstShift[0]);
        ui->edtOffY->setText(lstShift[1]);
        ui->edtAngle->setText(lstShift[2]);
    }
    const QStringList lstMatch = StepKit::splitKeep(StepKit::item(s, "MatchParam"), QLatin1Char(','));
    // The two flags are set only on exactly 1; the threshold and acceleration go in as text.
    if (lstMatch.size() >= 4)
    {
        ui->cbInverse->setChecked(StepKit::toIntOr(lstMatch[0], 0) == 1);
        ui->cbFitHistogram->setChecked(StepKit::toIntOr(lstMatch[1], 0) == 1);
        ui->edtThreshold->setText(lstMatch[2]);
        ui->edtAccDeg->setText(lstMatch[3]);
    }
    m_pcCanvasSrc->update();
}

QString DlgConfig::composeConfig() const
{
    // The ROI is written back as left, top and spans, printed with %lld because spanOf returns
    // qint64.
    const QRect r = m_pcCanvasSrc->getROI2();
    QString s = QString::asprintf("<SrcPicType>%d</SrcPicType><SrcPicID>%d</SrcPicID>", m_nSrcPicType, m_nSrcPicID);
    s += QStringLiteral("<TmplFilePath>") + m_strTmplPath + QStringLiteral("</TmplFilePath>");
    s += QString::asprintf("<ROI>%d,%d,%lld,%lld</ROI>", r.left(), r.top(), spanOf(r.left(), r.right()),
                           spanOf(r.top(), r.bottom()));
    s += QString::asprintf("<UseCUDA>%d</UseCUDA><Arithm>%d</Arithm>", ui->chkUseCuda->isChecked() ? 1 : 0,
                           ui->cmbArithm->currentIndex());
    // An unparsable offset becomes 0 and an unparsable angle 0.00, rounded to two decimals. The
    // threshold falls back to 128 and the acceleration to 2, the same defaults Arithm::Params
    // holds.
    s += QString::asprintf("<Transform>%d,%d,%.2f</Transform>", StepKit::toIntOr(ui->edtOffX->text(), 0),
                           StepKit::toIntOr(ui->edtOffY->text(), 0),
                           double(StepKit::toFloatOr(ui->edtAngle->text(), 0.0f)));
    s += QString::asprintf("<MatchParam>%d,%d,%d,%d</MatchParam>", ui->cbInverse->isChecked() ? 1 : 0,
                           ui->cbFitHistogram->isChecked() ? 1 : 0, StepKit::toIntOr(ui->edtThreshold->text(), 128),
                           StepKit::toIntOr(ui->edtAccDeg->text(), 2));
    return s;
}

bool DlgConfig::createConfigString()
{
    if (!hasStore())
        return false;
    // The string is cleared before the checks, so a refused OK leaves no earlier string behind.
    m_strConfigString.clear();
    // The template and the search region come before the input.
    if (m_strTmplPath.isEmpty())
    {
        warn(QStringLiteral("模板文件不存在"));
        return false;
    }
    if (!DlgText::checkSafe(this, m_strTmplPath))
        return false;
    // The check applies to ROI 2, the search region; the template region is not needed once a
    // template file exists.
    if (!usableRegion(m_pcCanvasSrc->getROI2()))
    {
        warn(QStringLiteral("未定义ROI"));
        return false;
    }
    if (m_nSrcPicID < 0)
    {
        warn(QStringLiteral("未选中输入图像"));
        return false;
    }
    m_strConfigString = composeConfig();
    return true;
}

void DlgConfig::showOnCanvas(QWidget* pcCanvas, const QImage& cImage)
{
    // The overlay takes a gray input's bytes as they are.
    if (pcCanvas == m_pcCanvasSrc && m_pcCanvasSrc != nullptr)
        m_pcCanvasSrc->setGrayPicture(cImage.format() == QImage::Format_Indexed8);
    StepDialog::showOnCanvas(pcCanvas, cImage);
}

void DlgConfig::toggleDraw(int nWhich)
{
    // One drawing mode at a time: the other one is switched off first.
    QPushButton* apcButton[2] = {ui->btnDrawTmplROI, ui->btnDrawROI};
    bool* apbFlag[2] = {&m_bDrawTmplROI, &m_bDrawROI};
    // With nWhich 1 (template), nOther is 1, the search button's slot, and slot 0 is toggled; with
    // nWhich 2 it is the reverse. Any other nWhich behaves like 2.
    const int nOther = nWhich == 1 ? 1 : 0;
    if (*apbFlag[nOther])
    {
        *apbFlag[nOther] = false;
        DlgStyle::markActive(apcButton[nOther], false);
    }
    bool& bOn = *apbFlag[1 - nOther];
    bOn = !bOn;
    DlgStyle::markActive(apcButton[1 - nOther], bOn);
    // The canvas is told which rectangle to draw, or 0 to stop drawing.
    m_pcCanvasSrc->setDrawingWhichROI(bOn ? nWhich : 0);
}

void DlgConfig::on_btnDrawTmplROI_clicked()
{
    toggleDraw(1);
}

void DlgConfig::on_btnDrawROI_clicked()
{
    toggleDraw(2);
}

void DlgConfig::on_btnOpenTmpl_clicked()
{
    const QString strPath = DlgPrompt::getOpenFileName(this, QStringLiteral("打开模板文件"), QStringLiteral("."),
                                                       QStringLiteral("BMP File(*.bmp)"));
    // A cancelled dialog returns an empty path and skips the check. A chosen path that fails
    // checkSafe keeps the previous template.
    if (!strPath.isEmpty() && !DlgText::checkSafe(this, strPath))
        return;
    // A cancelled file dialog leaves no template (the box keeps its text).
    m_strTmplPath = strPath;
    if (!strPath.isEmpty())
        ui->edtTmplFilePath->setText(strPath);
}

QImage DlgConfig::templateSource(const StepKit::StorePicture& stInput) const
{
    const bool bColour = stInput.isColour();
    const int nWidth = stInput.width();
    const int nHeight = stInput.height();
    const unsigned char* puchPic = stInput.pixels();
    // A picture with no size or no pixels gives a null image, which on_btnMakeTmpl_clicked
    // reports.
    if (nWidth < 1 || nHeight < 1 || puchPic == nullptr)
        return QImage();

    // Without a template region (under 2 x 2 or dragged back) the whole
    // picture; the centre rule then copies it as it is.
    const QRect r = m_pcCanvasSrc->getROI1();
    qint64 x = 0, y = 0, w = nWidth, h = nHeight;
    if (spanOf(r.left(), r.right()) > 1 && spanOf(r.top(), r.bottom()) > 1)
    {
        x = r.left();
        y = r.top();
        w = spanOf(r.left(), r.right());
        h = spanOf(r.top(), r.bottom());
    }
    // The size limits are checked before any allocation, with spans clamped to int first.
    if (!StepKit::regionWithinLimits(int(qMin<qint64>(w, INT_MAX)), int(qMin<qint64>(h, INT_MAX))))
        return QImage();
    // The cut is centred, so a template region at x=10 and w=100 gives cx=60; for the whole
    // picture, cx is nWidth/2.
    const int cx = int(qBound<qint64>(INT_MIN, x + w / 2, INT_MAX));
    const int cy = int(qBound<qint64>(INT_MIN, y + h / 2, INT_MAX));

    // 24 bits in the store's order (blue, green, red); a gray picture in all three.
    QImage cImage(int(w), int(h), QImage::Format_RGB888);
    if (cImage.isNull())
        return QImage();
    if (bColour)
    {
        Nivo::DIBOperator::getSubDIB(puchPic, nWidth, nHeight, cImage.bits(), int(w), int(h), cx, cy, 0.0f, false);
    }
    else
    {
        // A gray picture is cut into a Gray8 buffer and then spread into the three channels of the
        // 24-bit image.
        std::vector<unsigned char> vGray(size_t(w) * size_t(h));
        Nivo::ToneTools::getSubGray(puchPic, nWidth, nHeight, vGray.data(), int(w), int(h), cx, cy, 0.0f, false);
        FormatTransform::Gray8_To_DIB(false, vGray.data(), cImage.bits(), int(w), int(h), false);
    }
    return cImage;
}

void DlgConfig::on_btnMakeTmpl_clicked()
{
    const StepKit::StorePicture stInput = StepKit::findPicture(m_pcRAZ, m_nSrcPicType, m_nSrcPicID);
    if (!stInput.exists())
    {
        warn(QStringLiteral("尚未选中输入图片"));
        return;
    }
    QImage cPicture;
    // An allocation failure inside templateSource becomes the same null image and the same warning
    // as an empty picture.
    try
    {
        cPicture = templateSource(stInput);
    }
    catch (const std::bad_alloc&)
    {
        cPicture = QImage();
    }
    if (cPicture.isNull())
    {
        warn(QStringLiteral("图片尺寸不能为0"));
        return;
    }

    // The editor is opened with the binary template options, over the cut picture as background.
    DlgCreateTemplate cEditor(this, TmplEditorOptions::binaryTemplate());
    cEditor.setBackImage(cPicture);
    if (cEditor.exec() != QDialog::Accepted)
        return;
    // The file last saved; none saved leaves no template.
    const QString strPath = cEditor.getTemplatePath();
    // A non-empty path that fails checkSafe returns early and keeps the previous template.
    if (!strPath.isEmpty() && !DlgText::checkSafe(this, strPath))
        return;
    m_strTmplPath = strPath;
    ui->edtTmplFilePath->setText(strPath);
}

void DlgConfig::on_btnMatch_clicked()
{
    // Without a store or a chosen input, only the result canvas is repainted.
    if (!hasStore() || m_nSrcPicID < 0)
    {
        m_pcCanvasDst->update();
        return;
    }
    const QFileInfo cFile(m_strTmplPath);
    if (m_strTmplPath.isEmpty() || !cFile.isFile())
    {
        warn(QStringLiteral("模板文件:") + m_strTmplPath + QStringLiteral(" 不存在"));
        return;
    }
    // Decoded as the run decodes it, outside the template cache.
    const Nivo::Templates::PicInfoPtr pTmpl = Nivo::Templates::decodeIndexed8(m_strTmplPath);
    if (!pTmpl)
    {
        warn(QStringLiteral("模板图像必须为8位BMP"));
        return;
    }
    const QRect r = m_pcCanvasSrc->getROI2();
    if (!usableRegion(r))
    {
        warn(QStringLiteral("未定义ROI"));
        return;
    }
    // The template must be strictly smaller than the search span. For example, with ROI 10..109
    // (100 wide), right-left is 99, so a 100-wide template is refused and a 99-wide one accepted.
    if (pTmpl->m_nWidth > qint64(r.right()) - r.left() || pTmpl->m_nHeight > qint64(r.bottom()) - r.top())
    {
        warn(QStringLiteral("ROI必须大于模板尺寸."));
        return;
    }
    // The result canvas marks the same search rectangle as the input canvas.
    m_pcCanvasDst->setROI2(r);

    // The settings as OK writes them and the step reads them.
    const Arithm::Params stParams = Arithm::readParams(composeConfig());
    // This is the same limits check the run makes before aligning, so the trial refuses what the
    // run would refuse.
    if (!StepKit::regionWithinLimits(stParams.stRegion))
    {
        warn(QString::fromLatin1(StepKit::gszErrConfigFormat));
        return;
    }
    ArithmParam* pcParam = nullptr;
    // trialInput supplies the input; a false return, or a GPU refusal when UseCUDA is set, ends
    // the trial.
    if (!trialInput(pcParam))
        return;
    if (trialRefusedForGpu(stParams.bUseCuda))
        return;

    // The step's alignment on a copy of the input.
    const bool bColour = m_nSrcPicType == 0;
    QImage cResult;
    float fScore = 0.0f;
    try
    {
        if (bColour)
        {
            cResult = imageOf(pcParam, 0);
            // A null image is reported like an allocation failure, through the catch below.
            if (cResult.isNull())
                throw std::bad_alloc();
            fScore = Arithm::align(cResult.bits(), cResult.width(), cResult.height(), true, pTmpl->m_puchData,
                                   pTmpl->m_nWidth, pTmpl->m_nHeight, stParams);
        }
        else
        {
            ParamGray8* pcGray = static_cast<ParamGray8*>(pcParam);
            const int w = pcGray->getWidth();
            const int h = pcGray->getHeight();
            // The gray pixels are copied into a vector so the stored input stays unchanged, then
            // aligned in that vector.
            std::vector<unsigned char> vPixels(pcGray->getGray8(), pcGray->getGray8() + size_t(w) * size_t(h));
            fScore = Arithm::align(vPixels.data(), w, h, false, pTmpl->m_puchData, pTmpl->m_nWidth,
                                   pTmpl->m_nHeight, stParams);
            cResult = QImage(w, h, QImage::Format_Indexed8);
            if (cResult.isNull())
                throw std::bad_alloc();
            // A 256-entry table lets each byte show as its own gray level.
            QVector<QRgb> vGrays(256);
            for (int i = 0; i < 256; ++i)
                vGrays[i] = qRgb(i, i, i);
            cResult.setColorTable(vGrays);
            // The copy is done row by row because QImage scanlines are padded to four bytes, while
            // the vector rows are exactly w bytes.
            for (int y = 0; y < h; ++y)
                std::memcpy(cResult.scanLine(y), vPixels.data() + size_t(y) * size_t(w), size_t(w));
        }
    }
    catch (const std::bad_alloc&)
    {
        warn(QString::fromLatin1(StepKit::gszErrMemory));
        return;
    }
    // A score of 0 means the header's no-placement case, with the picture left as it was.
    ui->edtMatchRatio->setText(QString::asprintf("%.2f", double(fScore)));
    showOnCanvas(m_pcCanvasDst, cResult);
    // The overlay is requested after the result is shown, using the threshold, histogram fit and
    // inverse the step itself read.
    m_pcCanvasSrc->drawMonoROIOnce(stParams.nThreshold, stParams.bFitHistogram, stParams.bInverse);
    m_pcCanvasDst->update();
}
