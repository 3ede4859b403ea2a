#ifndef BACKMAP_USERIMPLEMENT_H
#define BACKMAP_USERIMPLEMENT_H

// What the step's config string asks of the back-projection, read the same
// way by the run and by the dialog's preview.

#include <QString>

#include "TemplateCache.h"

class StepDataHub;

namespace BackMap
{
// The template of <TmplFile> from the plug-in's template cache, or null when
// the file gives no usable template (none, not 8-bit indexed, empty).
Nivo::Templates::PicInfoPtr requestTemplate(const QString& strConfig);

// Writes the map over a gray picture (w x h bytes, rows packed) as the config
// string says: the mask of <MaskPicID> looked up without creating anything
// (left out when missing or of another size), the regions of <ROIs>, the
// level <AccDeg> and the kind <ArithmType>; another kind leaves the picture as
// it is. False, picture unchanged, when the work memory cannot be had.
bool mapPicture(StepDataHub* pcRAZ, const QString& strConfig, const Nivo::Templates::PicInfo& cTmpl,
                unsigned char* puchGray, int nWidth, int nHeight);
} // namespace BackMap

#endif
