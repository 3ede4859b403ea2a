// The binary template editor with real widgets (offscreen), driven by mouse
// events; its message boxes and file dialogs are answered through DlgPrompt.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <deque>
#include <memory>

#include "CreateTmplCanvas.h"
#include "DlgCreateTemplate.h"
#include "DlgPrompt.h"
#include "DlgPromptRecorder.h"

namespace
{

// One QApplication is created on first call and kept for the whole run, shared by every test; argc
// and argv are static because QApplication keeps referring to them for as long as it lives.
QApplication& app()
{
    static int argc = 1;
    static char arg0[] = "TmplEditorTest";
    static char* argv[] = {arg0, nullptr};
    static QApplication* s_pApp = new QApplication(argc, argv);
    return *s_pApp;
}

// A 24-bit picture in the step images' byte order (blue, green, red) whose
// gray is f(x, y) in all three bytes.
template <typename F>
QImage grayPicture(int w, int h, F f)
{
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // scanLine is taken per row so that any padding at the end of a row never shifts the x
            // offset; the three bytes are equal, so it does not matter that the format keeps red
            // first.
            uchar* p = img.scanLine(y) + 3 * x;
            p[0] = p[1] = p[2] = static_cast<uchar>(f(x, y));
        }
    return img;
}

int tmplAt(const CreateTmplCanvas* c, int x, int y)
{
    // Reads one byte per pixel at column x of row y; the tests expect each byte of the template to
    // be 0 or 1.
    return c->templateImage().constScanLine(y)[x];
}

class TmplEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The application must exist before the first widget is built in open().
        app();
        m_cPrompts.m_bOkWhenDry = false;
    }

    void open(int w, int h, const TmplEditorOptions& st = TmplEditorOptions::binaryTemplate())
    {
        QImage img = grayPicture(w, h, [](int, int) { return 60; });
        open(img, st);
    }
    void open(QImage& img, const TmplEditorOptions& st = TmplEditorOptions::binaryTemplate())
    {
        // Replaces any earlier dialog, which the unique_ptr then deletes, so a test may call
        // open() again for a fresh editor; m_pCanvas is then taken from the new dialog.
        m_pDlg = std::make_unique<DlgCreateTemplate>(nullptr, st);
        m_pDlg->setBackImage(img);
        m_pDlg->show();
        m_pCanvas = m_pDlg->canvas();
    }
    void press(const char* pszButton) { QTest::mouseClick(button(pszButton), Qt::LeftButton); }
    QPushButton* button(const char* pszName) { return m_pDlg->findChild<QPushButton*>(pszName); }
    // The points are in canvas coordinates, and the tests read them back as picture pixels: a
    // click at (12, 12) acts on template pixel (12, 12).
    void click(int x, int y) { QTest::mouseClick(m_pCanvas, Qt::LeftButton, Qt::NoModifier, QPoint(x, y)); }
    // As a user's double-click arrives: a press (and release), then the double-click.
    void doubleClick(int x, int y)
    {
        click(x, y);
        QTest::mouseDClick(m_pCanvas, Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    }
    void rectangle(int x0, int y0, int x1, int y1)
    {
        // In rectangle mode each single click gives one corner, so two clicks make one shape.
        click(x0, y0);
        click(x1, y1);
    }

    std::unique_ptr<DlgCreateTemplate> m_pDlg;
    CreateTmplCanvas* m_pCanvas = nullptr;
    DlgPromptRecorder m_cPrompts;
    // Declared after m_cPrompts because members are built in declaration order, so this reference
    // binds to a recorder that already exists.
    std::vector<DlgPrompt::Request>& m_vAsked = m_cPrompts.m_vAsked;
    // Each test gets its own directory, removed together with the fixture.
    QTemporaryDir m_cDir;
};

} // namespace

