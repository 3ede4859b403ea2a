// The new image step through execute of the loaded plug-in.

#include "ConvertTestUtil.h"

using namespace convtest;

namespace {

// Every test reaches the step under test through this accessor, which asks the test utilities for
// the plug-in registered as "BlankImage".
StepPluginLib& lib()
{
    return plugin("BlankImage");
}

// These two texts are the only failures that execute returns in RefusedConfigs. The first is for
// config items that are missing or unreadable, and the second is for a source that is absent or
// empty.
const QString s_strErrConfig = QStringLiteral("Config string contain some error.");
const QString s_strErrFormat = QStringLiteral("Format of config string are invalid.");

// Builds the tags in a fixed order, and the ROI tag is added only when strROI is not null. Tests
// that switch on the GPU rely on the literal text "<UseCUDA>0" that this function writes.
QString config(int nOP, int nSrcType, int nSrcID, int nDstType, int nDstID, const QString& strROI = QString())
{
    QString str = tag("OPType", nOP) + tag("SrcPicType", nSrcType) + tag("SrcPicID", nSrcID);
    if (!strROI.isNull())
        str += tag("ROI", strROI);
    // NewOnAbsentAndExistingIds checks that the name "新" and the description "d" are stored on the
    // output.
    return str + tag("DstPicType", nDstType) + tag("DstPicID", nDstID) + tag("DstName", QStringLiteral("新")) +
           tag("DstDescribe", QStringLiteral("d")) + tag("UseCUDA", 0);
}

unsigned char grayOf(const unsigned char* p)
{
    // The pointer is to one three-byte DIB pixel, and p[0] gets the smallest weight. The cast
    // truncates, so bytes 10,20,30 give 11.74+8.97+1.14 = 21.85, which becomes 21.
    return static_cast<unsigned char>(0.587 * p[1] + 0.299 * p[2] + 0.114 * p[0]);
}

} // namespace

TEST(BlankImageStep, IdentityTexts)
{
    // ASSERT stops the test here, so the identity getters below are never called on a library that
    // failed to load.
    ASSERT_TRUE(lib().isLoaded()) << lib().errorString().toStdString();
    EXPECT_EQ(lib().id(), QStringLiteral("Nivo_BlankImage"));
    EXPECT_EQ(lib().arithmClass(), QStringLiteral("图像操作"));
    EXPECT_EQ(lib().arithmName(), QStringLiteral("新增图像"));
}

TEST(BlankImageStep, NewOnAbsentAndExistingIds)
{
    Store st;
    // With OPType 0 and no source tags, a new empty Gray8 is created at id 5, and its width is
    // checked to be 0.
    EXPECT_EQ(lib().execute(tag("OPType", 0) + tag("DstPicType", 1) + tag("DstPicID", 5) +
                                tag("DstName", QStringLiteral("新")) + tag("DstDescribe", QStringLiteral("d")),
                            st.p),
              QString());
    ASSERT_EQ(gray8Count(st.p), 1);
    ParamGray8* pc = st->getParamGray8(5);
    EXPECT_EQ(pc->getWidth(), 0);
    EXPECT_EQ(pc->getName(), QStringLiteral("新"));
    EXPECT_EQ(pc->getDescribe(), QStringLiteral("d"));

    // An existing DIB at the target id keeps its pixel bytes under OPType 0, and only its name is
    // replaced.
    ParamDIB* pcDIB = putDIB(st.p, 6, 4, 3);
    const Bytes vecBefore = dibBytes(pcDIB);
    EXPECT_EQ(lib().execute(config(0, 0, 0, 0, 6), st.p), QString());
    EXPECT_EQ(dibBytes(pcDIB), vecBefore);
    EXPECT_EQ(pcDIB->getName(), QStringLiteral("新"));
}

