# The denoise and enhance step's configuration dialog on a real store, the step's
# classes linked in; its previews compared with the plug-in's run loaded from
# the folder beside the program, and one dialog through the plug-in's entry
# point.
lumora_gtest(ImageClarifyDialogTest
  SOURCES ${CMAKE_SOURCE_DIR}/tests/DialogTestMain.cpp RoiStepDialogFixture.h imageclarify/ImageClarifyDialogUtil.h
          imageclarify/DialogTest.cpp imageclarify/PreviewTest.cpp
  LIBS PluginKit GpuKernels StepDataHub Qt5::Widgets Qt5::Test)
lumora_link_plugin_core(ImageClarifyDialogTest ImageClarify)
target_include_directories(ImageClarifyDialogTest PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(ImageClarifyDialogTest PRIVATE
  CONVERT_DLG_PLUGIN_DIR="${CMAKE_BINARY_DIR}/tests/ImageClarifyDialogTest/baseArithm")
lumora_test_plugin(ImageClarifyDialogTest ImageClarify baseArithm)
