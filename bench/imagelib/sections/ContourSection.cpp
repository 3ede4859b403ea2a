// Contour-template search: findShapes over the border map of a 640 x 512
// picture (six turned copies of an object on the scene's texture) for a
// template cut out of it
// (key points of its ranked border skeleton), every angle. No OpenCV
// counterpart: the time is printed in milliseconds.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchCommon.h"
#include "Shape.h"

namespace {

using namespace Lumo::Bench;

constexpr int SCENE_W = 640;
constexpr int SCENE_H = 512;
// The template: the cut around the object drawn unturned at (TMPL_X + 10, TMPL_Y + 10).
constexpr int TMPL_X = 40;
constexpr int TMPL_Y = 40;
constexpr int TMPL_W = 92;
constexpr int TMPL_H = 68;
constexpr int CONTRAST = 20;

// An asymmetric L (72 x 48) as a polygon about its corner (0, 0).
const double kPolygon[][2] = {{0, 0}, {72, 0}, {72, 48}, {44, 48}, {44, 22}, {0, 22}};

bool insidePolygon(double x, double y)
{
    bool bInside = false;
    const int n = int(sizeof kPolygon / sizeof kPolygon[0]);
    for (int i = 0, j = n - 1; i < n; j = i++)
    {
        const double xi = kPolygon[i][0], yi = kPolygon[i][1], xj = kPolygon[j][0], yj = kPolygon[j][1];
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi)
            bInside = !bInside;
    }
    return bInside;
}

// The scene's smooth texture (every 3rd row, every 4th column) with the L
// drawn bright at six places and angles.
Bytes smallScene()
{
    const Bytes& gray = sceneGray();
    Bytes out(size_t(SCENE_W) * SCENE_H);
    for (int y = 0; y < SCENE_H; ++y)
        for (int x = 0; x < SCENE_W; ++x)
            out[size_t(y) * SCENE_W + x] = static_cast<unsigned char>(gray[size_t(y) * 3 * WIDTH + size_t(x) * 4] / 2);
    const double aPlaces[][3] = {{TMPL_X + 10, TMPL_Y + 10, 0}, {300, 60, 30},  {520, 90, 75},
                                 {150, 300, 140},               {380, 330, 200}, {560, 420, 290}};
    for (const auto& place : aPlaces)
    {
        const double t = place[2] / 180 * 3.141592653589793, c = std::cos(t), s = std::sin(t);
        for (int y = 0; y < SCENE_H; ++y)
            for (int x = 0; x < SCENE_W; ++x)
            {
                const double dx = x - place[0], dy = y - place[1];
                if (dx * dx + dy * dy > 90 * 90)
                    continue;
                // Back into the template's frame.
                if (insidePolygon(dx * c + dy * s, -dx * s + dy * c))
                    out[size_t(y) * SCENE_W + x] = 220;
            }
    }
    return out;
}

// Key points of the template as the contour step makes them: ranked skeleton,
// then the first spacing from 2 on that leaves fewer than 200 points.
std::vector<short> templatePoints(const Bytes& scene)
{
    Bytes tmpl(size_t(TMPL_W) * TMPL_H);
    for (int y = 0; y < TMPL_H; ++y)
        for (int x = 0; x < TMPL_W; ++x)
            tmpl[size_t(y) * TMPL_W + x] = scene[size_t(y + TMPL_Y) * SCENE_W + x + TMPL_X];
    Bytes bone(tmpl.size());
    std::vector<short> scratch(2 * tmpl.size());
    Nivo::Shape::findBorderBone(Nivo::Shape::Sobel, scratch.data(), tmpl.data(), bone.data(), TMPL_W, TMPL_H,
                                CONTRAST, nullptr, 0.9f, 10);
    Bytes keys;
    int nKeys = 0;
    for (int nLevel = 2; nLevel < 10000; ++nLevel)
    {
        keys = bone;
        nKeys = Nivo::Shape::findBoneKey(keys.data(), TMPL_W, TMPL_H, nLevel);
        if (nKeys < 200)
            break;
    }
    std::vector<short> pts(2 * size_t(nKeys > 0 ? nKeys : 1));
    pts.resize(2 * size_t(Nivo::Shape::getShapePoints(keys.data(), TMPL_W, TMPL_H, pts.data(), nKeys)));
    return pts;
}

void runContourSection()
{
    const Bytes scene = smallScene();
    const std::vector<short> pts = templatePoints(scene);
    Bytes border(scene.size());
    Nivo::Shape::findBorder(Nivo::Shape::Sobel, scene.data(), border.data(), SCENE_W, SCENE_H, CONTRAST, nullptr);
    std::vector<Nivo::Shape::MatchInfo> vFound;
    const double dOurs = timeIt([&] {
        vFound = Nivo::Shape::findShapes(border.data(), SCENE_W, SCENE_H, pts.data(), int(pts.size() / 2), 0, nullptr,
                                         0, 180, 0.7f, 10, 1, false);
    });
    // The template's own place: its point (0, 0) at the cut's corner.
    bool bAtCut = false;
    for (const auto& st : vFound)
        bAtCut = bAtCut || (st.x >= TMPL_X - 2 && st.x <= TMPL_X + 2 && st.y >= TMPL_Y - 2 && st.y <= TMPL_Y + 2);
    char szLine[160];
    std::snprintf(szLine, sizeof szLine, "%.2f ms (%d key points, every angle; %zu finds, cut %s)", dOurs * 1000,
                  int(pts.size() / 2), vFound.size(), bAtCut ? "found" : "not found");
    std::printf("%-28s %s\n", "findShapes 640x512", szLine);
    std::fflush(stdout);
}

const SectionRegistrar s_cRegistrar("contour", &runContourSection);

} // namespace
