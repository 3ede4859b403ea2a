/*
 * Provides the parameterised fixture and helpers the twin tests share. SetUp resets the fake
 * device for the run's thread count, then builds an environment over the fake runtime and requires
 * it to report itself usable. It then makes a host launcher in the run's block order with a fixed
 * seed. TearDown checks that the fake device saw as many frees as mallocs. LUMO_TWIN_RUNS
 * instantiates a suite over four runs that vary block order and block size. The free helpers build
 * random buffers, compute row strides, compare buffers, and wrap buffers in guard bytes to catch
 * writes outside them.
 */
#ifndef TWINFIXTURE_H
#define TWINFIXTURE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "CUDA_Arithm.h"
#include "FakeRuntime.h"
#include "HostLauncher.h"

// One way of running the twins: block order and threads per block (1024
// gives 32 x 32 blocks, 16 gives 4 x 4, 5 gives 2 x 2).
struct TwinRun
{
    BlockOrder m_eOrder;
    int m_nThreads;
};

inline std::string twinRunName(const ::testing::TestParamInfo<TwinRun>& info)
{
    // Indexed by the enum's value, so this order must match BlockOrder's; e.g. {Shuffled, 5} is
    // named "Shuffled5".
    const char* aszOrder[] = {"Forward", "Reverse", "Shuffled"};
    return std::string(aszOrder[int(info.param.m_eOrder)]) + std::to_string(info.param.m_nThreads);
}

// A usable environment over host memory and a host launcher; every slot a
// twin borrows must be back when the test ends.
class GpuTwin : public ::testing::TestWithParam<TwinRun>
{
protected:
    void SetUp() override
    {
        // Done before the environment is built, so createEnv sees this run's device.
        resetFakeDevice(GetParam().m_nThreads);
        m_pcEnv.reset(new CUDA_Arithm(fakeRuntime()));
        m_pcEnv->createEnv();
        // An unusable environment stops the test here, before any twin runs.
        ASSERT_TRUE(m_pcEnv->IsUseCUDA());
        m_pcLauncher.reset(new HostLauncher(GetParam().m_eOrder, 1234));
    }

    void TearDown() override
    {
        // Any slot a twin took and did not give back shows as more mallocs than frees.
        EXPECT_EQ(g_sFake.m_nMallocs.load(), g_sFake.m_nFrees.load()) << "a slot was not given back";
    }

    CUDA_Arithm& env()
    {
        return *m_pcEnv;
    }

    HostLauncher& launcher()
    {
        return *m_pcLauncher;
    }

    std::unique_ptr<CUDA_Arithm> m_pcEnv;
    std::unique_ptr<HostLauncher> m_pcLauncher;
};

// Four runs: forward with 1024 threads, reverse with 16, and shuffled with 16 and with 5.
#define LUMO_TWIN_RUNS(suite)                                                                                  \
    INSTANTIATE_TEST_SUITE_P(Orders, suite,                                                                    \
                             ::testing::Values(TwinRun{BlockOrder::Forward, 1024}, TwinRun{BlockOrder::Reverse, 16}, \
                                               TwinRun{BlockOrder::Shuffled, 16}, TwinRun{BlockOrder::Shuffled, 5}), \
                             twinRunName)

inline std::vector<unsigned char> randomBytes(size_t n, unsigned int nSeed, int lo = 0, int hi = 255)
{
    std::mt19937 cRandom(nSeed);
    std::uniform_int_distribution<int> cDist(lo, hi);
    std::vector<unsigned char> v(n);
    for (auto& b : v)
    {
        b = (unsigned char)cDist(cRandom);
    }
    return v;
}

inline size_t dibStrideOf(int w)
{
    // Three bytes a pixel rounded up to a multiple of 4: w = 5 gives 15 + 3 = 18, masked to 16.
    return size_t((3 * w + 3) & ~3);
}

// Largest difference of two byte buffers of one size (999 when sizes differ).
inline int maxDiffOf(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    if (a.size() != b.size())
    {
        // Larger than any real byte difference (at most 255), so a size mismatch always fails a
        // tolerance check.
        return 999;
    }
    int m = 0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        m = std::max(m, std::abs(int(a[i]) - int(b[i])));
    }
    return m;
}

// A buffer with guard bytes on both sides.
class Guarded
{
public:
    // The content is filled with 0x5A and the guards with 0xA5, so a stray write in either
    // direction changes a byte that can be checked.
    explicit Guarded(size_t n, unsigned char fill = 0x5A)
        : m_vBytes(n + 2 * GUARD, 0xA5)
        , m_nSize(n)
    {
        std::fill(m_vBytes.begin() + GUARD, m_vBytes.begin() + GUARD + n, fill);
    }

    explicit Guarded(const std::vector<unsigned char>& content)
        : Guarded(content.size())
    {
        std::copy(content.begin(), content.end(), data());
    }

    unsigned char* data()
    {
        return m_vBytes.data() + GUARD;
    }

    std::vector<unsigned char> bytes() const
    {
        return std::vector<unsigned char>(m_vBytes.begin() + GUARD, m_vBytes.begin() + GUARD + m_nSize);
    }

    // Checks GUARD bytes before and after the content against 0xA5.
    bool guardsIntact() const
    {
        for (size_t i = 0; i < GUARD; ++i)
        {
            if (m_vBytes[i] != 0xA5 || m_vBytes[GUARD + m_nSize + i] != 0xA5)
            {
                return false;
            }
        }
        return true;
    }

private:
    enum { GUARD = 32 };
    std::vector<unsigned char> m_vBytes;
    size_t m_nSize;
};

#endif
