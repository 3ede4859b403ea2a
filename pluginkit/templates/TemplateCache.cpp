#include "TemplateCache.h"

#include <QFile>
#include <QMutexLocker>

#include <climits>

#include <sys/stat.h>

#include "FormatTransform.h"
#include "globalfunction.h"

namespace Nivo
{
namespace Templates
{

PicInfo::PicInfo(int nWidth, int nHeight, int nBits) : m_nWidth(nWidth), m_nHeight(nHeight), m_nBits(nBits)
{
    m_vData.resize(static_cast<size_t>(stride()) * static_cast<size_t>(nHeight));
    m_puchData = m_vData.data();
}

unsigned char* PicInfo::addMask()
{
    m_vMask.assign(static_cast<size_t>(m_nWidth) * static_cast<size_t>(m_nHeight), 0);
    m_puchMask = m_vMask.data();
    return m_puchMask;
}

int PicInfo::stride() const
{
    return m_nBits == 24 ? (3 * m_nWidth + 3) & ~3 : m_nWidth;
}

// ------------------------------------------------------------------ the core

namespace
{

// The modification time of a regular file in nanoseconds since the epoch;
// false for anything else. A file status alone: QFileInfo's times go through
// the local time zone, whose lock every thread of the process shares.
bool fileTime(const QString& strPath, qint64& nTime)
{
    struct stat st;
    if (::stat(QFile::encodeName(strPath).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    nTime = static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

} // namespace

void TemplateFileCache::ensureLatest(const QString& strPath)
{
    qint64 t = 0;
    if (!fileTime(strPath, t))
        return;
    QMutexLocker cTimeLock(&m_cMutexTime);
    auto it = m_mapTemplateTime.find(strPath);
    if (it == m_mapTemplateTime.end())
    {
        // The first time noted for the path: a record stored before it was
        // decoded while no time was known and may be an older file than the
        // one this time belongs to (a check that fell between a writer's
        // unlink and rename, a decode of the file replaced since). It does
        // not survive the noting; a decode in flight is not stored either.
        {
            QMutexLocker cLock(&m_cMutex);
            dropPathLocked(strPath);
        }
        m_mapTemplateTime.emplace(strPath, t);
        return;
    }
    if (it->second != t)
    {
        {
            QMutexLocker cLock(&m_cMutex);
            dropPathLocked(strPath);
        }
        it->second = t;
    }
}

void TemplateFileCache::drop(const QString& strPath)
{
    QMutexLocker cLock(&m_cMutex);
    dropPathLocked(strPath);
}

void TemplateFileCache::dropPathLocked(const QString& strPath)
{
    auto it = m_mapTemplate.lower_bound(Key(strPath, INT_MIN));
    while (it != m_mapTemplate.end() && it->first.first == strPath)
        it = m_mapTemplate.erase(it);
    ++m_nGeneration;
}

PicInfoPtr TemplateFileCache::find(const QString& strPath, int nSlot) const
{
    QMutexLocker cLock(&m_cMutex);
    const auto it = m_mapTemplate.find(Key(strPath, nSlot));
    return it == m_mapTemplate.end() ? PicInfoPtr() : it->second;
}

PicInfoPtr TemplateFileCache::request(const QString& strPath, const Decoder& fnDecode, int nSlot)
{
    quint64 nGeneration = 0;
    {
        QMutexLocker cLock(&m_cMutex);
        const auto it = m_mapTemplate.find(Key(strPath, nSlot));
        if (it != m_mapTemplate.end())
            return it->second;
        nGeneration = m_nGeneration;
    }
    PicInfoPtr pNew = fnDecode(strPath);
    if (!pNew)
        return pNew;
    QMutexLocker cLock(&m_cMutex);
    // A record was dropped while this one was decoded (a newer file time, or
    // clear()): what was decoded may be the older file, so it is handed to
    // this caller only and the next request decodes again.
    if (nGeneration != m_nGeneration)
        return pNew;
    // The first record stored wins; a later decode of the same file is dropped.
    return m_mapTemplate.emplace(Key(strPath, nSlot), std::move(pNew)).first->second;
}

PicInfoPtr TemplateFileCache::storeDerived(const QString& strPath, int nBaseSlot, const PicInfoPtr& pBase, int nSlot,
                                           const PicInfoPtr& pDerived)
{
    QMutexLocker cLock(&m_cMutex);
    const auto itBase = m_mapTemplate.find(Key(strPath, nBaseSlot));
    if (itBase == m_mapTemplate.end() || itBase->second != pBase)
        return pDerived;
    return m_mapTemplate.emplace(Key(strPath, nSlot), pDerived).first->second;
}

void TemplateFileCache::clear()
{
    QMutexLocker cLock(&m_cMutex);
    m_mapTemplate.clear();
    ++m_nGeneration;
}

bool TemplateFileCache::hasTime(const QString& strPath) const
{
    QMutexLocker cTimeLock(&m_cMutexTime);
    return m_mapTemplateTime.count(strPath) != 0;
}

int TemplateFileCache::recordCount() const
{
    QMutexLocker cLock(&m_cMutex);
    return static_cast<int>(m_mapTemplate.size());
}

// ------------------------------------------------------------------ records

PicInfoPtr recordFromIndexed8(const QImage& image)
{
    if (image.width() <= 0 || image.height() <= 0 || image.format() != QImage::Format_Indexed8)
        return PicInfoPtr();
    auto pRecord = std::make_shared<PicInfo>(image.width(), image.height(), 8);
    // A QImage's rows are padded to 4 bytes, as Gray8Aligned rows are.
    FormatTransform::Gray8Aligned_To_Gray8(image.constBits(), pRecord->m_puchData, image.width(), image.height());
    return pRecord;
}

PicInfoPtr recordFromAnyImage(const QImage& image)
{
    if (image.width() <= 0 || image.height() <= 0)
        return PicInfoPtr();
    if (image.format() == QImage::Format_Indexed8)
        return recordFromIndexed8(image);
    const QImage rgb = image.format() == QImage::Format_RGB888 ? image : image.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull())
        return PicInfoPtr();
    auto pRecord = std::make_shared<PicInfo>(rgb.width(), rgb.height(), 24);
    const int nStride = pRecord->stride();
    for (int y = 0; y < rgb.height(); ++y)
        std::copy_n(rgb.constScanLine(y), 3 * rgb.width(), pRecord->m_puchData + static_cast<size_t>(y) * nStride);
    FormatTransform::Exg_RB(pRecord->m_puchData, rgb.width(), rgb.height());
    return pRecord;
}

PicInfoPtr decodeIndexed8(const QString& strPath)
{
    return recordFromIndexed8(QImage(strPath));
}

PicInfoPtr decodeAnyImage(const QString& strPath)
{
    return recordFromAnyImage(QImage(strPath));
}

PicInfoPtr convertDepth(const PicInfoPtr& pRecord, int nBits)
{
    if (!pRecord || pRecord->m_nBits == nBits || (nBits != 8 && nBits != 24))
        return pRecord;
    auto pOut = std::make_shared<PicInfo>(pRecord->m_nWidth, pRecord->m_nHeight, nBits);
    if (nBits == 24)
        GlobalFunction::PixelFormat_Gray8_To_DIB(pRecord->m_puchData, pOut->m_puchData, pRecord->m_nWidth,
                                                 pRecord->m_nHeight);
    else
        GlobalFunction::PixelFormat_DIB_To_Gray8(pRecord->m_puchData, pOut->m_puchData, pRecord->m_nWidth,
                                                 pRecord->m_nHeight);
    return pOut;
}

// ------------------------------------------------------------------ front-ends

TemplateFileCache& pluginCache()
{
    static TemplateFileCache s_cCache;
    return s_cCache;
}

void ensureLatest(QString& strPath)
{
    pluginCache().ensureLatest(strPath);
}

void clearTemplate()
{
}

PicInfoPtr requestPicInfo(QString strPath)
{
    TemplateFileCache& cCache = pluginCache();
    cCache.ensureLatest(strPath);
    return cCache.request(strPath, &decodeIndexed8);
}

namespace
{

TemplateInfo valueOf(const PicInfoPtr& pRecord)
{
    TemplateInfo st;
    if (!pRecord)
        return st;
    st.m_bValid = true;
    st.m_nBits = pRecord->m_nBits;
    st.m_puchData = pRecord->m_puchData;
    st.m_nWidth = pRecord->m_nWidth;
    st.m_nHeight = pRecord->m_nHeight;
    st.m_pRecord = pRecord;
    return st;
}

} // namespace

TemplateInfo requestTemplateInfo(QString strPath)
{
    return valueOf(requestPicInfo(strPath));
}

// The depth form's slots: its own decode (any picture) beside the indexed-only
// decode of the other forms, and the conversions under their depths.
constexpr int ANY_IMAGE_SLOT = 1;

TemplateInfo requestTemplateInfo(QString strPath, int nBits)
{
    TemplateFileCache& cCache = pluginCache();
    cCache.ensureLatest(strPath);
    if (PicInfoPtr pConverted = cCache.find(strPath, nBits))
        return valueOf(pConverted);
    const PicInfoPtr pDecoded = cCache.request(strPath, &decodeAnyImage, ANY_IMAGE_SLOT);
    const PicInfoPtr pWanted = convertDepth(pDecoded, nBits);
    if (pWanted == pDecoded)
        return valueOf(pDecoded);
    return valueOf(cCache.storeDerived(strPath, ANY_IMAGE_SLOT, pDecoded, nBits, pWanted));
}

} // namespace Templates
} // namespace Nivo
