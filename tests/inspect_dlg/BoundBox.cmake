# The box step's configuration dialog on a real store: its form, the label
# palette and the pick mode, the config string read and written, refusals,
# and previews compared with the plug-in's run loaded from the folder beside
# the program; one dialog through the plug-in's entry point.
lumora_gtest(BoundBoxDialogTest
  SOURCES ${CMAKE_SOURCE_DIR}/tests/DialogTestMain.cpp InspectDlgFixture.h
          boundbox/BoundBoxUtil.h boundbox/BoundBoxDialogTest.cpp boundbox/BoundBoxPreviewTest.cpp
  LIBS PluginKit GpuKernels StepDataHub Qt5::Widgets Qt5::Test)
lumora_link_plugin_core(BoundBoxDialogTest BoundBox)
target_include_directories(BoundBoxDialogTest PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(BoundBoxDialogTest PRIVATE
  INSPECT_DLG_PLUGIN_DIR="${CMAKE_BINARY_DIR}/tests/BoundBoxDialogTest/baseArithm")
lumora_test_plugin(BoundBoxDialogTest BoundBox baseArithm)
