#include "CUDA_ToneTools.h"

#include "CUDA_Arithm.h"

// Entry points of the gray measures (crack points, sharpness). Each tests the
// GPU environment first and, without a usable one, leaves every buffer as it
// was and returns 0; their device code is not part of this library yet, so
// they compute nothing in either case.
namespace Nivo
{
void CUDA_findCrackPoint(const unsigned char* src, unsigned char* mark, char* templates, int w, int h, int, int r,
                         int nTemplates, int)
{
    const CUDA_Arithm& env = *CUDA_Arithm::getInstance();
    if (!env.IsUseCUDA() || src == nullptr || mark == nullptr || templates == nullptr || w < 1 || h < 1 || r < 0 ||
        nTemplates < 1)
        return;
}

float CUDA_getClarity(unsigned char* img, int w, int h, int, int, int)
{
    const CUDA_Arithm& env = *CUDA_Arithm::getInstance();
    if (!env.IsUseCUDA() || img == nullptr || w < 1 || h < 1)
        return 0.0f;
    return 0.0f;
}
} // namespace Nivo
