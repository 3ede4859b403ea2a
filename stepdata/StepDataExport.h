#ifndef STEPDATAEXPORT_H
#define STEPDATAEXPORT_H

// libStepDataHub is linked by plug-ins built with hidden visibility; its
// classes must stay visible to them.
#define STEPDATAHUB_EXPORT __attribute__((visibility("default")))

#endif
