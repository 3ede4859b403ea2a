// The denoise and enhance step through execute of the loaded plug-in, against
// the library's own runs.

#include "ConvertTestUtil.h"

#include <functional>

#include "DeNoise.h"
#include "PhotoEnhance.h"

using namespace convtest;

namespace {

// Every test here drives the one ImageClarify library, which plugin() loads on first use.
StepPluginLib& lib()
{
    return plugin("ImageClarify");
}

// SrcPicType 1 is used for Gray8 and 0 for colour. ROIs is added only when strROIs is not null, so
// QString() leaves the field out while an empty string would add an empty field.
QString config(int nSrcType, int nSrcID, int nType, const QString& strParam, const QString& strROIs = QString(),
               int nUseCuda = 0)
{
    QString str = tag("SrcPicType", nSrcType) + tag("SrcPicID", nSrcID) + tag("UseCUDA", nUseCuda) +
                  tag("ArithmType", nType) + tag("ArithmParam", strParam);
    if (!strROIs.isNull())
        str += tag("ROIs", strROIs);
    return str;
}

// The library run of each operation on a picture (Gray8 or colour) with the
// parameters radius, sigma, level, alpha, rate, lambda, iterations.
void libraryRun(int nType, bool bGray, Bytes& vec, int w, int h, int r, float fSigma, int nLevel, float fAlpha,
                float fRate, float fLambda, int nIter)
{
    // The buffer size is w * h for Gray8 and stride * h for colour, matching the pixels()
    // snapshot.
    const size_t nBytes = bGray ? size_t(w) * h : size_t(dibStride(w)) * h;
    // Floats are used only by the Gray8 WLS filter; the byte buffer serves as scratch for the
    // other calls.
    std::vector<float> vecF(size_t(5) * w * h + 64);
    Bytes vecWork(nBytes * 4 + size_t(w) * h * 3 + 4 * 441 + 64);
    char* pchWork = reinterpret_cast<char*>(vecWork.data());
    unsigned char* p = vec.data();
    // nType 0 runs the median, 1 Gaussian, 2 cleanPhoto, 3 LR with Gaussian, 4 WLS enhance, and
    // any other value fast blur.
    switch (nType)
    {
    case 0:
        bGray ? Nivo::DeNoise::MiddleValueGray(pchWork, p, w, h, r) : Nivo::DeNoise::MiddleValue(pchWork, p, w, h, r);
        break;
    case 1:
        bGray ? Nivo::DeNoise::GaussianSmoothGray(vecWork.data(), p, w, h, fSigma, false)
              : Nivo::DeNoise::GaussianSmooth(vecWork.data(), p, w, h, fSigma, false);
        break;
    case 2:
        bGray ? Nivo::DeNoise::cleanPhotoGray(p, w, h, r, nLevel, false)
              : Nivo::DeNoise::cleanPhoto(p, w, h, r, nLevel, false);
        break;
    case 3:
        bGray ? Nivo::PhotoEnhance::LRWithGaussianGray(pchWork, p, w, h, fSigma, r, nIter, false)
              : Nivo::PhotoEnhance::LRWithGaussian(pchWork, p, w, h, fSigma, r, nIter, false);
        break;
    case 4:
        bGray ? Nivo::PhotoEnhance::EnhanceWlsFilterGray(vecF.data(), p, w, h, fAlpha, fLambda, fRate, nIter, false)
              : Nivo::PhotoEnhance::EnhanceWlsFilter(pchWork, p, w, h, fAlpha, fLambda, fRate, nIter, false);
        break;
    default:
        bGray ? Nivo::DeNoise::FastBlurGray(p, w, w, h, r) : Nivo::DeNoise::FastBlur(p, w, h, r);
        break;
    }
}

Bytes pixels(StepDataHub* pcRAZ, bool bGray, int nID)
{
    // The colour snapshot includes row padding; the Gray8 snapshot has none.
    return bGray ? grayBytes(pcRAZ->getParamGray8(nID)) : dibBytes(pcRAZ->getParamDIB(nID));
}

void putPicture(StepDataHub* pcRAZ, bool bGray, int nID, int w, int h)
{
    if (bGray)
        putGray(pcRAZ, nID, w, h);
    else
        putDIB(pcRAZ, nID, w, h);
}

} // namespace

