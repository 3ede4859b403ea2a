#ifndef DLGTEXTFIT_H
#define DLGTEXTFIT_H

// Checks that every caption of a dialog shows whole: each label, push button,
// check box, radio button, group box title and combo box item, in the
// packaged CJK font (WenQuanYi Micro Hei, installed with the project's
// packages).
//
// A caption shows whole when the ink of its glyphs, placed where the style
// draws it, lies inside the part of its widget that shows:
// - placed as drawn: a label's text after its margin and indent, by its
//   alignment; a check box's or radio button's text after its indicator; a
//   push button's text centred inside its frame; a combo item in the combo's
//   edit field (left of the arrow); a group box title where the style puts
//   it. The glyphs' ink counts, not their advance, so a full-width colon's
//   empty right half may run under a neighbour.
// - the part that shows: the widget's rectangle as its parents clip it, on
//   both axes (a child reaching past its group box's right or bottom edge is
//   cut there), up to where a later sibling of it or of one of its parents
//   lies over it (as a line edit placed over a label's end). A push button
//   or a combo box shows whole only with its frame: all of it must show.
// Hidden widgets are checked too: they show when their mode is chosen.
//
// Call useDialogFont() once before building the dialogs (it makes the CJK
// font the application font, as on a board with only that font installed);
// cutTexts(dialog) lists "objectName: text (needs N, has M)" for each cut
// text, empty when all show whole. N is the width from the widget's left
// edge that the caption needs (its frame included), M the width that shows;
// a caption cut at its parents' top or bottom edge reads "(needs height N,
// has M)" with the rows it needs and the rows of them that show.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegExp>
#include <QStackedWidget>
#include <QStringList>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QWidget>

