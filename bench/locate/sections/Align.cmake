# The alignment section runs the gray template alignment step as the engine
# does, through its plug-in: it needs the plug-in's path and the plug-in built.
set(LUMO_ALIGN_BENCH_GEN ${CMAKE_CURRENT_BINARY_DIR}/align_bench)
file(WRITE ${LUMO_ALIGN_BENCH_GEN}/AlignBenchPaths.h
  "#define LUMO_ALIGN_BENCH_PLUGIN_DIR \"${LUMO_BIN_DIR}/baseArithm\"\n")
list(APPEND LUMO_LOCATE_BENCH_INCLUDES ${LUMO_ALIGN_BENCH_GEN})
cmake_language(DEFER CALL add_dependencies LocateAlignBench GrayAlign)