TEST(ImageClarifyStep, IdentityTexts)
{
    ASSERT_TRUE(lib().isLoaded()) << lib().errorString().toStdString();
    EXPECT_EQ(lib().id(), QStringLiteral("Nivo_ImageClarify"));
    EXPECT_EQ(lib().arithmClass(), QStringLiteral("图像操作"));
    EXPECT_EQ(lib().arithmName(), QStringLiteral("图像增强/去噪"));
}

// Each operation with its parameters taken from the right fields; a radius
// of 2.9 is 2, iterations 3.7 are 3.
TEST(ImageClarifyStep, ParameterMappingOnTheWholePicture)
{
    // The trace is nType * 2 + bGray: 7 is type 3 on Gray8, 6 is type 3 on colour.
    for (bool bGray : {true, false})
    {
        for (int nType = 0; nType <= 5; ++nType)
        {
            SCOPED_TRACE(nType * 2 + bGray);
            Store st;
            putPicture(st.p, bGray, 1, 33, 21);
            Bytes vecRef = pixels(st.p, bGray, 1);
            // The reference takes radius 2 from "2.9", level 6 from "6.4" and iterations 3 from
            // "3.7", while sigma, alpha, rate and lambda pass through as 1.5, 0.8, 2.5 and 1.2.
            libraryRun(nType, bGray, vecRef, 33, 21, 2, 1.5f, 6, 0.8f, 2.5f, 1.2f, 3);
            ASSERT_EQ(lib().execute(config(bGray ? 1 : 0, 1, nType, QStringLiteral("2.9,1.5,6.4,0.8,2.5,1.2,3.7")),
                                    st.p),
                      QString());
            EXPECT_EQ(pixels(st.p, bGray, 1), vecRef);
        }
    }
}

TEST(ImageClarifyStep, SixFieldsMeanAllOneAndMissingTypeIsMedian)
{
    Store st;
    putGray(st.p, 1, 20, 20);
    Bytes vecRef = grayBytes(st->getParamGray8(1));
    // Six fields give all parameters 1, and the missing ArithmType gives the median of radius 1.
    libraryRun(0, true, vecRef, 20, 20, 1, 1.0f, 1, 1.0f, 1.0f, 1.0f, 1);
    ASSERT_EQ(lib().execute(tag("SrcPicType", 1) + tag("SrcPicID", 1) + tag("ArithmParam", QStringLiteral("5,5,5,5,5,5")),
                            st.p),
              QString());
    EXPECT_EQ(grayBytes(st->getParamGray8(1)), vecRef);

    // Gaussian with six fields: sigma 1.0.
    Bytes vecRef2 = grayBytes(st->getParamGray8(1));
    libraryRun(1, true, vecRef2, 20, 20, 1, 1.0f, 1, 1.0f, 1.0f, 1.0f, 1);
    ASSERT_EQ(lib().execute(config(1, 1, 1, QStringLiteral("5,5,5,5,5,5")), st.p), QString());
    EXPECT_EQ(grayBytes(st->getParamGray8(1)), vecRef2);
}