namespace DlgTextFit
{

inline QString fontFamily()
{
    return QStringLiteral("WenQuanYi Micro Hei");
}

// True when the packaged font is there (the checks mean nothing without it).
inline bool haveFont()
{
    return QFontDatabase().families().contains(fontFamily(), Qt::CaseInsensitive);
}

inline void useDialogFont()
{
    QFont cFont(fontFamily());
    cFont.setPointSize(9);
    QApplication::setFont(cFont);
}

namespace detail
{

// A caption's glyphs as drawn from x = 0 with its first line's top at y = 0:
// the advance (by which styles align it) and the ink's left and right ends
// (the widest line's), its top and bottom rows, and the height of the block
// of lines (by which styles centre it), found by drawing it: a pixel is ink
// where the glyphs cover at least half of it.
struct Ink
{
    int nAdvance = 0;
    int nLeft = 0;
    int nRight = 0;
    int nTop = 0;
    int nBottom = 0;
    int nBlock = 0;
};

inline Ink ink(const QFont& cFont, const QString& strText)
{
    // Mnemonic ampersands take no room.
    QString s = strText;
    s.remove(QRegExp("&(?!&)"));
    const QFontMetrics cMetrics(cFont);
    Ink st;
    bool bFirst = true;
    const QStringList lstLines = s.split('\n');
    st.nBlock = cMetrics.height() + (lstLines.size() - 1) * cMetrics.lineSpacing();
    for (int nLine = 0; nLine < lstLines.size(); ++nLine)
    {
        const QString& strLine = lstLines.at(nLine);
        if (strLine.isEmpty())
            continue;
        const int nAdvance = cMetrics.horizontalAdvance(strLine);
        const int nPad = cMetrics.height();
        QImage cImage(nAdvance + 2 * nPad, cMetrics.height() + 2 * nPad, QImage::Format_RGB32);
        cImage.fill(Qt::white);
        QPainter cPainter(&cImage);
        cPainter.setFont(cFont);
        cPainter.setPen(Qt::black);
        cPainter.drawText(nPad, nPad + cMetrics.ascent(), strLine);
        cPainter.end();
        int nLeft = cImage.width();
        int nRight = -1;
        int nTop = cImage.height();
        int nBottom = -1;
        for (int y = 0; y < cImage.height(); ++y)
        {
            const QRgb* pLine = reinterpret_cast<const QRgb*>(cImage.constScanLine(y));
            for (int x = 0; x < cImage.width(); ++x)
            {
                if (qGray(pLine[x]) < 128)
                {
                    nLeft = qMin(nLeft, x);
                    nRight = qMax(nRight, x);
                    nTop = qMin(nTop, y);
                    nBottom = qMax(nBottom, y);
                }
            }
        }
        if (nRight < 0)
            continue;
        const int nLineTop = nLine * cMetrics.lineSpacing() - nPad;
        st.nAdvance = qMax(st.nAdvance, nAdvance);
        st.nLeft = bFirst ? nLeft - nPad : qMin(st.nLeft, nLeft - nPad);
        st.nRight = qMax(st.nRight, nRight + 1 - nPad);
        st.nTop = bFirst ? nTop + nLineTop : qMin(st.nTop, nTop + nLineTop);
        st.nBottom = qMax(st.nBottom, nBottom + 1 + nLineTop);
        bFirst = false;
    }
    return st;
}

// What shows of a widget, in its own coordinates: nClip* the columns
// [left, right) and rows [top, bottom) its parents (up to the root) leave of
// it, nCover* the columns of its row nRow (the middle of its caption's line)
// that later siblings (of it or of a parent) leave of it where they lie
// across that row (one over a frame's edge only does not hide the caption).
// Pages of a stack show one at a time and do not lie over each other.
struct Shown
{
    int nClipLeft;
    int nClipRight;
    int nCoverLeft;
    int nCoverRight;
    int nClipTop;
    int nClipBottom;
};

inline Shown shown(QWidget* pcWidget, QWidget* pcRoot, int nRow)
{
    Shown st{0, pcWidget->width(), 0, pcWidget->width(), 0, pcWidget->height()};
    const QRect cOwn = pcWidget->rect();
    for (QWidget* pcLevel = pcWidget; pcLevel != pcRoot && pcLevel->parentWidget() != nullptr;
         pcLevel = pcLevel->parentWidget())
    {
        QWidget* pcParent = pcLevel->parentWidget();
        const QRect cParent(pcWidget->mapFrom(pcParent, QPoint(0, 0)), pcParent->size());
        st.nClipLeft = qMax(st.nClipLeft, cParent.left());
        st.nClipRight = qMin(st.nClipRight, cParent.right() + 1);
        st.nClipTop = qMax(st.nClipTop, cParent.top());
        st.nClipBottom = qMin(st.nClipBottom, cParent.bottom() + 1);
        if (qobject_cast<QStackedWidget*>(pcParent) != nullptr)
            continue;
        const QObjectList& lstSiblings = pcParent->children();
        for (int i = lstSiblings.indexOf(pcLevel) + 1; i < lstSiblings.size(); ++i)
        {
            QWidget* pcSibling = qobject_cast<QWidget*>(lstSiblings.at(i));
            if (pcSibling == nullptr || pcSibling->isHidden() || pcSibling->isWindow())
                continue;
            const QRect cOver(pcWidget->mapFrom(pcParent, pcSibling->pos()), pcSibling->size());
            if (!cOver.intersects(cOwn) || cOver.top() > nRow || cOver.bottom() < nRow)
                continue;
            if (cOver.left() > st.nCoverLeft)
                st.nCoverRight = qMin(st.nCoverRight, cOver.left());
            else
                st.nCoverLeft = qMax(st.nCoverLeft, cOver.right() + 1);
        }
    }
    return st;
}

// Notes a caption whose ink spans the columns [nInkLeft, nInkRight) and the
// rows cRows [top, bottom) around row nRow, when it does not show whole. Its
// rows must lie inside its parents (as far as they lie inside the widget,
// which paints nothing outside itself). A framed widget (nFrame >= 0) must
// show all of its width and height inside its parents and its insides (all
// but the frame's nFrame pixels at each side) clear of siblings; nOver is
// how much its text runs past its room.
inline void note(QStringList& lst, QWidget* pcWidget, QWidget* pcRoot, const QString& strText, int nRow,
                 int nInkLeft, int nInkRight, QPair<int, int> cRows, int nFrame = -1, int nOver = 0)
{
    const Shown st = shown(pcWidget, pcRoot, nRow);
    const int nTop = nFrame >= 0 ? 0 : qMax(0, cRows.first);
    const int nBottom = nFrame >= 0 ? pcWidget->height() : qMin(pcWidget->height(), cRows.second);
    const int nRowsHave = qMax(0, qMin(nBottom, st.nClipBottom) - qMax(nTop, st.nClipTop));
    if (nRowsHave < nBottom - nTop)
        lst << QString("%1: %2 (needs height %3, has %4)")
                   .arg(pcWidget->objectName(), strText)
                   .arg(nBottom - nTop)
                   .arg(nRowsHave);
    const int nLeft = qMax(st.nClipLeft, st.nCoverLeft);
    const int nRight = qMin(st.nClipRight, st.nCoverRight);
    const int nHave = qMax(0, nRight - nLeft);
    int nCut = nOver;
    if (nFrame >= 0)
    {
        const int nWidth = pcWidget->width();
        nCut += qMax(0, nWidth - st.nClipRight) + qMax(0, st.nClipLeft) +
                qMax(0, nWidth - nFrame - st.nCoverRight) + qMax(0, st.nCoverLeft - nFrame);
    }
    else
    {
        nCut += qMax(0, nInkRight - nRight) + qMax(0, nLeft - nInkLeft);
    }
    if (nCut > 0)
        lst << QString("%1: %2 (needs %3, has %4)").arg(pcWidget->objectName(), strText).arg(nHave + nCut).arg(nHave);
}

// The rows [top, bottom) the ink of these glyphs takes when aligned in cRoom
// (centred unless aligned to its top or bottom).
inline QPair<int, int> rows(const Ink& st, const QRect& cRoom, Qt::Alignment eAlign = Qt::AlignVCenter)
{
    int nOrigin = cRoom.top() + (cRoom.height() - st.nBlock) / 2;
    if (eAlign & Qt::AlignTop)
        nOrigin = cRoom.top();
    else if (eAlign & Qt::AlignBottom)
        nOrigin = cRoom.bottom() + 1 - st.nBlock;
    return qMakePair(nOrigin + st.nTop, nOrigin + st.nBottom);
}

// The span [left, right) a text of these glyphs takes when aligned in cRoom.
inline QPair<int, int> placed(const Ink& st, const QRect& cRoom, Qt::Alignment eAlign)
{
    int nOrigin = cRoom.left();
    if (eAlign & Qt::AlignRight)
        nOrigin = cRoom.right() + 1 - st.nAdvance;
    else if (eAlign & Qt::AlignHCenter)
        nOrigin = cRoom.left() + (cRoom.width() - st.nAdvance) / 2;
    return qMakePair(nOrigin + st.nLeft, nOrigin + st.nRight);
}

inline void label(QStringList& lst, QLabel* pcLabel, QWidget* pcRoot)
{
    const QString strText = pcLabel->text();
    if (strText.isEmpty() || pcLabel->wordWrap() || pcLabel->textFormat() == Qt::RichText ||
        (pcLabel->textFormat() == Qt::AutoText && Qt::mightBeRichText(strText)))
        return;
    const QFontMetrics cMetrics(pcLabel->font());
    const Qt::Alignment eAlign = QStyle::visualAlignment(pcLabel->layoutDirection(), pcLabel->alignment());
    const int nMargin = pcLabel->margin();
    QRect cRoom = pcLabel->contentsRect().adjusted(nMargin, nMargin, -nMargin, -nMargin);
    // As QLabel: a negative indent is half an 'x' on a framed label.
    int nIndent = pcLabel->indent();
    if (nIndent < 0)
        nIndent = pcLabel->frameWidth() > 0 ? cMetrics.horizontalAdvance(QLatin1Char('x')) / 2 : 0;
    if (eAlign & Qt::AlignLeft)
        cRoom.setLeft(cRoom.left() + nIndent);
    else if (eAlign & Qt::AlignRight)
        cRoom.setRight(cRoom.right() - nIndent);
    const Ink st = ink(pcLabel->font(), strText);
    const QPair<int, int> cSpan = placed(st, cRoom, eAlign);
    int nRow = cRoom.center().y();
    if (eAlign & Qt::AlignTop)
        nRow = cRoom.top() + cMetrics.height() / 2;
    else if (eAlign & Qt::AlignBottom)
        nRow = cRoom.bottom() - cMetrics.height() / 2;
    note(lst, pcLabel, pcRoot, strText, nRow, cSpan.first, cSpan.second, rows(st, cRoom, eAlign));
}

// A button's style option as it paints itself (text and icon).
inline QStyleOptionButton buttonOption(QAbstractButton* pcButton)
{
    QStyleOptionButton opt;
    opt.initFrom(pcButton);
    opt.text = pcButton->text();
    opt.icon = pcButton->icon();
    opt.iconSize = pcButton->iconSize();
    return opt;
}

// Check boxes and radio buttons: the indicator, then the text left-aligned
// in the style's contents rectangle.
inline void indicatorButton(QStringList& lst, QAbstractButton* pcButton, QWidget* pcRoot,
                            QStyle::SubElement eIndicator, QStyle::SubElement eContents)
{
    if (pcButton->text().isEmpty())
        return;
    const QStyleOptionButton opt = buttonOption(pcButton);
    QStyle* pcStyle = pcButton->style();
    const QRect cIndicator = pcStyle->subElementRect(eIndicator, &opt, pcButton);
    const QRect cContents = pcStyle->subElementRect(eContents, &opt, pcButton);
    const Ink st = ink(pcButton->font(), pcButton->text());
    note(lst, pcButton, pcRoot, pcButton->text(), cContents.center().y(),
         qMin(cIndicator.left(), cContents.left() + st.nLeft), cContents.left() + st.nRight, rows(st, cContents));
}

// Push buttons: the text centred inside the frame, the whole button showing.
inline void pushButton(QStringList& lst, QPushButton* pcButton, QWidget* pcRoot)
{
    if (pcButton->text().isEmpty())
        return;
    QStyleOptionButton opt = buttonOption(pcButton);
    if (pcButton->isDefault())
        opt.features |= QStyleOptionButton::DefaultButton;
    if (pcButton->autoDefault())
        opt.features |= QStyleOptionButton::AutoDefaultButton;
    QStyle* pcStyle = pcButton->style();
    const QRect cContents = pcStyle->subElementRect(QStyle::SE_PushButtonContents, &opt, pcButton);
    const Ink st = ink(pcButton->font(), pcButton->text());
    const QPair<int, int> cSpan = placed(st, cContents, Qt::AlignHCenter);
    // Ink past the contents lies on the frame: it needs that much more room.
    const int nOver =
        qMax(0, cSpan.second - (cContents.right() + 1)) + qMax(0, cContents.left() - cSpan.first);
    note(lst, pcButton, pcRoot, pcButton->text(), cContents.center().y(), cSpan.first, cSpan.second,
         rows(st, cContents), pcStyle->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, pcButton), nOver);
}

// Combo boxes: each item left-aligned in the edit field, the whole box
// (frame and arrow) showing.
inline void comboBox(QStringList& lst, QComboBox* pcCombo, QWidget* pcRoot)
{
    QStyleOptionComboBox opt;
    opt.initFrom(pcCombo);
    opt.editable = pcCombo->isEditable();
    opt.frame = pcCombo->hasFrame();
    opt.subControls = QStyle::SC_All;
    const QRect cField =
        pcCombo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, pcCombo);
    // The style draws the item one pixel inside the field, clipped there.
    const QRect cRoom = cField.adjusted(1, 0, -1, 0);
    const int nFrame = pcCombo->style()->pixelMetric(QStyle::PM_ComboBoxFrameWidth, &opt, pcCombo);
    for (int i = 0; i < pcCombo->count(); ++i)
    {
        const QString strItem = pcCombo->itemText(i);
        if (strItem.isEmpty())
            continue;
        const Ink st = ink(pcCombo->font(), strItem);
        const int nOver = qMax(0, cRoom.left() + st.nRight - (cRoom.right() + 1));
        note(lst, pcCombo, pcRoot, strItem, cRoom.center().y(), cRoom.left() + st.nLeft, cRoom.left() + st.nRight,
             rows(st, cRoom), nFrame, nOver);
    }
}