TEST_F(TmplEditorTest, TwoPressesMakeARectangle)
{
    open(60, 40);
    press("btnDrawRect");
    // The draw button shows that its mode is on through a style sheet set on it.
    EXPECT_FALSE(button("btnDrawRect")->styleSheet().isEmpty());
    rectangle(10, 8, 30, 20);
    ASSERT_EQ(m_pCanvas->shapes().size(), 1);
    // Rectangles are type 1 here and polygons type 3.
    EXPECT_EQ(m_pCanvas->shapes()[0].nType, 1);
    EXPECT_EQ(m_pCanvas->shapes()[0].vPoints, QVector<QPoint>({QPoint(10, 8), QPoint(30, 20)}));
    press("btnCreateTmpl");
    // Both the outline and the inside are set, so a shape marks its whole area.
    EXPECT_EQ(tmplAt(m_pCanvas, 10, 8), 1);  // outline
    EXPECT_EQ(tmplAt(m_pCanvas, 20, 14), 1); // enclosed
    EXPECT_EQ(tmplAt(m_pCanvas, 5, 5), 0);
    EXPECT_EQ(tmplAt(m_pCanvas, 35, 14), 0);
}

TEST_F(TmplEditorTest, ThreePressesAndADoubleClickGiveFourVertices)
{
    open(60, 40);
    press("btnDrawPoly");
    click(5, 5);
    click(40, 5);
    click(40, 30);
    // The double-click's own press, its single click and the double-click together add the point
    // (5, 30) only once, so the result is four vertices.
    doubleClick(5, 30);
    ASSERT_EQ(m_pCanvas->shapes().size(), 1);
    EXPECT_EQ(m_pCanvas->shapes()[0].nType, 3);
    EXPECT_EQ(m_pCanvas->shapes()[0].vPoints.size(), 4);
    // The points in progress are cleared once the polygon is finished.
    EXPECT_TRUE(m_pCanvas->points().isEmpty());

    // Two points ended by a double-click make no polygon.
    click(50, 5);
    // Only two points: no shape is added and the count stays 1.
    doubleClick(55, 10);
    EXPECT_EQ(m_pCanvas->shapes().size(), 1);
}

TEST_F(TmplEditorTest, ThresholdAt128)
{
    // Each band of 10 columns has one gray: columns 0 to 9 hold 127, 10 to 19 hold 128, 20 to 29
    // hold 129 and 30 to 39 hold 130.
    QImage img = grayPicture(40, 10, [](int x, int) { return 127 + x / 10; });
    open(img);
    press("btnUseThreshold");
    m_pDlg->findChild<QLineEdit*>("edtThreshold")->setText("128");
    press("btnCreateTmpl");
    // The expected values show that the editor's gray is one below the stored byte and that only a
    // gray above the threshold gives 1, so at 128 only the column holding 130 (gray 129) is set.
    EXPECT_EQ(tmplAt(m_pCanvas, 5, 5), 0);  // 127 -> 126
    EXPECT_EQ(tmplAt(m_pCanvas, 15, 5), 0); // 128 -> 127
    EXPECT_EQ(tmplAt(m_pCanvas, 25, 5), 0); // 129 -> 128
    EXPECT_EQ(tmplAt(m_pCanvas, 35, 5), 1); // 130 -> 129

    // With inversion the gray g is compared as 255 - g, so only the column holding 127 (gray 126)
    // passes.
    m_pDlg->findChild<QCheckBox*>("cbInverse")->setChecked(true);
    press("btnCreateTmpl");
    EXPECT_EQ(tmplAt(m_pCanvas, 5, 5), 1);  // 255 - 126 = 129
    EXPECT_EQ(tmplAt(m_pCanvas, 15, 5), 0); // 255 - 127 = 128
    EXPECT_EQ(tmplAt(m_pCanvas, 35, 5), 0); // 255 - 129 = 126
}

