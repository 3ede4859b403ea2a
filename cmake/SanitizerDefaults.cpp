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
// screen and font objects.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\nleak:libfontconfig.so\n";
}

// The thread sanitizer's suppressions: reports made inside Qt and glib, whose
// synchronisation it cannot see (each entry of the file says why).
extern "C" const char* __tsan_default_options()
{
#ifdef LUMO_TSAN_SUPPRESSIONS
    return "suppressions=" LUMO_TSAN_SUPPRESSIONS;
#else
    return "";
#endif
}
