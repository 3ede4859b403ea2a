#ifndef FINELOCATE_ARITHM_H
#define FINELOCATE_ARITHM_H

#include <QString>

#include "PictureMatch.h"
#include "TemplateCache.h"
#include "recognition.h"

namespace FineLocate {

// The template or mask file at path as packed Gray8 bytes: an 8-bit indexed
// picture of at least 1 x 1 pixels, its index bytes taken as gray values;
// null for anything else. Records come from the plug-in's template cache,
// which decodes a file once, decodes it again after its modification time
// changed, and keeps a record handed out readable while its holder lives.
Nivo::Templates::PicInfoPtr requestGray8(const QString& strPath);

// The pose search of the precise positioning step.
class Arithm
{
public:
    struct Param
    {
        StepKit::PoseMatchParam stMatch; // <MatchParam>
        bool bFast = true;               // <Fast>: off only for the text "0"
    };

    static Param readParam(const QString& strConfig);

    // The run core (also for a dialog's preview): the pose of the template
    // (tw x th, with an optional mask of the same size whose 0 bytes leave
    // template pixels out) in the w x h Gray8 picture, searched from the
    // picture's centre (integer halves) at angle 0 in trial steps of the
    // stored angle step (1 degree for a stored value below 1). A template
    // larger than the picture gives that start pose with score 0. False when
    // the work memory cannot be had or a size is below 1.
    static bool locate(const unsigned char* puchImg, int nWidth, int nHeight, const unsigned char* puchTmpl,
                       int nTmplWidth, int nTmplHeight, const unsigned char* puchMask, const Param& stParam,
                       Nivo::PictureMatch::Pose& stPose);
};

} // namespace FineLocate

#endif
