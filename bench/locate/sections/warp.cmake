# The geometric transform step's run core (its helper class WarpArithm).
list(APPEND LUMO_LOCATE_BENCH_SOURCES ${CMAKE_SOURCE_DIR}/baseArithm/ImageWarp/UserImplement/arithm.cpp)
list(APPEND LUMO_LOCATE_BENCH_INCLUDES ${CMAKE_SOURCE_DIR}/baseArithm)
