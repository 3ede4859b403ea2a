/*
 * Stores the environment and block order that the processor-built twins read; tests set them.
 */
#include "TwinsOnHost.h"

namespace
{
CUDA_Arithm* s_pcTwinEnv = nullptr;
BlockOrder s_eTwinOrder = BlockOrder::Forward;
} // namespace

BlockOrder& twinsOnHostOrder()
{
    return s_eTwinOrder;
}

CUDA_Arithm*& twinsOnHostEnv()
{
    return s_pcTwinEnv;
}

CUDA_Arithm& LumoGpu::twinEnv()
{
    return *s_pcTwinEnv;
}
