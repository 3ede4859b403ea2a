// The label operations dialog's preview: the step's own operation on a copy,
// equal to what the step's run writes for the config string OK returns; the
// store is untouched until the run.

#include "LabelOpsDialogUtil.h"

using namespace labeldlg;

namespace
{
// Holds a trace name and a config string for one operation; each string is chosen so that it
// changes the test picture.
struct Preview
{
    const char* pchName;
    QString strConfig; // restored, then written back by OK unchanged
};

// The entries cover every operation index from 0 to 10, some limited to ROIs, and the fill with
// "x,y" points.
const Preview s_astPreviews[] = {
    {"erode", "<SrcPicID>5</SrcPicID><Arithm>0</Arithm><Param>1,10,1,1,2,0.5</Param>"},
    {"expand", "<SrcPicID>5</SrcPicID><Arithm>1</Arithm><Param>1,10,1,1,2,0.5</Param>"},
    {"expand in ROIs", "<SrcPicID>5</SrcPicID><Arithm>1</Arithm><Param>1,10,1,1,3,0.5</Param><ROIs>2,2,20,14</ROIs>"},
    {"fill", "<SrcPicID>5</SrcPicID><Arithm>2</Arithm><Param>1,10,1,9,10,0.5</Param><Points>5,5;30,12</Points>"},
    {"fill in ROIs",
     "<SrcPicID>5</SrcPicID><Arithm>2</Arithm><Param>1,10,1,9,10,0.5</Param><Points>5,5;30,12</Points>"
     "<ROIs>0,0,12,12</ROIs>"},
    {"replace", "<SrcPicID>5</SrcPicID><Arithm>3</Arithm><Param>1,10,1,7,10,0.5</Param>"},
    {"binarise", "<SrcPicID>5</SrcPicID><Arithm>4</Arithm><Param>1,10,1,1,10,0.5</Param>"},
    {"invert", "<SrcPicID>5</SrcPicID><Arithm>5</Arithm><Param>1,10,1,1,10,0.5</Param>"},
    {"fill zero regions", "<SrcPicID>5</SrcPicID><Arithm>6</Arithm><Param>1,10,1,5,10,0.5</Param>"},
    {"remove regions", "<SrcPicID>5</SrcPicID><Arithm>7</Arithm><Param>1,3,1,1,10,0.5</Param>"},
    {"skeleton", "<SrcPicID>5</SrcPicID><Arithm>8</Arithm><Param>1,10,1,1,10,0.5</Param>"},
    {"shape-keeping erode", "<SrcPicID>5</SrcPicID><Arithm>9</Arithm><Param>1,10,1,1,3,0.5</Param>"},
    {"shape-keeping expand in ROIs",
     "<SrcPicID>5</SrcPicID><Arithm>10</Arithm><Param>1,10,1,1,2,1.0</Param><ROIs>15,0,20,30|0,20,40,10</ROIs>"},
};
} // namespace

TEST_F(LabelOpsDialog, PreviewsEqualTheRunOfTheConfigOkWrites)
{
    for (const Preview& st : s_astPreviews)
    {
        SCOPED_TRACE(st.pchName);
        // The picture is put again for each case, because the plug-in run at the end of each case
        // writes its result into id 5.
        put(5, 40, 30, labels(40, 30));
        const Bytes vBefore = storeBytes(m_pcRAZ, 5);
        const QByteArray baStore = storeDigest(m_pcRAZ);
        DlgConfig* pDlg = open(st.strConfig, m_pcRAZ);
        press("btnApply");
        const Bytes vPreview = shownLabels(canvas());
        // Each Apply starts again from the store's picture.
        press("btnApply");
        // Two Applies giving equal labels show that Apply does not build on its previous preview.
        EXPECT_EQ(shownLabels(canvas()), vPreview);
        EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
        EXPECT_NE(vPreview, vBefore) << "the case changes the picture";

        press("btnOK");
        ASSERT_EQ(pDlg->getConfigString(), st.strConfig);
        // The test takes an empty return from execute as a successful run. The stored picture must
        // then equal the preview byte for byte.
        ASSERT_EQ(plugin().execute(pDlg->getConfigString(), m_pcRAZ), QString());
        EXPECT_EQ(storeBytes(m_pcRAZ, 5), vPreview);
        EXPECT_TRUE(m_cPrompts.take().isEmpty());
    }
}

TEST_F(LabelOpsDialog, PreviewOfPositionsClickedOnTheCanvasEqualsTheRun)
{
    put(5, 40, 30, labels(40, 30));
    DlgConfig* pDlg = open(QString(), m_pcRAZ);
    useInput(5);
    chooseOperation(2);
    setText("edtDstVal", "8");
    w<QComboBox>("cmbScale")->setCurrentIndex(1); // 0.9
    // At scale 0.9 this drag becomes the picture ROI 0,0,29,29 that OK writes below.
    dlgtest::drag(canvas(), QPoint(0, 0), QPoint(26, 26));
    press("btnAddROI");
    press("btnAddPos");
    clickAt(canvas(), QPoint(9, 9));             // picture (10, 10): the 1s
    clickAt(canvas(), QPoint(1, 1));             // (1, 1): the single 3
    // The digest is taken after the ROI and points are set, so it checks that Apply alone leaves
    // the store unchanged.
    const QByteArray baStore = storeDigest(m_pcRAZ);
    press("btnApply");
    const Bytes vPreview = shownLabels(canvas());
    EXPECT_EQ(storeDigest(m_pcRAZ), baStore);

    press("btnOK");
    EXPECT_EQ(pDlg->getConfigString(), QString("<SrcPicID>5</SrcPicID><Arithm>2</Arithm><Param>1,10,1,8,10,0.5</Param>"
                                               "<Points>10,10;1,1</Points><ROIs>0,0,29,29</ROIs>"));
    ASSERT_EQ(plugin().execute(pDlg->getConfigString(), m_pcRAZ), QString());
    EXPECT_EQ(storeBytes(m_pcRAZ, 5), vPreview);
    // shownLabels reads row by row, so index y * 40 + x is pixel (x, y). Both clicked pixels now
    // hold Dst, 8.
    EXPECT_EQ(vPreview[10 * 40 + 10], 8);
    EXPECT_EQ(vPreview[1 * 40 + 1], 8);
}
