#ifndef NIVO_THINNING_H
#define NIVO_THINNING_H

// The one thinning core behind MonoProcess::findBone (a two-valued image) and
// FlagProcess::findBone (every region of a label image on its own). Not part
// of the library's interface.
//
// The core keeps two candidate lists of (x, y, label, state) entries that grow
// as needed: the lists start with the region's boundary pixels; a first pass
// takes off what the neighbour table (GlobalValue::ErodeBrokenTable) allows;
// then each round re-examines only the 4-neighbours of the entries of the round
// before. A label that loses no pixel in a round is finished and never grown
// again.

#include <cstdint>

#include "ImageView.h"

namespace Nivo
{
namespace Thinning
{

// Thins the non-zero pixels of mono (w x h) inside rect; cleared pixels
// become 0, the others keep their bytes. With bKeepEnds false a line end next
// to a foreground pixel off the image's outermost rows and columns is taken
// off as well.
void thinMono(unsigned char* puchMono, int nWidth, int nHeight, bool bKeepEnds, const PixelRect& rect);

// Gives every region of img (4-connected, one value, not uchBackground) its
// own label in pnMap (w x h), counting from 0 in row order of the regions'
// first pixels and skipping the value uchBackground, which the background
// pixels get. Returns the end of the labels (every label is below it).
std::uint32_t labelRegions(const unsigned char* puchImg, int nWidth, int nHeight, unsigned char uchBackground,
                           std::uint32_t* pnMap);

// Thins every region of a label map (w x h, pixels of value nBackground are
// background, every other value one region; labels below nLabelEnd) inside
// rect; cleared pixels get nBackground. With bKeepEnds false a line end next
// to a pixel off the outermost rows and columns that is not uchBackground in
// puchInput (the image as the caller passed it) is taken off.
void thinLabels(std::uint32_t* pnMap, int nWidth, int nHeight, bool bKeepEnds, std::uint32_t nBackground,
                std::uint32_t nLabelEnd, const unsigned char* puchInput, unsigned char uchBackground,
                const PixelRect& rect);

} // namespace Thinning
} // namespace Nivo

#endif
