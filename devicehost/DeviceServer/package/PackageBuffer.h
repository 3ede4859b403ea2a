#ifndef PACKAGEBUFFER_H
#define PACKAGEBUFFER_H

#include <QtGlobal>

// Storage of one package. A small one lives on the heap. A larger one gets
// pages of its own from the system, grown in place as its bytes arrive and
// handed back whole when it is released: the allocator would keep freed
// blocks of many megabytes for later use by the same thread, so that every
// connection would go on holding the memory of its largest transfers.
class PackageBuffer
{
public:
    // Sizes up to this many bytes live on the heap.
    static constexpr qint64 s_nHeapLimit = 64 * 1024;

    PackageBuffer() = default;
    ~PackageBuffer();

    // Room for nSize bytes, keeping the first nUsed; false, with the buffer
    // as it was, when the system has no memory for it.
    bool reserve(qint64 nSize, qint64 nUsed);
    // Makes the pages of bytes nFrom to nFrom + nLength (within the
    // capacity) present at once, before they are filled: one call instead
    // of a fault for every page.
    void prepare(qint64 nFrom, qint64 nLength);
    // Gives the storage back.
    void release();

    char* data() { return m_pchData; }
    const char* data() const { return m_pchData; }
    qint64 capacity() const { return m_nCapacity; }

private:
    PackageBuffer(const PackageBuffer&) = delete;
    PackageBuffer& operator=(const PackageBuffer&) = delete;

    char* m_pchData = nullptr;
    qint64 m_nCapacity = 0;
    bool m_bMapped = false;
};

#endif
