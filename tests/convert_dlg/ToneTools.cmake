# The gray processing step's configuration dialog on a real store, the step's
# classes linked in; its previews compared with the plug-in's run loaded from
# the folder beside the program, and one dialog through the plug-in's entry
# point.
lumora_gtest(ToneToolsDialogTest
  SOURCES ${CMAKE_SOURCE_DIR}/tests/DialogTestMain.cpp RoiStepDialogFixture.h tonetools/ToneToolsDialogUtil.h
          tonetools/DialogTest.cpp tonetools/PreviewTest.cpp
  LIBS PluginKit GpuKernels StepDataHub Qt5::Widgets Qt5::Test)
lumora_link_plugin_core(ToneToolsDialogTest ToneTools)
target_include_directories(ToneToolsDialogTest PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(ToneToolsDialogTest PRIVATE
  CONVERT_DLG_PLUGIN_DIR="${CMAKE_BINARY_DIR}/tests/ToneToolsDialogTest/baseArithm")
lumora_test_plugin(ToneToolsDialogTest ToneTools baseArithm)
