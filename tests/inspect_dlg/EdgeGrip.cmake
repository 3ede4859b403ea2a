# The border grasping step's configuration dialog and canvas, built with the
# step's classes, on a real store; its previews compared with the run of the
# plug-in loaded from the folder beside the program, and one dialog through
# the plug-in's entry point.
if(TARGET EdgeGrip)
  lumora_gtest(EdgeGripDialogTest
    SOURCES ${CMAKE_SOURCE_DIR}/tests/DialogTestMain.cpp edgegrip/EdgeGripDialogUtil.h edgegrip/CanvasTest.cpp
            edgegrip/DialogTest.cpp edgegrip/PreviewTest.cpp edgegrip/PluginDialogTest.cpp
    LIBS PluginKit GpuKernels StepDataHub Qt5::Widgets Qt5::Test)
  lumora_link_plugin_core(EdgeGripDialogTest EdgeGrip)
  target_compile_definitions(EdgeGripDialogTest PRIVATE
    EDGEGRIP_TEST_PLUGIN_DIR="${CMAKE_BINARY_DIR}/tests/EdgeGripDialogTest/baseArithm")
  lumora_test_plugin(EdgeGripDialogTest EdgeGrip baseArithm)
endif()
