/*
 * Tests CUDA_Arithm, the GPU environment and its table of device-memory slots, first over a fake
 * runtime whose settings and counters live in g_sFake, then as the process-wide instance over the
 * system runtime. createEnv checks capability and compute mode and fills the core count and
 * threads per block. On failure it leaves the environment unusable with the runtime's text or its
 * own, and it may then be called again. Slot calls (request, get, copy, fill, release) need a
 * created environment; slots run from 0 to SLOT_NUM-1, the lowest free one is handed out first,
 * and destroyEnv frees them all. The system tests run only where no usable GPU is found and check
 * that every twin then leaves its buffers untouched.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "CUDA_Arithm.h"
#include "CUDA_DeNouse.h"
#include "CUDA_FormatTransform.h"
#include "CUDA_PhotoEnhance.h"
#include "CUDA_ToneTools.h"
#include "FakeRuntime.h"

namespace
{
// Text set by slot calls on an environment that was not created, and by getCudaMem(-1) on one that
// was.
const char* const s_szNotCreated = "Cuda environment is not been created.";

class GpuEnvFake : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each fixture test starts from a fresh fake device, so the counters checked below count
        // only its own calls.
        resetFakeDevice();
    }
};

// One device setup and the total core count expected for it.
struct CoreCase
{
    int m_nMajor;
    int m_nMinor;
    int m_nMultiProcessors;
    int m_nCores;
};

class GpuEnvCores : public ::testing::TestWithParam<CoreCase>
{
};
}

TEST_P(GpuEnvCores, CoreCountIsMultiprocessorsTimesCoresOfCapability)
{
    // 512 is the value getThreadNumPerBlock must then report.
    resetFakeDevice(512);
    const CoreCase& c = GetParam();
    g_sFake.m_sInfo.m_nMajor = c.m_nMajor;
    g_sFake.m_sInfo.m_nMinor = c.m_nMinor;
    g_sFake.m_sInfo.m_nMultiProcessorCount = c.m_nMultiProcessors;
    CUDA_Arithm cEnv(fakeRuntime());
    cEnv.createEnv();
    ASSERT_TRUE(cEnv.IsUseCUDA()) << cEnv.getLastError();
    // Total cores are multiprocessors times cores per multiprocessor: 3.0 with 2 gives 384, 3.5
    // with 4 gives 768, and 5.0 and 8.6 also use 192 each.
    EXPECT_EQ(c.m_nCores, cEnv.getCUDAKernelNum());
    EXPECT_EQ(512, cEnv.getThreadNumPerBlock());
    // A successful create leaves the last error empty.
    EXPECT_STREQ("", cEnv.getLastError());
}

INSTANTIATE_TEST_SUITE_P(Capabilities, GpuEnvCores,
                         ::testing::Values(CoreCase{3, 0, 2, 384}, CoreCase{3, 5, 4, 768}, CoreCase{5, 0, 2, 384},
                                           CoreCase{8, 6, 1, 192}));

TEST(GpuEnvTable, CoresPerMultiprocessorFollowTheTableAndDefaultToTheLastRow)
{
    // Capability 1.x gives 8, 2.0 gives 32, 2.1 gives 48, 3.x gives 192, and 7.5 gives the same
    // 192.
    const int aanCases[][3] = {{1, 0, 8},  {1, 1, 8},   {1, 2, 8},   {1, 3, 8},   {2, 0, 32},
                               {2, 1, 48}, {3, 0, 192}, {3, 5, 192}, {3, 7, 192}, {7, 5, 192}};
    for (const auto& c : aanCases)
    {
        EXPECT_EQ(c[2], CUDA_Arithm::ConvertSMVer2Cores(c[0], c[1])) << c[0] << "." << c[1];
    }
}

TEST_F(GpuEnvFake, CapabilityBelowThreeIsRefusedAndMayBeRetried)
{
    g_sFake.m_sInfo.m_nMajor = 2;
    g_sFake.m_sInfo.m_nMinor = 1;
    CUDA_Arithm cEnv(fakeRuntime());
    cEnv.createEnv();
    EXPECT_FALSE(cEnv.IsUseCUDA());
    EXPECT_STREQ("Cuda capacity of video card is too lower.", cEnv.getLastError());
    EXPECT_EQ(0, cEnv.getCUDAKernelNum());
    EXPECT_EQ(0, cEnv.getThreadNumPerBlock());
    // A refused device is reset once, and slot requests stay refused.
    EXPECT_EQ(1, g_sFake.m_nResets.load());
    EXPECT_EQ(-1, cEnv.requestCudaMem(16));

    g_sFake.m_sInfo.m_nMajor = 3;
    g_sFake.m_sInfo.m_nMinor = 0;
    // The same object can be created again once the device qualifies.
    cEnv.createEnv();
    EXPECT_TRUE(cEnv.IsUseCUDA());
    EXPECT_EQ(384, cEnv.getCUDAKernelNum());
}

TEST_F(GpuEnvFake, ProhibitedComputeModeIsRefused)
{
    // Compute mode 2 is refused with its own text.
    g_sFake.m_sInfo.m_nComputeMode = 2;
    CUDA_Arithm cEnv(fakeRuntime());
    cEnv.createEnv();
    EXPECT_FALSE(cEnv.IsUseCUDA());
    EXPECT_STREQ("Error: device is running in <Compute Mode Prohibited>, no threads can use ::cudaSetDevice().",
                 cEnv.getLastError());
    EXPECT_EQ(0, cEnv.getCUDAKernelNum());
    EXPECT_EQ(1, g_sFake.m_nResets.load());
}

TEST_F(GpuEnvFake, RuntimeErrorsKeepTheRuntimesText)
{
    g_sFake.m_nGetDeviceError = 100;
    CUDA_Arithm cEnv(fakeRuntime());
    cEnv.createEnv();
    EXPECT_FALSE(cEnv.IsUseCUDA());
    EXPECT_STREQ("no CUDA-capable device is detected", cEnv.getLastError());
    EXPECT_EQ(0, g_sFake.m_nResets.load());     // no device to reset yet

    g_sFake.m_nGetDeviceError = 0;
    // A failure reading device properties comes after a device was chosen, so this time the device
    // is reset.
    g_sFake.m_nInfoError = 101;
    cEnv.createEnv();
    EXPECT_FALSE(cEnv.IsUseCUDA());
    EXPECT_STREQ("invalid device ordinal", cEnv.getLastError());
    EXPECT_EQ(1, g_sFake.m_nResets.load());
}

TEST_F(GpuEnvFake, SecondCreateEnvChangesNothing)
{
    CUDA_Arithm cEnv(fakeRuntime());
    cEnv.createEnv();
    ASSERT_TRUE(cEnv.IsUseCUDA());
    // A negative slot on a created environment returns null and still sets the not-created text;
    // the second createEnv below leaves that text in place.
    EXPECT_EQ(nullptr, cEnv.getCudaMem(-1));
    EXPECT_STREQ(s_szNotCreated, cEnv.getLastError());
    g_sFake.m_sInfo.m_nMajor = 2;
    g_sFake.m_sInfo.m_nMultiProcessorCount = 9;
    // The fake now reports capability 2 and 9 multiprocessors, yet the first create's values stay,
    // because a created environment does not query the device again.
    cEnv.createEnv();
    EXPECT_TRUE(cEnv.IsUseCUDA());
    EXPECT_EQ(384, cEnv.getCUDAKernelNum());
    EXPECT_STREQ(s_szNotCreated, cEnv.getLastError());
}

TEST_F(GpuEnvFake, SlotCallsBeforeCreateEnvAreRefusedWithText)
{
    CUDA_Arithm cEnv(fakeRuntime());
    unsigned char auch[4] = {1, 2, 3, 4};
    EXPECT_EQ(-1, cEnv.requestCudaMem(16));
    EXPECT_STREQ(s_szNotCreated, cEnv.getLastError());
    EXPECT_EQ(nullptr, cEnv.getCudaMem(0));
    EXPECT_FALSE(cEnv.copy2CudaMem(0, auch, 4));
    EXPECT_FALSE(cEnv.copyFromCudaMem(0, auch, 4));
    EXPECT_FALSE(cEnv.initCudaMem(0, 0, 4));
    cEnv.releaseCudaMem(0);
    // None of the refused calls reached the allocator.
    EXPECT_EQ(0, g_sFake.m_nMallocs.load());
}

TEST_F(GpuEnvFake, SlotsRunOutAt1024AndAreReusedAfterRelease)
{
    CUDA_Arithm cEnv(fakeRuntime());
    cEnv.createEnv();
    ASSERT_TRUE(cEnv.IsUseCUDA());
    for (int i = 0; i < CUDA_Arithm::SLOT_NUM; ++i)
    {
        // Slots are handed out in order from 0.
        ASSERT_EQ(i, cEnv.requestCudaMem(8));
    }
    EXPECT_EQ(-1, cEnv.requestCudaMem(8));
    EXPECT_STREQ("", cEnv.getLastError());      // a full table sets no text
    cEnv.releaseCudaMem(5);
    EXPECT_EQ(nullptr, cEnv.getCudaMem(5));
    // The released slot is the lowest free one, so it is handed out again.
    EXPECT_EQ(5, cEnv.requestCudaMem(8));
    EXPECT_NE(nullptr, cEnv.getCudaMem(5));
    EXPECT_EQ(nullptr, cEnv.getCudaMem(CUDA_Arithm::SLOT_NUM));
    // Out-of-range releases and a release of an already free slot are ignored.
    cEnv.releaseCudaMem(-1);
    cEnv.releaseCudaMem(CUDA_Arithm::SLOT_NUM);
    for (int i = 0; i < CUDA_Arithm::SLOT_NUM; ++i)
    {
        cEnv.releaseCudaMem(i);
    }
    cEnv.releaseCudaMem(7);     // already free
    EXPECT_EQ(g_sFake.m_nMallocs.load(), g_sFake.m_nFrees.load());
    EXPECT_EQ(0, cEnv.requestCudaMem(8));
    cEnv.releaseCudaMem(0);
}

TEST_F(GpuEnvFake, FailedAllocationLeavesTheSlotFreeWithoutText)
{
    CUDA_Arithm cEnv(fakeRuntime());
    cEnv.createEnv();
    // From this point every allocation fails.
    g_sFake.m_nMallocFailFrom = 0;
    EXPECT_EQ(-1, cEnv.requestCudaMem(8));
    EXPECT_STREQ("", cEnv.getLastError());
    g_sFake.m_nMallocFailFrom = -1;
    // The failed request left slot 0 free.
    EXPECT_EQ(0, cEnv.requestCudaMem(8));
    // Zero and negative sizes are refused.
    EXPECT_EQ(-1, cEnv.requestCudaMem(0));
    EXPECT_EQ(-1, cEnv.requestCudaMem(-4));
    cEnv.releaseCudaMem(0);
}

TEST_F(GpuEnvFake, CopiesFillsAndTheirErrors)
{
    CUDA_Arithm cEnv(fakeRuntime());
    cEnv.createEnv();
    const int nSlot = cEnv.requestCudaMem(4);
    ASSERT_GE(nSlot, 0);
    unsigned char auchIn[4] = {1, 2, 3, 4};
    unsigned char auchOut[4] = {0, 0, 0, 0};
    EXPECT_TRUE(cEnv.copy2CudaMem(nSlot, auchIn, 4));
    EXPECT_TRUE(cEnv.copyFromCudaMem(nSlot, auchOut, 4));
    EXPECT_EQ(0, memcmp(auchIn, auchOut, 4));
    EXPECT_TRUE(cEnv.initCudaMem(nSlot, 9, 4));
    EXPECT_TRUE(cEnv.copyFromCudaMem(nSlot, auchOut, 4));
    EXPECT_EQ(9, auchOut[3]);

    // A free slot copies nothing and succeeds.
    unsigned char auchKeep[4] = {7, 7, 7, 7};
    // Slot nSlot+1 was never requested.
    EXPECT_TRUE(cEnv.copy2CudaMem(nSlot + 1, auchIn, 4));
    EXPECT_TRUE(cEnv.copyFromCudaMem(nSlot + 1, auchKeep, 4));
    EXPECT_EQ(7, auchKeep[0]);

    // More bytes than the slot holds are refused.
    unsigned char auchBig[8] = {};
    // Eight bytes into a four-byte slot fails with the memcpy text.
    EXPECT_FALSE(cEnv.copy2CudaMem(nSlot, auchBig, 8));
    EXPECT_STREQ("cudaMemcpy returned error.", cEnv.getLastError());

    g_sFake.m_nMemcpyError = 1;
    // Overwrites the last error with the not-created text, so the next check sees text from the
    // failing copy and not text left from the oversize copy.
    cEnv.getCudaMem(-1);
    EXPECT_FALSE(cEnv.copyFromCudaMem(nSlot, auchOut, 4));
    EXPECT_STREQ("cudaMemcpy returned error.", cEnv.getLastError());
    g_sFake.m_nMemsetError = 1;
    EXPECT_FALSE(cEnv.initCudaMem(nSlot, 0, 4));
    EXPECT_STREQ("cudaMemset returned error.", cEnv.getLastError());
    cEnv.releaseCudaMem(nSlot);
}

TEST_F(GpuEnvFake, DestroyEnvFreesEverySlot)
{
    CUDA_Arithm cEnv(fakeRuntime());
    cEnv.createEnv();
    cEnv.requestCudaMem(8);
    cEnv.requestCudaMem(8);
    cEnv.destroyEnv();
    EXPECT_FALSE(cEnv.IsUseCUDA());
    EXPECT_EQ(0, cEnv.getThreadNumPerBlock());
    // Both requested slots are freed and the device is reset once.
    EXPECT_EQ(2, g_sFake.m_nFrees.load());
    EXPECT_EQ(1, g_sFake.m_nResets.load());
    cEnv.createEnv();
    EXPECT_TRUE(cEnv.IsUseCUDA());
    EXPECT_EQ(0, cEnv.requestCudaMem(8));
    cEnv.releaseCudaMem(0);
}

TEST_F(GpuEnvFake, ConcurrentCallersNeverShareASlot)
{
    CUDA_Arithm cEnv(fakeRuntime());
    cEnv.createEnv();
    // Holder count per slot: a value other than 0 before an increment means two threads held the
    // same slot at once.
    std::vector<std::atomic<int>> anOwner(CUDA_Arithm::SLOT_NUM);
    for (auto& n : anOwner)
    {
        n = 0;
    }
    std::atomic<int> nClashes(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
    {
        threads.emplace_back([&]() {
            for (int k = 0; k < 2000; ++k)
            {
                const int nSlot = cEnv.requestCudaMem(16);
                if (nSlot < 0)
                {
                    continue;
                }
                if (anOwner[nSlot].fetch_add(1) != 0)
                {
                    ++nClashes;
                }
                anOwner[nSlot].fetch_sub(1);
                cEnv.releaseCudaMem(nSlot);
            }
        });
    }
    for (auto& t : threads)
    {
        t.join();
    }
    EXPECT_EQ(0, nClashes.load());
    EXPECT_EQ(g_sFake.m_nMallocs.load(), g_sFake.m_nFrees.load());
}

// ---- the process-wide environment over the system runtime ----

namespace
{
// Tries to create the shared instance and reports whether it became usable; the system tests skip
// when it did.
bool systemEnvUsable()
{
    CUDA_Arithm* pcEnv = CUDA_Arithm::getInstance();
    pcEnv->createEnv();
    return pcEnv->IsUseCUDA();
}
}

TEST(GpuEnvSystem, OneInstanceForEveryThread)
{
    std::vector<CUDA_Arithm*> apcSeen(8, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
    {
        // Each thread records the instance it sees; all must equal the one the main thread sees.
        threads.emplace_back([&apcSeen, t]() { apcSeen[t] = CUDA_Arithm::getInstance(); });
    }
    for (auto& t : threads)
    {
        t.join();
    }
    for (CUDA_Arithm* pc : apcSeen)
    {
        EXPECT_EQ(CUDA_Arithm::getInstance(), pc);
    }
}

TEST(GpuEnvSystem, WithoutADeviceCreateEnvFailsWithText)
{
    if (systemEnvUsable())
    {
        GTEST_SKIP() << "this machine has a usable GPU";
    }
    CUDA_Arithm* pcEnv = CUDA_Arithm::getInstance();
    EXPECT_FALSE(pcEnv->IsUseCUDA());
    EXPECT_STRNE("", pcEnv->getLastError());
    EXPECT_EQ(0, pcEnv->getCUDAKernelNum());
    EXPECT_EQ(0, pcEnv->getThreadNumPerBlock());
    EXPECT_EQ(-1, pcEnv->requestCudaMem(16));
    // The slot request replaces the create error with the not-created text.
    EXPECT_STREQ(s_szNotCreated, pcEnv->getLastError());
}

TEST(GpuEnvSystem, WithoutADeviceEveryTwinComputesNothing)
{
    if (systemEnvUsable())
    {
        GTEST_SKIP() << "this machine has a usable GPU";
    }
    const int w = 9;
    const int h = 7;
    // DIB rows of 3w bytes rounded up to a multiple of 4: w = 9 gives 27, rounded to 28.
    const size_t nDib = size_t((3 * w + 3) & ~3) * h;
    std::vector<unsigned char> dib(nDib);
    std::vector<unsigned char> gray(size_t(w + 3) * h);
    // Two bytes per pixel plus four; it serves as packed and Bayer input and as scaling, sub-image
    // and transform output.
    std::vector<unsigned char> raw(size_t(w) * 2 * h + 4);
    // Fixed byte patterns, so any write by a twin would change a comparison below.
    for (size_t i = 0; i < dib.size(); ++i)
    {
        dib[i] = (unsigned char)(i * 37 + 11);
    }
    for (size_t i = 0; i < gray.size(); ++i)
    {
        gray[i] = (unsigned char)(i * 53 + 5);
    }
    for (size_t i = 0; i < raw.size(); ++i)
    {
        raw[i] = (unsigned char)(i * 29 + 3);
    }
    const std::vector<unsigned char> dib0 = dib;
    const std::vector<unsigned char> gray0 = gray;
    const std::vector<unsigned char> raw0 = raw;

    EXPECT_FALSE(Nivo::CUDA_CleanPhoto(dib.data(), w, h, 2, 20));
    EXPECT_FALSE(Nivo::CUDA_CleanPhotoGray(gray.data(), w, h, 2, 20));
    Nivo::CUDA_GaussianSmoothGray(gray.data(), w, h, 1.5f);
    Nivo::CUDA_GaussianSmoothDIB(dib.data(), w, h, 1.5f);
    Nivo::CUDA_LRWithGaussian(dib.data(), w, h, 1.0f, 3, 2);
    Nivo::CUDA_LRWithGaussianGray(gray.data(), w, h, 1.0f, 3, 2);
    float afDisc[9] = {};
    Nivo::CUDA_doALucyRichardsonStep(gray.data(), dib.data(), dib.data(), dib.data(), w, h, afDisc, 3);
    Nivo::CUDA_doALucyRichardsonStepGray(gray.data(), gray.data(), gray.data(), gray.data(), w, h, afDisc, 3);
    Nivo::CUDA_EnhanceWlsFilter(gray.data(), w, h, 1.2f, 1.0f, 2.0f, 3);
    Nivo::CUDA_YUV422PackedToDIB(0, raw.data(), dib.data(), w - 1, h);
    Nivo::CUDA_YUV422PackedToGray8(true, 1, raw.data(), gray.data(), w - 1, h);
    Nivo::CUDA_DIBToGray8(true, dib.data(), gray.data(), w, h);
    Nivo::CUDA_Gray8ToDIB(false, gray.data(), dib.data(), w, h);
    Nivo::CUDA_BayerToGray(0, raw.data(), w, gray.data(), w, w, h, 1.0f);
    Nivo::CUDA_BayerToColor24(2, true, raw.data(), w, dib.data(), (3 * w + 3) & ~3, w, h, 1.0f, 1.0f, 1.0f, 1.0f);
    int anSmall[2] = {w - 2, h - 2};
    int anGray[2] = {w, h};
    Nivo::CUDA_scaleTwoLinearGray8(gray.data(), raw.data(), anGray, anSmall);
    Nivo::CUDA_getSubGray8(raw.data(), w, h, gray.data(), 4, 3, 4, 3, 30.0f);
    float afMatrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    Nivo::CUDA_transformGray8(gray.data(), raw.data(), w, h, afMatrix);
    const char achTiles[1] = {1};
    Nivo::CUDA_transformGray8(gray.data(), w, h, raw.data(), w, h, achTiles, 1, 1, 50, afMatrix);
    float afQuad[8] = {0, 0, 5, 0, 5, 5, 0, 5};
    Nivo::CUDA_correctGray8(raw.data(), gray.data(), w, h, afQuad, afQuad, 1);

    // Every twin returned without writing to any of the three buffers.
    EXPECT_EQ(dib0, dib);
    EXPECT_EQ(gray0, gray);
    EXPECT_EQ(raw0, raw);
}
