#ifndef SHAPELOCATE_USERIMPLEMENT_H
#define SHAPELOCATE_USERIMPLEMENT_H

// The contour-template step's run and its template cache.

#include "TemplateCache.h"

#include <QString>

class StepDataHub;

extern const char gszErrOutMsg[];            // "Error output doubles info."
extern const char gszErrLoadTmplFailedMsg[]; // "Load template file failed, ..."

// A contour template as the run uses it: the mask-source picture's gray
// values and a mask of 0/1 (all 1 without a usable mask picture). Shared and
// never changed once made.
using PicInfo = Nivo::Templates::PicInfo;
using PicInfoPtr = Nivo::Templates::PicInfoPtr;

// The template of a contour template file, read once and again when the file
// or one of its two pictures has a new modification time; null when it
// cannot be loaded (missing file, mask source not an 8-bit indexed picture,
// a mask without a set pixel).
PicInfoPtr requestTemplate(const QString& strPath);
// Drops the cache's records (a run holding one keeps it).
void clearTemplate();
// How many times a template file was read and decoded (for tests).
int templateReadCount();

const char* executeArithm(char* szConfigString, StepDataHub* pcDataHub);

#endif
