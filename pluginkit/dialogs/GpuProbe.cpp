/*
 * Reports whether the CUDA environment is usable, calling createEnv first when IsUseCUDA is false,
 * and mirrors the outcome on an optional checkbox and kernel-count label. setEnvironment installs
 * another environment in place of CUDA_Arithm::getInstance(); null restores it.
 */
#include "GpuProbe.h"

#include <QCheckBox>
#include <QLabel>
#include <QString>

#include "CUDA_Arithm.h"

namespace
{
CUDA_Arithm* gpcEnvironment = nullptr;
} // namespace

CUDA_Arithm* GpuProbe::environment()
{
    return gpcEnvironment != nullptr ? gpcEnvironment : CUDA_Arithm::getInstance();
}

void GpuProbe::setEnvironment(CUDA_Arithm* pcEnv)
{
    gpcEnvironment = pcEnv;
}

bool GpuProbe::probe(QCheckBox* pcUseCuda, QLabel* pcKernelNum)
{
    CUDA_Arithm* pcEnv = environment();
    if (!pcEnv->IsUseCUDA())
        pcEnv->createEnv();
    // Read again after createEnv, so a creation that fails still yields false.
    const bool bUsable = pcEnv->IsUseCUDA();
    if (bUsable)
    {
        if (pcKernelNum != nullptr)
            pcKernelNum->setText(QString::asprintf("%d", pcEnv->getCUDAKernelNum()));
        if (pcUseCuda != nullptr)
            pcUseCuda->setEnabled(true);
    }
    else
    {
        // The checked state stays: a config asking for the GPU keeps asking.
        if (pcUseCuda != nullptr)
            pcUseCuda->setEnabled(false);
        if (pcKernelNum != nullptr)
            pcKernelNum->clear();
    }
    return bUsable;
}
