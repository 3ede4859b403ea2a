// PictureMatch: the correlation coefficient (both forms), the stacked
// pyramids, the pose searches and the template record. The fast forms are
// checked against plain transcriptions of their rules on random images.
#include "MatchTestImages.h"
#include "PictureMatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

using Nivo::PictureMatch;
using namespace MatchTestImages;

namespace
{

// Threshold a sum of squared deviations must exceed to count as non-zero (2^-23, the spacing of
// floats at 1). The shift climb also uses it as the least gain that moves the position.
constexpr double EPS = 1.1920928955078125e-7;

// A smooth textured scene: random values box-blurred three times.
Bytes smoothScene(int w, int h, unsigned nSeed)
{
    Bytes img = blurredTexture(w, h, nSeed, 3, 2);
    // Stretch to the full range so that the texture has contrast.
    const auto mm = std::minmax_element(img.begin(), img.end());
    const int lo = *mm.first, hi = *mm.second;
    for (auto& b : img)
        b = static_cast<unsigned char>((b - lo) * 255 / std::max(1, hi - lo));
    return img;
}

Bytes crop(const Bytes& img, int w, int x0, int y0, int cw, int ch)
{
    return cropBytes(img, w, x0, y0, cw, ch);
}

// ---------------------------------------------------------------- coefficient, written from its rule

float refCoefficient(const Bytes& img, int w, int h, const Bytes& tmpl, int tw, int th, int cx, int cy, int step,
                     const unsigned char* mask, float angle, bool bInteger)
{
    // The random comparison test draws steps of 0 to 3, so a step of 0 is lifted to 1 to keep the
    // loops moving.
    if (step < 1)
        step = 1;
    // An empty template or image scores 0; the "no rows" case (th = 0) relies on this.
    if (th <= 0 || tw <= 0 || w < 1 || h < 1)
        return 0.0f;
    // The same truncated pi and float arithmetic as the searched angle, because the tests compare
    // the results with EXPECT_EQ and not within a tolerance.
    const float rad = angle / 180.0f * 3.14159f;
    const float c = std::cos(rad), s = std::sin(rad);
    // One sampled template pixel: whether its rotated position falls in the image, the image value
    // there (0 when outside), and the template value.
    struct Pair
    {
        bool inside;
        int i;
        int t;
    };
    std::vector<Pair> pairs;
    // Template pixels are sampled every step pixels in both directions; a zero mask byte drops the
    // pixel from every sum.
    for (int j = 0; j < th; j += step)
        for (int i = 0; i < tw; i += step)
        {
            if (mask != nullptr && mask[j * tw + i] == 0)
                continue;
            // Offsets are taken from tw / 2 and th / 2, not from (tw - 1) / 2. With tw = 4, i = 0
            // and cx = 2 at angle 0, dx = -2 and col = 0. With th = 1 and cy = 0, dy = -0.5 and
            // row = trunc(-0.5) = 0.
            const float dx = static_cast<float>(i) - static_cast<float>(tw) * 0.5f;
            const float dy = static_cast<float>(j) - static_cast<float>(th) * 0.5f;
            // static_cast truncates toward zero, so a small negative offset still lands on row or
            // column 0 rather than outside.
            const int row = static_cast<int>(static_cast<float>(cy) + c * dy + s * dx);
            const int col = static_cast<int>(static_cast<float>(cx) + c * dx - s * dy);
            // Pixels outside the image are kept as pairs: they count toward the template mean and
            // get a fixed image deviation below.
            const bool in = row >= 0 && row < h && col >= 0 && col < w;
            pairs.push_back(Pair{in, in ? img[static_cast<size_t>(row) * w + col] : 0, tmpl[j * tw + i]});
        }
    if (pairs.empty())
        return 0.0f;
    // The template mean runs over every pair, but the image mean runs only over pairs inside the
    // image. Both are truncated integer means; for template values 50, 51, 10, 90 the sum 201
    // gives mt = 50.
    long long st = 0, si = 0, nIn = 0;
    for (const Pair& p : pairs)
    {
        st += p.t;
        if (p.inside)
        {
            si += p.i;
            ++nIn;
        }
    }
    const int mt = static_cast<int>(st / static_cast<long long>(pairs.size()));
    // With no pair inside the image, the image mean is 0, yet every pair still carries the
    // constant outside deviation.
    const int mi = nIn > 0 ? static_cast<int>(si / nIn) : 0;
    double sii = 0, stt = 0, sit = 0;
    for (const Pair& p : pairs)
    {
        int dt = p.t - mt;
        // An outside pair gets image deviation 255 in the integer form and 5 in the floored form.
        int di = p.inside ? p.i - mi : (bInteger ? 255 : 5);
        // The floored form lifts every deviation strictly between -5 and 5 to +5, the negative
        // ones included, so a dt of -2 counts as 5.
        if (!bInteger)
        {
            if (dt > -5 && dt < 5)
                dt = 5;
            if (di > -5 && di < 5)
                di = 5;
        }
        // Each factor is at most 255 in magnitude, so every product (at most 65025) is exact in
        // float before it is added to the double sums.
        sii += static_cast<float>(di) * static_cast<float>(di);
        stt += static_cast<float>(dt) * static_cast<float>(dt);
        sit += static_cast<float>(di) * static_cast<float>(dt);
    }
    // A template or image region with no variance (for example, a uniform image under the integer
    // form) scores 0 instead of dividing by zero.
    if (!(sii > EPS && stt > EPS))
        return 0.0f;
    // The absolute value makes an inverted template score as high as an identical one.
    return static_cast<float>(std::fabs(sit) / (std::sqrt(sii) * std::sqrt(stt)));
}

// ---------------------------------------------------------------- pose search, written from its rule

struct RefEval
{
    // Whether the evaluation saw any template sample. The two-valued score always sets it.
    bool samples;
    // True when the gray sums had no variance, so no coefficient could be formed.
    bool flat;
    double score;
};

// Reads the stacked pyramids: each level lies at row nY of a buffer whose rows are w wide for the
// image and tw wide for the template.
struct RefSearch
{
    const unsigned char* buf; // image pyramid
    int w, h;
    const unsigned char* tbuf; // template pyramid, rows of tw
    int tw;
    bool mono;

