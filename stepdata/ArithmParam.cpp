/*
 * Implements the stored value types: a base holding name, description and id, three image types
 * whose buffers are sized by the constructor or by resize, and list types read and written by
 * position. Shared helpers cut texts at a NUL, compute the padded DIB row size and bounds-check
 * list access, so every out-of-range read or write returns false and leaves its output untouched.
 * The constructors and destructors are private or protected, so only StepDataHub creates and frees
 * these values.
 */
#include "ArithmParam.h"

#include <cstring>

#include "AutoId.h"

namespace {

// A text cut at its first NUL character, as a deep copy.
QString cutAtNul(const QString& str)
{
    // A text "a", NUL, "b" becomes "a"; a text with no NUL is kept whole. Detaching gives the
    // result its own buffer, so the stored text shares no data with the caller's string.
    const int nNul = str.indexOf(QChar(0));
    QString strCopy = nNul < 0 ? str : str.left(nNul);
    strCopy.detach();
    return strCopy;
}

// Bytes in one DIB row are three per pixel, rounded up to a multiple of four. Width 5: 15 + 3 =
// 18, masked to 16. Width 4: 15, masked to 12, so there is no padding.
int dibRowBytes(int nWidth)
{
    return (3 * nWidth + 3) & ~3;
}

// Copies element nPos into out. A negative position, one past the end, or any position in an empty
// list returns false and leaves out as it was.
template <class L, class T> bool readAt(const L& lst, T& out, int nPos)
{
    if (nPos < 0 || nPos >= lst.size())
        return false;
    out = lst.at(nPos);
    return true;
}

// Only replaces an existing element and never appends, so a position equal to the size fails; the
// caller must use the add method instead.
template <class L, class T> bool writeAt(L& lst, const T& val, int nPos)
{
    if (nPos < 0 || nPos >= lst.size())
        return false;
    lst[nPos] = val;
    return true;
}

} // namespace

// ---------------------------------------------------------------- ArithmParam

ArithmParam::ArithmParam(int nID) : m_nID(nID)
{
    // With a negative id the names start empty and the id comes from allocAutoId, which can block
    // for about a second.
    if (nID < 0) {
        m_strName = QString("");
        m_strDescribe = QString("");
        m_nID = allocAutoId();
    }
}

ArithmParam::~ArithmParam() = default;

QString ArithmParam::getName()
{
    return m_strName;
}

QString ArithmParam::getDescribe()
{
    return m_strDescribe;
}

int ArithmParam::getID()
{
    return m_nID;
}

void ArithmParam::setName(QString strName)
{
    // Any text after the first NUL is dropped, here and in setDescribe.
    m_strName = cutAtNul(strName);
}

void ArithmParam::setDescribe(QString strDescribe)
{
    m_strDescribe = cutAtNul(strDescribe);
}

// ------------------------------------------------------------------ images

ParamDIB::ParamDIB(int nWidth, int nHeight, int nID)
    : ArithmParam(nID), m_puchDIB(nullptr), m_nWidth(nWidth), m_nHeight(nHeight)
{
    // A buffer exists only for positive sizes. Otherwise getDIB returns null, while width and
    // height keep the values given. The pixels are not initialised. A 5 x 3 image takes 16 * 3 =
    // 48 bytes.
    if (nWidth > 0 && nHeight > 0)
        m_puchDIB = new unsigned char[static_cast<size_t>(dibRowBytes(nWidth)) * nHeight];
}

ParamDIB::~ParamDIB()
{
    delete[] m_puchDIB;
}

void ParamDIB::resize(int nWidth, int nHeight)
{
    // A non-positive size, or the current size, does nothing and keeps the old pixels. Any other
    // size discards them, and the new buffer is uninitialised.
    if (nWidth < 1 || nHeight < 1 || (nWidth == m_nWidth && nHeight == m_nHeight))
        return;
    delete[] m_puchDIB;
    m_puchDIB = nullptr;
    // Empty until the new buffer exists: a failed allocation (it throws)
    // leaves a 0 x 0 value, never a size without pixels.
    m_nWidth = 0;
    m_nHeight = 0;
    m_puchDIB = new unsigned char[static_cast<size_t>(dibRowBytes(nWidth)) * nHeight];
    m_nWidth = nWidth;
    m_nHeight = nHeight;
}

int ParamDIB::getWidth()
{
    return m_nWidth;
}

int ParamDIB::getHeight()
{
    return m_nHeight;
}

unsigned char* ParamDIB::getDIB()
{
    return m_puchDIB;
}

ParamGray8::ParamGray8(int nWidth, int nHeight, int nID)
    : ArithmParam(nID), m_puchGray8(nullptr), m_nWidth(nWidth), m_nHeight(nHeight)
{
    // One byte per pixel with no row padding: a 5 x 3 image takes 15 bytes.
    if (nWidth > 0 && nHeight > 0)
        m_puchGray8 = new unsigned char[static_cast<size_t>(nWidth) * nHeight];
}