// Group box titles: where the style puts the label, in the box's font.
inline void groupBox(QStringList& lst, QGroupBox* pcGroup, QWidget* pcRoot)
{
    if (pcGroup->title().isEmpty())
        return;
    QStyleOptionGroupBox opt;
    opt.initFrom(pcGroup);
    opt.text = pcGroup->title();
    opt.lineWidth = 1;
    opt.midLineWidth = 0;
    opt.textAlignment = pcGroup->alignment();
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (pcGroup->isCheckable())
        opt.subControls |= QStyle::SC_GroupBoxCheckBox;
    if (pcGroup->isFlat())
        opt.features |= QStyleOptionFrame::Flat;
    const QRect cLabel =
        pcGroup->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, pcGroup);
    const Qt::Alignment eAlign = QStyle::visualAlignment(pcGroup->layoutDirection(), pcGroup->alignment());
    const Ink st = ink(pcGroup->font(), pcGroup->title());
    const QPair<int, int> cSpan = placed(st, cLabel, eAlign & Qt::AlignHorizontal_Mask);
    note(lst, pcGroup, pcRoot, pcGroup->title(), cLabel.center().y(), cSpan.first, cSpan.second, rows(st, cLabel));
}

} // namespace detail

inline QStringList cutTexts(QWidget* pcRoot)
{
    QStringList lst;
    // Layouts place widgets only when shown; make sure geometry is final (as
    // the dialog shows it, every page and mode placed as when it comes up).
    if (pcRoot->layout() != nullptr)
        pcRoot->layout()->activate();
    const QList<QWidget*> lstWidgets = pcRoot->findChildren<QWidget*>();
    for (QWidget* pcWidget : lstWidgets)
    {
        // A stack places only its current page; the others get the same
        // place when they come up.
        if (QStackedWidget* pcStack = qobject_cast<QStackedWidget*>(pcWidget))
        {
            for (int i = 0; i < pcStack->count(); ++i)
                pcStack->widget(i)->setGeometry(pcStack->contentsRect());
        }
    }
    // Hidden widgets (pages, modes) are placed by their layouts as when shown.
    for (QWidget* pcWidget : lstWidgets)
    {
        if (pcWidget->layout() != nullptr)
        {
            pcWidget->layout()->activate();
            pcWidget->layout()->setGeometry(pcWidget->testAttribute(Qt::WA_LayoutOnEntireRect)
                                                ? pcWidget->rect()
                                                : pcWidget->contentsRect());
        }
    }
    for (QWidget* pcWidget : lstWidgets)
    {
        if (QLabel* pcLabel = qobject_cast<QLabel*>(pcWidget))
            detail::label(lst, pcLabel, pcRoot);
        else if (QCheckBox* pcCheck = qobject_cast<QCheckBox*>(pcWidget))
            detail::indicatorButton(lst, pcCheck, pcRoot, QStyle::SE_CheckBoxIndicator, QStyle::SE_CheckBoxContents);
        else if (QRadioButton* pcRadio = qobject_cast<QRadioButton*>(pcWidget))
            detail::indicatorButton(lst, pcRadio, pcRoot, QStyle::SE_RadioButtonIndicator,
                                    QStyle::SE_RadioButtonContents);
        else if (QPushButton* pcButton = qobject_cast<QPushButton*>(pcWidget))
            detail::pushButton(lst, pcButton, pcRoot);
        else if (QGroupBox* pcGroup = qobject_cast<QGroupBox*>(pcWidget))
            detail::groupBox(lst, pcGroup, pcRoot);
        else if (QComboBox* pcCombo = qobject_cast<QComboBox*>(pcWidget))
            detail::comboBox(lst, pcCombo, pcRoot);
    }
    return lst;
}

} // namespace DlgTextFit

#endif