// Only the block changes and equals the library run on the block alone.
TEST(ImageClarifyStep, RegionIsProcessedAsAPictureOfItsOwn)
{
    for (bool bGray : {true, false})
    {
        SCOPED_TRACE(bGray);
        Store st;
        putPicture(st.p, bGray, 1, 100, 100);
        const Bytes vecBefore = pixels(st.p, bGray, 1);
        // The region "10,10,50,40" is x, y, width, height: it starts at column 10, row 10, and is
        // 50 wide and 40 tall. Type 5 is fast blur with radius 2.
        ASSERT_EQ(lib().execute(config(bGray ? 1 : 0, 1, 5, QStringLiteral("2,1,1,1,1,1,1"),
                                       QStringLiteral("10,10,50,40")),
                                st.p),
                  QString());
        const Bytes vecAfter = pixels(st.p, bGray, 1);
        const int nBpp = bGray ? 1 : 3;
        const int nStride = bGray ? 100 : dibStride(100);
        const int nBlockStride = bGray ? 50 : dibStride(50);
        // The block gets its own padded stride, padding 0, so the library run sees it as a
        // separate picture.
        Bytes vecBlock(size_t(nBlockStride) * 40, 0);
        for (int y = 0; y < 40; ++y)
            std::memcpy(&vecBlock[size_t(y) * nBlockStride], &vecBefore[size_t(y + 10) * nStride + 10 * nBpp],
                        size_t(50) * nBpp);
        libraryRun(5, bGray, vecBlock, 50, 40, 2, 0, 0, 0, 0, 0, 0);
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100 * nBpp; ++x)
            {
                // x counts bytes, so a colour block spans bytes 30 to 179 of each row.
                const bool bIn = y >= 10 && y < 50 && x >= 10 * nBpp && x < 60 * nBpp;
                const unsigned char uchWant =
                    bIn ? vecBlock[size_t(y - 10) * nBlockStride + x - 10 * nBpp] : vecBefore[size_t(y) * nStride + x];
                ASSERT_EQ(vecAfter[size_t(y) * nStride + x], uchWant) << x << "," << y;
            }
    }
}

