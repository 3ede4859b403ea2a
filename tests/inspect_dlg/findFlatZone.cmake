# The smooth-area step's configuration dialog on a real store: its form, the
# config string read and written, refusals, and previews compared with the
# plug-in's run loaded from the folder beside the program; one dialog through
# the plug-in's entry point.
lumora_gtest(FlatZoneDialogTest
  SOURCES ${CMAKE_SOURCE_DIR}/tests/DialogTestMain.cpp InspectDlgFixture.h
          findflatzone/FlatZoneUtil.h findflatzone/FlatZoneDialogTest.cpp findflatzone/FlatZonePreviewTest.cpp
  LIBS PluginKit GpuKernels StepDataHub Qt5::Widgets Qt5::Test)
lumora_link_plugin_core(FlatZoneDialogTest findFlatZone)
target_include_directories(FlatZoneDialogTest PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(FlatZoneDialogTest PRIVATE
  INSPECT_DLG_PLUGIN_DIR="${CMAKE_BINARY_DIR}/tests/FlatZoneDialogTest/baseArithm")
lumora_test_plugin(FlatZoneDialogTest findFlatZone baseArithm)
