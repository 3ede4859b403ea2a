#ifndef STEPKIT_H
#define STEPKIT_H

// Run helpers shared by the step plug-ins: reading config items, finding
// inputs in the store without creating anything, cutting regions out of a
// picture and putting them back, result texts and the GPU gate.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

class StepDataHub;
class ParamGray8;
class ParamDIB;

namespace StepKit {

// Error texts the steps share (static, owned by the plug-in).
extern const char gszErrConfigFormat[]; // "Format of config string are invalid."
extern const char gszErrConfigString[]; // "Invlid config string."
extern const char gszErrMemory[];       // "Not enough memory."
extern const char gszErrInputPicture[]; // "Error input picture."
extern const char gszErrOutputAreas[];  // "Error output areas info."

// ---- Config items -------------------------------------------------------

// The config string handed to a run (UTF-8; null reads as empty).
QString configText(const char* szConfigString);
// The text of the first item <strTag>...</strTag> (tags matched ignoring
// case); empty when missing.
QString item(const QString& strConfig, const char* pchTag);
// The item as a dialog writes it: <strTag>value</strTag>.
QString tagged(const char* pchTag, const QString& strValue);
QString tagged(const char* pchTag, int nValue);
// A base-10 integer; *pbOK tells whether the whole text was one.
int toInt(const QString& strText, bool* pbOK);
// A base-10 integer, or nDefault when the text is not one.
int toIntOr(const QString& strText, int nDefault);
// A decimal number, or fDefault when the text is not one.
float toFloatOr(const QString& strText, float fDefault);
double toDoubleOr(const QString& strText, double dDefault);
// A number truncated toward zero, held to the int range (NaN reads as 0).
int truncToInt(double dValue);
// Item readers over the config string.
int intItemOr(const QString& strConfig, const char* pchTag, int nDefault);
// True and the value when the item is present and a number (no range check).
bool intItem(const QString& strConfig, const char* pchTag, int& nValue);
// An id item naming a store value: true when it is a number of at least 0.
bool idItem(const QString& strConfig, const char* pchTag, int& nID);
// An output id whose absent or empty text means 0: true and the id for such
// a text or a base-10 integer of at least 0; false for any other text (a
// mistyped id must not write into value 0).
bool outputId(const QString& strText, int& nID);
// Splits at cSep keeping empty fields.
QStringList splitKeep(const QString& strText, QChar cSep);

// The region list "x,y,w,h|x,y,w,h...": records of fewer than four fields are
// skipped, fields that are not numbers read as 0, records whose far edge
// leaves the integer range are skipped. Text order.
QList<QRect> readROIs(const QString& strText);
// As readROIs on the <ROIs> item.
QList<QRect> readROIsItem(const QString& strConfig);

// ---- Store lookup without creating ----------------------------------------

// The picture stored under nID, or null (nothing is created).
ParamGray8* findGray8(StepDataHub* pcRAZ, int nID);
ParamDIB* findDIB(StepDataHub* pcRAZ, int nID);
// The pixels of the picture of kind nType (0 colour ParamDIB, any other value
// gray ParamGray8) stored under nID, looked up without creating: false (all
// outputs cleared) when the store holds none, it has no pixels or a side is
// below nMinSide.
bool findPicture(StepDataHub* pcRAZ, int nType, int nID, int nMinSide, unsigned char*& puchPic, int& nWidth,
                 int& nHeight);

// Resizes a store picture (as its resize: the pixels stay when the size does
// not change); false when the new buffer cannot be had, no exception.
bool resizeGray8(ParamGray8* pcGray, int nWidth, int nHeight);
bool resizeDIB(ParamDIB* pcDIB, int nWidth, int nHeight);

// Largest side the library's 16-bit coordinate buffers take.
const int gnMaxShortSide = 32767;

// The Gray8 input named by the id item pchTag: null unless the id is a number
// of at least 0 and the picture has pixels and both sides within
// nMinSide..nMaxSide. Looked up without creating: an id the store does not
// hold gains nothing.
ParamGray8* gray8Input(StepDataHub* pcRAZ, const QString& strConfig, const char* pchTag, int nMinSide, int nMaxSide);
// The mask of <MaskPicID> (and <MaskPicType> 0 when given): its pixels when
// it exists with the size nWidth x nHeight, else null (no mask, no error).
unsigned char* findMask(StepDataHub* pcRAZ, const QString& strConfig, int nWidth, int nHeight);

// ---- Regions ---------------------------------------------------------------

// Bytes of a DIB row: 3 bytes a pixel rounded up to a multiple of 4.
inline qint64 dibStride(int nWidth)
{
    return (static_cast<qint64>(nWidth) * 3 + 3) & ~qint64(3);
}

// Regions are used by the centre rule: a region of width w starting at x is
// placed at column trunc(float(x + w/2) - float(w - 1) * 0.5) (x for x >= 0,
// x + 1 for a negative x and an even w), rows likewise. Parts outside the
// picture read as 0 and are never written. A region under 2 pixels wide or
// high is neither read nor written (getSubPic leaves its buffer as it was).
//
// Gray8: picture nWidth x nHeight, one byte a pixel, rows packed; the
// sub-picture is packed too (width x height bytes).
void getSubPic(const unsigned char* puchSrc, int nWidth, int nHeight, const QRect& cArea, unsigned char* puchData);
void setSubPic(unsigned char* puchSrc, int nWidth, int nHeight, const QRect& cArea, const unsigned char* puchData);
// DIB: 3 bytes a pixel, rows of dibStride(width) bytes for the picture and
// for the sub-picture alike.
void getSubPicDIB(const unsigned char* puchSrc, int nWidth, int nHeight, const QRect& cArea, unsigned char* puchData);
void setSubPicDIB(unsigned char* puchSrc, int nWidth, int nHeight, const QRect& cArea, const unsigned char* puchData);

// True when the region is at least 2 x 2.
inline bool usableRegion(const QRect& cArea)
{
    return cArea.width() > 1 && cArea.height() > 1;
}
// Largest width x height over the regions with both sides positive; 0 for none.
qint64 getMaxPixNum(const QList<QRect>& lstROIs);
// Sum of the areas of the usable regions.
qint64 usableRegionSum(const QList<QRect>& lstROIs);
// The regions cut to the picture, in order, dropping those that keep less
// than 2 x 2 pixels inside it. bHadRegions tells whether the list held any
// region of positive area at all (else the whole picture is meant).
QList<QRect> clipROIs(const QList<QRect>& lstROIs, int nWidth, int nHeight, bool* pbHadRegions);
// False when the list holds regions of positive area but none keeps 2 x 2
// pixels inside the picture (clipROIs would leave nothing to work on).
bool regionsMeetPicture(const QList<QRect>& lstROIs, int nWidth, int nHeight);
// True when no region is wider or higher than the picture (a step whose
// regions are processed whole, parts outside the picture as 0, would
// otherwise work by the config string's numbers rather than the picture's).
bool regionsFitPicture(const QList<QRect>& lstROIs, int nWidth, int nHeight);

// Mono result (non-zero) to gray: non-zero pixels that take part (mask null
// or non-zero) become 255, the others stay.
void setMonoBrightTo255(unsigned char* puchMono, int nWidth, int nHeight, const unsigned char* puchMask);

// The two-valued picture the inspection steps threshold by: a copy of the
// picture stretched by fitHistogram (0.5 % cut at either end, within the
// mask); a negative nThreshold becomes the Otsu level of the stretched copy
// within the mask; Gray2Mono over 0..threshold (bUpToThreshold) or
// threshold..255, bInvert exchanging the two values, into vMono, which starts
// all 0 (pixels outside the mask stay 0). Returns the threshold used; -1 and
// vMono empty when the picture is empty or the memory cannot be had.
int stretchedMono(const unsigned char* puchGray, int nWidth, int nHeight, const unsigned char* puchMask,
                  int nThreshold, bool bUpToThreshold, bool bInvert, std::vector<unsigned char>& vMono);

// An operation on one (sub-)picture: reads puchSrc, writes w x h bytes to
// puchDst (the same buffer for an operation that works in place), with the
// (sub-)mask or null.
typedef void (*RegionOperation)(const unsigned char* puchSrc, unsigned char* puchDst, int nWidth, int nHeight,
                                const unsigned char* puchMask, const void* pvParam);

// How a step applies an operation to its regions of interest.
struct RegionRun
{
    bool bInPlace = true;        // the operation may write over its source
    bool bMonoTo255 = false;     // its 0/1 result becomes 0/255 (setMonoBrightTo255)
    bool bClipToPicture = false; // regions are cut to the picture first
                                 // (clipROIs): nothing outside it is read
    int nFillValOutROI = -1;     // 0..255: pixels outside all regions take it; else they stay
    // Null: the result replaces the picture. Else a picture of the same size
    // that receives the result (the picture is only read); with regions and a
    // fill value it is first set to the fill value.
    unsigned char* puchResult = nullptr;
};

// Runs the operation on the picture in place: without a region of positive
// area once on the whole picture (with the mask), else region by region in
// list order, each region cut out (getSubPic, the mask likewise), processed
// and put back. With a fill value every region reads the untouched picture;
// without one a later region reads the earlier results. False (picture
// unchanged) when the work memory cannot be had.
bool runOverRegions(unsigned char* puchData, const unsigned char* puchMask, int nWidth, int nHeight,
                    const QList<QRect>& lstROIs, const RegionRun& stRun, RegionOperation pfnOperation,
                    const void* pvParam);

// An operation on a picture or a region's patch, in place: its pixels (Gray8
// rows of w bytes or DIB rows of dibStride(w)), size, the work memory the run
// was asked for (null for none; 16-byte aligned) and the region (null for the
// whole picture).
typedef void (*PatchOperation)(unsigned char* puchImg, int nWidth, int nHeight, unsigned char* puchWork,
                               const QRect* pcArea, const void* pvParam);

// Most pixels the regions of one patch run may cover together (8192 x 8192):
// a region is processed whole, its parts outside the picture as 0, so memory
// and time follow the config string's numbers rather than the picture's.
const qint64 gnMaxRegionPixels = qint64(1) << 26;

// Largest patch of the regions in bytes (DIB rows padded when !bGray); 0 when
// no region has a positive area.
qint64 getMaxPatchBytes(const QList<QRect>& lstROIs, bool bGray);

// Without a region of positive area: the operation once on the whole picture
// in place. Else region by region in list order through one patch buffer
// (getSubPic / getSubPicDIB, the operation, setSubPic / setSubPicDIB), regions
// under 2 x 2 skipped; later regions see earlier results. nWorkBytes of work
// memory come in the same allocation. False, picture unchanged, when the
// memory cannot be had or the regions cover more than gnMaxRegionPixels.
bool runOverPatches(unsigned char* puchImg, int nWidth, int nHeight, bool bGray, const QList<QRect>& lstROIs,
                    qint64 nWorkBytes, PatchOperation pfnOperation, const void* pvParam);

// Buffer of nBytes, or null when it cannot be had (sizes in 64 bits).
unsigned char* newBuffer(qint64 nBytes);
// Array of nCount values (not initialised) freed with its holder, or an empty
// holder when it cannot be had.
template <class T>
std::unique_ptr<T[]> newArray(qint64 nCount)
{
    if (nCount <= 0 || static_cast<quint64>(nCount) > static_cast<quint64>(PTRDIFF_MAX) / sizeof(T))
        return std::unique_ptr<T[]>();
    return std::unique_ptr<T[]>(new (std::nothrow) T[static_cast<size_t>(nCount)]);
}

// ---- Results ---------------------------------------------------------------

// A text of the run's own, in the calling thread's result buffer.
const char* resultText(const QString& strText);

// ---- GPU -------------------------------------------------------------------

// The step's GPU setting: <UseCUDA> 1 asks for the GPU; the environment is
// set up (createEnv) when it is not usable yet.
class GpuGate
{
public:
    explicit GpuGate(const QString& strConfig);
    // The same for a setting that is not read from a config string (a
    // dialog's GPU box).
    static GpuGate forRequest(bool bRequested);
    // The config asked for the GPU.
    bool requested() const
    {
        return m_bRequested;
    }
    // The environment is usable (only set up when requested).
    bool usable() const
    {
        return m_bUsable;
    }
    // A GPU-flagged call can compute: not requested, or requested and usable.
    bool canCompute() const
    {
        return !m_bRequested || m_bUsable;
    }
    // "GPU not available: " + the environment's last error.
    QString errorText() const;

private:
    GpuGate() = default;
    void setUp();

    bool m_bRequested = false;
    bool m_bUsable = false;
};

} // namespace StepKit

#endif
