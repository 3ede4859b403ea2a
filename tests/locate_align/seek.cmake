# The recognition steps BinarySeek and GraySeek and the precise positioning
# step FineLocate: their stepkit helpers (compiled in) and the plug-ins
# loaded from the folder beside the program.
lumora_gtest(SeekStepTest
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/SeekTestUtil.h ${CMAKE_CURRENT_LIST_DIR}/SeekHelpersTest.cpp
          ${CMAKE_CURRENT_LIST_DIR}/SeekStepTest.cpp ${CMAKE_CURRENT_LIST_DIR}/FineLocateStepTest.cpp
  LIBS PluginKit GpuKernels StepDataHub)
target_compile_definitions(SeekStepTest PRIVATE
  SEEK_TEST_PLUGIN_DIR="${CMAKE_BINARY_DIR}/tests/SeekStepTest/baseArithm")
foreach(step BinarySeek GraySeek FineLocate)
  lumora_test_plugin(SeekStepTest ${step} baseArithm)
endforeach()
