# The colour step's dialog, built from the plug-in's classes, against a real
# store; its previews compared with the run of the plug-in loaded from the
# folder beside the program, and one dialog through the plug-in's entry
# point.
set(colortools_dir ${CMAKE_CURRENT_LIST_DIR}/colortools)
lumora_gtest(ColorToolsDialogTest
  SOURCES ${CMAKE_SOURCE_DIR}/tests/DialogTestMain.cpp ${CMAKE_CURRENT_LIST_DIR}/ConvertDlgTestUtil.h ${colortools_dir}/ColorToolsDialogUtil.h
          ${colortools_dir}/ColorToolsDialogTest.cpp ${colortools_dir}/ColorToolsPreviewTest.cpp
  LIBS PluginKit GpuKernels StepDataHub Qt5::Widgets Qt5::Test)
lumora_link_plugin_core(ColorToolsDialogTest ColorTools)
target_compile_definitions(ColorToolsDialogTest PRIVATE
  COLORTOOLS_TEST_PLUGIN_DIR="${CMAKE_BINARY_DIR}/tests/ColorToolsDialogTest/baseArithm")
lumora_test_plugin(ColorToolsDialogTest ColorTools baseArithm)