ParamGray8::~ParamGray8()
{
    delete[] m_puchGray8;
}

void ParamGray8::resize(int nWidth, int nHeight)
{
    // Same rules as ParamDIB::resize: a bad or unchanged size keeps the pixels, and a new size
    // drops them.
    if (nWidth < 1 || nHeight < 1 || (nWidth == m_nWidth && nHeight == m_nHeight))
        return;
    delete[] m_puchGray8;
    m_puchGray8 = nullptr;
    // Empty until the new buffer exists: a failed allocation (it throws)
    // leaves a 0 x 0 value, never a size without pixels.
    m_nWidth = 0;
    m_nHeight = 0;
    m_puchGray8 = new unsigned char[static_cast<size_t>(nWidth) * nHeight];
    m_nWidth = nWidth;
    m_nHeight = nHeight;
}

int ParamGray8::getWidth()
{
    return m_nWidth;
}

int ParamGray8::getHeight()
{
    return m_nHeight;
}

unsigned char* ParamGray8::getGray8()
{
    return m_puchGray8;
}

ParamGray16::ParamGray16(int nWidth, int nHeight, int nID)
    : ArithmParam(nID), m_punGray16(nullptr), m_nWidth(nWidth), m_nHeight(nHeight)
{
    // One unsigned short per pixel with packed rows: a 5 x 3 image takes 15 elements.
    if (nWidth > 0 && nHeight > 0)
        m_punGray16 = new unsigned short[static_cast<size_t>(nWidth) * nHeight];
}

ParamGray16::~ParamGray16()
{
    delete[] m_punGray16;
}

void ParamGray16::resize(int nWidth, int nHeight)
{
    if (nWidth < 1 || nHeight < 1 || (nWidth == m_nWidth && nHeight == m_nHeight))
        return;
    delete[] m_punGray16;
    m_punGray16 = nullptr;
    // Empty until the new buffer exists: a failed allocation (it throws)
    // leaves a 0 x 0 value, never a size without pixels.
    m_nWidth = 0;
    m_nHeight = 0;
    m_punGray16 = new unsigned short[static_cast<size_t>(nWidth) * nHeight];
    m_nWidth = nWidth;
    m_nHeight = nHeight;
}

int ParamGray16::getWidth()
{
    return m_nWidth;
}

int ParamGray16::getHeight()
{
    return m_nHeight;
}

unsigned short* ParamGray16::getGray16()
{
    return m_punGray16;
}

// ------------------------------------------------------------------- lists

ParamPoints::ParamPoints(int nID) : ArithmParam(nID) {}
ParamPoints::~ParamPoints() = default;
// The list types share one pattern: add appends, get fails on a bad position, and set replaces
// only an existing entry.
int ParamPoints::getPointNum() { return m_lstPoints.size(); }
void ParamPoints::addPoint(Point p) { m_lstPoints.append(p); }
bool ParamPoints::getPoint(Point& p, int nPos) { return readAt(m_lstPoints, p, nPos); }
bool ParamPoints::setPoint(Point p, int nPos) { return writeAt(m_lstPoints, p, nPos); }

ParamLines::ParamLines(int nID) : ArithmParam(nID) {}
ParamLines::~ParamLines() = default;
int ParamLines::getLineNum() { return m_lstLines.size(); }
void ParamLines::addLine(Line l) { m_lstLines.append(l); }
bool ParamLines::getLine(Line& l, int nPos) { return readAt(m_lstLines, l, nPos); }
bool ParamLines::setLine(Line l, int nPos) { return writeAt(m_lstLines, l, nPos); }

ParamAreas::ParamAreas(int nID) : ArithmParam(nID) {}
ParamAreas::~ParamAreas() = default;
int ParamAreas::getAreaNum() { return m_lstAreas.size(); }
void ParamAreas::addArea(Area a) { m_lstAreas.append(a); }
bool ParamAreas::getArea(Area& a, int nPos) { return readAt(m_lstAreas, a, nPos); }
bool ParamAreas::setArea(Area a, int nPos) { return writeAt(m_lstAreas, a, nPos); }

ParamLongs::ParamLongs(int nID) : ArithmParam(nID) {}
ParamLongs::~ParamLongs() = default;
int ParamLongs::getLongNum() { return m_lstLongs.size(); }
// Narrowed to 32 bits. Where long is 64-bit, a value outside the qint32 range does not come back
// unchanged from getLong.
void ParamLongs::addLong(long l) { m_lstLongs.append(static_cast<qint32>(l)); }

bool ParamLongs::getLong(long& a, int nPos)
{
    qint32 nVal = 0;
    if (!readAt(m_lstLongs, nVal, nPos))
        return false;
    // Widened back to long with its sign kept, so a stored -1 reads as -1.
    a = nVal;
    return true;
}

