#ifndef TWINSONHOST_H
#define TWINSONHOST_H

// The launcher and environment of the twins when a test builds them on the
// processor (LUMO_TWINS_ON_HOST): the host launcher in the block order the
// test chose, over the environment the test set up.

#include "HostLauncher.h"
#include "TwinFixture.h"

// Block order of the twins' launches; set by the test.
BlockOrder& twinsOnHostOrder();

class GpuLauncher : public HostLauncher
{
public:
    explicit GpuLauncher(CUDA_Arithm&)
        : HostLauncher(twinsOnHostOrder(), 99)
    {
    }
};

namespace LumoGpu
{
// The environment the test set up.
CUDA_Arithm& twinEnv();
}

// Pointer to the environment the twins built on the processor use.
CUDA_Arithm*& twinsOnHostEnv();

// A test of the library's GPU-flagged calls over these twins: the test's
// environment and block order are theirs while it runs.
class TwinsOnHostTest : public GpuTwin
{
protected:
    void SetUp() override
    {
        GpuTwin::SetUp();
        twinsOnHostEnv() = m_pcEnv.get();
        twinsOnHostOrder() = GetParam().m_eOrder;
    }

    void TearDown() override
    {
        twinsOnHostEnv() = nullptr;
        GpuTwin::TearDown();
    }
};

#endif