TEST(BlankImageStep, CopiesBetweenKinds)
{
    // Each check runs once with an even row length and once with an odd one.
    for (int nWidth : {100, 101})
    {
        SCOPED_TRACE(nWidth);
        Store st;
        ParamDIB* pcDIB = putDIB(st.p, 1, nWidth, 7);
        ParamGray8* pcGray = putGray(st.p, 2, nWidth, 7);
        // Colour to Gray8 by the weights.
        ASSERT_EQ(lib().execute(config(1, 0, 1, 1, 10), st.p), QString());
        ParamGray8* pcOut = st->getParamGray8(10);
        ASSERT_EQ(pcOut->getWidth(), nWidth);
        ASSERT_EQ(pcOut->getHeight(), 7);
        // Gray8 rows are packed at nWidth bytes, while DIB rows are addressed with dibStride.
        const int nStride = dibStride(nWidth);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < nWidth; ++x)
                ASSERT_EQ(pcOut->getGray8()[y * nWidth + x], grayOf(pcDIB->getDIB() + y * nStride + 3 * x))
                    << x << "," << y;
        // Gray8 to colour: the value in all three bytes.
        ASSERT_EQ(lib().execute(config(1, 1, 2, 0, 11), st.p), QString());
        ParamDIB* pcOutDIB = st->getParamDIB(11);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < nWidth; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(pcOutDIB->getDIB()[y * nStride + 3 * x + c], pcGray->getGray8()[y * nWidth + x]);
        // Same kinds: byte copies; "<SrcPicType>" 2 is Gray8.
        ASSERT_EQ(lib().execute(config(1, 0, 1, 0, 12), st.p), QString());
        EXPECT_EQ(dibBytes(st->getParamDIB(12)), dibBytes(pcDIB));
        // Source type 2 and output type 1 both name the Gray8 kind, so this is also a plain byte
        // copy.
        ASSERT_EQ(lib().execute(config(1, 2, 2, 1, 13), st.p), QString());
        EXPECT_EQ(grayBytes(st->getParamGray8(13)), grayBytes(pcGray));
    }
}

TEST(BlankImageStep, CropByTheCentreRule)
{
    for (int nSrcType : {0, 1})
    {
        SCOPED_TRACE(nSrcType);
        Store st;
        ParamGray8* pcGray = putGray(st.p, 1, 100, 100);
        // Both kinds use id 1 here, and SrcPicType alone picks which one is read.
        ParamDIB* pcDIB = putDIB(st.p, 1, 100, 100);
        // "<OPType>" 7 crops like 2; a fifth field is ignored.
        ASSERT_EQ(lib().execute(config(7, nSrcType, 1, nSrcType == 0 ? 0 : 1, 9, QStringLiteral("-5,-5,20,20,3")), st.p),
                  QString());
        const bool bColour = nSrcType == 0;
        const int nBpp = bColour ? 3 : 1;
        const int nOutStride = bColour ? dibStride(20) : 20;
        const unsigned char* puchOut = bColour ? st->getParamDIB(9)->getDIB() : st->getParamGray8(9)->getGray8();
        const unsigned char* puchSrc = bColour ? pcDIB->getDIB() : pcGray->getGray8();
        const int nSrcStride = bColour ? dibStride(100) : 100;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                for (int c = 0; c < nBpp; ++c)
                {
                    // For region -5,-5,20,20 the output is 20x20. Its first four rows and columns
                    // are expected to be zero, and output (4,4) takes source pixel (0,0).
                    const unsigned char uchWant =
                        (x < 4 || y < 4) ? 0 : puchSrc[(y - 4) * nSrcStride + (x - 4) * nBpp + c];
                    ASSERT_EQ(puchOut[y * nOutStride + x * nBpp + c], uchWant) << x << "," << y;
                }
    }
}

TEST(BlankImageStep, CropConvertsThroughATemporary)
{
    Store st;
    ParamDIB* pcDIB = putDIB(st.p, 1, 30, 30);
    // The ROI is read as x,y,width,height, so the output is 7x6 and output (0,0) is the gray of
    // DIB pixel (3,5).
    ASSERT_EQ(lib().execute(config(2, 0, 1, 1, 4, QStringLiteral("3,5,7,6")), st.p), QString());
    ParamGray8* pcOut = st->getParamGray8(4);
    ASSERT_EQ(pcOut->getWidth(), 7);
    ASSERT_EQ(pcOut->getHeight(), 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 7; ++x)
            ASSERT_EQ(pcOut->getGray8()[y * 7 + x], grayOf(pcDIB->getDIB() + (y + 5) * dibStride(30) + 3 * (x + 3)));
}

TEST(BlankImageStep, NothingCutForShortOrEmptyRegions)
{
    // These are a three-field region, a zero width, a negative height and an empty string. Each
    // one returns success while leaving output id 2 at its old size and bytes.
    for (const char* pch : {"10,20,30", "1,1,0,5", "1,1,5,-2", ""})
    {
        SCOPED_TRACE(pch);
        Store st;
        putGray(st.p, 1, 10, 10);
        ParamGray8* pcOut = putGray(st.p, 2, 3, 3, 7);
        const Bytes vecBefore = grayBytes(pcOut);
        EXPECT_EQ(lib().execute(config(2, 1, 1, 1, 2, QLatin1String(pch)), st.p), QString());
        EXPECT_EQ(pcOut->getWidth(), 3);
        EXPECT_EQ(grayBytes(pcOut), vecBefore);
    }
}

