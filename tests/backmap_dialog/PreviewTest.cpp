// "应  用": the map previewed on copies equals the map the built plug-in's run
// writes for the config string OK gives, and the store stays as it was.

#include "BackMapDialogTestUtil.h"

#include <functional>

using namespace bmtest;

namespace
{

class BackMapPreview : public DialogFixture
{
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        ASSERT_TRUE(backMapPlugin().isLoaded()) << backMapPlugin().errorString().toStdString();
        m_vScene = texture(160, 120, 4);
        putGray8(123, 160, 120, m_vScene, QStringLiteral("cam"));
        putDIB(5, 160, 120, 30, QStringLiteral("colour"));
        Bytes vMask(160 * 120, 255);
        std::fill(vMask.begin(), vMask.begin() + 160 * 50, 0);
        putGray8(7, 160, 120, vMask, QStringLiteral("mask"));
        putGray8(8, 64, 48, Bytes(64 * 48, 255), QStringLiteral("small mask"));
        m_strTmpl = saveTemplate(QStringLiteral("t.bmp"), crop(m_vScene, 160, 50, 40, 20, 18), 20, 18);
    }
    QString config(int nType, int nSrcID, int nMaskID, int nKind, int nAcc, const QString& strROIs) const
    {
        QString s = QString::asprintf("<SrcPicType>%d</SrcPicType><SrcPicID>%d</SrcPicID><MaskPicID>%d</MaskPicID>"
                                      "<DstName>map</DstName><TmplFile>",
                                      nType, nSrcID, nMaskID) +
                    m_strTmpl +
                    QString::asprintf("</TmplFile><UseCUDA>0</UseCUDA><ArithmType>%d</ArithmType><AccDeg>%d</AccDeg>",
                                      nKind, nAcc);
        if (!strROIs.isEmpty())
            s += "<ROIs>" + strROIs + "</ROIs>";
        return s;
    }

    Bytes m_vScene;
    QString m_strTmpl;
};

} // namespace

TEST_F(BackMapPreview, PreviewEqualsTheRunAndLeavesTheStore)
{
    const struct
    {
        const char* pchName;
        QString strConfig;
        // The map the run writes without the mask (empty: not compared).
        QString strWithoutMask;
        // Regions drawn on the input view before the preview, and the <ROIs>
        // OK writes then (null: not compared).
        std::function<void()> fnDraw = nullptr;
        const char* pchROIs = nullptr;
    } aCases[] = {
        {"gray input, whole picture, correlation", config(1, 123, -1, 0, 2, QString()), QString()},
        {"gray input, regions and mask, binary match", config(1, 123, 7, 2, 1, "10,10,90,80|70,40,80,70"),
         QString()},
        {"colour input, histogram, level 3", config(0, 5, -1, 1, 3, QString()), QString()},
        {"mask of another size", config(1, 123, 8, 0, 0, "0,0,120,100"), config(1, 123, -1, 0, 0, "0,0,120,100")},
        // The mouse left the view past the far corner: the region ends on the
        // picture's last column and row. (A recorded output: a new one would
        // wait for the next automatic id.)
        {"region dragged past the far corner", config(1, 123, -1, 0, 2, QString()) + "<DstPicID>901</DstPicID>",
         QString(),
         [this] {
             drag(m_pDlg->srcCanvas(), QPoint(2, 3), QPoint(200, 150));
             press("btnAddROI");
         },
         "2,3,158,117"},
    };
    for (const auto& c : aCases)
    {
        SCOPED_TRACE(c.pchName);
        open(c.strConfig);
        if (c.fnDraw)
            c.fnDraw();
        const QByteArray baBefore = storeDigest(m_pcRAZ);
        press("btnApply");
        EXPECT_EQ(m_cPrompts.take(), QStringList());
        EXPECT_EQ(storeDigest(m_pcRAZ), baBefore) << "the preview changed the store";
        Form* pcResult = m_pDlg->dstCanvas();
        ASSERT_FALSE(pcResult->isBlank());
        ASSERT_EQ(pcResult->backImage().size(), QSize(160, 120));
        const Bytes vPreview = shown(pcResult);
        EXPECT_NE(std::count(vPreview.begin(), vPreview.end(), 0), 160 * 120) << "an empty map";

        // Painted as computed.
        const QImage cPainted = grabbed(pcResult);
        ASSERT_EQ(cPainted.size(), QSize(160, 120));
        const auto it = std::max_element(vPreview.begin(), vPreview.end());
        const int i = static_cast<int>(it - vPreview.begin());
        EXPECT_EQ(cPainted.pixel(i % 160, i / 160), qRgb(*it, *it, *it));

        press("btnOK");
        ASSERT_EQ(m_pDlg->result(), int(QDialog::Accepted));
        const QString s = m_pDlg->getConfigString();
        if (c.pchROIs != nullptr)
        {
            EXPECT_TRUE(s.endsWith(QString("<ROIs>%1</ROIs>").arg(QLatin1String(c.pchROIs)))) << s.toStdString();
        }
        EXPECT_EQ(backMapPlugin().execute(s, m_pcRAZ), QString());
        EXPECT_TRUE(gray8(m_pDlg->outputID()) == vPreview) << s.toStdString();
        if (!c.strWithoutMask.isEmpty())
        {
            ASSERT_EQ(backMapPlugin().execute(c.strWithoutMask + "<DstPicID>900</DstPicID>", m_pcRAZ), QString());
            EXPECT_TRUE(gray8(900) == vPreview);
        }
    }
}

// A mask of the input's size changes the map (the cases above compare
// something that matters).
TEST_F(BackMapPreview, MaskOfTheInputsSizeTakesPart)
{
    open(config(1, 123, -1, 0, 0, QString()));
    press("btnApply");
    const Bytes vWithout = shown(m_pDlg->dstCanvas());
    open(config(1, 123, 7, 0, 0, QString()));
    press("btnApply");
    const Bytes vWith = shown(m_pDlg->dstCanvas());
    EXPECT_FALSE(vWith == vWithout);
    for (size_t i = 0; i < 160 * 50; ++i)
        ASSERT_EQ(vWith[i], 0) << i;

    // The zoom scales both views.
    choose("cmbScale", 5);
    EXPECT_EQ(grabbed(m_pDlg->srcCanvas()).size(), QSize(80, 60));
    EXPECT_EQ(grabbed(m_pDlg->dstCanvas()).size(), QSize(80, 60));
}

// The input the preview reads must still be there and hold pixels; the map
// shown before is cleared then. Nothing is made in the store.
TEST_F(BackMapPreview, InputFaults)
{
    m_pcRAZ->getParamGray8(60)->setName(QStringLiteral("empty"));
    open(config(1, 123, -1, 0, 2, QString()));
    press("btnApply");
    ASSERT_FALSE(m_pDlg->dstCanvas()->isBlank());
    const QByteArray baBefore = storeDigest(m_pcRAZ);

    useInput(1, 60);
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/图片尺寸不能为0"}));
    press("btnApply");
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/图片尺寸不能为0"}));
    EXPECT_TRUE(m_pDlg->dstCanvas()->isBlank());
    const QImage c = grabbed(m_pDlg->dstCanvas());
    EXPECT_LE(c.width(), 1);

    open(config(1, 50, -1, 0, 2, QString()));
    press("btnApply");
    EXPECT_EQ(m_cPrompts.take(), QStringList({"警告/图像不存在."}));
    EXPECT_FALSE(m_pcRAZ->requestParamGray8Map()->contains(50));
    EXPECT_EQ(storeDigest(m_pcRAZ), baBefore);
}
