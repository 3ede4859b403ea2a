#include "Thinning.h"

#include <cstddef>
#include <utility>
#include <vector>

#include "FlagProcess.h"
#include "Global.h"

namespace Nivo
{
namespace Thinning
{
namespace {

// Entry states: still growing, line end (grows, may be taken off later),
// final (stays for good).
constexpr int STATE_ACTIVE = 1;
constexpr int STATE_LINE_END = -1;
constexpr int STATE_FINAL = -2;

struct Entry
{
    int x;
    int y;
    std::uint32_t label;
    int state;
};

// Per-label round flags.
constexpr unsigned char FLAG_CLEARED = 1;
constexpr unsigned char FLAG_FINISHED = 2;

// A two-valued image: every non-zero pixel is foreground, all of label 0.
struct MonoPixels
{
    using Value = unsigned char;
    Value* data;

    bool occupied(std::size_t i) const { return data[i] != 0; }
    std::uint32_t labelAt(std::size_t) const { return 0; }
    bool occupiedValue(Value v) const { return v != 0; }
    std::uint32_t labelOfValue(Value) const { return 0; }
    static bool same(Value v, std::uint32_t) { return v != 0; }
    void clear(std::size_t i) { data[i] = 0; }
};

// A label map: foreground of a pixel under test is its own label.
struct LabelPixels
{
    using Value = std::uint32_t;
    Value* data;
    Value background;

    bool occupied(std::size_t i) const { return data[i] != background; }
    std::uint32_t labelAt(std::size_t i) const { return data[i]; }
    bool occupiedValue(Value v) const { return v != background; }
    std::uint32_t labelOfValue(Value v) const { return v; }
    static bool same(Value v, std::uint32_t label) { return v == label; }
    void clear(std::size_t i) { data[i] = background; }
};

template <class Pixels>
class Thinner
{
public:
    using Value = typename Pixels::Value;

    Thinner(Pixels pixels, int nWidth, int nHeight, const PixelRect& rect, std::uint32_t nLabelEnd)
        : m_px(pixels), m_view(pixels.data, nWidth, nHeight), m_rect(rect), m_vFlags(nLabelEnd, 0)
    {
    }

    // endBlocked(x, y): with bKeepEnds false, whether a line end at (x, y) is
    // taken off.
    template <class EndTest>
    void run(bool bKeepEnds, EndTest endBlocked)
    {
        const PixelRect& r = m_rect;
        if (r.empty())
            return;
        const unsigned char* const table = GlobalValue::ErodeBrokenTable.v;

        // Boundary pixels of the rectangle, in row order.
        std::vector<Entry> vCurrent;
        std::vector<Entry> vNext;
        // A pixel on the rectangle's edge misses a neighbour inside it.
        const Pixels px = m_px;
        FillDetail::scanRect(
            ImageView<const Value>(m_view),
            r,
            [px](const Value* p, const Value* up, const Value* down, int x) {
                const Value v = p[x];
                const std::uint32_t nLabel = px.labelOfValue(v);
                return px.occupiedValue(v) & (!Pixels::same(p[x - 1], nLabel) | !Pixels::same(p[x + 1], nLabel) |
                                              !Pixels::same(up[x], nLabel) | !Pixels::same(down[x], nLabel));
            },
            [&](int x, int y) { return m_px.occupied(index(x, y)); },
            [&](int x, int y) { vCurrent.push_back(Entry{x, y, m_px.labelAt(index(x, y)), STATE_ACTIVE}); });

        // First pass.
        bool bChanged = false;
        for (Entry& e : vCurrent)
        {
            const int t = table[code(e.x, e.y, e.label)];
            if (t == 1)
            {
                e.state = STATE_FINAL;
            }
            else if (t == 0)
            {
                clearPixel(e);
                bChanged = true;
            }
        }
        endRound();

        while (bChanged)
        {
            reorder(vCurrent);
            if (vCurrent.empty())
                break;

            // Growth: the 4-neighbours of the entries of the round before.
            bChanged = false;
            vNext.clear();
            for (const Entry& e : vCurrent)
            {
                if ((e.state != STATE_ACTIVE && e.state != STATE_LINE_END) || (m_vFlags[e.label] & FLAG_FINISHED))
                    continue;
                forNeighbours4(e.x, e.y, r, [&](int nx, int ny) {
                    if (!Pixels::same(m_view.at(nx, ny), e.label))
                        return;
                    const int t = table[code(nx, ny, e.label)];
                    if (t == 1)
                        return;
                    if (t == 0)
                    {
                        vNext.push_back(Entry{nx, ny, e.label, STATE_ACTIVE});
                        clearPixel(vNext.back());
                        bChanged = true;
                    }
                    else
                    {
                        vNext.push_back(Entry{nx, ny, e.label, STATE_LINE_END});
                    }
                });
            }

            // Line ends of this round.
            for (Entry& e : vNext)
            {
                if (e.state != STATE_LINE_END)
                    continue;
                if (bKeepEnds)
                {
                    e.state = STATE_FINAL;
                }
                else if (endBlocked(e.x, e.y))
                {
                    m_px.clear(index(e.x, e.y));
                    e.state = STATE_FINAL;
                }
            }
            endRound();
            if (bChanged)
                std::swap(vCurrent, vNext);
        }
    }

private:
    std::size_t index(int x, int y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_view.width) + static_cast<std::size_t>(x);
    }

