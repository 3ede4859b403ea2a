#pragma once

// LUMO_VECTOR_CLONES before a function definition compiles it twice on
// x86-64 Linux with GCC, for AVX2 and for the base instruction set; the
// dynamic loader picks the one the processor runs. Use it only where both
// give the same bytes (no fused operations, the same arithmetic), and inline
// everything the function calls so the callee is compiled for the clone too.
//
// A sanitizer build (LUMO_NO_TARGET_CLONES, set by the top CMakeLists.txt
// with LUMO_SANITIZE) compiles one version: the loader runs the clones'
// resolvers while it relocates the library, before the thread sanitizer's
// runtime is set up, and the instrumented resolvers crash the program then.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__) \
    && !defined(LUMO_NO_TARGET_CLONES)
#define LUMO_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define LUMO_VECTOR_CLONES
#endif