TEST(BlankImageStep, SourceAndOutputTheSameImage)
{
    Store st;
    ParamGray8* pc = putGray(st.p, 1, 12, 10);
    const Bytes vecBefore = grayBytes(pc);
    // Copying an image onto itself must not change it.
    EXPECT_EQ(lib().execute(config(1, 1, 1, 1, 1), st.p), QString());
    EXPECT_EQ(grayBytes(pc), vecBefore);
    // Cropping in place shrinks the image to 4x5. The expected values are read from the saved copy
    // using the old row length of 12.
    EXPECT_EQ(lib().execute(config(2, 1, 1, 1, 1, QStringLiteral("2,3,4,5")), st.p), QString());
    ASSERT_EQ(pc->getWidth(), 4);
    ASSERT_EQ(pc->getHeight(), 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 4; ++x)
            ASSERT_EQ(pc->getGray8()[y * 4 + x], vecBefore[(y + 3) * 12 + x + 2]);
}

TEST(BlankImageStep, RefusedConfigs)
{
    struct Case
    {
        const char* pchName;
        QString strConfig;
        QString strResult;
        int nGray8After; // values in the Gray8 map afterwards (one source to start with)
    };
    // Each case starts from one Gray8 at id 1. No refused config may add an output, so every
    // nGray8After is 1.
    const Case aCases[] = {
        {"no output type", tag("OPType", 0) + tag("DstPicID", 3), s_strErrConfig, 1},
        {"output id not a number", tag("OPType", 0) + tag("DstPicType", 1) + tag("DstPicID", QStringLiteral("x")),
         s_strErrConfig, 1},
        {"negative output id", config(0, 1, 1, 1, -1), s_strErrConfig, 1},
        {"no operation", tag("DstPicType", 1) + tag("DstPicID", 3), s_strErrConfig, 1},
        // The output is not created when the source items are unreadable.
        {"source id missing", tag("OPType", 1) + tag("SrcPicType", 1) + tag("DstPicType", 1) + tag("DstPicID", 3),
         s_strErrConfig, 1},
        {"source id not a number", config(1, 1, 1, 1, 3).replace("<SrcPicID>1<", "<SrcPicID>x<"), s_strErrConfig, 1},
        {"absent source", config(1, 1, 8, 1, 3), s_strErrFormat, 1},
        {"absent source crop", config(2, 1, 8, 1, 3, QStringLiteral("0,0,4,4")), s_strErrFormat, 1},
        {"empty source", config(1, 0, 2, 1, 3), s_strErrFormat, 1},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchName);
        Store st;
        putGray(st.p, 1, 5, 5);
        // Only the getter is called here, and dibCount is then expected to be 1. That makes id 2
        // the empty DIB used by the "empty source" case.
        st->getParamDIB(2);
        EXPECT_EQ(lib().execute(c.strConfig, st.p), c.strResult);
        EXPECT_EQ(gray8Count(st.p), c.nGray8After);
        EXPECT_EQ(dibCount(st.p), 1);
    }
}

TEST(BlankImageStep, GpuSettingWithoutGpu)
{
    Store st;
    putDIB(st.p, 1, 20, 20);
    ParamGray8* pcGray = putGray(st.p, 2, 20, 20);
    // This pre-existing 4x4 output must stay unchanged while the GPU request is refused.
    ParamGray8* pcOut = putGray(st.p, 3, 4, 4, 1);
    const Bytes vecBefore = grayBytes(pcOut);
    // A conversion refuses before the output is touched.
    for (int nOP : {1, 2})
    {
        const QString str = config(nOP, 0, 1, 1, 3, QStringLiteral("0,0,8,8")).replace(
            QStringLiteral("<UseCUDA>0"), QStringLiteral("<UseCUDA>1"));
        // Both OPType 1 and 2 go from DIB to Gray8. The error text is checked only by its prefix.
        EXPECT_TRUE(lib().execute(str, st.p).startsWith(QStringLiteral("GPU not available: ")));
        EXPECT_EQ(pcOut->getWidth(), 4);
        EXPECT_EQ(grayBytes(pcOut), vecBefore);
    }
    // A same-kind cut computes as usual.
    const QString str = config(2, 1, 2, 1, 3, QStringLiteral("2,2,8,8")).replace(QStringLiteral("<UseCUDA>0"),
                                                                                QStringLiteral("<UseCUDA>1"));
    // This Gray8-to-Gray8 crop of region 2,2,8,8 succeeds with UseCUDA set to 1. It replaces the
    // 4x4 output, and output (0,0) equals source pixel (2,2).
    EXPECT_EQ(lib().execute(str, st.p), QString());
    ASSERT_EQ(pcOut->getWidth(), 8);
    EXPECT_EQ(pcOut->getGray8()[0], pcGray->getGray8()[2 * 20 + 2]);
}
