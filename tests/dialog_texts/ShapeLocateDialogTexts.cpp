// The contour-template locating step's configuration dialog (with its
// embedded template editor) over a small store, and the template editor at
// the size the configuration dialog gives it.

#include "DialogTexts.h"

#include "StepDataHub.h"
#include "UserImplement/dlgconfig.h"
#include "dlgcreatetemplate.h"

namespace
{

// One store for the process (each test runs in a process of its own) with a
// gray picture to choose as the source.
StepDataHub* store()
{
    static std::unique_ptr<StepDataHub, void (*)(StepDataHub*)> s_pStore(nullptr, StepDataHub::deleteInstance);
    if (s_pStore == nullptr)
    {
        s_pStore.reset(StepDataHub::newInstance());
        ParamGray8* pcGray = s_pStore->getParamGray8(2);
        pcGray->resize(64, 48);
        pcGray->setName(QStringLiteral("灰度图像"));
    }
    return s_pStore.get();
}

const DialogRow s_astDialogs[] = {
    {"Config", [] { return new DlgConfig(QString(), store(), nullptr); }},
    {"TemplateEditor",
     [] {
         // The configuration dialog's editor area: its width beside the
         // control panel, 355 high.
         DlgConfig cConfig(QString(), store(), nullptr);
         const QWidget* pcArea = cConfig.findChild<QWidget*>(QStringLiteral("wgTemplate"));
         cConfig.show();
         DlgCreateTemplate* pcDlg = new DlgCreateTemplate();
         pcDlg->resize(pcArea->width(), 355);
         return pcDlg;
     }},
};

INSTANTIATE_TEST_SUITE_P(ShapeLocate, DialogTexts, ::testing::ValuesIn(s_astDialogs), dialogRowName);

} // namespace
