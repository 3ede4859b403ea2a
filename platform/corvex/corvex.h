/*
 * Camera driver library libCorvex: camera 0 of the board.
 *
 * On a development machine the project builds a simulated camera of its own
 * under this name (corvex.cpp); a board build links the board's driver instead
 * (CMake cache variable LUMO_CORVEX_LIBRARY). Callers rely only on what is
 * written here.
 *
 * Results: camera_init returns 0 when the camera is open, or 1 to 5 for the
 * failures below; every other function returns 0 for success and a negative
 * code (CORVEX_ERR_...) otherwise.
 */
#ifndef CORVEX_H
#define CORVEX_H

#if defined(__GNUC__)
#define CORVEX_API __attribute__((visibility("default")))
#else
#define CORVEX_API
#endif

/* camera_init failures */
#define CORVEX_INIT_NO_CONFIG 1    /* configuration file missing */
#define CORVEX_INIT_NO_RESPONSE 2  /* camera does not answer */
#define CORVEX_INIT_NO_CAMERA 3    /* no such camera */
#define CORVEX_INIT_BAD_PARAMS 4   /* bad camera parameters */
#define CORVEX_INIT_PARTIAL 5      /* partial initialisation failed */

/* results of the other functions */
#define CORVEX_OK 0
#define CORVEX_ERR_NOT_OPEN (-1)   /* the camera is not open */
#define CORVEX_ERR_ARGUMENT (-2)   /* bad camera index, null pointer or value out of range */
#define CORVEX_ERR_REFUSED (-3)    /* the camera refused the request */

/* capture modes */
#define CORVEX_MODE_VIDEO 0        /* free-running, about 30 frames per second */
#define CORVEX_MODE_TRIGGER 1      /* one frame per set_camera_trigger */

#ifdef __cplusplus
extern "C" {
#endif

/* Opens camera nCameraIndex (only 0 exists); nReserved is 0. Opening an open
 * camera succeeds and counts: the camera closes when camera_free has been
 * called as often as camera_init succeeded. */
CORVEX_API int camera_init(int nCameraIndex, int nReserved);
CORVEX_API int camera_free(int nCameraIndex);

/* Waits at most nTimeOutMS for a frame that this thread has not had yet and
 * returns it, or null when none came (or the camera is not open). Fills width,
 * height and bytes per pixel (1: gray; 3: blue, green, red); rows follow each
 * other without gaps. The memory belongs to the driver and stays valid until
 * the same thread calls get_frame_timeout again. */
CORVEX_API unsigned char* get_frame_timeout(int* pnWidth, int* pnHeight, int* pnBytesPerPixel,
                                            int nCameraIndex, int nTimeOutMS);

CORVEX_API int set_camera_exposure(int nExposure, int nCameraIndex);
CORVEX_API int get_camera_exposure(int* pnExposure, int nCameraIndex);
CORVEX_API int set_camera_gain(int nGain, int nCameraIndex);
CORVEX_API int get_camera_gain(int* pnGain, int nCameraIndex);

/* CORVEX_MODE_VIDEO or CORVEX_MODE_TRIGGER */
CORVEX_API int set_camera_mode(int nMode, int nCameraIndex);
/* Software trigger: one frame in trigger mode. */
CORVEX_API int set_camera_trigger(int nCameraIndex);

/* The window starts at the top-left corner of the sensor; 1 x 1 up to the
 * maximum size. */
CORVEX_API int get_camera_max_window_size(int* pnWidth, int* pnHeight, int nCameraIndex);
CORVEX_API int set_camera_window_size(int nWidth, int nHeight, int nCameraIndex);
CORVEX_API int get_camera_window_size(int* pnWidth, int* pnHeight, int nCameraIndex);

#ifdef __cplusplus
}
#endif

#endif /* CORVEX_H */