    // Scores one pose on one level. (X, Y) is the template centre in level pixels, (dx, dy) a
    // whole-pixel trial shift, angle in degrees, and s the sampling step.
    RefEval score(const PictureMatch::PyramidLevel& li, const PictureMatch::PyramidLevel& lt, int s, float X,
                  float Y, int dx, int dy, float angle) const
    {
        const float rad = angle / 180.0f * 3.14159f;
        const float c = std::cos(rad), sn = std::sin(rad);
        // Unlike refCoefficient, the centre here is (n - 1) / 2, so an odd-sized template centres
        // on a pixel.
        const float cxT = static_cast<float>(lt.nWidth - 1) * 0.5f;
        const float cyT = static_cast<float>(lt.nHeight - 1) * 0.5f;
        std::vector<std::pair<int, int>> pairs;
        long long samples = 0, matches = 0;
        for (int j = 0; j < lt.nHeight; j += s)
            for (int i = 0; i < lt.nWidth; i += s)
            {
                const int t = tbuf[(lt.nY + j) * tw + i];
                // The pyramid stores masked pixels as 0 and every other pixel as 1..255, so a zero
                // template value means masked and is skipped.
                if (t == 0)
                    continue;
                ++samples;
                const float di = static_cast<float>(i) - cxT;
                const float dj = static_cast<float>(j) - cyT;
                const int u = static_cast<int>(X + static_cast<float>(dx) + c * di - sn * dj);
                const int v =
                    static_cast<int>(static_cast<float>(li.nY) + Y + static_cast<float>(dy) + c * dj + sn * di);
                // The bounds are those of the whole image pyramid, 2 * h rows of w, not of the
                // single level. v already includes the level's row offset li.nY.
                if (u >= 0 && u < w && v >= 0 && v < 2 * h)
                {
                    const int iv = buf[v * w + u];
                    pairs.emplace_back(iv, t);
                    // After the pyramid's +1 shift, two-valued pixels read 1 (background) or 2
                    // (foreground). A match is both above 1 or both exactly 1.
                    if ((iv > 1 && t > 1) || (iv == 1 && t == 1))
                        ++matches;
                }
            }
        // The two-valued score is matches / (samples + 0.1). Samples include positions outside the
        // image, so a perfect fit of n pixels gives n / (n + 0.1), never 1.
        if (mono)
            return RefEval{true, false, static_cast<double>(matches) / (static_cast<double>(samples) + 0.1)};
        if (pairs.empty())
            return RefEval{false, false, 0.0};
        // The gray score is the plain coefficient over the pairs inside the image: truncated
        // means, no floor and no outside pairs.
        long long si = 0, st = 0;
        for (auto& p : pairs)
        {
            si += p.first;
            st += p.second;
        }
        const long long n = static_cast<long long>(pairs.size());
        const int mi = static_cast<int>(si / n), mt = static_cast<int>(st / n);
        double sii = 0, stt = 0, sit = 0;
        for (auto& p : pairs)
        {
            const int di = p.first - mi, dt = p.second - mt;
            sii += di * di;
            stt += dt * dt;
            sit += di * dt;
        }
        // A flat pair set is reported apart so that each caller can decide what a flat pose is
        // worth.
        if (!(sii > EPS && stt > EPS))
            return RefEval{true, true, 0.0};
        return RefEval{true, false, std::fabs(sit) / (std::sqrt(sii) * std::sqrt(stt))};
    }
};

PictureMatch::Pose refRotation(bool mono, Bytes& work, const Bytes& img, int w, int h, const Bytes& tmpl, int tw,
                               int th, float range, float step, float precision, int maxLevel, float sx, float sy,
                               int sampleLevels, int sampleStep, const unsigned char* mask, float startAngle,
                               bool skipShift)
{
    // Argument clamps: range to 0..180 degrees; step to 1..10 for two-valued and 0.1..10 for gray;
    // precision to at least 0.01; sampling step to at least 1.
    range = std::min(std::max(range, 0.0f), 180.0f);
    if (mono)
        step = std::min(std::max(step, 1.0f), 10.0f);
    else
        step = std::min(static_cast<double>(step) < 0.1 ? 0.1f : step, 10.0f);
    if (precision < 0.01f)
        precision = 0.01f;
    if (sampleStep < 1)
        sampleStep = 1;
    // The step never exceeds the range. With range 0 the step becomes 0, so the scan loop below
    // never runs and the start angle is kept.
    step = std::min(step, range);
    // The wide row and column shift search runs only for gray matching and only when not skipped.
    const bool shift = !mono && !skipShift;
    int levels = 1;
    // Depth is the deepest level k (up to maxLevel) whose template still has 1600 pixels, plus
    // one. For 100 x 100: k = 2 gives 625, k = 1 gives 2500, so there are 2 levels. For 30 x 30
    // even k = 1 gives 225, so there is 1 level.
    for (int k = std::max(maxLevel, 0); k >= 1; --k)
        if ((tw >> k) * (th >> k) >= 1600)
        {
            levels = k + 1;
            break;
        }
    auto vi = PictureMatch::buildPicturePyramid(img.data(), w, h, work.data(), levels, nullptr);
    // The image pyramid takes the first 2 * w * h bytes of the work buffer, and the template
    // pyramid follows it.
    unsigned char* tp = work.data() + 2 * static_cast<size_t>(w) * h;
    auto vt = PictureMatch::buildPicturePyramid(tmpl.data(), tw, th, tp, levels, mask);
    RefSearch rs{work.data(), w, h, tp, tw, mono};

    // Passes run from the coarsest level to level 0. A single-level pyramid is visited twice,
    // first as the top pass and then as a refining pass.
    std::vector<int> passes;
    for (int l = levels - 1; l >= 0; --l)
        passes.push_back(l);
    if (levels == 1)
        passes.push_back(0);
    float a = startAngle;
    // The position is kept as a fraction of (w - 1) and (h - 1), so it carries over between
    // levels: on a level of width Wl it is (Wl - 1) * nx. With w = 257 and a level 129 wide, 256
    // and 128 make the conversion exact.
    float nx = sx / static_cast<float>(w - 1), ny = sy / static_cast<float>(h - 1);
    double last = 0;
    int s = 1;
    for (size_t p = 0; p < passes.size(); ++p)
    {
        const int l = passes[p];
        const bool top = p == 0;
        // Only levels below sampleLevels set the sampling step, to sampleStep >> l but at least 1.
        // Other levels reuse the previous value, which starts at 1. With sampleStep 2 on three
        // levels, levels 2 and 1 use 1 and level 0 uses 2.
        if (l < sampleLevels)
            s = std::max(1, sampleStep >> l);
        const auto& li = vi[l];
        const auto& lt = vt[l];
        const int Wl = li.nWidth, Hl = li.nHeight;
        auto at = [&](int dx, int dy, float ang) {
            return rs.score(li, lt, s, static_cast<float>(Wl - 1) * nx, static_cast<float>(Hl - 1) * ny, dx, dy,
                            ang);
        };
        // Applies a whole-pixel shift found on this level to the normalised position; a zero shift
        // leaves it untouched.
        auto move = [&](int ox, int oy) {
            if (ox != 0)
                nx = (static_cast<float>(Wl - 1) * nx + static_cast<float>(ox)) / static_cast<float>(Wl - 1);
            if (oy != 0)
                ny = (static_cast<float>(Hl - 1) * ny + static_cast<float>(oy)) / static_cast<float>(Hl - 1);
        };
        // A step not above the precision (with a range) scans once per level.
        auto scan = [&](float r, float st, double& best) {
            // Each round tries every angle from c - r to c + r in steps of st around the angle
            // held at the start of that round, then narrows to plus or minus 2/3 st at st / 3. For
            // range 5, step 1 and precision 0.1, the rounds use steps 1, 1/3 and 1/9, and the
            // round at 1/27 never starts.
            for (bool once = !(step > precision) && range > 0.0f; st > precision || once; once = false)
            {
                const float c = a;
                for (float ang = c - r; ang <= c + r; ang += st)
                {
                    const RefEval e = at(0, 0, ang);
                    if (!e.samples)
                        continue;
                    // A flat pose counts as a perfect 1.0 here, and only a strictly higher value
                    // replaces the best angle, so the earliest of equal angles wins.
                    const double v = e.flat ? 1.0 : e.score;
                    if (v > best)
                    {
                        best = v;
                        a = ang;
                    }
                }
                r = st * 2.0f / 3.0f;
                st = st / 3.0f;
            }
        };
        // best is shared with scan by reference, so an angle must beat the score already reached
        // by the shift search.
        double best = 0;
        if (top && shift)
        {
            // The shift radius is a tenth of the smaller template side on the top level. The row
            // of shifts is searched first, then the column through the best column offset.
            const int R = std::min(lt.nHeight / 10, lt.nWidth / 10);
            double prev = 0;
            for (;;)
            {
                best = 0;
                int bdx = 0, bdy = 0;
                for (int dx = -R; dx <= R; ++dx)
                {
                    const RefEval e = at(dx, 0, a);
                    // Unlike scan, here a flat or sample-free pose counts 0 and cannot be chosen.
                    const double v = e.samples && !e.flat ? e.score : 0.0;
                    if (v > best + EPS)
                    {
                        best = v;
                        bdx = dx;
                    }
                }
                for (int dy = -R; dy <= R; ++dy)
                {
                    const RefEval e = at(bdx, dy, a);
                    const double v = e.samples && !e.flat ? e.score : 0.0;
                    if (v > best + EPS)
                    {
                        best = v;
                        bdy = dy;
                    }
                }
                move(bdx, bdy);
                scan(range, step, best);
                // Shift and angle searches alternate until the best score changes by less than
                // 0.001 between rounds; prev starts at 0.
                if (std::fabs(best - prev) < 0.001)
                    break;
                prev = best;
            }
        }
        else
        {
            // A greedy climb over the four neighbours, at most K steps: a twentieth of the smaller
            // template side on the top pass and a tenth below. It stops at the first step with no
            // gain above EPS.
            const int K = std::min(lt.nHeight, lt.nWidth) / (top ? 20 : 10);
            int ox = 0, oy = 0;
            for (int m = 0; m < K; ++m)
            {
                const int ddx[4] = {0, 0, -1, 1}, ddy[4] = {1, -1, 0, 0};
                int bx = ox, by = oy;
                bool improved = false;
                for (int k = 0; k < 4; ++k)
                {
                    const RefEval e = at(ox + ddx[k], oy + ddy[k], a);
                    // In this climb a flat or sample-free neighbour counts 1.0, so it is taken
                    // whenever best has not yet reached 1.
                    const double v = e.samples && !e.flat ? e.score : 1.0;
                    if (v > best + EPS)
                    {
                        best = v;
                        bx = ox + ddx[k];
                        by = oy + ddy[k];
                        improved = true;
                    }
                }
                if (!improved)
                    break;
                ox = bx;
                oy = by;
            }
            move(ox, oy);
            // The top pass scans the full range. Lower passes refine within one step of the
            // current angle at a third of the step.
            if (top)
                scan(range, step, best);
            else
                scan(step, step / 3.0f, best);
        }
        // The reported score is the best of the last pass only.
        last = best;
    }
    PictureMatch::Pose r;
    r.fAngle = a;
    r.fX = nx * static_cast<float>(w - 1);
    r.fY = ny * static_cast<float>(h - 1);
    r.fScore = static_cast<float>(last);
    return r;
}

Bytes workFor(int w, int h, int tw, int th)
{
    // The 0xCD fill makes any byte the pyramid builder leaves unwritten stand out from the zeros
    // the tests expect.
    return Bytes(PictureMatch::rotationWorkSize(w, h, tw, th), 0xCD);
}

} // namespace

