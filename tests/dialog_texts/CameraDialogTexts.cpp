// The camera settings dialog on an empty camera config string, as the camera
// class opens it (the camera stays closed).

#include "DialogTexts.h"

#include "WebCamConfigDlg.h"

namespace
{

const DialogRow s_astDialogs[] = {
    {"Settings", [] { return new WebCamConfigDlg(QString(), nullptr); }},
};

INSTANTIATE_TEST_SUITE_P(Camera, DialogTexts, ::testing::ValuesIn(s_astDialogs), dialogRowName);

} // namespace
