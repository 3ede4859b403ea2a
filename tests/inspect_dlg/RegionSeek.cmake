# The region step's configuration dialog offscreen on a real store, the step's
# classes linked in; its previews compared with the plug-in's run loaded from
# the folder beside the program, and one dialog through the plug-in's entry
# point.
lumora_gtest(RegionSeekDialogTest
  SOURCES ${CMAKE_SOURCE_DIR}/tests/DialogTestMain.cpp RoiDialogTestUtil.h RoiDialogCommonTests.h
          regionseek/RegionSeekDialogTest.cpp regionseek/RegionSeekPreviewTest.cpp
  LIBS PluginKit GpuKernels StepDataHub Qt5::Widgets Qt5::Test)
lumora_link_plugin_core(RegionSeekDialogTest RegionSeek)
target_include_directories(RegionSeekDialogTest PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(RegionSeekDialogTest PRIVATE
  SEEK_TEST_PLUGIN_DIR="${CMAKE_BINARY_DIR}/tests/RegionSeekDialogTest/baseArithm")
lumora_test_plugin(RegionSeekDialogTest RegionSeek baseArithm)
