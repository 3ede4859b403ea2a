#ifndef DLGTEXTFIT_H
#define DLGTEXTFIT_H

// Checks that every caption of a dialog shows whole: each label, push button,
// check box, radio button, group box title and combo box item, in the
// packaged CJK font (WenQuanYi Micro Hei, installed with the project's
// packages), needs no more room than its widget has.
//
// The room a text needs is measured as the style draws it: the text's advance
// in the widget's font plus what the style puts around it (a button's margin
// and frame, a check box's or radio button's indicator and spacing, a combo
// box's frame and arrow, a label's margins and indent). Fusion's minimum push
// button width of 80 is not a text need and is left out. Hidden widgets are
// checked too: they show when their mode is chosen.
//
// Call useDialogFont() once before building the dialogs (it makes the CJK
// font the application font, as on a board with only that font installed);
// cutTexts(dialog) lists "objectName: text (needs N, has M)" for each cut
// text, empty when all show whole.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QRegExp>
#include <QStringList>
#include <QStyle>
#include <QStyleOption>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolButton>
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

inline int advance(const QFontMetrics& cMetrics, const QString& strText)
{
    // Mnemonic ampersands take no room.
    QString s = strText;
    s.remove(QRegExp("&(?!&)"));
    int nWidest = 0;
    for (const QString& strLine : s.split('\n'))
        nWidest = qMax(nWidest, cMetrics.horizontalAdvance(strLine));
    return nWidest;
}

inline void note(QStringList& lst, const QWidget* pcWidget, const QString& strText, int nNeed, int nHave)
{
    if (nNeed > nHave)
        lst << QString("%1: %2 (needs %3, has %4)").arg(pcWidget->objectName(), strText).arg(nNeed).arg(nHave);
}

} // namespace detail

inline QStringList cutTexts(QWidget* pcRoot)
{
    QStringList lst;
    // Layouts place widgets only when shown; make sure geometry is final.
    if (pcRoot->layout() != nullptr)
        pcRoot->layout()->activate();
    const QList<QWidget*> lstWidgets = pcRoot->findChildren<QWidget*>();
    for (QWidget* pcWidget : lstWidgets)
    {
        if (pcWidget->layout() != nullptr)
            pcWidget->layout()->activate();
    }
    for (QWidget* pcWidget : lstWidgets)
    {
        const QFontMetrics cMetrics(pcWidget->font());
        QStyle* pcStyle = pcWidget->style();
        const int nWidth = pcWidget->width();
        if (QLabel* pcLabel = qobject_cast<QLabel*>(pcWidget))
        {
            if (pcLabel->text().isEmpty() || pcLabel->wordWrap() || pcLabel->textFormat() == Qt::RichText ||
                Qt::mightBeRichText(pcLabel->text()))
                continue;
            const QMargins m = pcLabel->contentsMargins();
            const int nIndent = pcLabel->indent() > 0 ? pcLabel->indent() : 0;
            const int nMargin = 2 * pcLabel->margin();
            const int nNeed = detail::advance(cMetrics, pcLabel->text()) + m.left() + m.right() + nIndent + nMargin;
            detail::note(lst, pcWidget, pcLabel->text(), nNeed, nWidth);
        }
        else if (QCheckBox* pcCheck = qobject_cast<QCheckBox*>(pcWidget))
        {
            if (pcCheck->text().isEmpty())
                continue;
            QStyleOptionButton opt;
            opt.initFrom(pcCheck);
            const int nNeed = pcStyle->pixelMetric(QStyle::PM_IndicatorWidth, &opt, pcCheck) +
                              pcStyle->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &opt, pcCheck) +
                              detail::advance(cMetrics, pcCheck->text());
            detail::note(lst, pcWidget, pcCheck->text(), nNeed, nWidth);
        }
        else if (QRadioButton* pcRadio = qobject_cast<QRadioButton*>(pcWidget))
        {
            if (pcRadio->text().isEmpty())
                continue;
            QStyleOptionButton opt;
            opt.initFrom(pcRadio);
            const int nNeed = pcStyle->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, &opt, pcRadio) +
                              pcStyle->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, &opt, pcRadio) +
                              detail::advance(cMetrics, pcRadio->text());
            detail::note(lst, pcWidget, pcRadio->text(), nNeed, nWidth);
        }
        else if (QPushButton* pcButton = qobject_cast<QPushButton*>(pcWidget))
        {
            if (pcButton->text().isEmpty())
                continue;
            QStyleOptionButton opt;
            opt.initFrom(pcButton);
            // The style's margin and frame around the text (as sizeHint
            // counts them, without Fusion's 80-pixel minimum).
            const int nNeed = detail::advance(cMetrics, pcButton->text()) +
                              pcStyle->pixelMetric(QStyle::PM_ButtonMargin, &opt, pcButton) +
                              2 * pcStyle->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, pcButton);
            detail::note(lst, pcWidget, pcButton->text(), nNeed, nWidth);
        }
        else if (QGroupBox* pcGroup = qobject_cast<QGroupBox*>(pcWidget))
        {
            if (pcGroup->title().isEmpty())
                continue;
            const int nNeed = detail::advance(cMetrics, pcGroup->title()) + 2 * 6;
            detail::note(lst, pcWidget, pcGroup->title(), nNeed, nWidth);
        }
        else if (QComboBox* pcCombo = qobject_cast<QComboBox*>(pcWidget))
        {
            QStyleOptionComboBox opt;
            opt.initFrom(pcCombo);
            opt.editable = pcCombo->isEditable();
            for (int i = 0; i < pcCombo->count(); ++i)
            {
                const QString strItem = pcCombo->itemText(i);
                if (strItem.isEmpty())
                    continue;
                const QSize cNeed = pcStyle->sizeFromContents(QStyle::CT_ComboBox, &opt,
                                                              QSize(detail::advance(cMetrics, strItem),
                                                                    cMetrics.height()),
                                                              pcCombo);
                detail::note(lst, pcWidget, strItem, cNeed.width(), nWidth);
            }
        }
        else if (QTabWidget* pcTabs = qobject_cast<QTabWidget*>(pcWidget))
        {
            Q_UNUSED(pcTabs);
        }
    }
    return lst;
}

} // namespace DlgTextFit

#endif
