// The label operations dialog's canvas: target positions placed and removed
// by clicks at a zoom and marked by crosses, and the label palette.

#include "LabelOpsDialogUtil.h"

using namespace labeldlg;

namespace
{
bool isRed(const QImage& c, int x, int y)
{
    return isOutlineRed(c, x, y);
}
} // namespace

TEST_F(LabelOpsDialog, AddModeAtHalfZoomPlacesThePositionInPicturePixelsWithItsCross)
{
    put(5, 200, 100, Bytes(200 * 100, 0));
    DlgConfig* pDlg = open(QString(), m_pcRAZ);
    useInput(5);
    chooseOperation(2);
    press("btnAddPos");
    w<QComboBox>("cmbScale")->setCurrentIndex(5); // 0.5
    clickAt(canvas(), QPoint(41, 20));
    EXPECT_EQ(canvas()->getPos(), QList<QPoint>() << QPoint(82, 40));
    // The second click of a double click adds nothing more.
    sendMouse(canvas(), QEvent::MouseButtonDblClick, QPoint(41, 20), Qt::LeftButton, Qt::LeftButton);
    sendMouse(canvas(), QEvent::MouseButtonRelease, QPoint(41, 20), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(canvas()->getPos().size(), 1);

    const QImage c = canvasShot(canvas());
    ASSERT_EQ(c.size(), QSize(100, 50));
    for (const QPoint& p : {QPoint(38, 20), QPoint(44, 20), QPoint(41, 17), QPoint(41, 23), QPoint(41, 20)})
        EXPECT_TRUE(isRed(c, p.x(), p.y())) << p.x() << "," << p.y();
    for (const QPoint& p : {QPoint(46, 20), QPoint(41, 26), QPoint(43, 22)})
        EXPECT_EQ(c.pixel(p), qRgb(0, 0, 0)) << p.x() << "," << p.y();

    press("btnOK");
    EXPECT_EQ(pDlg->getConfigString(),
              QString("<SrcPicID>5</SrcPicID><Arithm>2</Arithm><Param>1,10,1,1,10,0.5</Param><Points>82,40</Points>"));
}

TEST_F(LabelOpsDialog, RemoveModeTakesOnlyTheEarlierPositionWithinReach)
{
    struct Case
    {
        QPoint cClick; // view pixel at zoom 1
        QList<QPoint> lstLeft;
    } astCases[] = {
        {QPoint(12, 12), {QPoint(11, 11), QPoint(30, 30)}}, // both within reach: the earlier goes
        {QPoint(13, 13), {QPoint(10, 10), QPoint(30, 30)}}, // 3 from the first, 2 from the second
        {QPoint(33, 30), {QPoint(10, 10), QPoint(11, 11), QPoint(30, 30)}},
        {QPoint(28, 27), {QPoint(10, 10), QPoint(11, 11), QPoint(30, 30)}},
        {QPoint(32, 28), {QPoint(10, 10), QPoint(11, 11)}},
    };
    put(5, 40, 40, Bytes(40 * 40, 0));
    for (const Case& c : astCases)
    {
        SCOPED_TRACE(QString("%1,%2").arg(c.cClick.x()).arg(c.cClick.y()).toStdString());
        open("<SrcPicID>5</SrcPicID><Arithm>2</Arithm><Points>10,10;11,11;30,30</Points>", m_pcRAZ);
        press("btnRemovePos");
        clickAt(canvas(), c.cClick);
        EXPECT_EQ(canvas()->getPos(), c.lstLeft);
    }

    // Clearing empties the list; leaving the fill makes clicks place nothing.
    press("btnClearPos");
    EXPECT_TRUE(canvas()->getPos().isEmpty());
    press("btnAddPos");
    chooseOperation(0);
    clickAt(canvas(), QPoint(5, 5));
    EXPECT_TRUE(canvas()->getPos().isEmpty());
}

TEST_F(LabelOpsDialog, LabelsShowThroughThePalette)
{
    Bytes v(30 * 10, 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 30; ++x)
            v[static_cast<size_t>(y) * 30 + x] = static_cast<unsigned char>(x / 10);
    put(5, 30, 10, v);
    open(QString(), m_pcRAZ);
    useInput(5);
    const QImage c = canvasShot(canvas());
    ASSERT_EQ(c.size(), QSize(30, 10));
    EXPECT_EQ(c.pixel(5, 5), qRgb(0, 0, 0));
    EXPECT_EQ(c.pixel(15, 5), qRgb(255, 255, 255));
    EXPECT_EQ(c.pixel(25, 5), qRgb(51, 0, 0));
}