bool ParamLongs::setLong(long a, int nPos)
{
    return writeAt(m_lstLongs, static_cast<qint32>(a), nPos);
}

ParamDoubles::ParamDoubles(int nID) : ArithmParam(nID) {}
ParamDoubles::~ParamDoubles() = default;
int ParamDoubles::getDoubleNum() { return m_lstDoubles.size(); }
void ParamDoubles::addDouble(double d) { m_lstDoubles.append(d); }
bool ParamDoubles::getDouble(double& d, int nPos) { return readAt(m_lstDoubles, d, nPos); }
bool ParamDoubles::setDouble(double d, int nPos) { return writeAt(m_lstDoubles, d, nPos); }

ParamBools::ParamBools(int nID) : ArithmParam(nID) {}
ParamBools::~ParamBools() = default;
int ParamBools::getBoolNum() { return m_lstBools.size(); }
void ParamBools::addBool(bool b) { m_lstBools.append(b); }
bool ParamBools::getBool(bool& b, int nPos) { return readAt(m_lstBools, b, nPos); }
bool ParamBools::setBool(bool b, int nPos) { return writeAt(m_lstBools, b, nPos); }

// ------------------------------------------------------------------ polygons

ParamPolys::ParamPolys(int nID) : ArithmParam(nID) {}
ParamPolys::~ParamPolys() = default;

int ParamPolys::getPolyNum()
{
    return m_lstPolys.size();
}

void ParamPolys::addPoly(Poly p)
{
    // The vertices are appended one by one into a new list, so the stored polygon holds its own
    // vertex list, separate from the caller's.
    Poly copy;
    copy.verts.reserve(p.verts.size());
    for (const Point& pt : p.verts)
        copy.verts.append(pt);
    m_lstPolys.append(copy);
}

void ParamPolys::addPolyVert(int nPos, Point p)
{
    // A polygon index out of range is ignored, with nothing reported.
    if (nPos < 0 || nPos >= m_lstPolys.size())
        return;
    m_lstPolys[nPos].verts.append(p);
}

int ParamPolys::getPolyVertNum(int nPos)
{
    // A bad polygon index gives 0, the same answer as an existing polygon with no vertices.
    if (nPos < 0 || nPos >= m_lstPolys.size())
        return 0;
    return m_lstPolys.at(nPos).verts.size();
}

bool ParamPolys::getPolyVert(Point& p, int nPos, int nVertPos)
{
    // Both indexes are checked: the polygon here, the vertex inside readAt.
    if (nPos < 0 || nPos >= m_lstPolys.size())
        return false;
    return readAt(m_lstPolys.at(nPos).verts, p, nVertPos);
}

bool ParamPolys::setPolyVert(Point p, int nPos, int nVertPos)
{
    if (nPos < 0 || nPos >= m_lstPolys.size())
        return false;
    return writeAt(m_lstPolys[nPos].verts, p, nVertPos);
}

// ------------------------------------------------------------------- texts

ParamStrings::ParamStrings(int nID) : ArithmParam(nID) {}
ParamStrings::~ParamStrings() = default;

int ParamStrings::getStringNum()
{
    return m_lstStrings.size();
}

void ParamStrings::addString(QString s)
{
    m_lstStrings.append(cutAtNul(s));
}

int ParamStrings::getStringLen(int nPos)
{
    // Counts UTF-16 units, not the UTF-8 bytes that getString writes. "é" has length 1 but takes 2
    // bytes, so a buffer of this length can be too short for non-ASCII text.
    if (nPos < 0 || nPos >= m_lstStrings.size())
        return 0;
    return m_lstStrings.at(nPos).length();
}

int ParamStrings::getString(char* pchBuff, int nBuffLen, int nPos)
{
    if (nPos < 0 || nPos >= m_lstStrings.size() || pchBuff == nullptr || nBuffLen <= 0)
        return 0;
    // Copies at most nBuffLen bytes of the UTF-8 form, adds no terminating NUL and returns the
    // number of bytes copied; text longer than the buffer is cut.
    const QByteArray utf8 = m_lstStrings.at(nPos).toUtf8();
    const int nCopy = qMin(utf8.size(), nBuffLen);
    memcpy(pchBuff, utf8.constData(), static_cast<size_t>(nCopy));
    return nCopy;
}

bool ParamStrings::setString(const char* pchStr, int nStrLen, int nPos)
{
    Q_UNUSED(nStrLen);
    // pchStr is read as NUL-terminated UTF-8 and nStrLen is not consulted. The existing entry is
    // replaced, and no new entry is ever added.
    if (nPos < 0 || nPos >= m_lstStrings.size() || pchStr == nullptr)
        return false;
    m_lstStrings[nPos] = QString::fromUtf8(pchStr);
    return true;
}