// ====================================================================== coefficient

// A stripe template (60 and 180 in turn, mean 120, every deviation 60) in a
// textured scene: its inverse has an integer mean too, and no deviation
// falls under the floor of 5, so the floored form gives exactly what the
// rule promises for identical, inverted and uniform regions.
TEST(PictureMatchCoefficient, IdenticalInvertedAndUniformRegions)
{
    const int w = 40, h = 30, tw = 12, th = 9;
    Bytes scene = smoothScene(w, h, 3);
    const int x0 = 12, y0 = 8;
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x)
            scene[(y0 + y) * w + x0 + x] = x % 2 == 0 ? 60 : 180;
    const Bytes tmpl = crop(scene, w, x0, y0, tw, th);
    Bytes inverted(tmpl.size());
    for (size_t i = 0; i < tmpl.size(); ++i)
        inverted[i] = static_cast<unsigned char>(255 - tmpl[i]);
    const Bytes uniform(static_cast<size_t>(w) * h, 77);
    // Template pixel (i, j) lies on column trunc(cx + i - tw / 2): centre
    // cx = x0 + ceil(tw / 2) puts column 0 on x0.
    const int cx = x0 + (tw + 1) / 2, cy = y0 + (th + 1) / 2;
    struct Case
    {
        const char* name;
        const Bytes* img;
        const Bytes* tmpl;
        int th;
        float expected;
    } cases[] = {
        {"identical", &scene, &tmpl, th, 1.0f},
        {"inverted", &scene, &inverted, th, 1.0f},
        {"uniform", &uniform, &tmpl, th, 0.0f},
        {"no rows", &scene, &tmpl, 0, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case runs through both forms with sampling step 1, no mask and angle 0.
        EXPECT_NEAR(PictureMatch::getRelativeCoefficient(c.img->data(), w, h, c.tmpl->data(), tw, c.th, cx, cy, 1,
                                                         nullptr, 0.0f),
                    c.expected, 1e-6);
        EXPECT_NEAR(PictureMatch::getRelativeCoefficientInteger(c.img->data(), w, h, c.tmpl->data(), tw, c.th, cx,
                                                                cy, 1, nullptr, 0.0f),
                    c.expected, 1e-6);
    }
    // A textured template against itself: 1 whatever its deviations.
    const Bytes textured = crop(scene, w, 1, 1, 9, 7);
    // For 9 x 7 at (1, 1), centre (6, 5) maps pixel (i, j) to trunc(1.5 + i), trunc(1.5 + j), that
    // is (1 + i, 1 + j). Identical values get identical means and identical floors, so Sii = Stt =
    // Sit.
    EXPECT_NEAR(PictureMatch::getRelativeCoefficient(scene.data(), w, h, textured.data(), 9, 7, 1 + 5, 1 + 4, 1,
                                                     nullptr, 0.0f),
                1.0f, 1e-6);
}

