// The denoise and enhance dialog's preview: what the result canvas shows is
// what the step's run writes for the config string OK returns, on colour and
// Gray8 pictures, and the store stays as it was; and the dialog through the
// built plug-in's showConfigWindow.

#include "ImageClarifyDialogUtil.h"

#include <QComboBox>
#include <QDialog>

#include <functional>


using namespace clarifydlg;

namespace
{

class ImageClarifyPreview : public ClarifyDialogFixture
{
public:
    void SetUp() override
    {
        ClarifyDialogFixture::SetUp();
        putInputs();
    }
    void putInputs()
    {
        putGray(5, 41, 30, 1);
        putColour(3, 37, 30, 2);
    }
    // Quiet pictures: 100 to 104, so that the clean finds flat areas.
    void putQuietInputs()
    {
        unsigned char* apuch[] = {m_pcRAZ->getParamGray8(5)->getGray8(), m_pcRAZ->getParamDIB(3)->getDIB()};
        const size_t anBytes[] = {41 * 30, 112 * 30};
        for (int k = 0; k < 2; ++k)
            for (size_t i = 0; i < anBytes[k]; ++i)
                apuch[k][i] = static_cast<unsigned char>(100 + (i * 7) % 5);
    }
};

} // namespace

TEST_F(ImageClarifyPreview, PreviewIsWhatTheRunWrites)
{
    struct Case
    {
        const char* pchWhat;
        int nType;
        QString strROIs;
        std::function<void(ImageClarifyPreview*)> fnEdit;
    };
    const Case aCases[] = {
        {"median, radius typed 2.96", 0, "", [](ImageClarifyPreview* f) { f->setField("edtRadius", "2.96"); }},
        {"Gaussian, sigma 1.2, overlapping regions", 1, "2,2,20,15|10,8,20,15",
         [](ImageClarifyPreview* f) { f->setField("edtSigma", "1.2"); }},
        {"clean, a region past the edge", 2, "25,20,30,30", nullptr},
        {"Lucy-Richardson", 3, "", [](ImageClarifyPreview* f) { f->setField("edtItrTimes", "2"); }},
        {"WLS, regions", 4, "0,0,20,15|20,15,17,15", [](ImageClarifyPreview* f) { f->setField("edtItrTimes", "2"); }},
        {"fast blur, a region", 5, "3,4,20,12", [](ImageClarifyPreview* f) { f->setField("edtRadius", "2"); }},
        // The mouse left the view past the far corner: the region ends on the
        // picture's last column and row, and the run takes it.
        {"median, a region dragged past the far corner", 0, "",
         [](ImageClarifyPreview* f) { f->addROI(f->dialog()->srcCanvas(), {1, 2}, {70, 50}); }},
    };
    for (bool bColour : {false, true})
        for (const Case& c : aCases)
        {
            SCOPED_TRACE(std::string(c.pchWhat) + (bColour ? ", colour" : ", gray"));
            putInputs();
            if (c.nType == 2)
                putQuietInputs();
            const int nID = bColour ? 3 : 5;
            open(QString());
            choose(bColour ? 0 : 1, nID);
            w<QComboBox>("cmbArithm")->setCurrentIndex(c.nType);
            if (c.fnEdit)
                c.fnEdit(this);
            if (!c.strROIs.isEmpty())
            {
                // The regions as a config string restores them, the other
                // widgets as OK wrote them.
                const QString strKeep = ok();
                open(strKeep + "<ROIs>" + c.strROIs + "</ROIs>");
            }
            const QByteArray baStore = storeDigest(m_pcRAZ);
            const Bytes vInput = stored(nID, bColour);
            zoom(3);
            press("btnApply");
            EXPECT_EQ(m_cPrompts.take(), QStringList());
            EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
            const Bytes vPreview = preview(bColour);
            ASSERT_EQ(vPreview.size(), vInput.size());
            EXPECT_FALSE(vPreview == vInput) << "the preview changed nothing";

            const QString strConfig = ok();
            ASSERT_FALSE(strConfig.isEmpty());
            EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
            ASSERT_EQ(runClarify(strConfig), QString());
            EXPECT_TRUE(stored(nID, bColour) == vPreview);
        }
}

TEST_F(ImageClarifyPreview, ShowConfigWindowReturnsWhatOkWrote)
{
    Config cIn;
    cIn.nSrcType = 0;
    cIn.nSrcID = 3;
    cIn.nType = 5;
    cIn.strParams = "2.0,0.0,0.0,0.0,0.0,0.0,0.0";
    cIn.strROIs = "5,5,20,20";
    expectConfigWindow("ImageClarify", cIn.text(), "图像增强/去噪", QSize(37, 30), [](QDialog* pDlg) {
        EXPECT_EQ(pDlg->findChild<QComboBox*>("cmbArithm")->currentIndex(), 5);
    });
}
