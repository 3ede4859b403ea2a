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

typedef std::vector<unsigned char> Bytes;

class Plugin : public StepPluginLib
{
public:
    // lib<pchName>.so of the test's baseArithm folder, loaded once.
    static Plugin& get(const char* pchName)
    {
        static std::map<std::string, std::unique_ptr<Plugin>> s_map;
        std::unique_ptr<Plugin>& pc = s_map[pchName];
        if (!pc)
            pc.reset(new Plugin(pchName));
        return *pc;
    }

private:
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
    for (int y = y0; y < y0 + rh; ++y)
        for (int x = x0; x < x0 + rw; ++x)
            img[static_cast<size_t>(y) * w + x] = v;
}

// A fresh store per test, and the plug-in of the fixture.
class StepFixture : public StepStoreFixture
{
protected:
    explicit StepFixture(const char* pchPlugin) : m_pchPlugin(pchPlugin)
    {
    }

    StepPluginLib& stepPlugin() override
    {
        return Plugin::get(m_pchPlugin);
    }
    Plugin& plugin()
    {
        return Plugin::get(m_pchPlugin);
    }
    std::vector<double> doubles(int nID)
    {
        std::vector<double> v;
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

    const char* m_pchPlugin;
};

} // namespace inspecttest

#endif
