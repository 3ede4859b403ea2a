/*
 * Controls of the simulated camera (libCorvex built by this project) for
 * tests. The programs never call them; the board's driver does not have them.
 *
 * The simulated camera:
 * - sensor 2592 x 1944, window 640 x 480 after loading, video mode, exposure
 *   10000, gain 0; settings are kept when the camera is closed and opened
 *   again, corvex_test_reset restores them;
 * - frames are numbered from 1 after each opening of the closed camera;
 * - frames come from the image files in the folder named by the environment
 *   variable CORVEX_FRAME_DIR, sorted by file name and cycled: frame n shows
 *   file (n - 1) mod count. A file is cut to the window from its top-left
 *   corner; one smaller than the window is first enlarged (aspect ratio kept)
 *   to cover it. Files that cannot be read are skipped (a file that fails
 *   only when decoded gives the test pattern);
 * - without such files a test pattern: frame n has at column x the value
 *   v = (x + 4 n) mod 256; gray frames hold v, colour frames blue v, green
 *   (2 v) mod 256, red 255 - v; all rows are alike, and the first four bytes
 *   of the frame hold n, least significant byte first (as many of them as
 *   the frame has);
 * - CORVEX_BYTES_PER_PIXEL: 1 (gray, from a colour file as qGray) or 3
 *   (blue, green, red); anything else gives 3;
 * - both variables are read whenever the camera is opened while closed;
 * - video mode numbers frames by the clock (30 per second), so a reader that
 *   falls behind sees gaps in n; in trigger mode n counts the triggers.
 *   A reader always gets the newest frame it has not had yet.
 */
#ifndef CORVEX_TEST_H
#define CORVEX_TEST_H

#include "corvex.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The next camera_init returns nCode (1 to 5); 0 clears. Returns 0, or
 * CORVEX_ERR_ARGUMENT for another code. */
CORVEX_API int corvex_test_fail_next_init(int nCode);
/* Non-zero: no frame arrives, every get_frame_timeout times out. */
CORVEX_API void corvex_test_set_no_frames(int bOn);
/* Non-zero: set_camera_window_size refuses every size. */
CORVEX_API void corvex_test_set_refuse_window(int bOn);
/* Non-zero: get_camera_max_window_size fails. */
CORVEX_API void corvex_test_set_fail_max_window(int bOn);
/* Frames made from now on have nBytesPerPixel bytes per pixel (1 to 4, also
 * the ones the callers do not accept; other than 1 and 3 each byte of a pixel
 * holds the gray value); 0 returns to the configured value. */
CORVEX_API int corvex_test_set_bytes_per_pixel(int nBytesPerPixel);

/* Counters since loading or the last reset. */
CORVEX_API int corvex_test_frames_delivered(void);
CORVEX_API int corvex_test_trigger_count(void);
CORVEX_API int corvex_test_init_count(void);     /* successful camera_init calls */
CORVEX_API int corvex_test_free_count(void);     /* camera_free calls on an open camera */
CORVEX_API int corvex_test_open_count(void);     /* opens not yet freed */
CORVEX_API int corvex_test_mode_count(void);     /* accepted set_camera_mode calls */
CORVEX_API int corvex_test_mode(void);           /* current capture mode */

/* Closes the camera, wakes every waiting reader and restores the state after
 * loading: settings, controls and counters. */
CORVEX_API void corvex_test_reset(void);

#ifdef __cplusplus
}
#endif

#endif /* CORVEX_TEST_H */