TEST_F(TmplEditorTest, UShapeOpenToTheTopIsFilled)
{
    open(40, 40);
    press("btnDrawPoly");
    // The outline runs down the left wall, along the bottom and up the right wall, then along the
    // inner notch from x 28 to x 12 at depth 20.
    for (const QPoint& p : {QPoint(5, 0), QPoint(5, 30), QPoint(35, 30), QPoint(35, 0), QPoint(28, 0), QPoint(28, 20),
                            QPoint(12, 20)})
        click(p.x(), p.y());
    doubleClick(12, 0);
    ASSERT_EQ(m_pCanvas->shapes().size(), 1);
    press("btnCreateTmpl");
    // The notch between x 12 and 28 above y 20 is expected to come out 1 as well, while points
    // beyond the outline stay 0.
    EXPECT_EQ(tmplAt(m_pCanvas, 20, 0), 1); // the notch, open to the top edge
    EXPECT_EQ(tmplAt(m_pCanvas, 20, 10), 1);
    EXPECT_EQ(tmplAt(m_pCanvas, 8, 25), 1); // the wall
    EXPECT_EQ(tmplAt(m_pCanvas, 2, 2), 0);
    EXPECT_EQ(tmplAt(m_pCanvas, 20, 36), 0);
}

TEST_F(TmplEditorTest, SavedAsShownWithItsFills)
{
    open(60, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            ASSERT_EQ(tmplAt(m_pCanvas, x, y), 0);
    press("btnDrawRect");
    rectangle(5, 5, 20, 20);
    rectangle(30, 5, 50, 20);
    press("btnCreateTmpl");
    // Delete mode: a click sets the whole region under it to 0, and a second press of the button
    // turns the mode off.
    press("btnDeleteArea");
    click(12, 12);   // clears the first rectangle
    click(200, 200); // beside the picture: ignored
    press("btnDeleteArea");

    const QString strPath = m_cDir.filePath("t.bmp");
    // The file dialog of the next save is answered with strPath.
    m_cPrompts.answerPath(strPath);
    press("btnSaveTmpl");
    ASSERT_EQ(m_vAsked.size(), 2u);
    EXPECT_EQ(m_vAsked[0].eKind, DlgPrompt::Kind::SaveFile);
    EXPECT_EQ(m_vAsked[0].strTitle, "保存模板文件");
    EXPECT_EQ(m_vAsked[0].strText, ".");
    EXPECT_EQ(m_vAsked[0].strFilter, "BMP File(*.bmp)");
    EXPECT_EQ(m_vAsked[1].eKind, DlgPrompt::Kind::About);
    EXPECT_EQ(m_vAsked[1].strTitle, "消息");
    EXPECT_EQ(m_vAsked[1].strText, "保存成功.");
    EXPECT_EQ(m_pDlg->getTemplatePath(), strPath);

    const QImage cLoaded(strPath);
    ASSERT_EQ(cLoaded.format(), QImage::Format_Indexed8);
    ASSERT_EQ(cLoaded.size(), QSize(60, 40));
    // The deleted rectangle is 0 at its inside (12, 12) and on its outline (5, 5).
    EXPECT_EQ(cLoaded.constScanLine(12)[12], 0); // deleted
    EXPECT_EQ(cLoaded.constScanLine(5)[5], 0);
    EXPECT_EQ(cLoaded.constScanLine(12)[40], 1); // kept
    EXPECT_EQ(cLoaded.constScanLine(35)[40], 0);
    // The file holds only 0 and 1, saved as an 8-bit indexed image.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            ASSERT_LE(cLoaded.constScanLine(y)[x], 1);

    // An add fill on the background (which now holds the deleted rectangle too).
    press("btnAddArea");
    // The add fill at (40, 35) sets the background region to 1, and since the cleared first
    // rectangle has joined that region, (12, 12) becomes 1 too.
    click(40, 35);
    click(40, 35); // already 1: nothing
    press("btnAddArea");
    m_cPrompts.answerPath(strPath);
    press("btnSaveTmpl");
    const QImage cAdded(strPath);
    EXPECT_EQ(cAdded.constScanLine(35)[40], 1);
    EXPECT_EQ(cAdded.constScanLine(12)[12], 1);

    // A new shape after the fills: the template follows the shapes again.
    press("btnDrawRect");
    rectangle(2, 25, 10, 35);
    m_cPrompts.answerPath(strPath);
    press("btnSaveTmpl");
    const QImage cAgain(strPath);
    EXPECT_EQ(cAgain.constScanLine(12)[12], 1);
    EXPECT_EQ(cAgain.constScanLine(35)[40], 0);
    EXPECT_EQ(cAgain.constScanLine(30)[5], 1);
}

TEST_F(TmplEditorTest, PathKeepsTheLastFileSaved)
{
    open(20, 20);
    const QString strFirst = m_cDir.filePath("first.bmp");
    m_cPrompts.answerPath(strFirst);
    press("btnSaveTmpl");
    ASSERT_EQ(m_pDlg->getTemplatePath(), strFirst);

    // An empty answer counts as a cancelled dialog, and the earlier path stays.
    m_cPrompts.answerPath(QString()); // cancelled
    press("btnSaveTmpl");
    EXPECT_EQ(m_pDlg->getTemplatePath(), strFirst);

    m_vAsked.clear();
    // An unknown extension makes the save fail: a failure message follows the file dialog, and the
    // path stays.
    m_cPrompts.answerPath(m_cDir.filePath("bad.nosuchformat"));
    press("btnSaveTmpl");
    ASSERT_EQ(m_vAsked.size(), 2u);
    EXPECT_EQ(m_vAsked[1].strTitle, "消息");
    EXPECT_EQ(m_vAsked[1].strText, "保存失败.");
    EXPECT_EQ(m_pDlg->getTemplatePath(), strFirst);

    // After a successful save OK closes at once.
    m_vAsked.clear();
    // An earlier save succeeded (strFirst), so OK asks nothing even though the last save failed.
    press("btnOK");
    EXPECT_TRUE(m_vAsked.empty());
    EXPECT_EQ(m_pDlg->result(), QDialog::Accepted);
    EXPECT_EQ(m_pDlg->getTemplatePath(), strFirst);
}

TEST_F(TmplEditorTest, OkAndCancelAsk)
{
    open(20, 20);
    // Answering No to the quit question keeps the dialog open.
    m_cPrompts.answerButton(QMessageBox::No);
    press("btnOK");
    ASSERT_EQ(m_vAsked.size(), 1u);
    EXPECT_EQ(m_vAsked[0].strTitle, "消息");
    EXPECT_EQ(m_vAsked[0].strText, "尚未保存成模板文件，是否确定退出?");
    EXPECT_EQ(m_vAsked[0].eButtons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(m_vAsked[0].eDefault, QMessageBox::No);
    EXPECT_TRUE(m_pDlg->isVisible());

    m_cPrompts.answerButton(QMessageBox::No);
    // Cancel asks a shorter question than OK.
    press("btnCancel");
    ASSERT_EQ(m_vAsked.size(), 2u);
    EXPECT_EQ(m_vAsked[1].strText, "是否确定退出?");
    EXPECT_TRUE(m_pDlg->isVisible());

    m_cPrompts.answerButton(QMessageBox::Yes);
    // Yes closes the dialog and rejects it.
    press("btnCancel");
    EXPECT_FALSE(m_pDlg->isVisible());
    EXPECT_EQ(m_pDlg->result(), QDialog::Rejected);

    open(20, 20);
    m_vAsked.clear();
    m_cPrompts.answerButton(QMessageBox::Yes);
    // In a fresh dialog, OK answered with Yes accepts it with no template path.
    press("btnOK");
    ASSERT_EQ(m_vAsked.size(), 1u);
    EXPECT_EQ(m_pDlg->result(), QDialog::Accepted);
    EXPECT_TRUE(m_pDlg->getTemplatePath().isEmpty());
}

TEST_F(TmplEditorTest, MaskEditorTakesAGrayPictureAndOutlinesInRed)
{
    QImage img(37, 20, QImage::Format_Indexed8);
    QVector<QRgb> vTable;
    // A gray color table, so each byte of the indexed picture is its gray value.
    for (int i = 0; i < 256; ++i)
        vTable.append(qRgb(i, i, i));
    img.setColorTable(vTable);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 37; ++x)
            img.scanLine(y)[x] = static_cast<uchar>(100 + x);
    open(img, TmplEditorOptions::mask());
    EXPECT_EQ(m_pDlg->windowTitle(), "遮罩制作");
    EXPECT_EQ(button("btnSaveTmpl")->text(), "保存遮罩");
    EXPECT_EQ(button("btnCreateTmpl")->text(), "生成遮罩");
    const QImage& d = m_pCanvas->displayImage();
    // The display image has 3 bytes per pixel; reading the padded rows one by one puts 136 at the
    // last pixel of the last row, where packed reading would shift it.
    EXPECT_EQ(d.constScanLine(19)[3 * 36], 136); // rows read with their padding: no shear
    EXPECT_EQ(d.constScanLine(19)[3 * 36 + 2], 136);

    press("btnDrawRect");
    rectangle(5, 5, 20, 15);
    // grab() renders the widget as shown, so the outline's colour can be checked at a pixel on the
    // rectangle's top edge.
    const QImage cShown = m_pCanvas->grab().toImage();
    EXPECT_EQ(QColor(cShown.pixel(12, 5)), QColor(Qt::red));

    m_cPrompts.answerButton(QMessageBox::No);
    press("btnOK");
    ASSERT_EQ(m_vAsked.size(), 1u);
    EXPECT_EQ(m_vAsked[0].strText, "尚未保存成遮罩文件，是否确定退出?");
}

// Without a handler the seam shows Qt's own boxes and file dialog; here they
// are answered from a timer through the active modal widget.
TEST_F(TmplEditorTest, QtBoxesAndFileDialogByDefault)
{
    // Clearing the handler makes the prompts show Qt's own modal widgets.
    DlgPrompt::setHandler(nullptr);
    open(20, 20);
    const QString strPath = m_cDir.filePath("real.bmp");
    QStringList vSeen;
    QTimer cTimer;
    // Modal dialogs run their own event loop inside press(), so a timer firing within that loop is
    // what answers them.
    cTimer.setInterval(20);
    QObject::connect(&cTimer, &QTimer::timeout, [&] {
        QWidget* pModal = QApplication::activeModalWidget();
        if (auto* pFile = qobject_cast<QFileDialog*>(pModal))
        {
            // The name typed as a user would; accepted once the dialog has
            // taken it (its folder loads in the background: else a later tick).
            if (pFile->directory() != QDir(m_cDir.path()))
                pFile->setDirectory(m_cDir.path());
            // Typing into the dialog's name field sets the chosen file the way a user would.
            if (auto* pEdit = pFile->findChild<QLineEdit*>("fileNameEdit"))
                pEdit->setText("real.bmp");
            // Waits for a later tick until the dialog reports the full path, that is until its
            // folder has loaded.
            if (pFile->selectedFiles().value(0) != strPath)
                return;
            vSeen << pFile->windowTitle();
            QMetaObject::invokeMethod(pFile, "accept");
        }
        else if (auto* pBox = qobject_cast<QMessageBox*>(pModal))
        {
            vSeen << pBox->text();
            // The quit question has a Yes button and is answered Yes, while the save message has
            // none and is accepted.
            QAbstractButton* pYes = pBox->button(QMessageBox::Yes);
            if (pYes != nullptr)
                pYes->click();
            else
                pBox->accept();
        }
    });
    cTimer.start();
    press("btnSaveTmpl");
    EXPECT_EQ(m_pDlg->getTemplatePath(), strPath);
    EXPECT_TRUE(QImage(strPath).format() == QImage::Format_Indexed8);
    // The timer answers the quit question with Yes, so the dialog ends rejected.
    press("btnCancel");
    cTimer.stop();
    // The save dialog's title, then the save message, then the quit question, in this order.
    EXPECT_EQ(vSeen, QStringList({"保存模板文件", "保存成功.", "是否确定退出?"}));
    EXPECT_EQ(m_pDlg->result(), QDialog::Rejected);
}
