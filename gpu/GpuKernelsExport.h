#ifndef GPUKERNELSEXPORT_H
#define GPUKERNELSEXPORT_H

// libGpuKernels is linked by plug-ins built with hidden visibility; what it
// offers them stays visible.
#define GPUKERNELS_EXPORT __attribute__((visibility("default")))

#endif