// A 4 x 1 template over a 4 x 1 image: column i - 2 + cx with cx = 2, row
// trunc(-0.5) = 0. Each row gives the deviation sums the result comes from.
TEST(PictureMatchCoefficient, DeviationSumsByForm)
{
    struct Case
    {
        const char* name;
        unsigned char tmpl[4];
        unsigned char img[4];
        int cx;
        bool integer;
        double sii, stt, sit;
    } cases[] = {
        // mt = 50: dt 0, 1, -40, 40 -> 5, 5, -40, 40; mi = 100: di 1, -2, -40, 41 -> 5, 5, -40, 41.
        // The pair (1, -2) counts as (5, 5).
        {"floor of 5", {50, 51, 10, 90}, {101, 98, 60, 141}, 2, false, 25 + 25 + 1600 + 1681, 25 + 25 + 1600 + 1600,
         25 + 25 + 1600 + 1640},
        // The same without the floor: deviations as they are.
        {"integer", {50, 51, 10, 90}, {101, 98, 60, 141}, 2, true, 1 + 4 + 1600 + 1681, 0 + 1 + 1600 + 1600,
         0 - 2 + 1600 + 1640},
        // cx = 3: template columns 1..4, the last outside. mi over 98, 60, 141 = 99:
        // di -1, -39, 42; outside 5 (floored form) or 255 (integer form).
        {"outside, floored", {50, 51, 10, 90}, {101, 98, 60, 141}, 3, false, 25 + 1521 + 1764 + 25,
         25 + 25 + 1600 + 1600, 25 - 195 - 1680 + 200},
        {"outside, integer", {50, 51, 10, 90}, {101, 98, 60, 141}, 3, true, 1 + 1521 + 1764 + 65025,
         0 + 1 + 1600 + 1600, 0 - 39 - 1680 + 255 * 40},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The expected value uses the same formula as the code under test, so the float result
        // must agree bit for bit.
        const float expected = static_cast<float>(std::fabs(c.sit) / (std::sqrt(c.sii) * std::sqrt(c.stt)));
        const float got = c.integer ? PictureMatch::getRelativeCoefficientInteger(c.img, 4, 1, c.tmpl, 4, 1, c.cx, 0,
                                                                                  1, nullptr, 0.0f)
                                    : PictureMatch::getRelativeCoefficient(c.img, 4, 1, c.tmpl, 4, 1, c.cx, 0, 1,
                                                                           nullptr, 0.0f);
        EXPECT_EQ(got, expected);
    }
}

TEST(PictureMatchCoefficient, WholeTemplateOutsideCountsConstantDeviations)
{
    // A uniform image with the centre at (500, 500) puts every template pixel outside, so each
    // image deviation is the constant 5 or 255.
    const Bytes img(20 * 20, 100);
    const Bytes tmpl = randomBytes(8 * 8, 5);
    // Floored: every image deviation is 5, so Sit = 5 x sum of template deviations.
    const Bytes zeroMask(8 * 8, 0);
    const float f = PictureMatch::getRelativeCoefficient(img.data(), 20, 20, tmpl.data(), 8, 8, 500, 500, 1, nullptr,
                                                         0.0f);
    const float i = PictureMatch::getRelativeCoefficientInteger(img.data(), 20, 20, tmpl.data(), 8, 8, 500, 500, 1,
                                                                nullptr, 0.0f);
    EXPECT_EQ(f, refCoefficient(img, 20, 20, tmpl, 8, 8, 500, 500, 1, nullptr, 0.0f, false));
    EXPECT_EQ(i, refCoefficient(img, 20, 20, tmpl, 8, 8, 500, 500, 1, nullptr, 0.0f, true));
    // In the integer form the result is |sum of dt| over the square root of n times Stt. It is
    // positive here because the truncated template mean leaves a non-zero sum of deviations for
    // this data.
    EXPECT_GT(i, 0.0f);
    // An all-zero mask leaves nothing to compare.
    EXPECT_EQ(PictureMatch::getRelativeCoefficient(img.data(), 20, 20, tmpl.data(), 8, 8, 10, 10, 1, zeroMask.data(), 0.0f),
              0.0f);
    // An image width of 0 is rejected before any sum is formed.
    EXPECT_EQ(PictureMatch::getRelativeCoefficient(img.data(), 0, 20, tmpl.data(), 8, 8, 10, 10, 1, nullptr, 0.0f),
              0.0f);
}

