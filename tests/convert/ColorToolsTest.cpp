// The colour image step through execute of the loaded plug-in.

#include "ConvertTestUtil.h"

#include "DIBOperator.h"

using namespace convtest;

namespace {

// Every test in this file calls this, so they all drive the one ColorTools library that plugin()
// loads on first use and keeps loaded until the program ends.
StepPluginLib& lib()
{
    return plugin("ColorTools");
}

// Builds an OPType 1 (gamma / white balance) config with all six fields set to nValue. The test
// below shows that 100 leaves every byte unchanged and that 50 gives the library's 0.5 gamma.
QString adjustConfig(int nSrc, int nValue)
{
    QString str = tag("SrcPicID", nSrc) + tag("OPType", 1);
    for (const char* pch : {"GammaR", "GammaG", "GammaB", "WhiteBalanceR", "WhiteBalanceG", "WhiteBalanceB"})
        str += tag(pch, nValue);
    return str;
}

// Builds an OPType 0 config: nOut goes to OutType, nCr to CrType, and strExtra is appended
// unchanged for the output ids, names and selected colour. For example, channelConfig(1, 0, 1, "")
// starts "<SrcPicID>1</SrcPicID><OPType>0</OPType>".
QString channelConfig(int nSrc, int nOut, int nCr, const QString& strExtra)
{
    return tag("SrcPicID", nSrc) + tag("OPType", 0) + tag("OutType", nOut) + tag("CrType", nCr) + strExtra;
}

} // namespace

TEST(ColorToolsStep, IdentityTexts)
{
    // ASSERT rather than EXPECT, so the checks below never run against a library that failed to
    // load; the load error text is printed with the failure.
    ASSERT_TRUE(lib().isLoaded()) << lib().errorString().toStdString();
    EXPECT_EQ(lib().id(), QStringLiteral("Nivo_ColorTools"));
    EXPECT_EQ(lib().arithmClass(), QStringLiteral("图像操作"));
    EXPECT_EQ(lib().arithmName(), QStringLiteral("RGB色彩处理"));
}

TEST(ColorToolsStep, AdjustmentWithAllHundredsKeepsPixelsAndIsAppliedEachRun)
{
    Store st;
    // A width of 7 gives 21 pixel bytes per row padded to 24, so the byte snapshot also covers 3
    // zero padding bytes per row.
    ParamDIB* pc = putDIB(st.p, 1, 7, 5);
    const Bytes vecBefore = dibBytes(pc);
    EXPECT_EQ(lib().execute(adjustConfig(1, 100), st.p), QString());
    EXPECT_EQ(dibBytes(pc), vecBefore);

    // Gamma 0.5 twice: the second run works on the first run's result.
    Bytes vecOnce = vecBefore;
    // The reference calls the library directly with gamma 0.5 and balance 1.0, the values the
    // config fields 50 and 100 must map to.
    Nivo::DIBOperator::adjustRGB(vecOnce.data(), 7, 5, 0.5f, 0.5f, 0.5f, 1.0f, 1.0f, 1.0f, false);
    Bytes vecTwice = vecOnce;
    Nivo::DIBOperator::adjustRGB(vecTwice.data(), 7, 5, 0.5f, 0.5f, 0.5f, 1.0f, 1.0f, 1.0f, false);
    // OPType 2 here instead of adjustConfig's 1; the expectations below show it runs the same
    // adjustment.
    QString strHalf = tag("SrcPicID", 1) + tag("OPType", 2) + tag("GammaR", 50) + tag("GammaG", 50) +
                      tag("GammaB", 50) + tag("WhiteBalanceR", 100) + tag("WhiteBalanceG", 100) +
                      tag("WhiteBalanceB", 100);
    EXPECT_EQ(lib().execute(strHalf, st.p), QString());
    // Comparing the second run with vecTwice shows that each run reads the stored picture again,
    // as left by the run before, and not the original pixels.
    EXPECT_EQ(dibBytes(pc), vecOnce);
    EXPECT_EQ(lib().execute(strHalf, st.p), QString());
    EXPECT_EQ(dibBytes(pc), vecTwice);
}

