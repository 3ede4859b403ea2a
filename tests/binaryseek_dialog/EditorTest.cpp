// The binary pattern step's template editor: generation by threshold,
// inverse, area removal and filling by clicks, saving and the two questions.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "DlgPromptRecorder.h"
#include "DlgStyle.h"
#include "DlgTextFit.h"
#include "createtmplcanvas.h"
#include "dlgcreatetemplate.h"

namespace
{

// A 24-bit picture handed in as the dialog hands it: bytes blue, green, red.
QImage bgrPicture(int w, int h, const std::function<void(int, int, unsigned char*)>& fnPaint)
{
    QImage c(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            fnPaint(x, y, c.scanLine(y) + 3 * x);
    return c;
}

// Gray 200 with a 100 square at (10, 10)-(29, 29).
QImage squarePicture()
{
    return bgrPicture(60, 40, [](int x, int y, unsigned char* p) {
        const unsigned char v = x >= 10 && x < 30 && y >= 10 && y < 30 ? 100 : 200;
        p[0] = p[1] = p[2] = v;
    });
}

// The template's bytes, rows packed.
std::vector<unsigned char> bytesOf(const QImage& c)
{
    std::vector<unsigned char> v;
    for (int y = 0; y < c.height(); ++y)
        v.insert(v.end(), c.constScanLine(y), c.constScanLine(y) + c.width());
    return v;
}

class BinarySeekEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_cDir.isValid());
        m_pEditor.reset(new DlgCreateTemplate(nullptr));
        QImage c = squarePicture();
        m_pEditor->setBackImage(c);
        m_pEditor->show();
        QApplication::processEvents();
    }
    template <class W = QAbstractButton>
    W* w(const char* pchName)
    {
        W* p = m_pEditor->findChild<W*>(QLatin1String(pchName));
        EXPECT_NE(p, nullptr) << pchName;
        return p;
    }
    void press(const char* pchName)
    {
        QTest::mouseClick(w(pchName), Qt::LeftButton);
    }
    void generate(int nThreshold, bool bInverse)
    {
        w<QLineEdit>("edtThreshold")->setText(QString::number(nThreshold));
        w<QCheckBox>("cbInverse")->setChecked(bInverse);
        press("btnCreateTmpl");
    }
    unsigned char at(int x, int y) const
    {
        return m_pEditor->canvas()->templateImage().constScanLine(y)[x];
    }
    QRgb shownAt(int x, int y) const
    {
        return m_pEditor->canvas()->grab().toImage().pixel(x, y) & 0xffffff;
    }
    void click(int x, int y)
    {
        QTest::mouseClick(m_pEditor->canvas(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    }

    QTemporaryDir m_cDir;
    DlgPromptRecorder m_cPrompts;
    std::unique_ptr<DlgCreateTemplate> m_pEditor;
};

// Threshold 128: the 100 square is background (black on screen), the 200
// rest object (its own colour); inverse: the square is object, shown in
// inverted colours, the rest background.
TEST_F(BinarySeekEditor, ThresholdAndInverse)
{
    EXPECT_EQ(m_pEditor->windowTitle(), QStringLiteral("模板制作"));
    EXPECT_EQ(m_pEditor->size(), QSize(700, 250));
    generate(128, false);
    EXPECT_EQ(at(15, 15), 0);
    EXPECT_EQ(at(40, 5), 1);
    EXPECT_EQ(shownAt(15, 15), 0x000000u);
    EXPECT_EQ(shownAt(40, 5), 0xc8c8c8u);
    generate(128, true);
    EXPECT_EQ(at(15, 15), 1);
    EXPECT_EQ(at(40, 5), 0);
    EXPECT_EQ(shownAt(15, 15), 0x9b9b9bu); // 255 - 100
    EXPECT_EQ(shownAt(40, 5), 0x000000u);
    // Text in the threshold field reads as 0: every gray above it.
    w<QLineEdit>("edtThreshold")->setText("abc");
    press("btnCreateTmpl");
    EXPECT_EQ(at(15, 15), 1);
}

// A colour picture is thresholded by the gray the step gives colour regions
// (0.299 red, 0.587 green, 0.114 blue): red 200 is 59, blue 200 is 22.
TEST_F(BinarySeekEditor, ColourGrayIsTheSteps)
{
    QImage c = bgrPicture(20, 10, [](int x, int, unsigned char* p) {
        p[0] = x < 10 ? 0 : 200; // blue
        p[1] = 0;
        p[2] = x < 10 ? 200 : 0; // red
    });
    m_pEditor->setBackImage(c);
    generate(40, false);
    EXPECT_EQ(at(2, 2), 1) << "red half";
    EXPECT_EQ(at(15, 2), 0) << "blue half";
    // The display holds true colours.
    EXPECT_EQ(shownAt(2, 2), 0xc80000u);
}

// Delete mode: a click on the object removes its connected area; a second
// click on what is now background changes nothing. Add mode fills the
// connected background. Switching one mode on switches the other off.
TEST_F(BinarySeekEditor, AreaEditsByClick)
{
    generate(128, true); // the square is the one object
    press("btnAddArea");
    EXPECT_EQ(w("btnAddArea")->styleSheet(), DlgStyle::activeButton());
    press("btnDeleteArea");
    EXPECT_EQ(w("btnDeleteArea")->styleSheet(), DlgStyle::activeButton());
    EXPECT_EQ(w("btnAddArea")->styleSheet(), QString());
    click(20, 20);
    const std::vector<unsigned char> vAfter = bytesOf(m_pEditor->canvas()->templateImage());
    EXPECT_EQ(std::count(vAfter.begin(), vAfter.end(), 1), 0);
    EXPECT_EQ(shownAt(20, 20), 0x000000u);
    click(20, 20);
    EXPECT_EQ(bytesOf(m_pEditor->canvas()->templateImage()), vAfter);

    press("btnAddArea");
    EXPECT_EQ(w("btnDeleteArea")->styleSheet(), QString());
    click(5, 5);
    const std::vector<unsigned char> vFilled = bytesOf(m_pEditor->canvas()->templateImage());
    EXPECT_EQ(std::count(vFilled.begin(), vFilled.end(), 0), 0);
    // No mode: clicks do nothing.
    press("btnAddArea");
    generate(128, false);
    const std::vector<unsigned char> vPlain = bytesOf(m_pEditor->canvas()->templateImage());
    click(5, 5);
    EXPECT_EQ(bytesOf(m_pEditor->canvas()->templateImage()), vPlain);
}

// Saved before any generation: all object. A name without ".bmp" is saved
// with it; the path handed back is the file written, kept when a later save
// is cancelled or fails.
TEST_F(BinarySeekEditor, SavingAndThePathHandedBack)
{
    m_cPrompts.answerPath(m_cDir.filePath("x"));
    press("btnSaveTmpl");
    const QString strSaved = m_cDir.filePath("x.bmp");
    EXPECT_EQ(m_pEditor->getTemplatePath(), strSaved);
    const QImage cRead(strSaved);
    ASSERT_EQ(cRead.format(), QImage::Format_Indexed8);
    ASSERT_EQ(cRead.size(), QSize(60, 40));
    const std::vector<unsigned char> v = bytesOf(cRead);
    EXPECT_EQ(std::count(v.begin(), v.end(), 1), 60 * 40);
    EXPECT_EQ(m_cPrompts.take(), QStringList({"保存模板文件/.|BMP File(*.bmp)", "消息/保存成功."}));

    // Cancelled, then failed (no such folder): the file written stays.
    press("btnSaveTmpl");
    m_cPrompts.answerPath(m_cDir.filePath("none/y.BMP"));
    press("btnSaveTmpl");
    EXPECT_EQ(m_cPrompts.take(),
              QStringList({"保存模板文件/.|BMP File(*.bmp)", "保存模板文件/.|BMP File(*.bmp)", "消息/保存失败."}));
    EXPECT_EQ(m_pEditor->getTemplatePath(), strSaved);
    // A name ending in ".BMP" is kept as chosen.
    m_cPrompts.answerPath(m_cDir.filePath("z.BMP"));
    press("btnSaveTmpl");
    EXPECT_EQ(m_pEditor->getTemplatePath(), m_cDir.filePath("z.BMP"));
    EXPECT_TRUE(QFileInfo::exists(m_cDir.filePath("z.BMP")));
}

// OK before a save asks, No keeps the editor open, Yes accepts; Cancel asks,
// No keeps it open, Yes rejects; OK after a save closes without a question.
TEST_F(BinarySeekEditor, QuestionsOfOkAndCancel)
{
    const QString strUnsaved = QStringLiteral("消息/尚未保存成模板文件，是否确定退出?");
    m_cPrompts.answerButton(QMessageBox::No);
    press("btnOK");
    EXPECT_TRUE(m_pEditor->isVisible());
    ASSERT_EQ(m_cPrompts.m_vAsked.size(), 1u);
    EXPECT_EQ(m_cPrompts.m_vAsked[0].eButtons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(m_cPrompts.m_vAsked[0].eDefault, QMessageBox::No);
    m_cPrompts.answerButton(QMessageBox::No);
    press("btnCancel");
    EXPECT_TRUE(m_pEditor->isVisible());
    m_cPrompts.answerButton(QMessageBox::Yes);
    press("btnCancel");
    EXPECT_FALSE(m_pEditor->isVisible());
    EXPECT_EQ(m_pEditor->result(), int(QDialog::Rejected));
    m_pEditor->show();
    m_cPrompts.answerButton(QMessageBox::Yes);
    press("btnOK");
    EXPECT_EQ(m_pEditor->result(), int(QDialog::Accepted));
    EXPECT_EQ(m_cPrompts.take(), QStringList({strUnsaved, "消息/是否确定退出?", "消息/是否确定退出?", strUnsaved}));

    m_pEditor->show();
    m_cPrompts.answerPath(m_cDir.filePath("t.bmp"));
    press("btnSaveTmpl");
    m_cPrompts.take();
    press("btnOK");
    EXPECT_EQ(m_cPrompts.take(), QStringList());
    EXPECT_EQ(m_pEditor->result(), int(QDialog::Accepted));
}

TEST_F(BinarySeekEditor, TextsShowWhole)
{
    ASSERT_TRUE(DlgTextFit::haveFont());
    const QStringList lstCut = DlgTextFit::cutTexts(m_pEditor.get());
    EXPECT_TRUE(lstCut.isEmpty()) << lstCut.join("\n").toStdString();
}

} // namespace