// Both forms (with their upright, run and turned paths) against the rule,
// over placements inside, across the edges and outside, with and without a
// mask, for several steps and angles.
TEST(PictureMatchCoefficient, MatchesPlainTranscriptionOnRandomImages)
{
    // A fixed seed keeps the drawn sizes, placements, steps and angles the same on every run.
    std::mt19937 gen(11);
    const float angles[] = {0.0f, -0.0f, 7.5f, -33.0f, 90.0f, 180.0f, 271.3f};
    for (int trial = 0; trial < 60; ++trial)
    {
        const int w = 20 + static_cast<int>(gen() % 60), h = 15 + static_cast<int>(gen() % 50);
        const int tw = 1 + static_cast<int>(gen() % 24), th = 1 + static_cast<int>(gen() % 20);
        const Bytes img = (trial % 3 == 0) ? randomBytes(static_cast<size_t>(w) * h, trial)
                                           : smoothScene(w, h, trial);
        const Bytes tmpl = randomBytes(static_cast<size_t>(tw) * th, 100 + trial);
        Bytes mask = randomBytes(static_cast<size_t>(tw) * th, 200 + trial, 0, 3);
        for (int k = 0; k < 20; ++k)
        {
            // Centres range from one template width (or height) before the image to one past it,
            // so placements lie inside, across the edges and fully outside.
            const int cx = static_cast<int>(gen() % (w + 2 * tw)) - tw;
            const int cy = static_cast<int>(gen() % (h + 2 * th)) - th;
            const int step = static_cast<int>(gen() % 4);
            // The angles include -0.0, 90, 180 and 271.3, which exercise the upright, quarter-turn
            // and general rotated paths.
            const float angle = angles[gen() % 7];
            const unsigned char* m = (k % 2 == 0) ? nullptr : mask.data();
            SCOPED_TRACE(testing::Message() << "trial " << trial << " w " << w << " h " << h << " tw " << tw << " th "
                                            << th << " c " << cx << "," << cy << " step " << step << " angle "
                                            << angle);
            EXPECT_EQ(PictureMatch::getRelativeCoefficient(img.data(), w, h, tmpl.data(), tw, th, cx, cy, step, m,
                                                           angle),
                      refCoefficient(img, w, h, tmpl, tw, th, cx, cy, step, m, angle, false));
            EXPECT_EQ(PictureMatch::getRelativeCoefficientInteger(img.data(), w, h, tmpl.data(), tw, th, cx, cy, step,
                                                                  m, angle),
                      refCoefficient(img, w, h, tmpl, tw, th, cx, cy, step, m, angle, true));
        }
    }
}

// ====================================================================== pyramids

TEST(PictureMatchPyramid, LevelRecordsValuesAndMaskedPixel)
{
    const int w = 13, h = 11;
    // Level 0 keeps 255 as 255 and lifts 0 to 1, so img[0] and img[1] check both ends of that
    // mapping.
    Bytes img = randomBytes(static_cast<size_t>(w) * h, 21, 1, 254);
    img[0] = 255;
    img[1] = 0;
    Bytes mask(img.size(), 1);
    mask[5 * w + 6] = 0; // under level-1 pixel (3, 2) and level-2 pixel (1, 1)
    Bytes buf(2 * img.size(), 0xCD);
    const auto levels = PictureMatch::buildPicturePyramid(img.data(), w, h, buf.data(), 3, mask.data());
    ASSERT_EQ(levels.size(), 3u);
    // Levels are stacked in rows of w: level 1 starts at row h with half the size, level 2 at row
    // h + h / 2 with a quarter; sizes use integer division.
    const int expected[3][4] = {{0, 0, w, h}, {0, h, w / 2, h / 2}, {0, h + h / 2, w / 4, h / 4}};
    for (int l = 0; l < 3; ++l)
    {
        EXPECT_EQ(levels[l].nX, expected[l][0]);
        EXPECT_EQ(levels[l].nY, expected[l][1]);
        EXPECT_EQ(levels[l].nWidth, expected[l][2]);
        EXPECT_EQ(levels[l].nHeight, expected[l][3]);
    }
    EXPECT_EQ(buf[0], 255);
    EXPECT_EQ(buf[1], 1);
    EXPECT_EQ(buf[5 * w + 6], 0);
    EXPECT_EQ(buf[2 * w + 2], img[2 * w + 2] + 1);
    // Level 1 and 2: means of the 2 x 2 blocks, 0 above the masked pixel.
    for (int l = 1; l < 3; ++l)
        for (int y = 0; y < levels[l].nHeight; ++y)
            for (int x = 0; x < levels[l].nWidth; ++x)
            {
                // a and b point at the 2 x 2 block of the finer level under pixel (x, y). A block
                // with any zero gives 0, otherwise its truncated mean.
                const unsigned char* a = &buf[(levels[l - 1].nY + 2 * y) * w + 2 * x];
                const unsigned char* b = a + w;
                const bool all = a[0] && a[1] && b[0] && b[1];
                EXPECT_EQ(buf[(levels[l].nY + y) * w + x], all ? (a[0] + a[1] + b[0] + b[1]) / 4 : 0);
            }
    // Level-1 pixel (3, 2) covers level-0 rows 4..5 and columns 6..7, which hold the masked pixel
    // at row 5, column 6.
    EXPECT_EQ(buf[(h + 2) * w + 3], 0);
    // Level-2 pixel (1, 1) covers level-1 pixel (3, 2), so the masked 0 spreads up.
    EXPECT_EQ(buf[(h + h / 2 + 1) * w + 1], 0);
    // Everything outside the levels is cleared.
    for (int l = 1; l < 3; ++l)
        for (int y = 0; y < levels[l].nHeight; ++y)
            for (int x = levels[l].nWidth; x < w; ++x)
                EXPECT_EQ(buf[(levels[l].nY + y) * w + x], 0);
    // The levels fill 11 + 5 + 2 = 18 rows; the remaining rows of the 22-row buffer must be zero.
    for (size_t i = static_cast<size_t>(h + h / 2 + h / 4) * w; i < buf.size(); ++i)
        EXPECT_EQ(buf[i], 0);
}

