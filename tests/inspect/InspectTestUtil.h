/*
 * Shared helpers for the step tests. Plugin keeps one loaded step library per name for the whole
 * program. StepFixture gives each test a new StepDataHub and runs its plug-in's execute against
 * it. flat and fillRect build row-major one-byte pictures. A fixture checks in SetUp that its
 * plug-in loaded; each test then writes inputs with putGray8, calls run with a config string and
 * reads outputs with gray8 or doubles. The store is deleted in TearDown, while the plug-ins stay
 * loaded until the program ends.
 */
#ifndef INSPECTTESTUTIL_H
#define INSPECTTESTUTIL_H

// The step plug-ins loaded from the baseArithm folder beside the test
// program, a store fixture and picture makers.

#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QByteArray>
#include <QCoreApplication>
#include <QLibrary>
#include <QString>

#include "StepDataHub.h"
#include "StepPluginLib.h"

namespace inspecttest {

// Row-major pictures of one byte per pixel, with pixel (x, y) at y * w + x.
typedef std::vector<unsigned char> Bytes;

class Plugin : public StepPluginLib
{
public:
    // lib<pchName>.so of the test's baseArithm folder, loaded once.
    static Plugin& get(const char* pchName)
    {
        // A function-local static map, built on first use, whose plug-ins live until the program
        // ends. std::map nodes do not move, so the returned reference stays valid.
        static std::map<std::string, std::unique_ptr<Plugin>> s_map;
        std::unique_ptr<Plugin>& pc = s_map[pchName];
        // The first request for a name creates the plug-in. A failed load is kept as well, so
        // every later test of that name sees the same errorString.
        if (!pc)
            pc.reset(new Plugin(pchName));
        return *pc;
    }

private:
    // The path is the plug-in folder, then lib, the name and .so: RegionSeek gives
    // libRegionSeek.so.
    explicit Plugin(const char* pchName)
        : StepPluginLib(QStringLiteral(INSPECT_TEST_PLUGIN_DIR "/lib") + QLatin1String(pchName) + QStringLiteral(".so"))
    {
    }
};

// w x h picture of one value.
inline Bytes flat(int w, int h, unsigned char v)
{
    return Bytes(static_cast<size_t>(w) * h, v);
}

// Sets the rectangle [x0, x0 + rw) x [y0, y0 + rh) to v.
inline void fillRect(Bytes& img, int w, int x0, int y0, int rw, int rh, unsigned char v)
{
    // No bounds check is made; the caller keeps the rectangle inside the w-wide picture.
    for (int y = y0; y < y0 + rh; ++y)
        for (int x = x0; x < x0 + rw; ++x)
            img[static_cast<size_t>(y) * w + x] = v;
}

// A fresh store per test, and the plug-in of the fixture.
class StepFixture : public ::testing::Test
{
protected:
    explicit StepFixture(const char* pchPlugin) : m_pchPlugin(pchPlugin)
    {
    }

    void SetUp() override
    {
        // A plug-in that did not load fails the test here, with the loader's error text, before
        // any step runs.
        ASSERT_TRUE(plugin().isLoaded()) << plugin().errorString().toStdString();
        m_pcRAZ = StepDataHub::newInstance();
    }
    void TearDown() override
    {
        StepDataHub::deleteInstance(m_pcRAZ);
    }

    Plugin& plugin()
    {
        return Plugin::get(m_pchPlugin);
    }
    void putGray8(int nID, int nWidth, int nHeight, const Bytes& pixels)
    {
        // getParamGray8 makes the entry when nID is new. The picture is resized before the size
        // check, so it has the new size even when the check fails.
        ParamGray8* pcGray = m_pcRAZ->getParamGray8(nID);
        pcGray->resize(nWidth, nHeight);
        ASSERT_EQ(static_cast<size_t>(nWidth) * nHeight, pixels.size());
        std::memcpy(pcGray->getGray8(), pixels.data(), pixels.size());
    }
    Bytes gray8(int nID)
    {
        // value(nID, nullptr) reads without inserting, so a missing output stays missing. A
        // missing picture and a picture without pixels both give an empty vector.
        ParamGray8* pcGray = m_pcRAZ->requestParamGray8Map()->value(nID, nullptr);
        if (pcGray == nullptr || pcGray->getGray8() == nullptr)
            return Bytes();
        const unsigned char* p = pcGray->getGray8();
        return Bytes(p, p + static_cast<size_t>(pcGray->getWidth()) * pcGray->getHeight());
    }
    std::vector<double> doubles(int nID)
    {
        std::vector<double> v;
        // The vector is empty when no doubles are stored under nID.
        ParamDoubles* pc = m_pcRAZ->requestParamDoublesMap()->value(nID, nullptr);
        if (pc != nullptr)
            for (int i = 0; i < pc->getDoubleNum(); ++i)
            {
                double d = 0.0;
                pc->getDouble(d, i);
                v.push_back(d);
            }
        return v;
    }
    QString run(const QString& strConfig)
    {
        return plugin().execute(strConfig, m_pcRAZ);
    }

    const char* m_pchPlugin;
    StepDataHub* m_pcRAZ = nullptr;
};

} // namespace inspecttest

#endif
