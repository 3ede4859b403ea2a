# The geometric transform and back-projection steps: each plug-in loaded from
# the folder beside its test program, its run core compiled in.
set(LUMO_WARP_STEP_DIR ${CMAKE_SOURCE_DIR}/baseArithm/ImageWarp/UserImplement)
set(LUMO_BACKMAP_STEP_DIR ${CMAKE_SOURCE_DIR}/baseArithm/BackMap/UserImplement)
if(TARGET ImageWarp AND TARGET BackMap)
  lumora_gtest(ImageWarpTest
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/WarpStepTest.cpp ${CMAKE_CURRENT_LIST_DIR}/WarpTestUtil.h
            ${LUMO_WARP_STEP_DIR}/arithm.cpp ${LUMO_WARP_STEP_DIR}/arithm.h
    LIBS PluginKit GpuKernels StepDataHub Qt5::Gui)
  target_include_directories(ImageWarpTest PRIVATE ${LUMO_WARP_STEP_DIR})
  target_compile_definitions(ImageWarpTest PRIVATE
    WARP_TEST_PLUGIN_DIR="${CMAKE_BINARY_DIR}/tests/ImageWarpTest/baseArithm"
    WARP_SHIPPED_PLUGIN_DIR="${LUMO_BIN_DIR}/baseArithm")
  lumora_test_plugin(ImageWarpTest ImageWarp baseArithm)
  lumora_test_plugin(ImageWarpTest BackMap baseArithm)

  lumora_gtest(BackMapTest
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/BackMapStepTest.cpp ${CMAKE_CURRENT_LIST_DIR}/WarpTestUtil.h
            ${LUMO_BACKMAP_STEP_DIR}/arithm.cpp ${LUMO_BACKMAP_STEP_DIR}/arithm.h
    LIBS PluginKit GpuKernels StepDataHub Qt5::Gui)
  target_include_directories(BackMapTest PRIVATE ${LUMO_BACKMAP_STEP_DIR})
  target_compile_definitions(BackMapTest PRIVATE
    WARP_TEST_PLUGIN_DIR="${CMAKE_BINARY_DIR}/tests/BackMapTest/baseArithm")
  lumora_test_plugin(BackMapTest BackMap baseArithm)
endif()