TEST(PictureMatchPyramid, OneLevelAndLevelsOfSizeZero)
{
    const Bytes img(3 * 2, 10);
    Bytes buf(12, 0xCD);
    // A level count of 0 still yields the base level.
    auto levels = PictureMatch::buildPicturePyramid(img.data(), 3, 2, buf.data(), 0, nullptr);
    ASSERT_EQ(levels.size(), 1u);
    // For 3 x 2: level 1 is 1 x 1 at row 2, level 2 is 0 x 0 at row 3, and level 3 also starts at
    // row 3.
    levels = PictureMatch::buildPicturePyramid(img.data(), 3, 2, buf.data(), 4, nullptr);
    ASSERT_EQ(levels.size(), 4u);
    EXPECT_EQ(levels[1].nWidth, 1);
    EXPECT_EQ(levels[1].nHeight, 1);
    EXPECT_EQ(levels[2].nWidth, 0);
    EXPECT_EQ(levels[2].nHeight, 0);
    EXPECT_EQ(levels[3].nY, 3);
    // buf[6] is row 2, column 0: the level-1 pixel, the mean of four pixels of 10 + 1 = 11.
    EXPECT_EQ(buf[6], 11);
    EXPECT_EQ(std::count(buf.begin() + 7, buf.end(), 0), 5);
    // A zero-width image yields no levels at all.
    EXPECT_TRUE(PictureMatch::buildPicturePyramid(img.data(), 0, 2, buf.data(), 2, nullptr).empty());
}

// ====================================================================== pose search

TEST(PictureMatchRotation, AngleRangeZeroKeepsStartAngle)
{
    const int w = 129, h = 97, tw = 31, th = 25;
    const Bytes scene = smoothScene(w, h, 8);
    const Bytes tmpl = crop(scene, w, 40, 30, tw, th);
    Bytes work = workFor(w, h, tw, th);
    for (bool skip : {false, true})
    {
        // Range 0 forces a zero step, so no angle is ever scanned, with or without the shift
        // search.
        const auto pose = PictureMatch::getRotationGray(work.data(), scene.data(), w, h, tmpl.data(), tw, th, 0.0f,
                                                        3.0f, 0.05f, 3, 56.0f, 43.0f, 4, 2, nullptr, 12.5f, skip);
        EXPECT_EQ(pose.fAngle, 12.5f);
    }
}

// The depth keeps at least 1600 template pixels on the top level: 30 x 30
// gives one level (the template pyramid holds level 0 only), 100 x 100 two.
TEST(PictureMatchRotation, PyramidDepthFromTemplateSize)
{
    struct Case
    {
        int tw;
        bool secondLevel;
    } cases[] = {{30, false}, {100, true}};
    for (const Case& c : cases)
    {
        const int w = 240, h = 200;
        const Bytes scene = smoothScene(w, h, 9);
        const Bytes tmpl = crop(scene, w, 60, 50, c.tw, c.tw);
        Bytes work = workFor(w, h, c.tw, c.tw);
        PictureMatch::getRotationGray(work.data(), scene.data(), w, h, tmpl.data(), c.tw, c.tw, 5.0f, 1.0f, 0.1f, 3,
                                      100.0f, 90.0f, 0, 1, nullptr, 0.0f, true);
        // Template level 1 starts right after level 0, tw * tw bytes into the template pyramid.
        // Without a mask its pixels are at least 1, so a non-zero byte shows the level was built.
        const unsigned char* level1 = work.data() + 2 * w * h + c.tw * c.tw;
        EXPECT_EQ(level1[0] != 0, c.secondLevel) << c.tw;
        // The image pyramid has the same depth.
        EXPECT_EQ(work[static_cast<size_t>(h) * w] != 0, c.secondLevel) << c.tw;
    }
}

// A template cut from the scene, the search started one pixel and 2 degrees
// off: w - 1 and h - 1 are powers of two, so the start position is exact in
// level pixels and the search lands on the pixel itself. Samples are
// truncated toward zero, so at any angle but 0 the turned template reads up
// to a pixel towards the top left: the starts lie on that side of the match
// (from the other side a climb at 2 degrees can settle a pixel off, where the
// truncation makes up for the offset).
TEST(PictureMatchRotation, FindsExactPositionFromOnePixelAndTwoDegreesOff)
{
    const int w = 257, h = 129, tw = 31, th = 29;
    const Bytes scene = smoothScene(w, h, 16);
    const int x0 = 100, y0 = 40;
    const Bytes tmpl = crop(scene, w, x0, y0, tw, th);
    // (tw - 1) / 2 is integer division: 15 and 14 here, the template's centre pixel as the search
    // places it. At 31 x 29 the template has fewer than 1600 pixels even on level 1, so the search
    // runs on level 0 only.
    const float tx = x0 + (tw - 1) / 2, ty = y0 + (th - 1) / 2;
    const float precision = 0.1f;
    struct Case
    {
        float dx, dy, angle;
    } cases[] = {{-1, 0, 2}, {-1, 0, -2}, {0, -1, 2}, {0, -1, -2}, {-1, -1, 2}, {-1, -1, -2}};
    for (const Case& c : cases)
        for (bool skip : {false, true})
        {
            SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << " " << c.angle << " skip " << skip);
            Bytes work = workFor(w, h, tw, th);
            const auto pose =
                PictureMatch::getRotationGray(work.data(), scene.data(), w, h, tmpl.data(), tw, th, 5.0f, 1.0f,
                                              precision, 3, tx + c.dx, ty + c.dy, 0, 1, nullptr, c.angle, skip);
            EXPECT_EQ(pose.fX, tx);
            EXPECT_EQ(pose.fY, ty);
            // Precision 0.1 means the final angle step falls below 0.1, so the angle must land
            // within that of 0.
            EXPECT_LE(std::fabs(pose.fAngle), precision);
            EXPECT_NEAR(pose.fScore, 1.0f, 1e-6);
        }
}

// The same on three levels with a masked template and sampling: the
// positions of the coarse levels are fractions, so within a pixel.
TEST(PictureMatchRotation, ThreeLevelSearchFindsTurnedTemplate)
{
    const int w = 400, h = 300, tw = 181, th = 181;
    const Bytes scene = smoothScene(w, h, 13);
    const int x0 = 120, y0 = 70;
    const Bytes tmpl = crop(scene, w, x0, y0, tw, th);
    Bytes mask(tmpl.size(), 0);
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x)
            mask[y * tw + x] = (x - 90) * (x - 90) + (y - 90) * (y - 90) <= 90 * 90;
    const float tx = x0 + 90, ty = y0 + 90;
    Bytes work = workFor(w, h, tw, th);
    // 181 x 181 gives 45 x 45 = 2025 pixels at k = 2, so there are three levels. Sampling step 2
    // on the bottom 4 levels becomes 1, 1 and 2 on levels 2, 1 and 0.
    const auto pose = PictureMatch::getRotationGray(work.data(), scene.data(), w, h, tmpl.data(), tw, th, 10.0f, 3.0f,
                                                    0.05f, 3, tx + 3, ty - 3, 4, 2, mask.data(), 5.0f, true);
    EXPECT_LE(std::fabs(pose.fX - tx), 1.0f);
    EXPECT_LE(std::fabs(pose.fY - ty), 1.0f);
    EXPECT_LE(std::fabs(pose.fAngle), 0.5f);
    EXPECT_GT(pose.fScore, 0.9f);
}

