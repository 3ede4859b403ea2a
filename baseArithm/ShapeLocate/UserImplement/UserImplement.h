#ifndef SHAPELOCATE_USERIMPLEMENT_H
#define SHAPELOCATE_USERIMPLEMENT_H

// The contour-template step's run and its template cache.

#include "TemplateCache.h"

#include <QImage>
#include <QString>

class StepDataHub;

extern const char gszErrOutMsg[];            // "Error output doubles info."
extern const char gszErrLoadTmplFailedMsg[]; // "Load template file failed, ..."

// A contour template as the run uses it: the mask-source picture's gray
// values and a mask of 0/1 (all 1 without a usable mask picture). Shared and
// never changed once made.
using PicInfo = Nivo::Templates::PicInfo;
using PicInfoPtr = Nivo::Templates::PicInfoPtr;

// A contour template file read: its text and the full paths of its three
// pictures (the names as the file gives them, in the file's folder).
struct ContourTemplateFile
{
    QString strText;
    QString strFolder;
    QString strMaskName;
    QString strMaskSourceName;
    QString strSourceName;
    QString strMask;
    QString strMaskSource;
    QString strSource;
};
// False when the file cannot be opened.
bool readContourTemplateFile(const QString& strPath, ContourTemplateFile& stFile);

// A template from its mask-source picture (the first width bytes of each
// row; a picture of fewer than 8 bits a pixel through its gray form) and its
// mask (non-zero bytes as 1 when it is an 8-bit indexed picture of the same
// size, else every pixel 1). Null for an empty picture or a mask without a
// set pixel.
PicInfoPtr templateFromPictures(const QImage& cSource, const QImage& cMask);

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