TEST(ColorToolsStep, OnlySecondOutputGiven)
{
    Store st;
    ParamDIB* pc = putDIB(st.p, 1, 9, 4);
    // Only CH2 is given, so exactly one Gray8 output must appear: id 20, with the given name and
    // description.
    const QString str = channelConfig(1, 0, 1, tag("CH2ID", 20) + tag("CH2Name", QStringLiteral("饱和")) +
                                                   tag("CH2Dscribe", QStringLiteral("s")));
    EXPECT_EQ(lib().execute(str, st.p), QString());
    ASSERT_EQ(gray8Count(st.p), 1);
    ParamGray8* pcOut = st->getParamGray8(20);
    EXPECT_EQ(pcOut->getName(), QStringLiteral("饱和"));
    EXPECT_EQ(pcOut->getDescribe(), QStringLiteral("s"));
    Bytes vecRef(9 * 4);
    // Only the second plane pointer is passed, matching a step that writes only the outputs whose
    // ids are set.
    Nivo::DIBOperator::RGB2OtherColorSpace(1, pc->getDIB(), nullptr, vecRef.data(), nullptr, 9, 4, false);
    EXPECT_EQ(grayBytes(pcOut), vecRef);
}

TEST(ColorToolsStep, SelectedColourOfTwoFieldsIsWhite)
{
    Store st;
    ParamDIB* pc = putDIB(st.p, 1, 6, 6);
    // SelectedCr has only two fields; the reference takes white (255, 255, 255) with CrType 0.
    EXPECT_EQ(lib().execute(channelConfig(1, 1, 0, tag("CH1ID", 3) + tag("SelectedCr", QStringLiteral("10,20"))),
                            st.p),
              QString());
    Bytes vecRef(36);
    Nivo::DIBOperator::ColorDistance(0, 255, 255, 255, pc->getDIB(), vecRef.data(), 6, 6, false);
    EXPECT_EQ(grayBytes(st->getParamGray8(3)), vecRef);

    // The field "x" is not a number and counts as 0, so the reference colour is (10, 0, 30) with
    // CrType 2.
    EXPECT_EQ(lib().execute(channelConfig(1, 1, 2, tag("CH1ID", 3) + tag("SelectedCr", QStringLiteral("10,x,30"))),
                            st.p),
              QString());
    Nivo::DIBOperator::ColorDistance(2, 10, 0, 30, pc->getDIB(), vecRef.data(), 6, 6, false);
    EXPECT_EQ(grayBytes(st->getParamGray8(3)), vecRef);
}

TEST(ColorToolsStep, OutputsFollowTheSourceSize)
{
    Store st;
    putDIB(st.p, 1, 640, 480);
    const QString str = channelConfig(1, 0, 0, tag("CH1ID", 5) + tag("CH3ID", 7));
    EXPECT_EQ(lib().execute(str, st.p), QString());
    EXPECT_EQ(st->getParamGray8(5)->getWidth(), 640);
    // Id 1 is resized in place to 800 x 600; outputs 5 and 7 must follow the new size on the next
    // run.
    putDIB(st.p, 1, 800, 600);
    EXPECT_EQ(lib().execute(str, st.p), QString());
    for (int nID : {5, 7})
    {
        EXPECT_EQ(st->getParamGray8(nID)->getWidth(), 800);
        EXPECT_EQ(st->getParamGray8(nID)->getHeight(), 600);
    }
}

TEST(ColorToolsStep, UnknownOperationLabelsSizesAndClears)
{
    Store st;
    putDIB(st.p, 1, 5, 3);
    // Gray8 id 4 already holds a 2 x 2 picture with nonzero bytes. OutType 7 matches no operation,
    // yet the output is renamed, resized to the 5 x 3 source and filled with 15 zeros.
    ParamGray8* pcOut = putGray(st.p, 4, 2, 2, 9);
    EXPECT_EQ(lib().execute(channelConfig(1, 7, 0, tag("CH1ID", 4) + tag("CH1Name", QStringLiteral("n"))), st.p),
              QString());
    EXPECT_EQ(pcOut->getName(), QStringLiteral("n"));
    EXPECT_EQ(pcOut->getWidth(), 5);
    EXPECT_EQ(pcOut->getHeight(), 3);
    EXPECT_EQ(grayBytes(pcOut), Bytes(15, 0));
}

