# The text reading step's configuration dialog offscreen on a real store with
# the step's classes linked in (its recognition test with real tesseract and
# the English trained data), and the plug-in loaded from the folder beside the
# program (its run and its configuration window).
include(LumoraReaders)
set(dir ${CMAKE_CURRENT_LIST_DIR}/textread)
lumora_gtest(TextReadDialogTest
  SOURCES ${CMAKE_SOURCE_DIR}/tests/DialogTestMain.cpp ${dir}/TextReadDialogUtil.h ${dir}/DialogTest.cpp
          ${dir}/RecognitionTest.cpp ${dir}/PluginDialogTest.cpp
  LIBS PluginKit GpuKernels StepDataHub Lumora::tesseract Qt5::Widgets Qt5::Test)
lumora_link_plugin_core(TextReadDialogTest TextRead)
target_include_directories(TextReadDialogTest PRIVATE ${CMAKE_SOURCE_DIR}/tests/readers)
target_compile_definitions(TextReadDialogTest PRIVATE
  READERS_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/readers/data" READERS_ENG_TRAINEDDATA="${LUMO_ENG_TRAINEDDATA}"
  TEXTREAD_TEST_PLUGIN_DIR="${CMAKE_BINARY_DIR}/tests/TextReadDialogTest/baseArithm")
lumora_test_plugin(TextReadDialogTest TextRead baseArithm)
