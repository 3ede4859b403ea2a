# The label operations dialog, built from the plug-in's classes, against a
# real store; its previews compared with the run of the plug-in loaded from
# the folder beside the program, and one dialog through the plug-in's entry
# point.
set(labelops_dir ${CMAKE_CURRENT_LIST_DIR}/labelops)
lumora_gtest(LabelOpsDialogTest
  SOURCES ${CMAKE_SOURCE_DIR}/tests/DialogTestMain.cpp ${CMAKE_CURRENT_LIST_DIR}/ConvertDlgTestUtil.h ${labelops_dir}/LabelOpsDialogUtil.h
          ${labelops_dir}/LabelOpsDialogTest.cpp ${labelops_dir}/LabelOpsCanvasTest.cpp
          ${labelops_dir}/LabelOpsPreviewTest.cpp
  LIBS PluginKit GpuKernels StepDataHub Qt5::Widgets Qt5::Test)
lumora_link_plugin_core(LabelOpsDialogTest LabelOps)
target_compile_definitions(LabelOpsDialogTest PRIVATE
  LABELOPS_TEST_PLUGIN_DIR="${CMAKE_BINARY_DIR}/tests/LabelOpsDialogTest/baseArithm")
lumora_test_plugin(LabelOpsDialogTest LabelOps baseArithm)
