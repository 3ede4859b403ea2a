// The check itself on small dialogs built for it: each case places captions
// that show whole and ones that do not, and lists the object names the check
// must report.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "DlgTextFit.h"

namespace
{

template <class W>
W* add(QWidget* pcParent, const char* pchName, const QString& strText, const QRect& cPlace)
{
    W* pc = new W(strText, pcParent);
    pc->setObjectName(QLatin1String(pchName));
    pc->setGeometry(cPlace);
    return pc;
}

// Width of a caption's text in the dialog font.
int advance(const QString& strText)
{
    return QFontMetrics(QApplication::font()).horizontalAdvance(strText);
}

const QString s_strCaption = QStringLiteral("数据类型");

struct CheckCase
{
    const char* pchName;
    std::function<void(QDialog*)> fnBuild;
    std::vector<std::string> vecCut; // object names reported, in the order built
};

void PrintTo(const CheckCase& stCase, std::ostream* pcOut)
{
    *pcOut << stCase.pchName;
}

std::string caseName(const ::testing::TestParamInfo<CheckCase>& stInfo)
{
    return stInfo.param.pchName;
}

const CheckCase s_astCases[] = {
    {"LabelsByTheirOwnWidth",
     [](QDialog* pcDlg) {
         const int n = advance(s_strCaption);
         add<QLabel>(pcDlg, "wide", s_strCaption, QRect(10, 10, n + 2, 16));
         add<QLabel>(pcDlg, "narrow", s_strCaption, QRect(10, 40, n - 6, 16));
         QLabel* pcRight = add<QLabel>(pcDlg, "rightAligned", s_strCaption, QRect(10, 70, n - 6, 16));
         pcRight->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
     },
     {"narrow", "rightAligned"}},
    {"LabelsUnderLaterSiblings",
     [](QDialog* pcDlg) {
         const QString strColon = QStringLiteral("最大特征点数：");
         const int n = advance(strColon);
         // The full-width colon's right half is empty: an edit over it hides nothing.
         add<QLabel>(pcDlg, "colonHalf", strColon, QRect(10, 10, n, 16));
         add<QLineEdit>(pcDlg, "edtHalf", QString(), QRect(10 + n - 4, 8, 40, 20));
         add<QLabel>(pcDlg, "colonCovered", strColon, QRect(10, 40, n, 16));
         add<QLineEdit>(pcDlg, "edtCovering", QString(), QRect(10 + n - 12, 38, 40, 20));
         // An edit placed before the label lies under it.
         add<QLineEdit>(pcDlg, "edtUnder", QString(), QRect(10 + n - 12, 68, 40, 20));
         add<QLabel>(pcDlg, "colonOver", strColon, QRect(10, 70, n, 16));
         // An edit lying over the label's top edge only does not reach the text.
         add<QLabel>(pcDlg, "belowEdit", s_strCaption, QRect(10, 100, advance(s_strCaption) + 2, 16));
         add<QLineEdit>(pcDlg, "edtAbove", QString(), QRect(10, 82, 60, 20));
     },
     {"colonCovered"}},
    {"ButtonsClippedByTheirGroup",
     [](QDialog* pcDlg) {
         QGroupBox* pcGroup = add<QGroupBox>(pcDlg, "group", QStringLiteral("设置"), QRect(10, 10, 200, 60));
         add<QPushButton>(pcGroup, "inside", QStringLiteral("开启"), QRect(110, 20, 40, 27));
         // Two buttons sharing a border pixel both show whole.
         add<QPushButton>(pcGroup, "sharing", QStringLiteral("关闭"), QRect(149, 20, 40, 27));
         add<QPushButton>(pcGroup, "pastEdge", QStringLiteral("触发"), QRect(162, 0, 40, 20));
         add<QPushButton>(pcDlg, "tooNarrow", QStringLiteral("使用数据源"), QRect(10, 80, 40, 27));
     },
     {"pastEdge", "tooNarrow"}},
    {"CutAtTheBottomEdges",
     [](QDialog* pcDlg) {
         // The dialog is 240 high.
         QGroupBox* pcGroup = add<QGroupBox>(pcDlg, "group", QStringLiteral("设置"), QRect(10, 10, 200, 60));
         add<QPushButton>(pcGroup, "insideGroup", QStringLiteral("开启"), QRect(10, 25, 60, 27));
         add<QPushButton>(pcGroup, "belowGroup", QStringLiteral("关闭"), QRect(80, 45, 60, 27));
         // A label's box may reach past the edge while its text shows.
         QLabel* pcTop = add<QLabel>(pcGroup, "textShows", s_strCaption, QRect(140, 25, advance(s_strCaption) + 2, 50));
         pcTop->setAlignment(Qt::AlignLeft | Qt::AlignTop);
         add<QLabel>(pcGroup, "textBelow", s_strCaption, QRect(140, 50, advance(s_strCaption) + 2, 16));
         add<QCheckBox>(pcDlg, "checkBelow", s_strCaption, QRect(10, 230, advance(s_strCaption) + 30, 16));
         QComboBox* pcCombo = new QComboBox(pcDlg);
         pcCombo->setObjectName("comboBelow");
         pcCombo->addItems({"RGB", "Gray8"});
         pcCombo->setGeometry(200, 225, 80, 22);
         add<QPushButton>(pcDlg, "aboveTop", QStringLiteral("确定"), QRect(240, -4, 60, 27));
     },
     {"belowGroup", "textBelow", "checkBelow", "comboBelow", "aboveTop"}},
    {"ComboItemsLeftOfTheArrow",
     [](QDialog* pcDlg) {
         QComboBox* pcWide = new QComboBox(pcDlg);
         pcWide->setObjectName("wide");
         pcWide->addItems({"RGB", "Gray8"});
         pcWide->setGeometry(10, 10, 80, 22);
         QComboBox* pcNarrow = new QComboBox(pcDlg);
         pcNarrow->setObjectName("narrow");
         pcNarrow->addItems({"RGB", "Gray8"});
         pcNarrow->setGeometry(10, 40, advance("Gray8") + 10, 22);
     },
     {"narrow"}},
    {"IndicatorsAndTitles",
     [](QDialog* pcDlg) {
         const int n = advance(s_strCaption);
         add<QCheckBox>(pcDlg, "checkWide", s_strCaption, QRect(10, 10, n + 30, 16));
         add<QCheckBox>(pcDlg, "checkNarrow", s_strCaption, QRect(10, 30, n, 16));
         add<QRadioButton>(pcDlg, "radioNarrow", s_strCaption, QRect(10, 50, n, 16));
         add<QGroupBox>(pcDlg, "groupWide", s_strCaption, QRect(10, 80, n + 30, 40));
         add<QGroupBox>(pcDlg, "groupNarrow", s_strCaption, QRect(10, 130, n - 10, 40));
         // A later sibling across the box's middle leaves its title alone;
         // one across the title's row hides it.
         add<QGroupBox>(pcDlg, "groupOverMiddle", s_strCaption, QRect(150, 10, n + 30, 60));
         add<QLineEdit>(pcDlg, "edtMiddle", QString(), QRect(150 + n / 2, 35, 60, 20));
         add<QGroupBox>(pcDlg, "groupOverTitle", s_strCaption, QRect(150, 80, n + 30, 60));
         add<QLineEdit>(pcDlg, "edtTitle", QString(), QRect(150 + n / 2, 78, 60, 14));
     },
     {"checkNarrow", "radioNarrow", "groupNarrow", "groupOverTitle"}},
    {"HiddenPagesAsWhenShown",
     [](QDialog* pcDlg) {
         QVBoxLayout* pcLayout = new QVBoxLayout(pcDlg);
         QTabWidget* pcTabs = new QTabWidget(pcDlg);
         pcLayout->addWidget(pcTabs);
         const int n = advance(s_strCaption);
         for (const char* pchPage : {"first", "second"})
         {
             QWidget* pcPage = new QWidget();
             pcPage->setObjectName(QLatin1String(pchPage));
             add<QLabel>(pcPage, pchPage == std::string("first") ? "pageOneLabel" : "pageTwoLabel", s_strCaption,
                         QRect(10, 10, n + 2, 16));
             pcTabs->addTab(pcPage, QLatin1String(pchPage));
         }
         // Cut by its own width, and cut by the page's edge once the page
         // comes up at the tab widget's size (the dialog is 320 wide).
         // A layout puts this one at the right end of its page: it shows
         // whole at the page's size.
         QWidget* pcFourth = new QWidget();
         QHBoxLayout* pcRow = new QHBoxLayout(pcFourth);
         pcRow->addStretch();
         QLabel* pcRight = new QLabel(s_strCaption);
         pcRight->setObjectName("pageFourRight");
         pcRow->addWidget(pcRight);
         pcTabs->addTab(pcFourth, QStringLiteral("fourth"));
         QWidget* pcThird = new QWidget();
         add<QLabel>(pcThird, "pageThreeNarrow", s_strCaption, QRect(10, 10, n - 6, 16));
         add<QLabel>(pcThird, "pageThreePastEdge", s_strCaption, QRect(280, 40, n + 2, 16));
         pcTabs->addTab(pcThird, QStringLiteral("third"));
     },
     {"pageThreeNarrow", "pageThreePastEdge"}},
};

class TextFitCheck : public ::testing::TestWithParam<CheckCase>
{
};

TEST_P(TextFitCheck, ReportsExactlyTheCutCaptions)
{
    if (!DlgTextFit::haveFont())
        GTEST_SKIP() << "font " << DlgTextFit::fontFamily().toStdString() << " not installed";
    QDialog cDlg;
    cDlg.resize(320, 240);
    GetParam().fnBuild(&cDlg);
    cDlg.show();
    QApplication::processEvents();
    std::vector<std::string> vecNames;
    for (const QString& strCut : DlgTextFit::cutTexts(&cDlg))
    {
        const std::string strName = strCut.section(':', 0, 0).toStdString();
        if (std::find(vecNames.begin(), vecNames.end(), strName) == vecNames.end())
            vecNames.push_back(strName);
        EXPECT_TRUE(strCut.contains(QRegExp(" \\(needs (height )?\\d+, has \\d+\\)$"))) << strCut.toStdString();
    }
    EXPECT_EQ(GetParam().vecCut, vecNames);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextFitCheck, ::testing::ValuesIn(s_astCases), caseName);

} // namespace
