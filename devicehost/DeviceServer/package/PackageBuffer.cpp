/*
 * Keeps a package's storage in one of two forms: heap blocks grown by realloc up to s_nHeapLimit,
 * then anonymous private mappings sized in whole pages and grown by mremap once mapped. On the
 * switch, the kept bytes are copied into the new mapping and the heap block is freed. m_bMapped
 * tells release whether munmap or free applies. prepare asks the kernel to fill in mapped pages
 * before a copy and does nothing for heap storage.
 */
#include "PackageBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace
{
qint64 wholePages(qint64 nSize)
{
    // When sysconf reports no page size, 4096 is used. With 4096-byte pages, 70000 bytes round up
    // to 18 pages, which is 73728.
    const qint64 nPage = ::sysconf(_SC_PAGESIZE) > 0 ? ::sysconf(_SC_PAGESIZE) : 4096;
    return (nSize + nPage - 1) / nPage * nPage;
}
}

PackageBuffer::~PackageBuffer()
{
    release();
}

bool PackageBuffer::reserve(qint64 nSize, qint64 nUsed)
{
    if (nSize <= m_nCapacity)
    {
        return true;
    }
    if (nSize <= s_nHeapLimit)
    {
        // Not mapped: a mapping is never smaller than the heap limit.
        char* pchData = static_cast<char*>(std::realloc(m_pchData, static_cast<size_t>(nSize)));
        if (!pchData)
        {
            return false;
        }
        m_pchData = pchData;
        m_nCapacity = nSize;
        return true;
    }
    const qint64 nMapSize = wholePages(nSize);
    void* pMap = MAP_FAILED;
    if (m_bMapped)
    {
        // The pages move without being copied.
        pMap = ::mremap(m_pchData, static_cast<size_t>(m_nCapacity), static_cast<size_t>(nMapSize), MREMAP_MAYMOVE);
    }
    else
    {
        pMap = ::mmap(nullptr, static_cast<size_t>(nMapSize), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                      -1, 0);
        // A first storage beyond the heap limit has no bytes to keep.
        const qint64 nKeep = qMin(nUsed, m_nCapacity);
        if (pMap != MAP_FAILED && nKeep > 0)
        {
            std::memcpy(pMap, m_pchData, static_cast<size_t>(nKeep));
        }
        // The heap block is freed only once the mapping exists, so a failed mmap leaves the buffer
        // as it was.
        if (pMap != MAP_FAILED)
        {
            std::free(m_pchData);
        }
    }
    if (pMap == MAP_FAILED)
    {
        return false;
    }
    m_pchData = static_cast<char*>(pMap);
    m_nCapacity = nMapSize;
    m_bMapped = true;
    return true;
}

void PackageBuffer::prepare(qint64 nFrom, qint64 nLength)
{
#ifdef MADV_POPULATE_WRITE
    if (!m_bMapped || nLength <= 0)
    {
        return;
    }
    const qint64 nPage = wholePages(1);
    // The start is rounded down and the end rounded up to page boundaries, and the end is held to
    // the capacity. With 4096-byte pages, nFrom 70000 and nLength 10000 give a start of 69632 and
    // an end of 81920.
    const qint64 nStart = nFrom / nPage * nPage;
    const qint64 nEnd = qMin(wholePages(nFrom + nLength), m_nCapacity);
    // Older systems refuse the advice; the pages then come on first use.
    ::madvise(m_pchData + nStart, static_cast<size_t>(nEnd - nStart), MADV_POPULATE_WRITE);
#else
    Q_UNUSED(nFrom);
    Q_UNUSED(nLength);
#endif
}

void PackageBuffer::release()
{
    if (m_bMapped)
    {
        ::munmap(m_pchData, static_cast<size_t>(m_nCapacity));
    }
    else
    {
        std::free(m_pchData);
    }
    // The reset lets a second release, or a later reserve, start from empty storage.
    m_pchData = nullptr;
    m_nCapacity = 0;
    m_bMapped = false;
}
