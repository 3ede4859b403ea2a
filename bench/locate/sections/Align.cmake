# The alignment section runs the gray template alignment step as the engine
# does, through its plug-in: it needs the plug-in's path and the plug-in built.
set(LUMO_ALIGN_BENCH_GEN ${CMAKE_CURRENT_BINARY_DIR}/align_bench)
# Written only when its content changes, so a configure does not make the
# benchmark compile again.
file(CONFIGURE OUTPUT ${LUMO_ALIGN_BENCH_GEN}/AlignBenchPaths.h
  CONTENT "#define LUMO_ALIGN_BENCH_PLUGIN_DIR \"${LUMO_BIN_DIR}/baseArithm\"\n")
list(APPEND LUMO_LOCATE_BENCH_INCLUDES ${LUMO_ALIGN_BENCH_GEN})
cmake_language(DEFER CALL add_dependencies LocateAlignBench GrayAlign)
