// The engine's built-in dialogs as the designer builds them, and the
// designer's own name dialog, each over a small store.

#include "DialogTexts.h"

#include "ArithmParam.h"
#include "StepDataHub.h"
#include "datasource.h"
#include "dlgdatasource.h"
#include "dlgdrawingconfig.h"
#include "dlgloadfile.h"
#include "dlgmemorydiskconfig.h"
#include "dlgmemorydiskstatus.h"
#include "dlgnameinput.h"
#include "dlgsavefile.h"

namespace
{

// One store for the process (each test runs in a process of its own), with a
// picture of each kind and a text, as a task's store has when its steps are
// configured.
StepDataHub* store()
{
    static std::unique_ptr<StepDataHub, void (*)(StepDataHub*)> s_pStore(nullptr, StepDataHub::deleteInstance);
    if (s_pStore == nullptr)
    {
        s_pStore.reset(StepDataHub::newInstance());
        s_pStore->getParamDIB(1)->setName(QStringLiteral("彩色图像"));
        s_pStore->getParamGray8(2)->setName(QStringLiteral("灰度图像"));
        s_pStore->getParamStrings(3)->addString(QStringLiteral("条码"));
    }
    return s_pStore.get();
}

const DialogRow s_astDialogs[] = {
    {"MemoryDiskConfig", [] { return new DlgMemoryDiskConfig(QString(), store()); }},
    {"MemoryDiskStatus", [] { return new DlgMemoryDiskStatus(); }},
    {"DrawingConfig", [] { return new DlgDrawingConfig(QString(), store()); }},
    {"SaveFile", [] { return new DlgSaveFile(QString(), store()); }},
    {"SelectPic", [] { return new DlgSelectPic(store()); }},
    {"LoadFile", [] { return new DlgLoadFile(QString(), store()); }},
    {"DataSource",
     [] { return new DlgDataSource(DataSource::getInstance()->getDataSourceInfoMap(), store(), QString()); }},
    {"NameInput", [] { return new dlgNameInput(); }},
};

INSTANTIATE_TEST_SUITE_P(Designer, DialogTexts, ::testing::ValuesIn(s_astDialogs), dialogRowName);

} // namespace
