# The new-image step's configuration dialog on a real store, what its OK
# writes run by the plug-in loaded from the folder beside the program, and one
# dialog through the built plug-in's showConfigWindow.
lumora_gtest(BlankImageDialogTest
  SOURCES ${CMAKE_SOURCE_DIR}/tests/DialogTestMain.cpp singleregion/SingleRegionDialogFixture.h
          blankimage/BlankImageDialogTest.cpp
  LIBS PluginKit GpuKernels StepDataHub Qt5::Widgets Qt5::Test)
lumora_link_plugin_core(BlankImageDialogTest BlankImage)
target_include_directories(BlankImageDialogTest PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/singleregion)
target_compile_definitions(BlankImageDialogTest PRIVATE
  BLANKIMAGE_PLUGIN_DIR="${CMAKE_BINARY_DIR}/tests/BlankImageDialogTest/baseArithm")
lumora_test_plugin(BlankImageDialogTest BlankImage baseArithm)
