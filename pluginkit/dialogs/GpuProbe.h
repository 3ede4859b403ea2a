#ifndef GPUPROBE_H
#define GPUPROBE_H

// The step dialogs' GPU probe: sets the GPU environment up once when it is
// not usable, then shows its core count ("%d") in the label or disables the
// check box (its checked state is kept, so a config asking for the GPU keeps
// asking). The environment is the process-wide one unless a test points the
// probe at another (an environment over a fake runtime).

class CUDA_Arithm;
class QCheckBox;
class QLabel;

namespace GpuProbe
{
// The environment the dialogs probe: CUDA_Arithm::getInstance() unless set.
CUDA_Arithm* environment();
// Points the probe at pcEnv (null: back to the process-wide environment).
void setEnvironment(CUDA_Arithm* pcEnv);
// createEnv once when not usable; true when usable afterwards.
bool probe(QCheckBox* pcUseCuda, QLabel* pcKernelNum);
} // namespace GpuProbe

#endif
