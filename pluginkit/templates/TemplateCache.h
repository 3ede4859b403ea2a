#ifndef TEMPLATECACHE_H
#define TEMPLATECACHE_H

// Template file cache: decoded template pictures keyed by file path, so a step
// reads and decodes a template file once and again only when the file's
// modification time changes.
//
// TemplateFileCache is the core every loader shares: two maps, each with its
// own mutex (the time mutex is always taken first), decoding outside both
// locks, and the record stored first kept when two threads decode one file at
// once. A path can hold several records, one per slot: a slot holds a record
// as one decoder made it, or a form derived from one (the depth form keeps a
// converted copy under the depth it was asked for), so a conversion never
// replaces what was decoded.
//
// Records are shared-owned and never changed once stored: a record (and its
// pixels) handed out stays readable while its holder keeps it, also when a
// file change or clear() drops it from the cache.
//
// The front-ends (requestPicInfo...) work on the cache of the library that
// carries this code: PluginKit is linked into each plug-in as a private copy,
// so every plug-in has its own cache. A plug-in binds them as its
// requestTemplate, ensureLatest and clearTemplate.

#include <QImage>
#include <QMutex>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace Nivo
{
namespace Templates
{

// A decoded template: Gray8 rows packed (m_nBits 8) or a DIB (m_nBits 24:
// blue, green, red, rows padded to a multiple of 4 bytes). m_puchData points
// into m_vData and m_puchMask into m_vMask (null without a mask), so a record
// is neither copied nor moved; share it through PicInfoPtr.
struct PicInfo
{
    PicInfo(int nWidth, int nHeight, int nBits);
    PicInfo(const PicInfo&) = delete;
    PicInfo& operator=(const PicInfo&) = delete;

    // Gives the record a mask of width x height bytes (all 0) and returns it.
    unsigned char* addMask();
    // Bytes of one row of the pixels.
    int stride() const;

    unsigned char m_bValid = 1;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nBits = 8;
    unsigned char* m_puchData = nullptr;
    unsigned char* m_puchMask = nullptr;
    std::vector<unsigned char> m_vData;
    std::vector<unsigned char> m_vMask;
};

using PicInfoPtr = std::shared_ptr<const PicInfo>;

// A template handed out by value. A copy holds the cached record, so its
// pixels stay valid while the copy lives.
struct TemplateInfo
{
    bool m_bValid = false;
    int m_nBits = 8;
    const unsigned char* m_puchData = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;
    PicInfoPtr m_pRecord;
};

class TemplateFileCache
{
public:
    // Decodes a file; null when it gives no acceptable template.
    using Decoder = std::function<PicInfoPtr(const QString&)>;
    enum
    {
        DECODED = 0 // the slot of a record as decoded
    };

    // Drops every record of path when the file's modification time differs
    // from the one seen last. A path that is no existing file is left alone
    // (its records stay, no time is noted).
    void ensureLatest(const QString& strPath);
    // The record of (path, slot), or null.
    PicInfoPtr find(const QString& strPath, int nSlot = DECODED) const;
    // The record of (path, slot); without one, decode outside the locks and
    // store the result unless another thread stored one first (then that one
    // is returned). A null decode stores nothing. No time test: callers that
    // follow file changes call ensureLatest first.
    PicInfoPtr request(const QString& strPath, const Decoder& fnDecode, int nSlot = DECODED);
    // Stores pDerived under (path, slot) when nothing is there yet and the
    // record it was made from is still pBase under (path, base slot): a file
    // change meanwhile leaves pDerived unstored. Returns the record now under
    // the slot, or pDerived when it was not stored.
    PicInfoPtr storeDerived(const QString& strPath, int nBaseSlot, const PicInfoPtr& pBase, int nSlot,
                            const PicInfoPtr& pDerived);
    // Drops every record of path (its time stays).
    void drop(const QString& strPath);
    // Drops every record (the times stay).
    void clear();

    bool hasTime(const QString& strPath) const;
    int recordCount() const;

private:
    using Key = std::pair<QString, int>;
    void dropPathLocked(const QString& strPath);

    mutable QMutex m_cMutexTime;
    std::map<QString, qint64> m_mapTemplateTime; // nanoseconds since the epoch
    mutable QMutex m_cMutex;
    std::map<Key, PicInfoPtr> m_mapTemplate;
    quint64 m_nGeneration = 0; // counts drops of records (under m_cMutex)
};

// Records from pictures and files.
// An 8-bit indexed picture of at least 1 x 1 pixels: its index bytes, rows
// packed (the colour table is not looked at). Null otherwise.
PicInfoPtr recordFromIndexed8(const QImage& image);
// An 8-bit indexed picture as above; any other picture as a depth-24 DIB.
PicInfoPtr recordFromAnyImage(const QImage& image);
PicInfoPtr decodeIndexed8(const QString& strPath);
PicInfoPtr decodeAnyImage(const QString& strPath);
// The record at the other depth (8 <-> 24); the record itself for any other
// combination.
PicInfoPtr convertDepth(const PicInfoPtr& pRecord, int nBits);

// This library's own cache.
TemplateFileCache& pluginCache();

// The front-ends a plug-in binds.
void ensureLatest(QString& strPath);
// Keeps the cache (a dialog's OK does not empty it).
void clearTemplate();
// Pointer forms: the record of an 8-bit indexed file, or null.
PicInfoPtr requestPicInfo(QString strPath);
// Value form: valid for an 8-bit indexed file.
TemplateInfo requestTemplateInfo(QString strPath);
// Value form with a depth: any picture, as Gray8 (nBits 8) or DIB (24). The
// decoded record and each conversion are kept side by side, so asking for 8
// and 24 bits in turn never converts a conversion.
TemplateInfo requestTemplateInfo(QString strPath, int nBits);

} // namespace Templates
} // namespace Nivo

#endif
