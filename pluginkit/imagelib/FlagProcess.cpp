/*
 * Provides unsigned char forms of the FillDetail row helpers as plain functions, each marked
 * LUMO_VECTOR_CLONES and passing its arguments unchanged to the template of the same name. It then
 * explicitly instantiates FlagProcess's member templates for the pixel types listed. Other
 * translation units can therefore call these templates for those types without seeing their
 * definitions, and a type missing from every instantiation would fail to link there.
 */
#include "FlagProcess.h"
#include "VectorClones.h"

namespace Nivo
{

namespace FillDetail
{

LUMO_VECTOR_CLONES
std::size_t erodeFlagRow(const unsigned char* a, const unsigned char* b, const unsigned char* c, unsigned char* out,
                         int n)
{
    // The template argument true is the only difference from dilateFlagRow, which passes false to
    // the same crossFlags template.
    return crossFlags<true>(a, b, c, out, n);
}

LUMO_VECTOR_CLONES
std::size_t dilateFlagRow(const unsigned char* a, const unsigned char* b, const unsigned char* c, unsigned char* out,
                          int n)
{
    return crossFlags<false>(a, b, c, out, n);
}

LUMO_VECTOR_CLONES
std::size_t interiorFlags(const unsigned char* up, const unsigned char* p, const unsigned char* down,
                          unsigned char* out, int n, unsigned char background)
{
    // The explicit <unsigned char> selects the template. Without it, overload resolution would
    // prefer this non-template function itself and the call would recurse without end. The same
    // holds for each wrapper below.
    return interiorFlags<unsigned char>(up, p, down, out, n, background);
}

LUMO_VECTOR_CLONES
std::size_t sourceFlags(const unsigned char* p, unsigned char* out, int n, unsigned char background)
{
    return sourceFlags<unsigned char>(p, out, n, background);
}

LUMO_VECTOR_CLONES
std::size_t erodedRow(const unsigned char* p, const unsigned char* keep, unsigned char* dst, int n,
                      unsigned char background)
{
    return erodedRow<unsigned char>(p, keep, dst, n, background);
}

LUMO_VECTOR_CLONES
std::size_t dilatedRow(const unsigned char* p, const unsigned char* reach, unsigned char* dst, int n,
                       unsigned char background, unsigned char fillValue)
{
    return dilatedRow<unsigned char>(p, reach, dst, n, background, fillValue);
}

LUMO_VECTOR_CLONES
std::size_t erodeOnceRow(const unsigned char* a, const unsigned char* c, const unsigned char* b, unsigned char* out,
                         int n, unsigned char background)
{
    // Arguments go through in the order a, c, b, as this wrapper's own parameters are named, so
    // callers must keep that order.
    return erodeOnceRow<unsigned char>(a, c, b, out, n, background);
}

LUMO_VECTOR_CLONES
std::size_t dilateOnceRow(const unsigned char* a, const unsigned char* c, const unsigned char* b, unsigned char* out,
                          int n, unsigned char background, unsigned char fillValue)
{
    return dilateOnceRow<unsigned char>(a, c, b, out, n, background, fillValue);
}

LUMO_VECTOR_CLONES
void valueRange(const unsigned char* p, int n, unsigned char background, unsigned char& low, unsigned char& high)
{
    valueRange<unsigned char>(p, n, background, low, high);
}

} // namespace FillDetail


// In this file flagArea is instantiated for three pixel types, while every template after it is
// instantiated only for unsigned char.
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