// An angle step that is not above the precision still scans: each level once
// at its first step (here 1 degree over +-10 on the top level, thirds of it
// over +-1 below), so a turned template is found within the step.
TEST(PictureMatchRotation, StepNotAbovePrecisionScansOnce)
{
    const int w = 240, h = 200, tw = 100, th = 100;
    const Bytes scene = smoothScene(w, h, 31);
    const Bytes tmpl = crop(scene, w, 70, 50, tw, th);
    const double cx = 70 + 49.5, cy = 50 + 49.5; // the template's centre in the scene
    for (float turn : {-3.0f, 3.0f, 5.5f})
    {
        // The scene turned by `turn` about the template's centre (bilinear).
        const double r = turn * M_PI / 180.0, c = std::cos(r), s = std::sin(r);
        Bytes turned(scene.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const double ox = x - cx, oy = y - cy;
                // The source point is found by the inverse turn about the centre and clamped to w
                // - 1.001 and h - 1.001, so p[1], p[w] and p[w + 1] stay inside the scene.
                const double sx = std::min(std::max(cx + ox * c + oy * s, 0.0), w - 1.001);
                const double sy = std::min(std::max(cy - ox * s + oy * c, 0.0), h - 1.001);
                const int x0 = static_cast<int>(sx), y0 = static_cast<int>(sy);
                const double fx = sx - x0, fy = sy - y0;
                const unsigned char* p = &scene[static_cast<size_t>(y0) * w + x0];
                turned[static_cast<size_t>(y) * w + x] = static_cast<unsigned char>(
                    std::lround((p[0] * (1 - fx) + p[1] * fx) * (1 - fy) + (p[w] * (1 - fx) + p[w + 1] * fx) * fy));
            }
        for (bool skip : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "turn " << turn << " skip " << skip);
            Bytes work = workFor(w, h, tw, th);
            // Step 1 with precision 1 takes the single-round path. The start (120, 100) is half a
            // pixel from the centre (119.5, 99.5).
            const auto pose = PictureMatch::getRotationGray(work.data(), turned.data(), w, h, tmpl.data(), tw, th,
                                                            10.0f, 1.0f, 1.0f, 3, 120.0f, 100.0f, 0, 1, nullptr, 0.0f,
                                                            skip);
            EXPECT_LE(std::fabs(pose.fAngle - turn), 1.0f);
            EXPECT_LE(std::fabs(pose.fX - cx), 1.0);
            EXPECT_LE(std::fabs(pose.fY - cy), 1.0);
            EXPECT_GT(pose.fScore, 0.9f);
        }
    }
}

TEST(PictureMatchRotation, MonoFindsShapeFromOffStart)
{
    const int w = 257, h = 129, tw = 41, th = 41;
    Bytes scene(static_cast<size_t>(w) * h, 0);
    // An L-shaped bar pattern that has one best pose.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const int u = x - 120, v = y - 60;
            // A horizontal bar 31 x 9 joined to a vertical bar 8 x 31 on its left; the asymmetry
            // leaves one best angle. Pixels are 0 or 1.
            scene[y * w + x] = (u >= -15 && u <= 15 && v >= -4 && v <= 4) || (u >= -15 && u <= -8 && v >= -15 && v <= 15);
        }
    // The crop's centre pixel (100 + 20, 40 + 20) is (120, 60), the shape's centre; the start is
    // one pixel up and left and 2 degrees off.
    const Bytes tmpl = crop(scene, w, 100, 40, tw, th);
    Bytes work = workFor(w, h, tw, th);
    const auto pose = PictureMatch::getRotationMono(work.data(), scene.data(), w, h, tmpl.data(), tw, th, 6.0f, 2.0f,
                                                    0.1f, 2, 119.0f, 59.0f, 0, 1, nullptr, 2.0f);
    EXPECT_EQ(pose.fX, 120.0f);
    EXPECT_EQ(pose.fY, 60.0f);
    EXPECT_LE(std::fabs(pose.fAngle), 0.5f);
    // Every template pixel agrees: n / (n + 0.1).
    EXPECT_FLOAT_EQ(pose.fScore, static_cast<float>(tw * th / (tw * th + 0.1)));
}

TEST(PictureMatchRotation, UnusableArgumentsReturnTheStartPose)
{
    const Bytes img(16, 9), tmpl(4, 9);
    Bytes work(64, 0);
    // A one-pixel-wide image with max level 0; the test expects the start angle and position back
    // with a zero score.
    const auto pose = PictureMatch::getRotationGray(work.data(), img.data(), 1, 16, tmpl.data(), 2, 2, 5, 1, 0.1f, 0,
                                                    0.0f, 3.0f, 0, 1, nullptr, 4.0f, false);
    EXPECT_EQ(pose.fAngle, 4.0f);
    EXPECT_EQ(pose.fX, 0.0f);
    EXPECT_EQ(pose.fY, 3.0f);
    EXPECT_EQ(pose.fScore, 0.0f);
    // The two-valued search is also expected to score 0 when given a null work buffer.
    EXPECT_EQ(PictureMatch::getRotationMono(nullptr, img.data(), 4, 4, tmpl.data(), 2, 2, 5, 1, 0.1f, 0, 1.0f, 1.0f,
                                            0, 1, nullptr, 0.0f)
                  .fScore,
              0.0f);
}