// Every operation on a 3 x 2 picture (rows padded to 12 bytes) against the
// library's own result.
TEST(ColorToolsStep, EachOperationOnPaddedRows)
{
    // 5 OutTypes times 4 CrTypes make 20 runs; the trace value nOut * 10 + nCr, for example 23,
    // names OutType 2 with CrType 3.
    for (int nOut = 0; nOut <= 4; ++nOut)
    {
        for (int nCr = 0; nCr <= 3; ++nCr)
        {
            SCOPED_TRACE(nOut * 10 + nCr);
            Store st;
            // Seed nOut + nCr gives each run different pixels: 9 bytes per row padded to 12.
            ParamDIB* pc = putDIB(st.p, 1, 3, 2, nOut + nCr);
            const QString str = channelConfig(1, nOut, nCr,
                                              tag("CH1ID", 11) + tag("CH2ID", 12) + tag("CH3ID", 13) +
                                                  tag("SelectedCr", QStringLiteral("200,100,50")));
            ASSERT_EQ(lib().execute(str, st.p), QString());
            // The reference planes are 3 * 2 = 6 bytes without padding; vecWork is 18 bytes of
            // scratch for the product and max/min calls.
            Bytes avecRef[3] = {Bytes(6), Bytes(6), Bytes(6)};
            Bytes vecWork(18);
            switch (nOut)
            {
            case 0:
                Nivo::DIBOperator::RGB2OtherColorSpace(nCr, pc->getDIB(), avecRef[0].data(), avecRef[1].data(),
                                                       avecRef[2].data(), 3, 2, false);
                break;
            case 1:
                Nivo::DIBOperator::ColorDistance(nCr, 200, 100, 50, pc->getDIB(), avecRef[0].data(), 3, 2, false);
                break;
            case 2:
                Nivo::DIBOperator::ChannelMultiply(vecWork.data(), nCr, pc->getDIB(), avecRef[0].data(), 3, 2, false);
                break;
            // OutType 3 calls ChannelMaxMin with flag true, OutType 4 with flag false.
            default:
                Nivo::DIBOperator::ChannelMaxMin(vecWork.data(), nOut == 3, nCr, pc->getDIB(), avecRef[0].data(), 3,
                                                 2, false);
                break;
            }
            EXPECT_EQ(grayBytes(st->getParamGray8(11)), avecRef[0]);
            // Only OutType 0 fills outputs 12 and 13; the other operations write output 11 alone.
            if (nOut == 0)
            {
                EXPECT_EQ(grayBytes(st->getParamGray8(12)), avecRef[1]);
                EXPECT_EQ(grayBytes(st->getParamGray8(13)), avecRef[2]);
            }
        }
    }
}

// Faults refused before anything in the store changes.
TEST(ColorToolsStep, RefusedConfigsTouchNothing)
{
    const QString strFormat = QStringLiteral("Format of config string are invalid.");
    struct Case
    {
        const char* pchName;
        QString strConfig;
    };
    // The cases are: SrcPicID missing, absent, or present but empty (id 2); the adjustment with an
    // absent source; product and distance without CH1ID; CrType outside 0 to 3.
    const Case aCases[] = {
        {"no source id", tag("OPType", 0) + tag("OutType", 0) + tag("CH1ID", 4)},
        {"absent source", channelConfig(9, 0, 0, tag("CH1ID", 4))},
        {"adjust absent source", adjustConfig(9, 100)},
        {"empty source", channelConfig(2, 0, 0, tag("CH1ID", 4))},
        {"product without output 1", channelConfig(1, 2, 0, tag("CH2ID", 4))},
        {"distance without output 1", channelConfig(1, 1, 0, QString())},
        {"colour space 4", channelConfig(1, 0, 4, tag("CH1ID", 4))},
        {"colour space -1", channelConfig(1, 3, -1, tag("CH1ID", 4))},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchName);
        Store st;
        ParamDIB* pc = putDIB(st.p, 1, 4, 4);
        // Creates DIB id 2 without a size, so the store holds 2 DIBs before the run; the counts
        // below then prove the refused run added nothing.
        st->getParamDIB(2);
        const Bytes vecBefore = dibBytes(pc);
        EXPECT_EQ(lib().execute(c.strConfig, st.p), strFormat);
        EXPECT_EQ(gray8Count(st.p), 0);
        EXPECT_EQ(dibCount(st.p), 2);
        EXPECT_EQ(dibBytes(pc), vecBefore);
    }
}

TEST(ColorToolsStep, GpuSettingWithoutGpuTouchesNothing)
{
    Store st;
    ParamDIB* pc = putDIB(st.p, 1, 8, 8);
    const Bytes vecBefore = dibBytes(pc);
    for (const QString& str : {adjustConfig(1, 50), channelConfig(1, 0, 1, tag("CH1ID", 4))})
    {
        // The run expects only the "GPU not available: " prefix, whatever follows it; the pixels
        // stay as they were and no Gray8 is created.
        const QString strResult = lib().execute(str + tag("UseCUDA", 1), st.p);
        EXPECT_TRUE(strResult.startsWith(QStringLiteral("GPU not available: "))) << strResult.toStdString();
        EXPECT_EQ(dibBytes(pc), vecBefore);
        EXPECT_EQ(gray8Count(st.p), 0);
    }
}
