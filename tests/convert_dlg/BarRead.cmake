# The bar-code step's configuration dialog on a real store with the
# committed code pictures, its Test compared with the plug-in's run (real
# zbar), and one dialog through the built plug-in's showConfigWindow.
include(LumoraReaders)
lumora_gtest(BarReadDialogTest
  SOURCES ${CMAKE_SOURCE_DIR}/tests/DialogTestMain.cpp codereader/CodeReaderDialogFixture.h
          barread/BarReadDialogTest.cpp
  LIBS PluginKit StepDataHub Qt5::Widgets Qt5::Test)
lumora_link_plugin_core(BarReadDialogTest BarRead)
target_include_directories(BarReadDialogTest PRIVATE ${CMAKE_SOURCE_DIR}/tests/readers
  ${CMAKE_CURRENT_SOURCE_DIR}/codereader)
target_compile_definitions(BarReadDialogTest PRIVATE
  READERS_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/readers/data" READERS_ENG_TRAINEDDATA="${LUMO_ENG_TRAINEDDATA}"
  READER_PLUGIN="BarRead"
  READER_PLUGIN_DIR="${CMAKE_BINARY_DIR}/tests/BarReadDialogTest/baseArithm")
lumora_test_plugin(BarReadDialogTest BarRead baseArithm)
