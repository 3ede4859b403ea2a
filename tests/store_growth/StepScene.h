#ifndef STORE_GROWTH_STEPSCENE_H
#define STORE_GROWTH_STEPSCENE_H

// What the store_growth tests run the step plug-ins on: the plug-ins loaded
// from the build, a store of its own with a temporary folder for the template
// files, and the scene put into both.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <QVector>

#include "StepDataHub.h"
#include "StepPluginLib.h"

namespace stepscene {

const int W = 128;
const int H = 96;

// lib<step>.so of the build's plug-ins, loaded once for the test program.
inline StepPluginLib& stepLib(const std::string& strStep)
{
    return StepPluginLib::shared(QStringLiteral(STORE_GROWTH_PLUGIN_DIR), strStep.c_str());
}

// The main picture: a ramp ((x + y + 1) & 255) with a dark 32 x 24 block at
// (40, 30), as Gray8 under id 5 and as colour under id 6.
inline unsigned char scene(int x, int y)
{
    if (x >= 40 && x < 72 && y >= 30 && y < 54)
        return 20;
    return static_cast<unsigned char>((x + y + 1) & 255);
}

inline void putGray8(StepDataHub* pcRAZ, int nID, const QImage& cGray)
{
    ParamGray8* pc = pcRAZ->getParamGray8(nID);
    pc->resize(cGray.width(), cGray.height());
    for (int y = 0; y < cGray.height(); ++y)
        std::memcpy(pc->getGray8() + static_cast<size_t>(y) * cGray.width(), cGray.constScanLine(y), cGray.width());
}

inline void putDIB(StepDataHub* pcRAZ, int nID, const QImage& cGray)
{
    ParamDIB* pc = pcRAZ->getParamDIB(nID);
    pc->resize(cGray.width(), cGray.height());
    const int nStride = (cGray.width() * 3 + 3) & ~3;
    std::memset(pc->getDIB(), 0, static_cast<size_t>(nStride) * cGray.height());
    for (int y = 0; y < cGray.height(); ++y)
        for (int x = 0; x < cGray.width(); ++x)
            for (int c = 0; c < 3; ++c)
                pc->getDIB()[static_cast<size_t>(y) * nStride + 3 * x + c] =
                    static_cast<unsigned char>(cGray.constScanLine(y)[x] + 10 * c);
}

// An 8-bit picture with a gray palette whose pixel (x, y) is fnValue(x, y)
// (as the template files of the steps are).
template <typename Fn>
QImage indexed8(int w, int h, Fn fnValue)
{
    QImage cGray(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            cGray.scanLine(y)[x] = static_cast<uchar>(fnValue(x, y));
    static const QVector<QRgb> s_vGrays = [] {
        QVector<QRgb> v(256);
        for (int i = 0; i < 256; ++i)
            v[i] = qRgb(i, i, i);
        return v;
    }();
    return cGray.convertToFormat(QImage::Format_Indexed8, s_vGrays);
}

// Fills a store and the row's folder with what a row's configs read.
typedef bool (*Fill)(StepDataHub* pcRAZ, const QString& strDir);

// Ids 5 (Gray8) and 6 (colour), and in the folder: g.bmp, a 20 x 20 gray cut
// of the scene at (20, 20); b.bmp, a 16 x 16 template of 0 and 1; s1.bmp and
// s2.bmp, 16 x 16 cuts at (20, 16) and (60, 40); box.tmpl, a contour template
// of the dark block; t.bmp, a 32 x 32 cut at (30, 20).
inline bool fillScene(StepDataHub* pcRAZ, const QString& strDir)
{
    const QImage cScene = indexed8(W, H, scene);
    putGray8(pcRAZ, 5, cScene);
    putDIB(pcRAZ, 6, cScene);
    const QDir d(strDir);
    auto cut = [&cScene](int x0, int y0, int n) { return cScene.copy(x0, y0, n, n); };
    QFile cTmpl(d.filePath(QStringLiteral("box.tmpl")));
    return cut(20, 20, 20).save(d.filePath(QStringLiteral("g.bmp")), "BMP") &&
           indexed8(16, 16, [](int x, int) { return x < 8 ? 1 : 0; })
               .save(d.filePath(QStringLiteral("b.bmp")), "BMP") &&
           cut(20, 16, 16).save(d.filePath(QStringLiteral("s1.bmp")), "BMP") &&
           cut(60, 40, 16).save(d.filePath(QStringLiteral("s2.bmp")), "BMP") &&
           cut(30, 20, 32).save(d.filePath(QStringLiteral("t.bmp")), "BMP") &&
           cut(24, 14, 64).save(d.filePath(QStringLiteral("box_source.bmp")), "BMP") &&
           cTmpl.open(QIODevice::WriteOnly) &&
           cTmpl.write("<maskImageName></maskImageName><maskSourceImageName>box_source.bmp</maskSourceImageName>"
                       "<sourceImageName>box_source.bmp</sourceImageName><DrawInfo></DrawInfo>"
                       "<ExecuteParam>50,500,50,0</ExecuteParam>") > 0;
}

// The steps a table's rows run (fnStep gives a row's step), each once, in
// the table's order: one test (a program of its own under ctest) per step.
template <class Rows, class Fn>
std::vector<std::string> stepsOf(const Rows& rows, Fn fnStep)
{
    std::vector<std::string> v;
    for (const auto& r : rows)
    {
        const std::string strStep = fnStep(r);
        if (std::find(v.begin(), v.end(), strStep) == v.end())
            v.push_back(strStep);
    }
    return v;
}

// The test name of a step's test.
inline std::string stepName(const ::testing::TestParamInfo<std::string>& i)
{
    return i.param;
}

// A fresh store and a temporary folder, freed with it.
class SceneStore
{
public:
    SceneStore() : m_pcRAZ(StepDataHub::newInstance())
    {
    }
    ~SceneStore()
    {
        StepDataHub::deleteInstance(m_pcRAZ);
    }
    SceneStore(const SceneStore&) = delete;
    SceneStore& operator=(const SceneStore&) = delete;

    // The folder is there and fnFill put what it puts.
    bool fill(Fill fnFill)
    {
        return m_cDir.isValid() && fnFill(m_pcRAZ, m_cDir.path());
    }
    StepDataHub* store() const
    {
        return m_pcRAZ;
    }
    // The config with %DIR as the folder.
    QString config(const std::string& strConfig) const
    {
        return QString::fromStdString(strConfig).replace(QStringLiteral("%DIR"), m_cDir.path());
    }

private:
    QTemporaryDir m_cDir;
    StepDataHub* m_pcRAZ;
};

} // namespace stepscene

#endif