// Gray and two-valued searches against the rule written out: random scenes
// and templates (cut and disturbed, or unrelated), starts, masks, sampling
// and depths give the same four floats.
TEST(PictureMatchRotation, MatchesPlainTranscriptionOnRandomImages)
{
    std::mt19937 gen(29);
    for (int trial = 0; trial < 40; ++trial)
    {
        const bool mono = trial % 4 == 3;
        const int w = 90 + static_cast<int>(gen() % 120), h = 80 + static_cast<int>(gen() % 100);
        const int tw = 20 + static_cast<int>(gen() % 70), th = 20 + static_cast<int>(gen() % 60);
        Bytes scene = smoothScene(w, h, 300 + trial);
        // For two-valued trials the scene is reduced to 0 and 1.
        if (mono)
            for (auto& b : scene)
                b = b > 128;
        const int x0 = static_cast<int>(gen() % (w - tw)), y0 = static_cast<int>(gen() % (h - th));
        Bytes tmpl = trial % 5 == 4 ? randomBytes(static_cast<size_t>(tw) * th, 400 + trial, 0, mono ? 1 : 255)
                                    : crop(scene, w, x0, y0, tw, th);
        // Every seventh template pixel is disturbed: flipped between 0 and 1, or XORed with 0x15
        // for gray.
        if (trial % 3 == 1)
            for (size_t i = 0; i < tmpl.size(); i += 7)
                tmpl[i] = mono ? 1 - tmpl[i] : static_cast<unsigned char>(tmpl[i] ^ 0x15);
        Bytes mask = randomBytes(tmpl.size(), 500 + trial, 0, 4);
        const unsigned char* m = trial % 2 == 0 ? mask.data() : nullptr;
        // Starts lie within 3 pixels of the crop's centre in each direction.
        const float sx = x0 + (tw - 1) * 0.5f + static_cast<float>(static_cast<int>(gen() % 7) - 3);
        const float sy = y0 + (th - 1) * 0.5f + static_cast<float>(static_cast<int>(gen() % 7) - 3);
        // Draws cover range 0 to 14.5, step 0.05 to 3.95, precision 0 to 0.27 (lifted to 0.01),
        // max level -1 to 2, sampling depth 0 to 3 and sampling step 0 to 4. This exercises each
        // clamp.
        const float range = static_cast<float>(gen() % 30) * 0.5f;
        const float step = 0.05f + static_cast<float>(gen() % 40) * 0.1f;
        const float precision = static_cast<float>(gen() % 10) * 0.03f;
        const int maxLevel = static_cast<int>(gen() % 4) - 1;
        const int sampleLevels = static_cast<int>(gen() % 4);
        const int sampleStep = static_cast<int>(gen() % 5);
        const float startAngle = static_cast<float>(static_cast<int>(gen() % 21) - 10);
        const bool skip = gen() % 2 == 0;
        SCOPED_TRACE(testing::Message() << "trial " << trial << " mono " << mono << " " << w << "x" << h << " t "
                                        << tw << "x" << th << " range " << range << " step " << step << " levels "
                                        << maxLevel << " sampling " << sampleLevels << "/" << sampleStep);
        // Separate work buffers, so each search builds its own pyramids from the same 0xCD fill.
        Bytes work = workFor(w, h, tw, th), workRef = workFor(w, h, tw, th);
        const PictureMatch::Pose got =
            mono ? PictureMatch::getRotationMono(work.data(), scene.data(), w, h, tmpl.data(), tw, th, range, step,
                                                 precision, maxLevel, sx, sy, sampleLevels, sampleStep, m, startAngle)
                 : PictureMatch::getRotationGray(work.data(), scene.data(), w, h, tmpl.data(), tw, th, range, step,
                                                 precision, maxLevel, sx, sy, sampleLevels, sampleStep, m, startAngle,
                                                 skip);
        const PictureMatch::Pose want = refRotation(mono, workRef, scene, w, h, tmpl, tw, th, range, step, precision,
                                                    maxLevel, sx, sy, sampleLevels, sampleStep, m, startAngle, skip);
        // All four results must match exactly, which holds only if every level, step and tie is
        // handled in the same order.
        EXPECT_EQ(got.fAngle, want.fAngle);
        EXPECT_EQ(got.fX, want.fX);
        EXPECT_EQ(got.fY, want.fY);
        EXPECT_EQ(got.fScore, want.fScore);
    }
}

// ====================================================================== template record

TEST(PictureMatchTemplate, RecordAndItsOperations)
{
    PictureMatch::TemplateInfo info;
    // A default record has size 0, scale 1 and no images or masks.
    EXPECT_EQ(info.size, 0);
    EXPECT_EQ(info.scale, 1.0f);
    for (int i = 0; i < PictureMatch::TemplateInfo::ANGLES; ++i)
    {
        EXPECT_EQ(info.images[i], nullptr);
        EXPECT_EQ(info.masks[i], nullptr);
    }
    const int w = 40, h = 30;
    Bytes mask(static_cast<size_t>(w) * h, 0);
    mask[5 * w + 7] = 1;
    // The mask's non-zero pixels at (7, 5) and (12, 20) bound a box 6 wide and 16 high; the scale
    // uses the larger side, 16.
    mask[20 * w + 12] = 9; // box 6 x 16
    PictureMatch::createTemplate(&info, nullptr, mask.data(), w, h, 0, 0, 100);
    EXPECT_EQ(info.size, 100);
    EXPECT_EQ(info.scale, (100.0f / 1.414f) / 16.0f);
    // Without a mask the larger image side, 40, is used.
    PictureMatch::createTemplate(&info, nullptr, nullptr, w, h, 0, 0, 50);
    EXPECT_EQ(info.scale, (50.0f / 1.414f) / 40.0f);
    // An empty mask leaves the scale as it was.
    const Bytes none(mask.size(), 0);
    PictureMatch::createTemplate(&info, nullptr, none.data(), w, h, 0, 0, 70);
    EXPECT_EQ(info.size, 70);
    EXPECT_EQ(info.scale, (50.0f / 1.414f) / 40.0f);
    // A null record is accepted without effect.
    PictureMatch::createTemplate(nullptr, nullptr, nullptr, w, h, 0, 0, 70);
    // With no template images stored, the search finds nothing.
    EXPECT_TRUE(PictureMatch::findTemplate(&info, mask.data(), mask.data(), w, h).empty());

    // The record frees what it holds; a moved-from record holds nothing.
    info.images[3] = new unsigned char[10];
    info.masks[359] = new unsigned char[10];
    // Moving transfers the pointers and nulls them in the source, so only the moved-to record
    // frees them.
    PictureMatch::TemplateInfo moved(std::move(info));
    EXPECT_EQ(info.images[3], nullptr);
    EXPECT_NE(moved.images[3], nullptr);
    EXPECT_NE(moved.masks[359], nullptr);
}
