#ifndef DIALOGTEXTS_H
#define DIALOGTEXTS_H

// One row per dialog: how its users build it. The test shows the dialog and
// expects every caption to show whole in the packaged CJK font.
// DIALOG_TEXTS_SHOTS=<folder> also saves a picture of each dialog there.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "DlgTextFit.h"

inline void PrintTo(const QString& strText, std::ostream* pcOut)
{
    *pcOut << '"' << strText.toStdString() << '"';
}

struct DialogRow
{
    const char* pchName;
    std::function<QWidget*()> fnOpen;
};

inline void PrintTo(const DialogRow& stRow, std::ostream* pcOut)
{
    *pcOut << stRow.pchName;
}

inline std::string dialogRowName(const ::testing::TestParamInfo<DialogRow>& stInfo)
{
    return stInfo.param.pchName;
}

class DialogTexts : public ::testing::TestWithParam<DialogRow>
{
};

TEST_P(DialogTexts, EveryCaptionShowsWhole)
{
    if (!DlgTextFit::haveFont())
        GTEST_SKIP() << "font " << DlgTextFit::fontFamily().toStdString() << " not installed";
    std::unique_ptr<QWidget> pDlg(GetParam().fnOpen());
    ASSERT_NE(pDlg, nullptr);
    pDlg->show();
    QApplication::processEvents();
    const QString strShots = qEnvironmentVariable("DIALOG_TEXTS_SHOTS");
    if (!strShots.isEmpty())
        pDlg->grab().save(QDir(strShots).filePath(QString::fromLatin1(GetParam().pchName) + ".png"));
    EXPECT_EQ(QStringList(), DlgTextFit::cutTexts(pDlg.get()));
}

#endif
