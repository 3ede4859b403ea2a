// The colour step's previews: the step's own operations on a copy of the
// input, equal to what the step's run writes for the config string OK
// returns; the store is untouched until the run.

#include "ColorToolsDialogUtil.h"

using namespace colourdlg;

namespace
{
// Same input 3 with the GPU off, placed last as the dialog writes it.
const QString s_strTail = QStringLiteral("<SrcPicID>3</SrcPicID><UseCUDA>0</UseCUDA>");

struct ChannelPreview
{
    int nOutType;
    int nCrType;
    // nOutType and nCrType are the numbers written into OutType and CrType.
    int nChannel; // the preview's channel (output mode 0), else 1
};
} // namespace

TEST_F(ColorToolsDialog, ChannelPreviewsEqualTheRunOfTheConfigOkWrites)
{
    // Mode 0 is tried with each colour space and each preview channel; modes 1 to 4 use channel 1.
    const ChannelPreview astCases[] = {{0, 0, 1}, {0, 0, 2}, {0, 0, 3}, {0, 1, 1}, {0, 2, 3}, {0, 3, 2},
                                       {1, 0, 1}, {1, 2, 1}, {2, 0, 1}, {2, 1, 1}, {3, 3, 1}, {4, 1, 1}};
    for (const ChannelPreview& c : astCases)
    {
        SCOPED_TRACE(QString("mode %1, colour space %2, channel %3").arg(c.nOutType).arg(c.nCrType).arg(c.nChannel)
                         .toStdString());
        // Pictures are rebuilt for each case because the previous run wrote into grays 11 to 13.
        // Width 21 gives 63 bytes per row, padded to a 64-byte stride, so a slip in row length
        // would change the compared bytes.
        putDIB(m_pcRAZ, 3, 21, 9, "colour");
        for (int n = 1; n <= 3; ++n)
            putGray(10 + n, QString("c%1").arg(n));
        QString strConfig = QStringLiteral("<OPType>0</OPType><OutType>%1</OutType>").arg(c.nOutType);
        if (c.nOutType == 1)
            strConfig += QStringLiteral("<SelectedCr>200,40,90</SelectedCr>");
        strConfig += QStringLiteral("<CrType>%1</CrType>").arg(c.nCrType);
        // Mode 0 writes all three channels, and the other modes only channel 1, matching what the
        // dialog keeps for them.
        for (int n = 1; n <= (c.nOutType == 0 ? 3 : 1); ++n)
            strConfig += QStringLiteral("<CH%1Name>c%1</CH%1Name><CH%1ID>%2</CH%1ID>").arg(n).arg(10 + n);
        strConfig += s_strTail;

        const QByteArray baStore = storeDigest(m_pcRAZ);
        DlgConfig* pDlg = open(strConfig, m_pcRAZ);
        w<QRadioButton>(QString("rbPreviewCH%1").arg(c.nChannel).toLatin1().constData())->setChecked(true);
        press("btnPreview");
        // gray() keeps the first byte of each RGB triple, since a gray preview repeats its value
        // three times.
        const Bytes vPreview = gray(canvasBytes(dialog()->dstCanvas()));
        EXPECT_EQ(dialog()->dstCanvas()->backImage().size(), QSize(21, 9));
        EXPECT_EQ(storeDigest(m_pcRAZ), baStore);

        press("btnOK");
        ASSERT_EQ(pDlg->getConfigString(), strConfig);
        // An empty string from the plug-in's execute is what this test requires before comparing
        // the written channel, 10 + nChannel, with the preview.
        ASSERT_EQ(plugin().execute(pDlg->getConfigString(), m_pcRAZ), QString());
        EXPECT_EQ(gray8Bytes(m_pcRAZ, 10 + c.nChannel), vPreview);
        EXPECT_TRUE(m_cPrompts.take().isEmpty());
    }
}

TEST_F(ColorToolsDialog, AdjustmentPreviewsEqualTheRunOfTheConfigOkWrites)
{
    putDIB(m_pcRAZ, 3, 21, 9, "colour");
    const QByteArray baStore = storeDigest(m_pcRAZ);
    DlgConfig* pDlg = open(QString(), m_pcRAZ);
    // Choosing the input on the adjustment tab previews at once (all 1.0).
    useInput(0, 3);
    EXPECT_EQ(canvasBytes(dialog()->dstCanvas()), dibShown(m_pcRAZ, 3));

    struct Step
    {
        const char* pchSlider;
        int nValue;
    } astSteps[] = {{"sldGammaR", 60}, {"sldGammaB", 180}, {"sldWBG", 250}, {"sldWBR", 40}};
    for (const Step& st : astSteps)
    {
        // Each value is followed by an emitted sliderReleased, as at the end of a drag. The
        // preview therefore differs from the input afterwards.
        QSlider* pcSlider = w<QSlider>(st.pchSlider);
        pcSlider->setValue(st.nValue);
        emit pcSlider->sliderReleased();
    }
    const Bytes vPreview = canvasBytes(dialog()->dstCanvas());
    EXPECT_NE(vPreview, dibShown(m_pcRAZ, 3));
    EXPECT_EQ(storeDigest(m_pcRAZ), baStore);

    press("btnOK");
    ASSERT_EQ(pDlg->getConfigString(),
              QString("<OPType>1</OPType><GammaR>60</GammaR><GammaG>100</GammaG><GammaB>180</GammaB>"
                      "<WhiteBalanceR>40</WhiteBalanceR><WhiteBalanceG>250</WhiteBalanceG>"
                      "<WhiteBalanceB>100</WhiteBalanceB>") +
                  s_strTail);
    // This config has no output id, and after the run picture 3 itself equals the preview, so the
    // adjustment is written in place.
    ASSERT_EQ(plugin().execute(pDlg->getConfigString(), m_pcRAZ), QString());
    EXPECT_EQ(dibShown(m_pcRAZ, 3), vPreview);
    EXPECT_TRUE(m_cPrompts.take().isEmpty());
}

TEST_F(ColorToolsDialog, PreviewsOfAnEmptyOrMissingInputShowNothing)
{
    // A 0 x 0 picture gives one size prompt on the adjustment tab and another on the channel
    // preview. The output canvas stays empty.
    putDIB(m_pcRAZ, 3, 0, 0, "empty");
    open(QString(), m_pcRAZ);
    // On the adjustment tab too, one box says it.
    useInput(0, 3);
    EXPECT_EQ(m_cPrompts.take(), QStringList() << "警告/图片尺寸不能为0");
    tab(0);
    press("btnPreview");
    EXPECT_EQ(m_cPrompts.take(), QStringList() << "警告/图片尺寸不能为0");
    EXPECT_EQ(dialog()->dstCanvas()->backImage().size(), QSize(0, 0));

    const QByteArray baStore = storeDigest(m_pcRAZ);
    // Source 77 is not in the store: the preview prompts, and the store is unchanged.
    open("<OPType>0</OPType><OutType>0</OutType><CrType>0</CrType><SrcPicID>77</SrcPicID><UseCUDA>0</UseCUDA>",
         m_pcRAZ);
    press("btnPreview");
    EXPECT_EQ(m_cPrompts.take(), QStringList() << "警告/图像不存在.");
    EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
}
