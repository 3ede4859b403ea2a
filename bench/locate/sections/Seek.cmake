# The recognition steps' run cores (GraySeek, BinarySeek) for SeekSection.cpp.
list(APPEND LUMO_LOCATE_BENCH_SOURCES
  ${CMAKE_SOURCE_DIR}/baseArithm/GraySeek/UserImplement/arithm.cpp
  ${CMAKE_SOURCE_DIR}/baseArithm/BinarySeek/UserImplement/arithm.cpp)
list(APPEND LUMO_LOCATE_BENCH_INCLUDES ${CMAKE_SOURCE_DIR}/baseArithm)
