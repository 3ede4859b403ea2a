// Linked into every program of a sanitizer build (lumora_program).

// Full stacks, so the suppressions below can name the libraries that leak.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

// Qt's offscreen platform plug-in and fontconfig under it never free their
// screen and font objects.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libqoffscreen.so\nleak:libfontconfig.so\n";
}
