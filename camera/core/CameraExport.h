#ifndef CAMERAEXPORT_H
#define CAMERAEXPORT_H

// Symbols that every camera library exports under the same name, so that
// where several are loaded the dynamic linker binds all callers to the first
// library's copy.
#if defined(__GNUC__)
#define LUMO_CAMERA_SHARED __attribute__((visibility("default")))
#else
#define LUMO_CAMERA_SHARED
#endif

#endif
