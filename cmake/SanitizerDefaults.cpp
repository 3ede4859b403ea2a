// Linked into every program of a sanitizer build (lumora_program).

// Full stacks, so the suppressions below can name the libraries that leak.
// intercept_tls_get_addr=0: with it on, LeakSanitizer's tracer walks the
// dynamic thread-local blocks of threads Qt and glib started and can crash
// in them at exit ("Tracer caught signal 11") after every test has passed;
// leaks are still checked.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0:intercept_tls_get_addr=0";
}

// Qt's offscreen platform plug-in and fontconfig under it never free their
// screen and font objects; on a real display (xcb, under Xvfb) Qt's D-Bus
// thread leaves a read buffer of libdbus behind at exit.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\nleak:libfontconfig.so\nleak:libdbus-1.so\n";
}

// The thread sanitizer checks the accesses of our code (and of the Qt and
// standard-library templates compiled into it). Qt, glib and the C++ library
// are not instrumented: the memory they allocate, free, copy and the
// descriptors they use on their own behalf, under their own locks, are not
// checked (ignore_noninstrumented_modules). What Qt synchronises for our code
// is shown to the sanitizer by TsanQtSync.cpp; the suppression file names
// what is left, each entry with its reason.
extern "C" const char* __tsan_default_options()
{
#ifdef LUMO_TSAN_SUPPRESSIONS
    return "ignore_noninstrumented_modules=1:suppressions=" LUMO_TSAN_SUPPRESSIONS;
#else
    return "ignore_noninstrumented_modules=1";
#endif
}
