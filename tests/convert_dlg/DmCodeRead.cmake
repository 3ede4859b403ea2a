# The Data Matrix step's configuration dialog on a real store with the
# committed code pictures, its Test compared with the plug-in's run (real
# libdmtx), and one dialog through the built plug-in's showConfigWindow.
include(LumoraReaders)
lumora_gtest(DmCodeReadDialogTest
  SOURCES ${CMAKE_SOURCE_DIR}/tests/DialogTestMain.cpp codereader/CodeReaderDialogFixture.h
          dmcoderead/DmCodeReadDialogTest.cpp
  LIBS PluginKit StepDataHub Qt5::Widgets Qt5::Test)
lumora_link_plugin_core(DmCodeReadDialogTest DmCodeRead)
target_include_directories(DmCodeReadDialogTest PRIVATE ${CMAKE_SOURCE_DIR}/tests/readers
  ${CMAKE_CURRENT_SOURCE_DIR}/codereader)
target_compile_definitions(DmCodeReadDialogTest PRIVATE
  READERS_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/readers/data" READERS_ENG_TRAINEDDATA="${LUMO_ENG_TRAINEDDATA}"
  READER_PLUGIN="DmCodeRead"
  READER_PLUGIN_DIR="${CMAKE_BINARY_DIR}/tests/DmCodeReadDialogTest/baseArithm")
lumora_test_plugin(DmCodeReadDialogTest DmCodeRead baseArithm)
