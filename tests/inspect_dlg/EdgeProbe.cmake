# The border step's configuration dialog offscreen on a real store, the step's
# classes linked in; its previews compared with the plug-in's run loaded from
# the folder beside the program, and one dialog through the plug-in's entry
# point. The GPU probe runs over the fake runtime of tests/gpu.
lumora_gtest(EdgeProbeDialogTest
  SOURCES ${CMAKE_SOURCE_DIR}/tests/DialogTestMain.cpp RoiDialogTestUtil.h RoiDialogCommonTests.h
          edgeprobe/EdgeProbeDialogTest.cpp edgeprobe/EdgeProbePreviewTest.cpp
          ${CMAKE_SOURCE_DIR}/tests/gpu/FakeRuntime.cpp ${CMAKE_SOURCE_DIR}/tests/gpu/FakeRuntime.h
  LIBS PluginKit GpuKernels StepDataHub Qt5::Widgets Qt5::Test)
lumora_link_plugin_core(EdgeProbeDialogTest EdgeProbe)
target_include_directories(EdgeProbeDialogTest PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests/gpu)
target_compile_definitions(EdgeProbeDialogTest PRIVATE
  PROBE_TEST_PLUGIN_DIR="${CMAKE_BINARY_DIR}/tests/EdgeProbeDialogTest/baseArithm")
lumora_test_plugin(EdgeProbeDialogTest EdgeProbe baseArithm)
