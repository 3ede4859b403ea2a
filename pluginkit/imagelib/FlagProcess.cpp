#include "FlagProcess.h"

namespace Nivo
{

template int FlagProcess::flagArea<unsigned char>(short*, unsigned char*, int, int, int, int, int, int*);
template int FlagProcess::flagArea<unsigned short>(short*, unsigned short*, int, int, int, int, int, int*);
template int FlagProcess::flagArea<short>(short*, short*, int, int, int, int, int, int*);
template int FlagProcess::erode<unsigned char>(short*, unsigned char*, int, int, int, int, int*);
template int FlagProcess::expand<unsigned char>(short*, unsigned char*, int, int, int, int, int, int*);
template int FlagProcess::erodeKeepShape<unsigned char>(unsigned char*, int, int, int, float, int, int*);
template int FlagProcess::expandKeepShape<unsigned char>(unsigned char*, int, int, int, float, int, int*);
template int FlagProcess::findBone<unsigned char>(unsigned char*, int, int, bool, int, int*);
template void FlagProcess::removeArea<unsigned char>(short*, unsigned char*, int, int, int, int);
template void FlagProcess::removeBlankArea<unsigned char>(short*, unsigned char*, int, int, int, int, int);
template std::vector<FlagProcess::AreaInfo>
FlagProcess::getAreaInfo<unsigned char>(short*, const unsigned char*, int, int, int, int, int, int, bool);

} // namespace Nivo