// A region past the right and bottom edges: filtered with 0 padding, only
// the part inside written back.
TEST(ImageClarifyStep, RegionPastTheEdgeIsPaddedWithZero)
{
    Store st;
    putGray(st.p, 1, 40, 30);
    const Bytes vecBefore = grayBytes(st->getParamGray8(1));
    // The region reaches 10 past the right edge (30 + 20 = 50 > 40) and 6 past the bottom (20 + 16
    // = 36 > 30); the filter is a Gaussian with sigma 2.
    ASSERT_EQ(lib().execute(config(1, 1, 1, QStringLiteral("1,2,1,1,1,1,1"), QStringLiteral("30,20,20,16")), st.p),
              QString());
    // The patch starts as zeros, and only its 10 x 10 part inside the picture is copied in.
    Bytes vecPatch(20 * 16, 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            vecPatch[y * 20 + x] = vecBefore[(y + 20) * 40 + x + 30];
    libraryRun(1, true, vecPatch, 20, 16, 1, 2.0f, 1, 1, 1, 1, 1);
    const Bytes vecAfter = grayBytes(st->getParamGray8(1));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
        {
            const bool bIn = y >= 20 && x >= 30;
            ASSERT_EQ(vecAfter[y * 40 + x], bIn ? vecPatch[(y - 20) * 20 + x - 30] : vecBefore[y * 40 + x])
                << x << "," << y;
        }
}

TEST(ImageClarifyStep, RegionWithoutAreaMeansTheWholePicture)
{
    Store st;
    putGray(st.p, 1, 30, 30);
    Bytes vecRef = grayBytes(st->getParamGray8(1));
    // Region "0,0,0,0" has no area, so the reference is fast blur over the whole 30 x 30 picture.
    libraryRun(5, true, vecRef, 30, 30, 1, 0, 0, 0, 0, 0, 0);
    ASSERT_EQ(lib().execute(config(1, 1, 5, QStringLiteral("1,1,1,1,1,1,1"), QStringLiteral("0,0,0,0")), st.p),
              QString());
    EXPECT_EQ(grayBytes(st->getParamGray8(1)), vecRef);
}

TEST(ImageClarifyStep, RefusedInputsTouchNothing)
{
    const QString strFormat = QStringLiteral("Format of config string are invalid.");
    struct Case
    {
        const char* pchName;
        QString strConfig;
    };
    // The cases are: no picture with id 7, a non-numeric id, a 1 x 100 Gray8 (id 2), and an empty
    // colour picture (id 3).
    const Case aCases[] = {
        {"absent image", config(1, 7, 0, QString())},
        {"id not a number", tag("SrcPicType", 1) + tag("SrcPicID", QStringLiteral("a"))},
        {"one column", config(1, 2, 0, QString())},
        {"empty colour image", config(0, 3, 0, QString())},
    };
    for (const Case& c : aCases)
    {
        SCOPED_TRACE(c.pchName);
        Store st;
        putGray(st.p, 1, 10, 10);
        putGray(st.p, 2, 1, 100);
        st->getParamDIB(3);
        // Every refused run must leave 2 Gray8s and 1 DIB, so nothing was created.
        EXPECT_EQ(lib().execute(c.strConfig, st.p), strFormat);
        EXPECT_EQ(gray8Count(st.p), 2);
        EXPECT_EQ(dibCount(st.p), 1);
    }
    // Not an operation: success, nothing changed.
    Store st;
    putGray(st.p, 1, 10, 10);
    const Bytes vecBefore = grayBytes(st->getParamGray8(1));
    // libraryRun would treat type 6 as fast blur, but the step returns success and leaves the
    // picture unchanged.
    EXPECT_EQ(lib().execute(config(1, 1, 6, QStringLiteral("2,2,2,2,2,2,2")), st.p), QString());
    EXPECT_EQ(grayBytes(st->getParamGray8(1)), vecBefore);
}

// A region is processed whole, its part outside the picture as 0: one larger
// than the picture would make the work follow the config string's numbers.
TEST(ImageClarifyStep, RegionsLargerThanThePictureAreRefused)
{
    Store st;
    putGray(st.p, 1, 10, 10);
    const Bytes vecBefore = grayBytes(st->getParamGray8(1));
    // The refused regions are 100000 wide, a second region "-1,0,11,10" 11 wide, and one 11 tall,
    // each against a 10 x 10 picture. The accepted "-3,-4,10,10" is no larger than the picture,
    // though partly outside it.
    for (const char* pchROIs : {"0,0,100000,100000", "2,2,4,4|-1,0,11,10", "0,-5,10,11"})
    {
        SCOPED_TRACE(pchROIs);
        EXPECT_EQ(lib().execute(config(1, 1, 5, QStringLiteral("2,1,1,1,1,1,1"), QLatin1String(pchROIs)), st.p),
                  QStringLiteral("Format of config string are invalid."));
        EXPECT_EQ(grayBytes(st->getParamGray8(1)), vecBefore);
    }
    EXPECT_EQ(lib().execute(config(1, 1, 5, QStringLiteral("2,1,1,1,1,1,1"), QStringLiteral("-3,-4,10,10")), st.p),
              QString());
}

TEST(ImageClarifyStep, GpuSettingWithoutGpu)
{
    for (int nType = 0; nType <= 5; ++nType)
    {
        SCOPED_TRACE(nType);
        Store st;
        putGray(st.p, 1, 24, 24);
        Bytes vecRef = grayBytes(st->getParamGray8(1));
        const QString strResult =
            lib().execute(config(1, 1, nType, QStringLiteral("2,1.5,3,1,1,1,2"), QString(), 1), st.p);
        // Types 0 and 5 ignore UseCUDA and compute; for the others the text is expected and vecRef
        // stays the original, so the final check means nothing changed.
        if (nType == 0 || nType == 5)
        {
            // No GPU form: computed as usual.
            EXPECT_EQ(strResult, QString());
            libraryRun(nType, true, vecRef, 24, 24, 2, 1.5f, 3, 1, 1, 1, 2);
        }
        else
        {
            EXPECT_TRUE(strResult.startsWith(QStringLiteral("GPU not available: "))) << strResult.toStdString();
        }
        EXPECT_EQ(grayBytes(st->getParamGray8(1)), vecRef);
    }
}
