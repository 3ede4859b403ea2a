/*
 * Marks exported types visible for GCC-style compilers; elsewhere the macro expands to nothing.
 */
#ifndef SENSORGATEEXPORT_H
#define SENSORGATEEXPORT_H

#if defined(__GNUC__)
#define SENSORGATE_API __attribute__((visibility("default")))
#else
#define SENSORGATE_API
#endif

#endif
