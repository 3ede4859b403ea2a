// The binary template editor in each of its builds.

#include "DialogTexts.h"

#include "DlgCreateTemplate.h"

namespace
{

const DialogRow s_astDialogs[] = {
    {"BinaryTemplate", [] { return new DlgCreateTemplate(nullptr, TmplEditorOptions::binaryTemplate()); }},
    {"Mask", [] { return new DlgCreateTemplate(nullptr, TmplEditorOptions::mask()); }},
};

INSTANTIATE_TEST_SUITE_P(TmplEditor, DialogTexts, ::testing::ValuesIn(s_astDialogs), dialogRowName);

} // namespace