    // Neighbour code of (x, y) with the pixels of label as foreground.
    int code(int x, int y, std::uint32_t nLabel) const
    {
        if (x >= 1 && y >= 1 && x <= m_view.width - 2 && y <= m_view.height - 2)
            return neighbourCode8Inner(m_view.ptr(x, y), m_view.stride,
                                       [nLabel](Value v) { return Pixels::same(v, nLabel); });
        return neighbourCode8(x, y, m_view.width, m_view.height,
                              [&](int nx, int ny) { return Pixels::same(m_view.at(nx, ny), nLabel); });
    }

    void clearPixel(const Entry& e)
    {
        m_px.clear(index(e.x, e.y));
        m_vFlags[e.label] |= FLAG_CLEARED;
    }

    // A label that lost no pixel in the round is finished.
    void endRound()
    {
        for (unsigned char& f : m_vFlags)
            f = (f & FLAG_CLEARED) ? 0 : FLAG_FINISHED;
    }

    // Where the list runs x, x', x', x'' (or the same in y), the two middle
    // pixels' successor pair is exchanged: entries j + 2 and j + 3.
    static void reorder(std::vector<Entry>& v)
    {
        const std::size_t n = v.size();
        std::size_t j = 0;
        while (j + 3 < n)
        {
            const Entry* e = &v[j];
            if ((e[0].x != e[1].x && e[2].x == e[1].x && e[3].x != e[2].x) ||
                (e[0].y != e[1].y && e[2].y == e[1].y && e[3].y != e[2].y))
            {
                std::swap(v[j + 2], v[j + 3]);
                j += 3;
            }
            else
            {
                ++j;
            }
        }
    }

    Pixels m_px;
    ImageView<Value> m_view;
    PixelRect m_rect;
    std::vector<unsigned char> m_vFlags;
};

} // namespace

std::uint32_t labelRegions(const unsigned char* puchImg, int nWidth, int nHeight, unsigned char uchBackground,
                           std::uint32_t* pnMap)
{
    constexpr std::uint32_t UNLABELLED = 0xFFFFFFFFu;
    const ConstGrayView img(puchImg, nWidth, nHeight);
    const ImageView<std::uint32_t> map(pnMap, nWidth, nHeight);
    const std::size_t n = img.pixelCount();
    for (std::size_t i = 0; i < n; ++i)
        pnMap[i] = puchImg[i] == uchBackground ? uchBackground : UNLABELLED;

    struct Point
    {
        int x;
        int y;
    };
    std::vector<Point> vStack;
    std::uint32_t nNext = 0;
    for (int y = 0; y < nHeight; ++y)
    {
        for (int x = 0; x < nWidth; ++x)
        {
            if (map.at(x, y) != UNLABELLED)
                continue;
            if (nNext == uchBackground)
                ++nNext;
            const std::uint32_t nLabel = nNext++;
            const unsigned char uchValue = img.at(x, y);
            map.at(x, y) = nLabel;
            vStack.push_back(Point{x, y});
            while (!vStack.empty())
            {
                const Point p = vStack.back();
                vStack.pop_back();
                forNeighbours4(p.x, p.y, nWidth, nHeight, [&](int nx, int ny) {
                    std::uint32_t& m = map.at(nx, ny);
                    if (m == UNLABELLED && img.at(nx, ny) == uchValue)
                    {
                        m = nLabel;
                        vStack.push_back(Point{nx, ny});
                    }
                });
            }
        }
    }
    return nNext;
}

void thinMono(unsigned char* puchMono, int nWidth, int nHeight, bool bKeepEnds, const PixelRect& rect)
{
    Thinner<MonoPixels> cThinner(MonoPixels{puchMono}, nWidth, nHeight, rect, 1);
    const GrayView view(puchMono, nWidth, nHeight);
    // A line end goes when a foreground pixel off the outermost rows and
    // columns touches it.
    cThinner.run(bKeepEnds, [&](int x, int y) {
        for (int k = 0; k < 8; ++k)
        {
            const int nx = x + g_anNeighbour8Dx[k];
            const int ny = y + g_anNeighbour8Dy[k];
            if (nx >= 1 && ny >= 1 && nx <= nWidth - 2 && ny <= nHeight - 2 && view.at(nx, ny) != 0)
                return true;
        }
        return false;
    });
}

void thinLabels(std::uint32_t* pnMap, int nWidth, int nHeight, bool bKeepEnds, std::uint32_t nBackground,
                std::uint32_t nLabelEnd, const unsigned char* puchInput, unsigned char uchBackground,
                const PixelRect& rect)
{
    Thinner<LabelPixels> cThinner(LabelPixels{pnMap, nBackground}, nWidth, nHeight, rect, nLabelEnd);
    const ConstGrayView input(puchInput, nWidth, nHeight);
    cThinner.run(bKeepEnds, [&](int x, int y) {
        for (int k = 0; k < 8; ++k)
        {
            const int nx = x + g_anNeighbour8Dx[k];
            const int ny = y + g_anNeighbour8Dy[k];
            if (nx >= 1 && ny >= 1 && nx <= nWidth - 2 && ny <= nHeight - 2 && input.at(nx, ny) != uchBackground)
                return true;
        }
        return false;
    });
}

} // namespace Thinning
} // namespace Nivo
